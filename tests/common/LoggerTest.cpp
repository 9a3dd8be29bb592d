// Program log: line format, rotation at the first line, the 1023-byte cut, retries and concurrent writers.
#include "common/Logger.h"

#include "Keel/Platform/PrivateTmp.h"
#include "Keel/Platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::ScratchFolder;
using testutil::WriteFile;

namespace {

// Splits text at each newline. getline drops the newline itself, and a trailing newline adds no
// empty last entry, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// One log line is a bracketed time of day as HH:MM:SS.mmm, one space, then the message as group 1.
// regex_match needs the whole line to fit, so text glued onto another line or stray bytes before
// the stamp fail the match.
const std::regex kLine(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] (.*))");

} // namespace

class LoggerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // TEMP is pointed at the scratch folder and TMP removed, so the logger's folder choice lands
    // in the folder that LogText reads.
    env.Set("TEMP", dir.Path());
    env.Unset("TMP");
  }
  std::string LogText() { return ReadFile(dir / "velmora.log"); }
  ScratchFolder dir;
  ScopedEnv env;
};

// An existing log is renamed to the previous-run name, replacing whatever held that name. The new
// file then holds a banner line and the logged lines.
TEST_F(LoggerTest, FirstLineRotatesTheFilesAndStartsWithTheBanner) {
  WriteFile(dir / "velmora.log", "last run\n");
  WriteFile(dir / "velmora-prev.log", "run before last\n");
  Logger log;
  // The message is printf-style: the format and arguments are expanded before the line is stamped.
  log.Log("InitMidi: %d ports, %s", 3, "ok");
  log.Log("second");
  // The run-before-last text is gone: the rename overwrote that file rather than keeping both.
  EXPECT_EQ(ReadFile(dir / "velmora-prev.log"), "last run\n");
  const auto lines = Lines(LogText());
  // Three lines: the banner, then the two messages.
  ASSERT_EQ(lines.size(), 3u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
  // The banner quotes the full path of the log file it opened.
  EXPECT_EQ(m[1].str(), "===== Velmora logger opened (" + dir.Path() + "/velmora.log) =====");
  ASSERT_TRUE(std::regex_match(lines[1], m, kLine)) << lines[1];
  EXPECT_EQ(m[1].str(), "InitMidi: 3 ports, ok");
  EXPECT_EQ(log.LogFilePath(), dir / "velmora.log");
}

TEST_F(LoggerTest, TimestampIsTheLocalTimeOfDay) {
  ScopedEnv tz;
  tz.Set("TZ", "IST-5:30"); // a half-hour offset catches hour-only or sign mistakes
  // tzset makes localtime_r, here and in the logger, pick up the TZ value just set.
  tzset();
  // The stamp's clock: std::time reads a coarser one, which can still show the second before.
  const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  // A try whose clock reads differ straddled a second boundary, so the stamp's second cannot be
  // known and the try is repeated.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The stamp is taken between two reads of the same clock. When both reads agree, the stamp's
    // whole second must be `before`.
    const std::time_t before = now();
    char stamp[64];
    FormatLogTimestamp(stamp, sizeof stamp);
    if (now() != before)
      continue; // a second boundary passed: try again
    std::tm local{};
    localtime_r(&before, &local);
    char expected[16];
    // The expected prefix is "HH:MM:SS.", 9 characters. The milliseconds are not compared because
    // they cannot be predicted.
    std::strftime(expected, sizeof expected, "%H:%M:%S.", &local);
    EXPECT_EQ(std::string(stamp).substr(0, 9), expected);
    // 12 = 8 for HH:MM:SS, 1 for the dot and 3 for the milliseconds.
    EXPECT_EQ(std::strlen(stamp), 12u);
    break;
  }
  tz.Unset("TZ");
  tzset();
}

TEST_F(LoggerTest, LongMessagesAreCutTo1023Bytes) {
  Logger log;
  // The 2000 bytes are passed through %s so that they are never read as a format themselves.
  log.Log("%s", std::string(2000, 'x').c_str());
  const auto lines = Lines(LogText());
  // Two lines, the banner and one cut message: the 977 bytes past the cut do not spill into a
  // second line.
  ASSERT_EQ(lines.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, kLine));
  EXPECT_EQ(m[1].str(), std::string(1023, 'x'));
}

TEST_F(LoggerTest, LinesAreDroppedWhileTheFolderIsMissingAndTheOpenIsRetried) {
  // The folder named by TEMP does not exist yet.
  env.Set("TEMP", dir / "missing");
  Logger log;
  log.Log("lost");
  // Logging does not create the missing folder; the line is simply dropped.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::filesystem::create_directory(dir / "missing");
  WriteFile(dir / "missing/velmora.log", "old\n");
  // Once the folder exists, the next line retries the open, and the rotation happens at that point
  // rather than at construction.
  log.Log("kept");
  EXPECT_EQ(ReadFile(dir / "missing/velmora-prev.log"), "old\n");
  const std::string text = ReadFile(dir / "missing/velmora.log");
  // The dropped line is not buffered and written later.
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("] kept\n"), std::string::npos);
}

TEST_F(LoggerTest, AFailedOpenAfterTheRotationKeepsThePreviousRunsLog) {
  WriteFile(dir / "velmora.log", "last run\n");
  // The open-file limit is saved so that it can be restored after being lowered.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0; // every open fails, while renaming still works
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  Logger log;
  log.Log("first try");
  log.Log("second try");
  // The limit is restored before the third line, so only that line can open the file.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  log.Log("third try");
  // The failed tries left the previous-run copy intact. The log that finally opened holds one
  // banner and only the third line.
  EXPECT_EQ(ReadFile(dir / "velmora-prev.log"), "last run\n");
  const auto lines = Lines(LogText());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("===== Velmora logger opened"), std::string::npos);
  EXPECT_NE(lines[1].find("] third try"), std::string::npos);
}

TEST_F(LoggerTest, ConcurrentWritersNeverMixLines) {
  Logger log;
  // With 8 threads of 250 lines each, and each line ending in 100 copies of its thread's own
  // letter, a line torn by another writer breaks either the body pattern or the tail check.
  constexpr int kThreads = 8, kLines = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i)
        log.Log("thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
    });
  for (auto& th : threads)
    th.join();
  const auto lines = Lines(LogText());
  // 2001 lines: one banner plus 8 × 250 messages.
  ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
  // The letters a..h belong to threads 0..7; the tail is checked exactly below.
  const std::regex body(R"(thread (\d) line (\d+) ([a-h])+)");
  // next[t] is the line number expected next from thread t.
  std::vector<int> next(kThreads, 0);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch m, b;
    ASSERT_TRUE(std::regex_match(lines[i], m, kLine)) << lines[i];
    const std::string text = m[1].str();
    ASSERT_TRUE(std::regex_match(text, b, body)) << text;
    const int t = std::stoi(b[1].str());
    EXPECT_EQ(std::stoi(b[2].str()), next[t]++); // each thread's lines keep their order
    // The last 100 characters must all be this thread's letter, 'a' + t.
    EXPECT_EQ(text.substr(text.size() - 100), std::string(100, static_cast<char>('a' + t)));
  }
}

TEST_F(LoggerTest, ProcessLogIsOneObject) {
  // GetLogger returns the same object on every call.
  EXPECT_EQ(&GetLogger(), &GetLogger());
}

TEST_F(LoggerTest, SignalPathWritesToTheOpenProcessLogOnly) {
  // Before the process log has opened, a line from a signal handler has nowhere to go.
  Logger::WriteFromSignal("early", 5);
  // The first Log call opens the process log.
  GetLogger().Log("opened");
  // 11 is the byte length of "FATAL: test".
  Logger::WriteFromSignal("FATAL: test", 11);
  const auto lines = Lines(ReadFile(GetLogger().LogFilePath()));
  ASSERT_GE(lines.size(), 2u);
  std::smatch m;
  // The signal line carries a time stamp like any other line and is the last in the file.
  ASSERT_TRUE(std::regex_match(lines.back(), m, kLine)) << lines.back();
  EXPECT_EQ(m[1].str(), "FATAL: test");
  EXPECT_EQ(ReadFile(GetLogger().LogFilePath()).find("early"), std::string::npos);
}

// Without TEMP, TMP and TMPDIR the log goes to /tmp/velmora-<uid>, made 0700 by the user; a name that
// someone else has put there takes no line, and nothing is written through it.
TEST(Logger, WithoutATemporaryFolderLogsOnlyToAFolderOfTheUsersOwn) {
  // The test is skipped unless tmp.Ready() holds.
  testutil::PrivateTmp tmp;
  if (!tmp.Ready())
    GTEST_SKIP() << "a private /tmp needs root";
  // The folder name carries the effective uid, the same id the ownership check below uses.
  const std::string name = "velmora-" + std::to_string(::geteuid());
  const std::filesystem::path own = tmp.Tmp() / name, elsewhere = tmp.Tmp() / "elsewhere";
  // Each case gives a label, a setup that plants something at the user's folder name, and whether
  // a log line is expected.
  struct Case {
    const char* planted;
    std::function<void()> plant;
    bool logs;
  };
  // Code run through tmp.Run sees tmp.Tmp() as /tmp, so the link target "/tmp/elsewhere" is the
  // `elsewhere` folder here.
  const std::vector<Case> cases = {
      {"nothing", [] {}, true},
      {"a link to a folder of the user's",
       [&] { std::filesystem::create_directory_symlink("/tmp/elsewhere", own); }, false},
      {"another user's folder",
       [&] {
         // The folder is created, then handed to other owner ids, as the case label says.
         std::filesystem::create_directory(own);
         ::chown(own.c_str(), 65534, 65534);
       },
       false},
      {"a folder that others may write",
       [&] {
         // The folder is made writable by anyone.
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0777);
       },
       false},
      {"a plain file", [&] { WriteFile(own, "not a folder\n"); }, false},
  };
  // Each case starts with an empty `elsewhere` and nothing at the user's name, so one case's
  // leftovers cannot sway the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::remove_all(own);
    std::filesystem::create_directory(elsewhere);
    c.plant();
    // o.text carries the path the lambda returns. It is empty when the logger chose no file.
    const testutil::PrivateTmp::Outcome o = tmp.Run([] {
      for (const char* variable : {"TEMP", "TMP", "TMPDIR"})
        ::unsetenv(variable);
      Logger log;
      log.Log("hello");
      return log.LogFilePath();
    });
    // Nothing may be written through the planted link into the other folder.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // When the user's folder is refused, the logger does not fall back to /tmp itself.
    EXPECT_FALSE(std::filesystem::exists(tmp.Tmp() / "velmora.log"));
    if (!c.logs) {
      EXPECT_EQ(o.text, "");
      continue;
    }
    EXPECT_EQ(o.text, "/tmp/" + name + "/velmora.log");
    struct stat folder {};
    ASSERT_EQ(::lstat(own.c_str(), &folder), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so the mode must be exactly
    // 0700.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    // The line reached the file inside the user's own folder.
    EXPECT_NE(ReadFile(own / "velmora.log").find("] hello\n"), std::string::npos);
  }
}
