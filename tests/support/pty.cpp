#include "pty.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace support {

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
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave_, &initial_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    if (slave_ > 2) close(slave_);
    inChild();
    _exit(127);
  }
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

void PtyChild::Send(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot write to the pseudo-terminal");
  }
}

void PtyChild::Drain(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
    char buf[1024];
    const ssize_t n = read(master_, buf, sizeof buf);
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
  tcgetattr(slave_, &t);
  return t;
}

}  // namespace support
