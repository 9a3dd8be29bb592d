// The real program on a JACK server of the test's own that stops under it and starts again, as a control
// panel does for a new sample rate or device, while other clients join and leave the server every few
// milliseconds (a patchbay, meters, a tool that lists ports). Which of the program's clients hears first
// that the server went away depends on those threads; whichever it is, the program lets go of the
// server's clients, plays from the keyboard again once the server is back, and quits cleanly.
#include "JackAudioRecorder.h"
#include "JackMidiPeer.h"
#include "JackPrivateServer.h"
#include "ProgramProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::ProgramProcess;
using programtest::Slurp;

// Programs that list the server's ports in a loop, each run a client that joins and leaves; they keep at
// it while the server is away and after it is back.
class ClientsComingAndGoing {
public:
  ClientsComingAndGoing(const std::string& serverName, int loops) {
    const std::string loop =
        "while :; do timeout 5 jack_lsp -s '" + serverName + "' >/dev/null 2>&1 || sleep 0.05; done";
    for (int i = 0; i < loops; ++i) {
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
      const char* argv[] = {"sh", "-c", loop.c_str(), nullptr};
      pid_t pid = -1;
      if (posix_spawnp(&pid, "sh", nullptr, &attributes, const_cast<char**>(argv), environ) == 0)
        mGroups.push_back(pid);
      posix_spawnattr_destroy(&attributes);
    }
  }
  ~ClientsComingAndGoing() {
    for (pid_t group : mGroups)
      kill(-group, SIGKILL);
    for (pid_t group : mGroups)
      waitpid(group, nullptr, 0);
  }
  ClientsComingAndGoing(const ClientsComingAndGoing&) = delete;
  ClientsComingAndGoing& operator=(const ClientsComingAndGoing&) = delete;

private:
  std::vector<pid_t> mGroups;
};

// The test's own programs on one run of the server: the keyboard the program reads and a recorder.
struct Peers {
  std::unique_ptr<jacktest::MidiPeer> keyboard;
  std::unique_ptr<jacktest::AudioRecorder> recorder;
};

class ProgramJackRestartGuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    jack_set_error_function([](const char*) {}); // a client that finds no server says so on stderr
    mServerName = "vlm-restart-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", mServerName.c_str(), 1);
    mRoot = fs::temp_directory_path() / ("vlm-restart-gui-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    StartServer();
    if (mServer < 0)
      GTEST_SKIP() << "no jackd";
    ASSERT_TRUE(mPeers.keyboard && mPeers.recorder) << "no keyboard or recorder on the server";
  }
  void TearDown() override {
    mProgram.reset();
    mChurn.reset();
    if (mServer > 0) {
      mPeers = {};
      jacktest::StopServer(mServer);
    } else {
      LetGoOfPeers();
      // A server stopped while clients come and go can die of SIGPIPE in its shutdown and leave its entry
      // in JACK's shared-memory registry, which holds a handful: one more of that name takes the entry
      // back, and stopped in peace gives it up.
      if (const pid_t server = jacktest::StartServer(mServerName); server > 0) {
        jacktest::WaitForServer(mServerName);
        jacktest::StopServer(server);
      }
    }
    unsetenv("JACK_DEFAULT_SERVER");
    programtest::RemoveTree(mRoot);
  }

  // The server, and at once the keyboard and the recorder on it.
  void StartServer() {
    mServer = jacktest::StartServer(mServerName, false, 256);
    if (mServer < 0)
      return;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
      auto keyboard = std::make_unique<jacktest::MidiPeer>("vlmkeys", "keys", "in");
      if (keyboard->Active()) {
        mPeers.keyboard = std::move(keyboard);
        break;
      }
      keyboard.release(); // a client refused by a server that is not up yet is nothing to close
      std::this_thread::sleep_for(5ms);
    }
    mPeers.recorder = std::make_unique<jacktest::AudioRecorder>("vlmrec", mServerName);
    if (!mPeers.recorder->Active())
      mPeers.recorder.reset();
  }
  void StopServer() {
    jacktest::StopServer(mServer);
    mServer = -1;
    LetGoOfPeers();
  }
  // Clients of a server that went away are let go unclosed: libjack crashes closing them once a client
  // of a new server exists.
  void LetGoOfPeers() {
    (void)mPeers.keyboard.release();
    (void)mPeers.recorder.release();
  }

  // The program reading the keyboard, its output on the recorder, once a note is heard.
  void StartProgram(const std::string& caseName) {
    mProgram = std::make_unique<ProgramProcess>(mRoot / caseName);
    mProgram->WriteSettings("[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer=256\n"
                            "[midi]\nindev=" +
                            mPeers.keyboard->Output() + "\noutdev=off\n");
    mProgram->SetEnv("JACK_DEFAULT_SERVER=" + mServerName);
    mProgram->Start({});
    ASSERT_TRUE(mProgram->WaitForLog("SelectMIDIInputs: 1/1 ports open", 60s)) << Log() << mProgram->Stacks();
    ASSERT_TRUE(mPeers.recorder->ConnectNewProgramOutput({})) << Log();
    ASSERT_TRUE(NoteIsHeard(60)) << Log();
  }
  // A short note from the keyboard is heard and ends; tried for half a minute, as a fresh connection may
  // take a while to carry data on a busy machine, and a server whose clients come and go this fast can
  // stall for seconds on one that went without a word.
  bool NoteIsHeard(uint8_t key) {
    bool heard = false;
    for (int attempt = 0; attempt < 30 && !heard; ++attempt) {
      mPeers.keyboard->Send({{0x90, key, 100}});
      heard = mPeers.recorder->SoundingSoon(1000ms);
      mPeers.keyboard->Send({{0x80, key, 0}});
    }
    return heard && mPeers.recorder->SilentSoon();
  }
  // Quits by a termination request, as a session's end does: a clean exit and no crash dump.
  void ExpectCleanQuit(const std::string& what) {
    mProgram->Signal(SIGTERM);
    std::string stacks;
    EXPECT_EQ(mProgram->Wait(30s, &stacks), 0) << what << "\n" << Log() << stacks;
    EXPECT_FALSE(fs::exists(mProgram->Root() / "tmp" / "velmora-crash.dmp")) << what << "\n" << Log();
    mProgram.reset();
  }
  // Whom the keyboard plays to and whom the recorder hears, for a report.
  std::string Connections() const {
    std::string text = "keyboard >";
    jack_client_t* keys = mPeers.keyboard->Client();
    if (const char** to =
            jack_port_get_all_connections(keys, jack_port_by_name(keys, mPeers.keyboard->Output().c_str()))) {
      for (const char** port = to; *port; ++port)
        text += std::string(" ") + *port;
      jack_free(to);
    }
    text += "; recorder <";
    for (const std::string& port : mPeers.recorder->Connections())
      text += " " + port;
    return text + "\n";
  }
  size_t LogCount(const std::string& text) const {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }
  bool WaitForLogCount(const std::string& text, size_t count, std::chrono::milliseconds limit) const {
    return programtest::WaitUntil([&] { return LogCount(text) >= count; }, limit);
  }
  std::string Log() const { return mProgram ? Slurp(mProgram->LogPath()) : std::string(); }

  std::string mServerName;
  pid_t mServer = -1;
  Peers mPeers;
  fs::path mRoot;
  std::unique_ptr<ClientsComingAndGoing> mChurn;
  std::unique_ptr<ProgramProcess> mProgram;
};

// Rounds of stop and restart, a fresh start of the program for each, with clients coming and going all
// along: the keyboard plays again once the server is back, and the program quits cleanly whether the
// server is back or still away.
TEST_F(ProgramJackRestartGuiTest, AfterTheServerRestartsTheKeyboardPlaysAndTheProgramQuitsCleanly) {
  struct Case {
    const char* what;
    std::chrono::milliseconds away; // before the server starts again
    bool back;                      // the server is back before the program quits
  };
  const std::vector<Case> kinds = {
      {"a server back at once", 0ms, true},
      {"a server back after two seconds", 2000ms, true},
      {"a server still away at quit", 2000ms, false},
  };
  std::vector<Case> cases;
  for (int round = 0; round < 2; ++round)
    cases.insert(cases.end(), kinds.begin(), kinds.end());
  mChurn = std::make_unique<ClientsComingAndGoing>(mServerName, 2);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string what = std::string(c.what) + " (case " + std::to_string(i) + ")";
    if (mServer < 0)
      StartServer();
    ASSERT_TRUE(mPeers.keyboard && mPeers.recorder) << what << ": no keyboard or recorder on the server";
    StartProgram("case" + std::to_string(i));
    if (HasFatalFailure())
      return;
    StopServer();
    std::this_thread::sleep_for(c.away);
    if (c.back) {
      StartServer();
      ASSERT_TRUE(mPeers.keyboard && mPeers.recorder) << what << ": no keyboard or recorder on the server";
      EXPECT_TRUE(WaitForLogCount("SelectMIDIInputs: 1/1 ports open", 2, 30s))
          << what << ": the keyboard's input did not come back\n"
          << Log() << mProgram->Stacks();
      EXPECT_TRUE(mPeers.recorder->ConnectNewProgramOutput({})) << what << "\n" << Log();
      EXPECT_TRUE(NoteIsHeard(64)) << what << ": no note from the keyboard after the restart\n"
                                   << Connections() << Log();
    }
    ExpectCleanQuit(what);
  }
}

} // namespace
