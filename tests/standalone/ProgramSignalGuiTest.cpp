// The real program under a virtual display, stopped by SIGTERM or SIGINT while one of its dialogs is open:
// the dialog closes, the program ends as it does from its main window, and the next start shows its window.
#include "ProgramProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest; // the program as a child process, and its windows on the display

// The program and the page processes the browser engine started for it, found by the per-user environment
// they share. The session bus that the toolkit starts for a display without one outlives any program by
// design.
std::vector<std::string> ProcessesIn(const fs::path& root) {
  const std::string marker = "XDG_RUNTIME_DIR=" + (root / "run").string();
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (!proc)
    return found;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    const std::string environ = Slurp(fs::path("/proc") / entry->d_name / "environ");
    const std::string name = Slurp(fs::path("/proc") / entry->d_name / "comm");
    if (environ.find(marker + '\0') != std::string::npos &&
        (name.starts_with("Velmora") || name.starts_with("WebKit")))
      found.push_back(name);
  }
  closedir(proc);
  return found;
}

bool LockIsFree(const fs::path& lock) {
  const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return true;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names)
    out += name;
  return out;
}

class ProgramSignalGuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    mRoot = fs::temp_directory_path() / ("vlm-signal-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
  }
  void TearDown() override { fs::remove_all(mRoot); }

  // Sends the signal, then expects the program gone at once with everything it started, its lock free and
  // its settings as they were.
  void StopWith(ProgramProcess& program, int signal) {
    const fs::path settings = mRoot / "data" / "Velmora" / "settings.ini";
    const std::string settingsBefore = Slurp(settings);
    program.Signal(signal);
    EXPECT_EQ(program.Wait(5s), 0) << "still running 5 s after the signal (then killed)";
    std::vector<std::string> left;
    EXPECT_TRUE(WaitUntil([&] { return (left = ProcessesIn(mRoot)).empty(); }, 5s)) << Joined(left);
    EXPECT_TRUE(LockIsFree(mRoot / "run" / "Velmora.lock"));
    EXPECT_EQ(Slurp(settings), settingsBefore);
  }

  fs::path mRoot;
};

// Each start finds the lock that the one before left: a box that shows proves the previous stop released it.
TEST_F(ProgramSignalGuiTest, ASignalDuringAStartUpBoxClosesItAndEndsTheProgram) {
  // A settings folder under a plain file can be neither made nor written, whoever runs the test.
  std::ofstream(mRoot / "not-a-folder") << "x";
  enum class Box { SettingsNotSaved, AudioSettings };
  const struct {
    Box box;
    int signal;
    const char* title;
  } cases[] = {
      {Box::SettingsNotSaved, SIGTERM, "Settings not saved"},
      {Box::SettingsNotSaved, SIGINT, "Settings not saved"},
      {Box::AudioSettings, SIGTERM, "Error"},
      {Box::AudioSettings, SIGINT, "Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.signal == SIGTERM ? " + SIGTERM" : " + SIGINT"));
    ProgramProcess program(mRoot);
    // A JACK server that is not there: the stream cannot open.
    program.WriteSettings("[audio]\ndriver=1\noutdev=system\n[midi]\nindev=off\noutdev=off\n");
    program.SetEnv("JACK_DEFAULT_SERVER=vlm-no-such-server-" + std::to_string(getpid()));
    program.SetEnv("JACK_NO_START_SERVER=1");
    if (c.box == Box::SettingsNotSaved)
      program.SetEnv("XDG_DATA_HOME=" + (mRoot / "not-a-folder" / "data").string());
    program.Start({});
    ASSERT_TRUE(WaitUntil([&] { return !WindowsTitled(c.title).empty(); }, 60s));
    StopWith(program, c.signal);
  }

  // A dialog opened from the running main window: Preferences on Ctrl+comma.
  ProgramProcess program(mRoot);
  program.Start({"--no-io"});
  ASSERT_TRUE(WaitUntil([&] { return !WindowsTitled("Velmora").empty(); }, 60s))
      << "the next start shows its window";
  // Each try asks for the window anew and gives it the focus before the keys.
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& id : WindowsTitled("Velmora"))
          CommandOutput("xdotool windowfocus --sync " + id + " key ctrl+comma 2>&1");
        return WaitUntil([] { return !WindowsTitled("Preferences").empty(); }, 2s);
      },
      30s))
      << "no Preferences; the focus is on " << CommandOutput("xdotool getwindowfocus getwindowname 2>&1")
      << "the log:\n"
      << Slurp(program.LogPath());
  StopWith(program, SIGINT);
}

} // namespace
