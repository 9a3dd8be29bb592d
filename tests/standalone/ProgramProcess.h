// The real program started as a child process in a fresh per-user environment, for the tests that
// drive it from outside.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace programtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes the tree of a program's per-user environment. The page's web processes may outlive the program
// by a moment and still write their caches there, so a removal that meets a new file tries again.
inline void RemoveTree(const fs::path& root) {
  std::error_code error;
  for (int i = 0; i < 50 && fs::remove_all(root, error) == std::uintmax_t(-1); ++i)
    std::this_thread::sleep_for(100ms);
}

// A command's standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// One start of the program in a fresh per-user environment.
class ProgramProcess {
public:
  explicit ProgramProcess(const fs::path& root) : mRoot(root) {
    for (const char* d : {"data", "config", "run", "tmp", "home"})
      fs::create_directories(root / d);
  }
  ~ProgramProcess() { Kill(); }

  fs::path Root() const { return mRoot; }
  fs::path LogPath() const { return mRoot / "tmp" / "velmora.log"; }
  void WriteSettings(const std::string& text) {
    fs::create_directories(mRoot / "data" / "Velmora");
    std::ofstream(mRoot / "data" / "Velmora" / "settings.ini") << text;
  }

  // Extra environment for the next start, as NAME=value.
  void SetEnv(std::string assignment) { mEnv.push_back(std::move(assignment)); }
  // The program's resident memory in bytes (0 when it does not run). An address-space limit cannot bound
  // it: the page's JavaScript engine reserves some hundred GB of address space at start.
  size_t ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
    for (std::string line; mPid > 0 && std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0)
        return size_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
  }
  void Start(std::vector<std::string> args, const char* midiApi = "jack") {
    const char* binDir = std::getenv("VLM_BINARY_DIR");
    const std::string exe = std::string(binDir ? binDir : ".") + "/standalone/Velmora";
    mPid = fork();
    if (mPid == 0) {
      setenv("HOME", (mRoot / "home").c_str(), 1);
      setenv("XDG_DATA_HOME", (mRoot / "data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (mRoot / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (mRoot / "run").c_str(), 1);
      setenv("TMPDIR", (mRoot / "tmp").c_str(), 1);
      unsetenv("TEMP");
      unsetenv("TMP");
      setenv("VELMORA_MIDI_API", midiApi, 1);
      for (std::string& assignment : mEnv)
        putenv(assignment.data());
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (auto& a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
  }
  // Exit code, or -1 when it did not end in time (then it is killed); stacks, when given, gets where each
  // of its threads waited then.
  int Wait(std::chrono::milliseconds limit, std::string* stacks = nullptr) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (mPid > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    if (stacks)
      *stacks = Stacks();
    Kill();
    return -1;
  }
  // Where each of its threads is now, for a report of a program that does not get on.
  std::string Stacks() const {
    if (mPid <= 0)
      return {};
    return CommandOutput("gdb -batch -p " + std::to_string(mPid) +
                         " -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)'");
  }
  void Signal(int sig) {
    if (mPid > 0)
      kill(mPid, sig);
  }
  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Slurp(LogPath()).find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

private:
  void Kill() {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
      mPid = -1;
    }
  }
  fs::path mRoot;
  pid_t mPid = -1;
  std::vector<std::string> mEnv;
};

// The X window ids of windows with exactly this title, from the display's window tree; GTK's tiny
// hidden leader window (which carries the program's name too) is left out.
inline std::vector<std::string> WindowsTitled(const std::string& title) {
  std::vector<std::string> ids;
  std::istringstream tree(CommandOutput("xwininfo -root -tree 2>/dev/null"));
  const std::string quoted = " \"" + title + "\":";
  for (std::string line; std::getline(tree, line);) {
    const size_t at = line.find(quoted);
    if (at == std::string::npos)
      continue;
    const size_t start = line.find("0x");
    const size_t size = line.find(")  ", at);
    if (start == std::string::npos || start > at || size == std::string::npos)
      continue;
    if (std::atoi(line.c_str() + size + 3) <= 10)
      continue;
    ids.push_back(line.substr(start, at - start));
  }
  return ids;
}

template <typename F> bool WaitUntil(F&& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done())
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

} // namespace programtest
