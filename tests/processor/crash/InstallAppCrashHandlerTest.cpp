// The program's crash report end to end: a crashing child leaves one dump and one FATAL line in velmora.log.
#include "processor/crash/InstallAppCrashHandler.h"

#include "Keel/Platform/PrivateTmp.h"
#include "Keel/Platform/ScratchFolder.h"
#include "common/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testutil::ReadFile;
using testutil::ScratchFolder;

namespace {

// Counts matches the same way as the processor test's helper, overlapping ones included.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    ++n;
  return n;
}

// What the parent can still see once the child is gone. termSignal is 0 if the child exited
// normally; files holds the sorted names of every entry in the scratch folder.
struct Outcome {
  int termSignal = 0;
  std::string log;
  std::vector<std::string> files;
};

// Forks. The child points TEMP at the scratch folder, installs the handler, logs a line and runs
// crash. If crash returns, _exit(0) ends the child at once, without running this process's atexit
// handlers or gtest's shutdown.
Outcome RunChild(const ScratchFolder& dir, const std::function<void()>& crash) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TEMP", dir.Path().c_str(), 1);
    const rlimit noCore{0, 0}; // the crash is expected: no core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    InstallAppCrashHandler();
    InstallAppCrashHandler(); // a second processor instance installs nothing
    GetLogger().Log("about to crash");
    // The noexcept lambda means an exception thrown by crash cannot unwind into the child's copy
    // of gtest. It goes to std::terminate instead.
    [&]() noexcept { crash(); }();
    ::_exit(0);
  }
  // Blocks until the child ends. The status shows whether it died by a signal or exited.
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome o;
  // WTERMSIG is read only when WIFSIGNALED holds. A normal exit leaves 0, which every crash test
  // here rejects.
  o.termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  o.log = ReadFile(dir / "velmora.log");
  // Every entry is listed, so an extra file, such as a second dump, makes the exact comparison
  // fail.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    o.files.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted to match the expected vector.
  std::sort(o.files.begin(), o.files.end());
  return o;
}

} // namespace

TEST(InstallAppCrashHandler, SegfaultInTheProgramLeavesExactlyOneDumpAndOneFatalLine) {
  ScratchFolder dir;
  const Outcome o = RunChild(dir, [] { ::raise(SIGSEGV); });
  // After reporting, the handler must let the process die by the original signal, not exit
  // normally.
  EXPECT_EQ(o.termSignal, SIGSEGV);
  // Exactly the dump and the log. The second install in RunChild must not add a dump of its own.
  EXPECT_EQ(o.files, (std::vector<std::string>{"velmora-crash.dmp", "velmora.log"}));
  const std::string dump = dir / "velmora-crash.dmp";
  // The install line must appear only once, although RunChild installs twice.
  EXPECT_EQ(Count(o.log, "] AppCrashHandler installed (v1.0.13, dump: " + dump + ")\n"), 1) << o.log;
  // One FATAL line in the whole log; the next check pins down what it says.
  EXPECT_EQ(Count(o.log, "FATAL:"), 1) << o.log;
  EXPECT_EQ(Count(o.log, "] FATAL: unhandled signal SIGSEGV (11) addr=0x"), 1) << o.log;
  EXPECT_NE(o.log.find(" (dump: " + dump + ")\n"), std::string::npos);
  // The FATAL line is the last line, after everything logged before the crash.
  EXPECT_LT(o.log.find("about to crash"), o.log.find("FATAL:"));
}

// The exception escapes the noexcept lambda, so std::terminate runs and the process ends by
// SIGABRT. Still only one report may be written, not one for terminate and another for the abort
// signal.
TEST(InstallAppCrashHandler, UncaughtExceptionThenAbortStillGivesOneReport) {
  ScratchFolder dir;
  const Outcome o = RunChild(dir, [] { throw std::runtime_error("no audio device"); });
  EXPECT_EQ(o.termSignal, SIGABRT);
  EXPECT_EQ(Count(o.log, "FATAL:"), 1) << o.log;
  EXPECT_EQ(Count(o.log, "] FATAL: std::terminate \xE2\x80\x94 uncaught exception: no audio device (dump: "),
            1)
      << o.log;
  EXPECT_EQ(o.files, (std::vector<std::string>{"velmora-crash.dmp", "velmora.log"}));
}

// Without TEMP, TMP and TMPDIR the report goes to a folder of the user's own, so names that another user
// planted at the old places in the shared /tmp neither catch the report nor stop it.
TEST(InstallAppCrashHandler, WithoutATemporaryFolderTheReportStaysInTheUsersOwnFolder) {
  // The child gets a /tmp of its own. Setting that up needs root; without it the test is skipped.
  testutil::PrivateTmp tmp;
  if (!tmp.Ready())
    GTEST_SKIP() << "a private /tmp needs root";
  constexpr uid_t kUser = 65534; // "nobody": the user who starts the program, as on a desktop
  // tmp.Tmp() in this process is what the child sees as /tmp, as the dump path checked below
  // shows. This is the user's own folder, named after the user id.
  const std::filesystem::path own = tmp.Tmp() / "velmora-65534";
  // planted is what sits at the report's usual names in /tmp. tmpdir is the TMPDIR the child sets.
  // reportExpected says whether the report must be found in the user's own folder.
  struct Case {
    const char* planted;
    const char* tmpdir; // nullptr: unset
    bool reportExpected;
  };
  // In the first two cases no temporary variable is set, so the report must go to the user's own
  // folder. The third names the shared /tmp itself; there only the planted files and notes are
  // checked.
  for (const Case& c :
       {Case{"links to the user's files", nullptr, true}, Case{"another user's files", nullptr, true},
        Case{"links to the user's files", "/tmp", false}}) {
    SCOPED_TRACE(std::string(c.planted) + (c.tmpdir ? " with TMPDIR=/tmp" : ""));
    // Each case starts with no user folder and nothing at the report's names, so a report left by
    // one case cannot satisfy the next.
    std::filesystem::remove_all(own);
    for (const char* name : {"velmora.log", "velmora-crash.dmp", "velmora-prev.log"})
      std::filesystem::remove(tmp.Tmp() / name);
    // For each name the handler may write, a notes file owned by the user is made. The name itself
    // is then taken either by a link to those notes or by a file this process owns, which is not
    // the user's.
    for (const char* name : {"velmora.log", "velmora-crash.dmp"}) {
      const std::string mine = std::string("notes-") + name;
      testutil::WriteFile(tmp.Tmp() / mine, "the user's own notes\n");
      ASSERT_EQ(::chown((tmp.Tmp() / mine).c_str(), kUser, kUser), 0);
      if (std::string(c.planted) == "another user's files") {
        testutil::WriteFile(tmp.Tmp() / name, "another user's file\n");
      } else {
        // The link target is an absolute /tmp path, so in the child it resolves to the notes
        // inside the private /tmp.
        std::filesystem::create_symlink("/tmp/" + mine, tmp.Tmp() / name);
      }
    }
    // Runs in the child. Its text comes back only if it did not crash, so "setuid failed" or
    // "survived" in the failure message explains what happened.
    const testutil::PrivateTmp::Outcome o = tmp.Run([&c]() -> std::string {
      // All three are cleared so that no variable steers the report, except the TMPDIR a case sets
      // again.
      for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        ::unsetenv(name);
      if (c.tmpdir)
        ::setenv("TMPDIR", c.tmpdir, 1);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      // The group is set first: once setuid has dropped root, the setgid call would be refused.
      if (::setgid(kUser) != 0 || ::setuid(kUser) != 0)
        return "setuid failed";
      InstallAppCrashHandler();
      GetLogger().Log("about to crash");
      ::raise(SIGSEGV);
      return "survived";
    });
    // In every case the child must die by SIGSEGV, whether or not the report could be written.
    EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGSEGV) << o.status << " " << o.text;
    for (const char* name : {"velmora.log", "velmora-crash.dmp"}) {
      // Compared whole but not printed: a caught report would fill the screen.
      EXPECT_TRUE(ReadFile(tmp.Tmp() / (std::string("notes-") + name)) == "the user's own notes\n") << name;
      // A file another owner put at the name must keep its bytes; the handler must not have
      // written into it.
      if (std::string(c.planted) == "another user's files") {
        EXPECT_TRUE(ReadFile(tmp.Tmp() / name) == "another user's file\n") << name;
      }
    }
    // With TMPDIR=/tmp the user's own folder is not checked; only the untouched files above
    // matter.
    if (!c.reportExpected)
      continue;
    // lstat rather than stat, so a link planted at the folder's name would not pass as the folder.
    struct stat folder {};
    ASSERT_EQ(::lstat(own.c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    // The file type bits are masked off. The folder must be 0700, so only its owner can reach it.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, kUser);
    const std::string log = ReadFile(own / "velmora.log");
    EXPECT_NE(log.find("] about to crash\n"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "] FATAL: unhandled signal SIGSEGV (11) addr=0x"), 1) << log;
    // The log names the dump by the path the child saw, under its own /tmp.
    EXPECT_NE(log.find(" (dump: /tmp/velmora-65534/velmora-crash.dmp)\n"), std::string::npos) << log;
    // rfind at position 0 checks that the dump begins with the header line.
    EXPECT_EQ(ReadFile(own / "velmora-crash.dmp").rfind("Velmora crash report\n", 0), 0u);
  }
}
