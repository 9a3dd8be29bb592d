// Test helper: a mount namespace whose /tmp is a fresh, empty tmpfs, so that a test can plant files at
// the fixed names in /tmp and run code that meets them, without touching the machine's own /tmp.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

// A child process holds the namespace until the object goes. Needs root (as the tests run); Ready() is
// false where a namespace or a mount is not permitted.
class PrivateTmp {
public:
  struct Outcome {
    int status = -1;  // as waitpid gives it
    std::string text; // what the body returned
  };

  PrivateTmp() {
    int ready[2], hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
      return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    mHolder = ::fork();
    if (mHolder == 0) {
      ::close(ready[0]);
      ::close(hold[1]); // so that the test closing its end is the signal to go
      const char ok = ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
      (void)!::write(ready[1], &ok, 1);
      char c;
      while (::read(hold[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    mHold = hold[1];
    char ok = 0;
    mReady = mHolder > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~PrivateTmp() {
    if (mHold >= 0)
      ::close(mHold);
    if (mHolder > 0)
      ::waitpid(mHolder, nullptr, 0);
  }
  PrivateTmp(const PrivateTmp&) = delete;
  PrivateTmp& operator=(const PrivateTmp&) = delete;

  bool Ready() const { return mReady; }
  // The namespace's /tmp as this process reaches it.
  std::filesystem::path Tmp() const { return "/proc/" + std::to_string(mHolder) + "/root/tmp"; }

  // Runs body in a child process that sees the private /tmp; a body that ends its process (a crash)
  // returns no text.
  Outcome Run(const std::function<std::string()>& body) const {
    Outcome outcome;
    int out[2];
    if (!mReady || ::pipe2(out, O_CLOEXEC) != 0)
      return outcome;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(out[0]);
      const int ns = ::open(("/proc/" + std::to_string(mHolder) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
      // A sanitizer may have started a thread in this child that shares the folder state, which setns
      // refuses; this thread takes a copy of its own first.
      if (ns < 0 || ::unshare(CLONE_FS) != 0 || ::setns(ns, CLONE_NEWNS) != 0)
        ::_exit(120);
      const std::string text = body();
      (void)!::write(out[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      outcome.text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (child > 0)
      ::waitpid(child, &outcome.status, 0);
    return outcome;
  }

private:
  pid_t mHolder = -1;
  int mHold = -1;
  bool mReady = false;
};

} // namespace testutil
