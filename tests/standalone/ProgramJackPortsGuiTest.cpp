// The real program on a JACK server of the test's own, as other programs come and go around it: a
// keyboard that leaves the server while its keys are down leaves nothing sounding, and a recorder
// connected to the program's outputs keeps hearing it after the program reopens its stream.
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
using Bytes = std::vector<uint8_t>;

class ProgramJackPortsGuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    mServerName = "vlm-ports-" + std::to_string(getpid());
    mServer = jacktest::StartServer(mServerName, false, 256);
    if (mServer < 0)
      GTEST_SKIP() << "no jackd";
    ASSERT_TRUE(jacktest::WaitForServer(mServerName));
    // The keyboards open on the default server.
    setenv("JACK_DEFAULT_SERVER", mServerName.c_str(), 1);
    mRecorder = std::make_unique<jacktest::AudioRecorder>("vlmrec", mServerName);
    ASSERT_TRUE(mRecorder->Active());
    mRoot = fs::temp_directory_path() / ("vlm-ports-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mRoot);
  }
  void TearDown() override {
    if (mProgram) {
      mProgram->Signal(SIGTERM);
      EXPECT_EQ(mProgram->Wait(20s), 0);
    }
    mKeyboards.clear();
    mRecorder.reset();
    if (mServer > 0)
      jacktest::StopServer(mServer);
    unsetenv("JACK_DEFAULT_SERVER");
    programtest::RemoveTree(mRoot);
  }

  // A keyboard client of that name on the server.
  jacktest::MidiPeer& AddKeyboard(const char* name) {
    mKeyboards.push_back(std::make_unique<jacktest::MidiPeer>(name, "keys", "in"));
    EXPECT_TRUE(mKeyboards.back()->Active());
    return *mKeyboards.back();
  }
  // The program reading every keyboard, its output on the recorder, once a note is heard.
  void StartProgram() {
    std::vector<std::string> inputs;
    for (const auto& keyboard : mKeyboards)
      inputs.push_back(keyboard->Output());
    std::string joined;
    for (const std::string& input : inputs)
      joined += (joined.empty() ? "" : "\t") + input;
    mProgram = std::make_unique<ProgramProcess>(mRoot);
    mProgram->WriteSettings("[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer=256\n"
                            "[midi]\nindev=" +
                            joined + "\noutdev=off\n");
    mProgram->SetEnv("JACK_DEFAULT_SERVER=" + mServerName);
    const std::vector<std::string> before = jacktest::ProgramOutputPorts(mRecorder->Client());
    mProgram->Start({});
    const std::string opened = "SelectMIDIInputs: " + std::to_string(inputs.size()) + "/" +
                               std::to_string(inputs.size()) + " ports open";
    ASSERT_TRUE(mProgram->WaitForLog(opened, 60s)) << Log();
    ASSERT_TRUE(mRecorder->ConnectNewProgramOutput(before)) << Log();
    // The inputs were connected together: one keyboard heard tells that they all are.
    ASSERT_TRUE(NoteIsHeard(*mKeyboards.front(), 84)) << Log();
  }
  // A short note from the keyboard is heard and ends; tried a few times, as a fresh connection may take
  // a while to carry data on a busy machine.
  bool NoteIsHeard(jacktest::MidiPeer& keyboard, uint8_t key) {
    bool heard = false;
    for (int attempt = 0; attempt < 10 && !heard; ++attempt) {
      keyboard.Send({{0x90, key, 100}});
      heard = mRecorder->SoundingSoon(1000ms);
      keyboard.Send({{0x80, key, 0}});
    }
    return heard && mRecorder->SilentSoon();
  }
  // What a keyboard plays is heard; played again when a cycle the busy server dropped lost it, since what
  // is judged is what happens to it afterwards (playing a key or the pedal twice holds nothing more).
  bool PlayUntilHeard(jacktest::MidiPeer& keyboard, const std::vector<Bytes>& events) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      keyboard.Send(events);
      if (mRecorder->SoundingSoon())
        return true;
    }
    return false;
  }
  std::string Log() const { return Slurp(mRoot / "tmp" / "velmora.log"); }

  std::string mServerName;
  pid_t mServer = -1;
  std::unique_ptr<jacktest::AudioRecorder> mRecorder;
  std::vector<std::unique_ptr<jacktest::MidiPeer>> mKeyboards;
  fs::path mRoot;
  std::unique_ptr<ProgramProcess> mProgram;
};

// A keyboard leaves the server (unplugged, its bridge restarted) while it holds notes; another keyboard
// plays on. What the leaving one held ends; what the other holds sounds until it lets go.
TEST_F(ProgramJackPortsGuiTest, AKeyboardThatLeavesReleasesWhatItHeldAndOnlyThat) {
  struct Case {
    const char* what;
    std::vector<Bytes> leaving; // what the leaving keyboard sends before it goes
    bool otherHolds;            // the other keyboard holds a key meanwhile
  };
  const Bytes pedalDown{0xB0, 64, 127};
  const std::vector<Case> cases = {
      {"a key down", {{0x90, 60, 100}}, false},
      {"a chord on two channels", {{0x90, 60, 100}, {0x91, 64, 100}, {0x90, 67, 100}}, false},
      {"a key let go under the hold pedal", {pedalDown, {0x90, 62, 100}, {0x80, 62, 0}}, false},
      {"a key down while the other keyboard holds another", {{0x90, 60, 100}}, true},
      {"the pedal down while the other keyboard holds a key",
       {pedalDown, {0x90, 62, 100}, {0x80, 62, 0}},
       true},
  };
  // One keyboard per case, each read by the program from the start, and the one that stays.
  for (size_t i = 0; i < cases.size(); ++i)
    AddKeyboard(("vlmkeys" + std::to_string(i)).c_str());
  jacktest::MidiPeer& other = AddKeyboard("vlmother");
  StartProgram();
  if (HasFatalFailure())
    return;
  const uint8_t otherKey = 72;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (c.otherHolds) {
      EXPECT_TRUE(PlayUntilHeard(other, {{0x90, otherKey, 100}})) << c.what << ": the other keyboard";
    }
    EXPECT_TRUE(PlayUntilHeard(*mKeyboards[i], c.leaving)) << c.what;
    std::this_thread::sleep_for(100ms); // the keyboard's cycle has passed its events on
    mKeyboards[i].reset();              // leaves the server
    float peak = 0;
    if (c.otherHolds) {
      EXPECT_TRUE(mRecorder->SoundingSoon()) << c.what << ": the other keyboard's key still sounds";
      other.Send({{0x80, otherKey, 0}});
    }
    EXPECT_TRUE(mRecorder->SilentSoon(3000ms, &peak)) << c.what << ": peak " << peak << "\n" << Log();
    // Whatever went wrong, the next case starts from silence.
    std::vector<Bytes> allOff;
    for (uint8_t channel = 0; channel < 16; ++channel) {
      allOff.push_back({uint8_t(0xB0 | channel), 64, 0});
      allOff.push_back({uint8_t(0xB0 | channel), 123, 0});
    }
    other.Send(allOff);
    ASSERT_TRUE(mRecorder->SilentSoon()) << c.what;
  }
}

// The server changes its buffer size while a recorder is connected to the program's output: the program
// reopens its stream, and the recorder hears the next note without anyone connecting it again.
TEST_F(ProgramJackPortsGuiTest, ARecorderConnectedToTheOutputsHearsThemAfterTheStreamReopens) {
  jacktest::MidiPeer& keyboard = AddKeyboard("vlmkeys");
  StartProgram();
  if (HasFatalFailure())
    return;
  // The program sees the connection while it plays (the stream that stops has lost it already).
  ASSERT_TRUE(mProgram->WaitForLog(" > " + mRecorder->Input(), 30s)) << Log();
  const std::string bufsize = "JACK_DEFAULT_SERVER=" + mServerName + " jack_bufsize ";
  ASSERT_EQ(std::system((bufsize + "1024 >/dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(mProgram->WaitForLog("Audio stream reopened", 30s)) << Log();
  EXPECT_TRUE(NoteIsHeard(keyboard, 64))
      << "connected to " << ::testing::PrintToString(mRecorder->Connections()) << "\n"
      << Log();
}

} // namespace
