// The single-instance rule: where its lock lives, and a knock that never kills the knocking process.
#include "Keel/Platform/SingleInstance.h"

#include "PrivateTmp.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SingleInstance, ASecondAcquireFailsWhereverTheLockCouldBeMade) {
  testutil::ScratchFolder temp;
  struct Case {
    const char* what;
    bool runtimeSet;
    bool runtimeExists;
  } cases[] = {
      {"runtime folder present", true, true},
      {"runtime folder missing", true, false},
      {"runtime folder unset", false, false},
  };
  for (const Case& c : cases) {
    testutil::ScopedEnv env;
    env.Set("TMPDIR", temp.Path());
    env.Unset("TEMP");
    env.Unset("TMP");
    const std::string runtime = temp / (std::string("run-") + (c.runtimeExists ? "yes" : "no"));
    if (c.runtimeExists)
      std::filesystem::create_directories(runtime);
    if (c.runtimeSet)
      env.Set("XDG_RUNTIME_DIR", runtime);
    else
      env.Unset("XDG_RUNTIME_DIR");
    keel::SingleInstance first, second;
    EXPECT_TRUE(first.Acquire("VlmTest")) << c.what;
    EXPECT_FALSE(second.Acquire("VlmTest")) << c.what;
  }
}

// With no runtime folder and no temporary folder named, /tmp is shared by every user of the machine: a lock
// file another user left there (and holds) at this user's old name must not keep this user's program from
// starting, nor may a link planted there lead the lock's creation elsewhere.
TEST(SingleInstance, AnotherUsersFilesInTheSharedTemporaryFolderDoNotStopAStart) {
  testutil::PrivateTmp tmp;
  if (!tmp.Ready())
    GTEST_SKIP() << "no private /tmp here (needs root and mount namespaces)";
  constexpr uid_t kUser = 65534, kOtherUser = 4242;
  const std::filesystem::path oldLock = tmp.Tmp() / ("velmora-" + std::to_string(kUser) + ".lock");
  const int held = ::open(oldLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::fchown(held, kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::fchmod(held, 0666), 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::filesystem::path oldSocket = tmp.Tmp() / ("velmora-" + std::to_string(kUser) + ".sock");
  ASSERT_EQ(::symlink("/tmp/elsewhere", oldSocket.c_str()), 0);
  ASSERT_EQ(::lchown(oldSocket.c_str(), kOtherUser, kOtherUser), 0);

  const testutil::PrivateTmp::Outcome o = tmp.Run([] {
    for (const char* name : {"XDG_RUNTIME_DIR", "TEMP", "TMP", "TMPDIR"})
      ::unsetenv(name);
    if (::setgid(kUser) != 0 || ::setuid(kUser) != 0)
      return std::string("no user switch");
    keel::SingleInstance first, second;
    const bool firstStarts = first.Acquire("velmora");
    const bool secondStarts = second.Acquire("velmora");
    return std::string(firstStarts ? "first starts" : "first refused") + ", " +
           (secondStarts ? "second starts" : "second refused");
  });
  ::close(held);
  EXPECT_EQ(o.text, "first starts, second refused");
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(tmp.Tmp() / "elsewhere", ec));
}

// A running instance that takes the knock and closes at once: the knocking process must still end
// normally (a write to the closed socket may not raise SIGPIPE).
TEST(SingleInstance, KnockingOnAnInstanceThatClosesAtOnceEndsNormally) {
  testutil::ScratchFolder run;
  testutil::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", run.Path());
  keel::SingleInstance running;
  ASSERT_TRUE(running.Acquire("VlmKnock"));

  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = run / "VlmKnock.sock";
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 64), 0);
  std::atomic<bool> stop{false};
  std::thread closer([&] {
    while (!stop) {
      const int client = accept(listener, nullptr, nullptr);
      if (client >= 0)
        close(client);
    }
  });

  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    for (int i = 0; i < 300; ++i) {
      keel::SingleInstance late;
      if (late.Acquire("VlmKnock"))
        _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  stop = true;
  shutdown(listener, SHUT_RDWR);
  close(listener);
  closer.join();
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

} // namespace
