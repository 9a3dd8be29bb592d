// settings.ini in forms that are no settings file (a link to a device, a FIFO, a folder, a huge file,
// binary garbage): the real program starts with default settings and shows its window within a bounded
// wait and memory, tells the user in a box and its log why the file was not read, and leaves the thing where
// it found it.
#include "ProgramProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::CommandOutput;
using programtest::ProgramProcess;
using programtest::Slurp;
using programtest::WaitUntil;
using programtest::WindowsTitled;

// Far above what the program needs to show its window, far below what an endless read reaches.
constexpr size_t kMemoryLimitBytes = size_t(2) << 30;

// What stands at the path, told without following a link and without opening it.
std::string KindOf(const fs::path& path) {
  std::error_code ec;
  const fs::file_status s = fs::symlink_status(path, ec);
  if (fs::is_symlink(s))
    return "link to " + fs::read_symlink(path, ec).string();
  if (fs::is_fifo(s))
    return "fifo";
  if (fs::is_directory(s))
    return "directory";
  if (fs::is_regular_file(s))
    return "file of " + std::to_string(fs::file_size(path, ec)) + " bytes";
  return "nothing";
}

std::string Garbage(size_t bytes) {
  std::mt19937 random(42);
  std::string text(bytes, '\0');
  for (char& c : text)
    c = char(random());
  return text;
}

struct SettingsForm {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* logText; // what the log says about it
  bool leftAlone;      // refused files stay as they were; a readable one is rewritten as on every start
};

TEST(ProgramSettingsFile, OddSettingsFilesStartWithDefaultsAndAreLeftAlone) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "no display";
  const SettingsForm forms[] = {
      {"link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
       "settings.ini is not a regular file", true},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "settings.ini is not a regular file", true},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, "settings.ini is not a regular file",
       true},
      {"10 MB",
       [](const fs::path& p) {
         std::ofstream out(p, std::ios::binary);
         out << "[audio]\ndriver=1\n";
         const std::string comment = "; " + std::string(1000, 'x') + "\n";
         for (int i = 0; i < 10 * 1024; ++i)
           out << comment;
       },
       "settings.ini is larger than 1 MB", true},
      // Readable, but no key in it: the defaults for missing keys.
      {"binary garbage", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << Garbage(64 * 1024); },
       "SelectMIDIDevice[out]: name='no output'", false},
  };
  const fs::path root = fs::temp_directory_path() / ("vlm-settings-forms-" + std::to_string(::getpid()));
  for (const SettingsForm& form : forms) {
    SCOPED_TRACE(form.name);
    fs::remove_all(root);
    ProgramProcess program(root);
    const fs::path settings = root / "data" / "Velmora" / "settings.ini";
    fs::create_directories(settings.parent_path());
    form.make(settings);
    const std::string kindBefore = KindOf(settings);
    // Without devices: no audio-settings box over the window, which a stop request would have to close.
    program.Start({"--no-io"});
    size_t resident = 0;
    if (form.leftAlone) {
      // The user is told before the window shows, and starts once the box is closed.
      std::vector<std::string> boxes;
      WaitUntil(
          [&] {
            resident = program.ResidentBytes();
            boxes = WindowsTitled("Settings not read");
            return resident > kMemoryLimitBytes || !boxes.empty();
          },
          30s);
      EXPECT_FALSE(boxes.empty()) << "no box tells why the settings were not read";
      if (!boxes.empty())
        CommandOutput("xdotool windowfocus --sync " + boxes.front() + " key --clearmodifiers Return 2>&1");
    }
    const bool shown = WaitUntil(
        [&] {
          resident = program.ResidentBytes();
          return resident > kMemoryLimitBytes || !WindowsTitled("Velmora").empty();
        },
        60s);
    if (resident > kMemoryLimitBytes) {
      ADD_FAILURE() << "the program's memory grew past " << kMemoryLimitBytes << " bytes";
      continue; // the program is killed as it goes
    }
    EXPECT_TRUE(shown) << "no window; log:\n" << Slurp(program.LogPath());
    EXPECT_TRUE(program.WaitForLog(form.logText, 5s)) << Slurp(program.LogPath());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0);
    if (form.leftAlone) {
      EXPECT_EQ(KindOf(settings), kindBefore) << "the settings file was replaced";
    }
  }
  fs::remove_all(root);
}

} // namespace
