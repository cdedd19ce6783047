// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace support {

Pty::Pty(bool raw) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (raw) {
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
}

Pty::~Pty() {
  close(master_);
  CloseSlave();
}

void Pty::Type(std::string_view keys) {
  for (size_t done = 0; done < keys.size();) {
    const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      throw std::runtime_error(std::string("cannot type the keys: ") + std::strerror(errno));
    }
  }
}

std::string Pty::Screen() {
  std::string s;
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  char buf[4096];
  for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) s.append(buf, static_cast<size_t>(n));
  }
  fcntl(master_, F_SETFL, flags);
  return s;
}

void Pty::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

PtyChild::PtyChild(const std::function<int()>& child) {
  Start([&] { _exit(child()); });
}

PtyChild::PtyChild(const std::vector<std::string>& argv) {
  Start([&] {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  });
}

void PtyChild::Start(const std::function<void()>& inChild) {
  const int slave = pty_.Slave();
  tcgetattr(slave, &initial_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(pty_.Master());
    if (slave > 2) close(slave);
    inChild();
    _exit(127);
  }
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void PtyChild::Send(const std::string& keys) {
  pty_.Type(keys);
}

void PtyChild::Drain(int timeoutMs) {
  pollfd p{pty_.Master(), POLLIN, 0};
  while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
    char buf[1024];
    const ssize_t n = read(pty_.Master(), buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<size_t>(n));
    timeoutMs = 0;
  }
}

std::string PtyChild::ReadUntil(const std::string& text, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    Drain(20);
  }
  return output_;
}

bool PtyChild::WaitForRawMode(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if ((Mode().c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

int PtyChild::Wait() {
  if (status_ >= 0) return status_;
  int raw = 0;
  while (true) {
    Drain(10);
    const pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) break;
    if (r < 0) return -1;
  }
  Drain(50);
  signal_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

termios PtyChild::Mode() const {
  termios t{};
  tcgetattr(pty_.Slave(), &t);
  return t;
}

}  // namespace support
