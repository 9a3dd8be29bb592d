// The processor's MKS-80 traffic on a fake MIDI system: page changes become MKS-80 messages, changes from
// the MKS-80 are never sent back, the idle tick's route and time-outs.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "library/Mks80Messages.h"
#include "processor/editor/EditorTags.h"
#include "processor/librarian/Mks80PresetActions.h"
#include "tests/library/FakeMidiPorts.h"
#include "tests/processor/PlayingProcessor.h"
#include "tests/processor/editor/EditorTestSupport.h"

namespace {

using namespace editortest;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The editor tests' FolderEnvironment, registered during static initialisation before any test
// runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FolderEnvironment);

// One processor, one fake MIDI system and one fake backend are shared by the whole suite. SetUp
// empties the fake and reopens the ports, so each test starts with empty send and script logs.
class VelmoraLibrarian : public ::testing::Test {
protected:
  // The fake backend becomes the default before the processor is made. The fake system outlives
  // the backend built on it.
  static void SetUpTestSuite() {
    sys = new porttest::FakeMidiSystem;
    backend = new porttest::FakeBackend(*sys);
    vlm::SetDefaultMidiPortBackend(backend);
    rec = new RecordingProcessor;
    // The traffic clock reads the static now, so a test moves time by assigning to it. The
    // time-out test shows that 5000 is the five-second limit.
    rec->processor->SetMks80Clock([] { return now; });
  }
  // Torn down in reverse order. The default backend is cleared before the backend object it
  // pointed at is deleted.
  static void TearDownTestSuite() {
    delete rec;
    vlm::SetDefaultMidiPortBackend(nullptr);
    delete backend;
    delete sys;
  }
  void SetUp() override {
    *sys = {};
    sys->inputs = {"MKS Link 1"};
    sys->outputs = {"MKS Link 1"};
    // Both directions open on the one port name the fake now lists.
    p().GetMidiPortIo().OpenIn("MKS Link 1");
    p().GetMidiPortIo().OpenOut("MKS Link 1");
    p().OnIdle(); // whatever an earlier test left waiting
    // Cleared after that idle tick, so whatever it sent is not counted by the test.
    sys->sent.clear();
    rec->Clear();
  }
  Velmora& p() { return *rec->processor; }
  // rfind from position 0 only matches at the start, so this counts scripts beginning with prefix.
  int ScriptsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const auto& s : rec->scripts)
      n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  static inline std::int64_t now = 1000000;
  static porttest::FakeMidiSystem* sys;
  static porttest::FakeBackend* backend;
  static RecordingProcessor* rec;
};

porttest::FakeMidiSystem* VelmoraLibrarian::sys = nullptr;
porttest::FakeBackend* VelmoraLibrarian::backend = nullptr;
RecordingProcessor* VelmoraLibrarian::rec = nullptr;

// Three page changes give three outgoing messages, in the order the changes were made.
TEST_F(VelmoraLibrarian, PageChangeSendsTheParameterMessage) {
  p().SendParameterValueFromUI(29, 0.5); // Upper cutoff
  p().SendParameterValueFromUI(78, 1.0); // Lower cutoff
  p().SendParameterValueFromUI(0, 0.0);  // master volume: the instrument's own extension level
  EXPECT_EQ(sys->sent, (std::vector<Bytes>{{0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x01, 0x18, 0x32, 0xF7},
                                           {0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x02, 0x18, 0x64, 0xF7},
                                           {0xF0, 0x41, 0x36, 0x00, 0x20, 0x40, 0x01, 0x02, 0x00, 0xF7}}));
  // Each change also reaches the page as one real-value message, device counterpart or not.
  const auto real = rec->Tagged(vlm::MsgTag::kParamRealValue);
  ASSERT_EQ(real.size(), 3u);
  // Twelve bytes, the first four holding the parameter index, read with memcpy in host byte order.
  ASSERT_EQ(real[0].payload.size(), 12u);
  std::int32_t index = 0;
  std::memcpy(&index, real[0].payload.data(), 4);
  EXPECT_EQ(index, 29);
}

// These two parameters have no device message. The send log stays empty, while the page still gets
// both values.
TEST_F(VelmoraLibrarian, ParametersWithoutCounterpartOnlyReachThePage) {
  p().SendParameterValueFromUI(17, 1.0);
  p().SendParameterValueFromUI(162, 0.3);
  EXPECT_TRUE(sys->sent.empty());
  EXPECT_EQ(rec->Tagged(vlm::MsgTag::kParamRealValue).size(), 2u);
}

// A change arriving on the dedicated input is applied at the next idle tick. The data byte 25
// gives normalized 0.25 here.
TEST_F(VelmoraLibrarian, ChangesFromTheMks80AreAppliedWithoutEcho) {
  sys->queued.push_back({0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x02, 24, 25, 0xF7}); // Lower cutoff 25 %
  p().OnIdle();
  EXPECT_DOUBLE_EQ(p().GetParam(78)->GetNormalized(), 0.25);
  // Nothing goes back to the device. The page is told once by value and once by script.
  EXPECT_TRUE(sys->sent.empty());
  EXPECT_EQ(rec->Tagged(vlm::MsgTag::kParamRealValue).size(), 1u);
  EXPECT_EQ(ScriptsStartingWith("SPVFD(78,"), 1);
  // Echo suppression is off again once the tick has applied the change, so the same page change
  // below goes out.
  EXPECT_FALSE(p().IsMks80EchoSuppressed());
  // The same change from the page goes out once.
  p().SendParameterValueFromUI(78, 0.5);
  EXPECT_EQ(sys->sent.size(), 1u);
}

// A reset refresh sends the page at least one script per parameter, but nothing to the device.
TEST_F(VelmoraLibrarian, RefreshAfterARestoreSendsNothingToTheMks80) {
  p().OnParamReset(keel::kReset);
  p().OnIdle();
  EXPECT_TRUE(sys->sent.empty());
  EXPECT_GE(ScriptsStartingWith("SPVFD("), vlm::kNumParams);
}

TEST_F(VelmoraLibrarian, HostInputIsHeardOnlyWhileTheDedicatedInputIsClosed) {
  const Bytes wsf = {0xF0, 0x41, 0x40, 0x02, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7};
  // While the dedicated input is open, SysEx from the host is dropped: the idle tick after it
  // sends no reply.
  p().ProcessSysEx(keel::SysExMsg(0, wsf.data(), static_cast<int>(wsf.size())));
  p().OnIdle();
  EXPECT_TRUE(sys->sent.empty()); // discarded, not deferred

  // With the dedicated input closed, the host's message is handled, and its reply goes out in the
  // same idle tick.
  p().GetMidiPortIo().CloseIn();
  p().ProcessSysEx(keel::SysExMsg(0, wsf.data(), static_cast<int>(wsf.size())));
  p().OnIdle();
  EXPECT_EQ(sys->sent, (std::vector<Bytes>{{0xF0, 0x41, 0x43, 0x02, 0x20, 0xF7}})); // ACK in the same tick
}

// The first tick reads 64 messages and answers each one, leaving 6 queued. The second tick answers
// those: 64 + 6 = 70 sent.
TEST_F(VelmoraLibrarian, DedicatedInputIsReadAtMost64MessagesATick) {
  for (int i = 0; i < 70; ++i)
    sys->queued.push_back({0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7}); // EOF: each answered ACK
  p().OnIdle();
  EXPECT_EQ(sys->sent.size(), 64u);
  EXPECT_EQ(sys->queued.size(), 6u);
  p().OnIdle();
  EXPECT_EQ(sys->sent.size(), 70u);
}

// The request goes out at once. At exactly 5000 later no time-out is reported; one more gives the
// single error, so the limit must be exceeded, not just reached.
TEST_F(VelmoraLibrarian, UnansweredRequestTimesOutAfterFiveSeconds) {
  p().GetMks80Traffic().StartBulkRequest();
  EXPECT_EQ(sys->sent,
            (std::vector<Bytes>{{0xF0, 0x41, 0x41, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7}}));
  now += 5000;
  p().OnIdle();
  EXPECT_TRUE(rec->Tagged(vlm::MsgTag::kPresetActionResult).empty());
  now += 1;
  p().OnIdle();
  const auto results = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(results[0].payload),
            nlohmann::json({{"operation", "requestMksBulkDump"},
                            {"status", "error"},
                            {"message", "Timed out waiting for MKS-80 response (5s)"}}));
}

// Five messages of lengths 10, 23, 23, 56 and 56. For every message but the first, the byte at
// index 6 must match its group.
TEST_F(VelmoraLibrarian, CurrentPatchIsFiveMessages) {
  EXPECT_EQ(p().SendCurrentPatchToDevice(), 5);
  ASSERT_EQ(sys->sent.size(), 5u);
  const std::size_t lengths[] = {10, 23, 23, 56, 56};
  const std::uint8_t groups[] = {0x00, 0x01, 0x02, 0x01, 0x02};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sys->sent[i].size(), lengths[i]);
    if (i > 0) {
      EXPECT_EQ(sys->sent[i][6], groups[i]);
    }
  }
}

// With the output closed no route takes a message, and the error answer counts 0 of 5.
TEST_F(VelmoraLibrarian, DumpOfTheCurrentPatchCountsOnlyWhatARouteTook) {
  // The program without a MIDI output: nothing leaves, and the page hears so.
  p().GetMidiPortIo().CloseOut();
  vlm::HandleMks80PresetAction(p(), "dumpCurrentToMidi", nlohmann::json::object(), nullptr, nullptr);
  auto results = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(results[0].payload),
            nlohmann::json({{"operation", "dumpCurrentToMidi"},
                            {"status", "error"},
                            {"message", "The MIDI output took 0 of 5 messages"},
                            {"sysexMessages", 0}}));
  // A dedicated output that refuses every message.
  rec->Clear();
  p().GetMidiPortIo().OpenOut("MKS Link 1");
  // The fake refuses each send, so the count of messages taken stays 0 although the output is
  // open.
  sys->failSend = true;
  vlm::HandleMks80PresetAction(p(), "dumpCurrentToMidi", nlohmann::json::object(), nullptr, nullptr);
  sys->failSend = false;
  results = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(results[0].payload)["sysexMessages"], 0);
}

// At idle the page is left alone: a control value goes out when the page has none yet or it changed.
TEST_F(VelmoraLibrarian, ControlValuesReachThePageOnlyWhenTheyChange) {
  const auto controlCalls = [this] { return ScriptsStartingWith("SCVFD("); };
  // After this the page counts as holding no control values, so the next tick must send each
  // control from kOutMeterL to kHostTempo exactly once.
  p().SendInitialStateToUI(); // a freshly loaded page holds none of them
  rec->Clear();
  p().OnIdle();
  for (int tag = vlm::CtrlTag::kOutMeterL; tag <= vlm::CtrlTag::kHostTempo; ++tag)
    EXPECT_EQ(ScriptsStartingWith("SCVFD(" + std::to_string(tag) + ","), 1) << tag;
  rec->Clear();
  // Five ticks with nothing changed must send no control script.
  for (int tick = 0; tick < 5; ++tick)
    p().OnIdle();
  EXPECT_EQ(controlCalls(), 0);

  // Over two ticks exactly one script is expected: control 3 with 64/127, which std::to_string
  // writes with six decimals, 0.503937.
  playing::Midi(p(), 0xB0, 1, 64); // the modulation wheel moves
  p().OnIdle();
  p().OnIdle();
  EXPECT_EQ(rec->scripts, (std::vector<std::string>{"SCVFD(3, " + std::to_string(64.0 / 127.0) + ")"}));
  // Returning the wheel to 0 sends an update too; the Clear at the start of each loop tick below
  // discards it.
  playing::Midi(p(), 0xB0, 1, 0);
  p().OnIdle();

  // A played note raises the meters; they fall back to the floor and then go quiet.
  p().SetBlockSize(64);
  // Rendering needs a block size, a rate and a reset. 4800 frames at 48 kHz is 0.1 s of a note at
  // full velocity.
  p().SetSampleRate(48000.0);
  p().OnReset();
  playing::Midi(p(), 0x90, 60, 127);
  playing::Render(p(), 4800);
  playing::Midi(p(), 0x80, 60, 0);
  // Each tick the meters fall, and while anything is sent it must be meters 0 and 1 only. The loop
  // stops at the first silent tick.
  int ticksWithMeters = 0;
  for (int tick = 0; tick < 500; ++tick) {
    rec->Clear();
    p().OnIdle();
    if (controlCalls() == 0)
      break;
    EXPECT_EQ(controlCalls(), ScriptsStartingWith("SCVFD(0,") + ScriptsStartingWith("SCVFD(1,"));
    ++ticksWithMeters;
  }
  EXPECT_GT(ticksWithMeters, 10); // about 1.9 s of decay from full scale to the -60 dB floor
  EXPECT_LT(ticksWithMeters, 500);
  // Once the meters rest at the floor, further ticks send nothing.
  for (int tick = 0; tick < 5; ++tick)
    p().OnIdle();
  EXPECT_EQ(controlCalls(), 0);
}

// The page's transfer actions, with dialogs that answer from the test.
class VelmoraTransferActions : public VelmoraLibrarian {
protected:
  // Passes the request's own operation string and no file or folder dialogs.
  void Act(const nlohmann::json& request) {
    vlm::HandleMks80PresetAction(p(), request["operation"], request, nullptr, nullptr);
  }
  // Parses every preset-action result the recorder has seen since the last Clear.
  std::vector<nlohmann::json> Answers() const {
    std::vector<nlohmann::json> out;
    for (const auto& m : rec->Tagged(vlm::MsgTag::kPresetActionResult))
      out.push_back(nlohmann::json::parse(m.payload));
    return out;
  }
  // One data message with every data byte set to fill. The buffer is sized to the maximum, then
  // cut to the length BuildDatMessage returns.
  static Bytes Dat(std::uint8_t fill) {
    std::array<std::uint8_t, vlm::kMksDatDataBytes> data{};
    data.fill(fill);
    Bytes out(vlm::kMksDatLength);
    out.resize(vlm::BuildDatMessage(0, vlm::kMksFormatType, data, out.data(), out.size()));
    return out;
  }
};

// Two data messages joined into one file, which the page asks to send.
TEST_F(VelmoraTransferActions, BulkSendFromTheArmedFileToTheFinalAck) {
  Bytes file = Dat(1);
  const Bytes second = Dat(2);
  file.insert(file.end(), second.begin(), second.end());
  Act({{"operation", "dumpMidFileStart"},
       {"data", Base64(std::string(file.begin(), file.end()))},
       {"datCount", 2}});
  EXPECT_TRUE(Answers().empty()); // the answer waits for the end of the transfer
  const Bytes ack = {0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7};
  // Four ticks in all: the incoming request, then three acks. By the end the two data messages and
  // the end message have gone out, and one answer has come back.
  sys->queued.push_back({0xF0, 0x41, 0x41, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7});
  p().OnIdle();
  for (int i = 0; i < 3; ++i) {
    sys->queued.push_back(ack);
    p().OnIdle();
  }
  EXPECT_EQ(sys->sent, (std::vector<Bytes>{Dat(1), Dat(2), {0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7}}));
  ASSERT_EQ(Answers().size(), 1u);
  EXPECT_EQ(Answers()[0],
            nlohmann::json({{"operation", "dumpMidFileStart"}, {"status", "ok"}, {"datMessages", 2}}));
}

// Each bad start gets one error answer. The third payload decodes, but it holds only the bytes the
// transfer test uses as an ack, not a data message.
TEST_F(VelmoraTransferActions, StartAndCancelAnswers) {
  const struct {
    nlohmann::json request;
    const char* message;
  } errors[] = {
      {{{"operation", "dumpMidFileStart"}}, "Empty payload"},
      {{{"operation", "dumpMidFileStart"}, {"data", "@@@"}}, "base64 decode failed"},
      {{{"operation", "dumpMidFileStart"}, {"data", Base64(std::string("\xF0\x41\x43\x00\x20\xF7", 6))}},
       "No MKS-80 DAT frames found in payload"}};
  for (const auto& e : errors) {
    rec->Clear();
    Act(e.request);
    ASSERT_EQ(Answers().size(), 1u) << e.message;
    EXPECT_EQ(Answers()[0]["message"], e.message);
  }
  rec->Clear();
  // Cancelling with nothing running still answers, under the start operation, with 0 messages.
  Act({{"operation", "dumpMidFileCancel"}});
  EXPECT_EQ(Answers()[0],
            nlohmann::json({{"operation", "dumpMidFileStart"}, {"status", "cancelled"}, {"datMessages", 0}}));
  EXPECT_TRUE(sys->sent.empty()); // nothing was running: no EOF
}

// A bulk request followed by one data message and an end message makes a dump available, announced
// with its count of 1.
TEST_F(VelmoraTransferActions, ReceivedDumpIsUsedUpByAnyChoice) {
  Act({{"operation", "requestMksBulkDump"}});
  sys->queued.push_back(Dat(4));
  sys->queued.push_back({0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7});
  p().OnIdle();
  ASSERT_EQ(Answers().size(), 1u);
  EXPECT_EQ(Answers()[0]["operation"], "mksBulkDumpAvailable");
  EXPECT_EQ(Answers()[0]["datMessages"], 1);
  rec->Clear();
  // An unknown choice is refused. The mid choice with no file dialog then answers cancelled, with
  // no dumpKept key.
  Act({{"operation", "mksBulkDumpFormatChoice"}, {"choice", "wav"}});
  EXPECT_EQ(Answers()[0]["message"], "Unknown format choice");
  rec->Clear();
  Act({{"operation", "mksBulkDumpFormatChoice"}, {"choice", "mid"}});
  EXPECT_EQ(Answers()[0],
            nlohmann::json({{"operation", "mksBulkDumpFormatChoice"}, {"status", "cancelled"}}));
}

// A choice whose dialog is cancelled, or whose file cannot be written, keeps the dump for another choice:
// what came from the MKS-80 is not lost to a dismissed dialog. A choice that succeeds uses it up.
TEST_F(VelmoraTransferActions, AReceivedDumpOutlivesACancelledDialogOrAFailedWrite) {
  Act({{"operation", "requestMksBulkDump"}});
  sys->queued.push_back(Dat(4));
  sys->queued.push_back({0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7});
  p().OnIdle();
  ASSERT_EQ(Answers().size(), 1u);
  const fs::path dir = FolderEnvironment::Dir() / "dumps";
  // A folder sits at the file's name, so writing the dump there must fail.
  fs::create_directories(dir / "taken.mid"); // a folder where the file should go
  // Runs one choice with a file dialog that answers file, or is dismissed when file is empty. The
  // folder dialog is always dismissed. Gives the single answer, or null when there is none.
  const auto choose = [this](const char* choice, fs::path file) {
    rec->Clear();
    const auto chooseFile = [file](int, bool, const fs::path&, const std::string&, fs::path& path) {
      path = file;
      return !file.empty();
    };
    const auto chooseFolder = [](const fs::path&, const std::string&, fs::path&) { return false; };
    vlm::HandleMks80PresetAction(p(), "mksBulkDumpFormatChoice", {{"choice", choice}}, chooseFile,
                                 chooseFolder);
    EXPECT_EQ(Answers().size(), 1u) << choice;
    return Answers().empty() ? nlohmann::json() : Answers()[0];
  };
  // A dismissed dialog keeps the dump and reports its count. The patchTone choice answers under
  // importMksDump.
  EXPECT_EQ(choose("mid", {}), nlohmann::json({{"operation", "mksBulkDumpFormatChoice"},
                                               {"status", "cancelled"},
                                               {"dumpKept", true},
                                               {"datMessages", 1}}));
  EXPECT_EQ(
      choose("patchTone", {}),
      nlohmann::json(
          {{"operation", "importMksDump"}, {"status", "cancelled"}, {"dumpKept", true}, {"datMessages", 1}}));
  // A failed write also keeps the dump.
  const nlohmann::json failed = choose("mid", dir / "taken.mid");
  EXPECT_EQ(failed.value("status", ""), "error");
  EXPECT_TRUE(failed.value("dumpKept", false));
  EXPECT_EQ(failed.value("datMessages", 0), 1);
  // A successful write leaves the dumpKept key out.
  const nlohmann::json saved = choose("mid", dir / "kept.mid");
  EXPECT_EQ(saved.value("status", ""), "ok");
  EXPECT_FALSE(saved.contains("dumpKept"));
  const Bytes dat = Dat(4);
  // The file written contains the data message without its first byte.
  EXPECT_NE(ReadText(dir / "kept.mid").find(std::string(dat.begin() + 1, dat.end())), std::string::npos);
  // After the success the dump is gone: the next choice is cancelled without dumpKept and writes
  // nothing, even with a file given.
  EXPECT_EQ(choose("mid", dir / "again.mid"),
            nlohmann::json({{"operation", "mksBulkDumpFormatChoice"}, {"status", "cancelled"}}));
  EXPECT_FALSE(fs::exists(dir / "again.mid"));
}

// Through the action, the current patch answers with its count of 5 messages and sends exactly
// that many.
TEST_F(VelmoraTransferActions, CurrentPatchAnswerCountsTheMessages) {
  Act({{"operation", "dumpCurrentToMidi"}});
  EXPECT_EQ(Answers()[0],
            nlohmann::json({{"operation", "dumpCurrentToMidi"}, {"status", "ok"}, {"sysexMessages", 5}}));
  EXPECT_EQ(sys->sent.size(), 5u);
}

} // namespace
