// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace support {
namespace {

int TempFile(const std::string& content) {
  char name[] = "/tmp/catconv-io-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  if (!content.empty() &&
      write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    throw std::runtime_error("cannot write a temporary file");
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string Contents(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  for (off_t pos = 0; (n = pread(fd, buf, sizeof buf, pos)) > 0; pos += n) out.append(buf, n);
  return out;
}

}  // namespace

RunOutput RunCaptured(dos::MachineConfig config, const std::function<int(dos::Machine&)>& body,
                      const std::string& input) {
  const int in = TempFile(input), out = TempFile(""), err = TempFile("");
  config.hostStdin = in;
  config.hostStdout = out;
  config.hostStderr = err;
  RunOutput r;
  {
    dos::Machine machine(std::move(config));
    r.status = body(machine);
  }
  r.out = Contents(out);
  r.err = Contents(err);
  close(in);
  close(out);
  close(err);
  return r;
}

RunOutput RunEntry(dos::MachineConfig config,
                   const std::function<void(dos::Machine&, const dos::EntryState&)>& entry,
                   const std::string& input) {
  return RunCaptured(
      std::move(config),
      [&](dos::Machine& m) {
        return m.Run(kTestImage, [&](const dos::EntryState& e) { entry(m, e); });
      },
      input);
}

dos::Registers DosCalls::Call(dos::Registers r) {
  if (r.ds == 0) r.ds = seg_;
  if (r.es == 0) r.es = seg_;
  m_.Interrupt21(r);
  return r;
}

dos::Registers DosCalls::Call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  dos::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return Call(r);
}

dos::Registers DosCalls::Open(const std::string& name, uint8_t access) {
  std::memcpy(m_.Memory().At({0, seg_}), name.c_str(), name.size() + 1);
  return Call(static_cast<uint16_t>(0x3D00 | access), 0, 0, 0);
}

dos::Registers DosCalls::Create(const std::string& name) {
  std::memcpy(m_.Memory().At({0, seg_}), name.c_str(), name.size() + 1);
  return Call(0x3C00, 0, 0, 0);
}

dos::Registers DosCalls::Close(uint16_t handle) {
  return Call(0x3E00, handle);
}

std::pair<dos::Registers, std::string> DosCalls::Read(uint16_t handle, uint16_t count) {
  dos::Registers r = Call(0x3F00, handle, count, Data().offset);
  std::string bytes;
  if (!r.carry) bytes.assign(reinterpret_cast<const char*>(m_.Memory().At(Data())), r.ax);
  return {r, bytes};
}

dos::Registers DosCalls::Write(uint16_t handle, const std::string& bytes) {
  std::memcpy(m_.Memory().At(Data()), bytes.data(), bytes.size());
  return Call(0x4000, handle, static_cast<uint16_t>(bytes.size()), Data().offset);
}

dos::Registers DosCalls::Seek(uint16_t handle, uint8_t origin, int32_t offset) {
  const auto u = static_cast<uint32_t>(offset);
  return Call(static_cast<uint16_t>(0x4200 | origin), handle, static_cast<uint16_t>(u >> 16),
              static_cast<uint16_t>(u & 0xFFFF));
}

std::string DosCalls::Slurp(const std::string& name) {
  const dos::Registers o = Open(name, 0x00);
  if (o.carry) return "";
  std::string all;
  while (true) {
    auto [r, bytes] = Read(o.ax, 512);
    if (r.carry || bytes.empty()) break;
    all += bytes;
  }
  Close(o.ax);
  return all;
}

}  // namespace support
