// MIDI port selection, merged inputs and the input callback, against a fake MIDI back end.
#include "standalone/devices/MidiDevices.h"
#include "common/Logger.h"
#include "standalone/FakeDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using vlm::MidiDevices;

// Records every message that MidiDevices hands on, with its time in nanoseconds and the size of
// each SysEx record, so tests can check what reached the device queues.
struct RecordingSink : vlm::IDeviceMidiSink {
  std::vector<keel::MidiMsg> midi;
  std::vector<int64_t> times;
  std::vector<int> sysexSizes;
  bool full = false; // the device queues take nothing
  bool PushDeviceMidi(const keel::MidiMsg& m, const keel::DeviceTime& time) noexcept override {
    // While full, each push is refused and nothing is recorded, which is how the dropped-input
    // test makes the queues refuse everything.
    if (full)
      return false;
    midi.push_back(m);
    times.push_back(time.ns);
    return true;
  }
  bool PushDeviceSysEx(const keel::SysExRecord& r) noexcept override {
    if (full)
      return false;
    sysexSizes.push_back(r.size);
    return true;
  }
};

class MidiDevicesTest : public ::testing::Test {
protected:
  // The callback only counts its calls; the fallback test expects one more call each time the
  // output falls back to off.
  MidiDevicesTest() : backend(world), midi(backend, settings, sink, [this] { ++writes; }) {
    // The ports are set before InitMidi and ProbeMidiIO so that the first probe lists them.
    world.inPorts = {"Keys", "Pads", "Drums"};
    world.outPorts = {"Synth", "Module"};
    EXPECT_TRUE(midi.InitMidi(false));
    midi.ProbeMidiIO();
  }
  // Members are built in declaration order, so world comes before the backend made from it, and
  // midi comes last because it takes references to backend, settings and sink.
  vlm::testing::FakeMidiWorld world;
  vlm::testing::FakeMidiBackend backend;
  vlm::AudioMidiSettings settings;
  RecordingSink sink;
  int writes = 0;
  MidiDevices midi;
};

TEST_F(MidiDevicesTest, ListsOffMergedAndEveryPort) {
  // The input list starts with off and the merged entry, and the output list starts with off. So
  // port numbers count those entries too: Module is 2 among outputs.
  EXPECT_EQ(midi.InputNames(),
            (std::vector<std::string>{"off", "all inputs (merged)", "Keys", "Pads", "Drums"}));
  EXPECT_EQ(midi.OutputNames(), (std::vector<std::string>{"off", "Synth", "Module"}));
  EXPECT_EQ(midi.GetMIDIPortNumber(MidiDevices::kOut, "Module"), 2);
  EXPECT_EQ(midi.GetMIDIPortNumber(MidiDevices::kIn, "off"), 0);
  EXPECT_EQ(midi.GetMIDIPortNumber(MidiDevices::kIn, "Nope"), -1);
}

TEST_F(MidiDevicesTest, AllInputsOpensEachPortThroughItsOwnClient) {
  EXPECT_TRUE(midi.SelectMIDIDevice(MidiDevices::kIn, "all inputs (merged)"));
  EXPECT_EQ(world.openInputs.size(), 3u);
  EXPECT_EQ(midi.MergedInputs().size(), 3u);
  // Each merged port has its own client, on top of the main input client.
  EXPECT_EQ(world.inputClients, 4) << "three merged clients and the main one";
}

TEST_F(MidiDevicesTest, SelectingOnePortOfTwoClosesOnlyTheOther) {
  std::vector<std::string> opened;
  midi.SelectMIDIInputs({"Keys", "Pads"}, opened);
  ASSERT_EQ(opened.size(), 2u);
  // The client's address is kept so that after the second selection it shows whether Pads was
  // reopened or kept.
  const vlm::IMidiInClient* pads = midi.MergedInputs()[1].client.get();
  midi.SelectMIDIInputs({"Pads"}, opened);
  EXPECT_EQ(opened, (std::vector<std::string>{"Pads"}));
  ASSERT_EQ(midi.MergedInputs().size(), 1u);
  EXPECT_EQ(midi.MergedInputs()[0].client.get(), pads) << "the kept port was not reopened";
  EXPECT_EQ(world.openInputs.count("Keys"), 0u);
}

// An input closed on purpose (another choice in Preferences) while keys are down: their note-offs will
// never come through it, so it lets go of what it held; what another input still holds stays.
TEST_F(MidiDevicesTest, AnInputClosedWhileKeysAreDownLetsGoOfWhatItAloneHeld) {
  std::vector<std::string> opened;
  midi.SelectMIDIInputs({"Keys", "Pads"}, opened);
  ASSERT_EQ(opened.size(), 2u);
  // Calls the fake input's stored callback directly, as if the device had delivered these bytes.
  auto play = [](const vlm::IMidiInClient* input, std::vector<uint8_t> bytes) {
    const auto* fake = static_cast<const vlm::testing::FakeMidiIn*>(input);
    fake->callback(keel::DeviceTime(1), bytes, fake->userData);
  };
  const vlm::IMidiInClient* keys = midi.MergedInputs()[0].client.get();
  const vlm::IMidiInClient* pads = midi.MergedInputs()[1].client.get();
  // Keys holds note 60 on channel 1, note 64 on channel 2 and sustain on channel 1. Pads holds
  // note 62 on channel 1 and note 64 on channel 2.
  play(keys, {0x90, 60, 100});
  play(keys, {0x91, 64, 100});
  play(keys, {0xB0, 64, 127});
  play(pads, {0x90, 62, 100});
  play(pads, {0x91, 64, 90});
  // Cleared so that only the releases sent on closing are left to check.
  sink.midi.clear();

  midi.SelectMIDIInputs({"Pads"}, opened);
  std::vector<std::vector<int>> released;
  for (const keel::MidiMsg& m : sink.midi)
    released.push_back({m.status, m.data1, m.data2});
  EXPECT_EQ(released, (std::vector<std::vector<int>>{{0x80, 60, 0}, {0xB0, 64, 0}}))
      << "key 64 on channel 2 is still down on the pads";

  sink.midi.clear();
  // Closing the rest releases what Pads alone held: 62 on channel 1 (0x80) and 64 on channel 2
  // (0x81).
  midi.CloseMergedMIDIInputs();
  ASSERT_EQ(sink.midi.size(), 2u);
  EXPECT_EQ(sink.midi[0].status, 0x80);
  EXPECT_EQ(sink.midi[0].data1, 62);
  EXPECT_EQ(sink.midi[1].status, 0x81);
  EXPECT_EQ(sink.midi[1].data1, 64);
}

TEST_F(MidiDevicesTest, TabJoinedSettingOpensKnownPortsOnceAndSkipsUnknownOnes) {
  // Ghost is unknown and skipped, the second Keys opens nothing new, and the empty field between
  // tabs is ignored.
  EXPECT_TRUE(midi.SelectMIDIDevice(MidiDevices::kIn, "Keys\tGhost\tKeys\t\tDrums"));
  EXPECT_EQ(world.openInputs["Keys"], 1);
  EXPECT_EQ(world.openInputs["Drums"], 1);
  EXPECT_EQ(midi.MergedInputs().size(), 2u);
  std::vector<std::string> opened;
  // The repeated name is reported as open twice, yet the port is still opened only once.
  midi.SelectMIDIInputs({"Keys", "Keys"}, opened);
  EXPECT_EQ(opened, (std::vector<std::string>{"Keys", "Keys"}));
  EXPECT_EQ(world.openInputs["Keys"], 1);
}

TEST_F(MidiDevicesTest, MissingOrBusyOutputFallsBackToOff) {
  // A missing output is not a failure (true), but a port that fails to open is (false). Both leave
  // the setting at off and write it.
  settings.midiOutput = "Gone";
  EXPECT_TRUE(midi.SelectMIDIDevice(MidiDevices::kOut, "Gone"));
  EXPECT_EQ(settings.midiOutput, "off");
  EXPECT_EQ(writes, 1);
  world.failOutputOpen = true;
  settings.midiOutput = "Synth";
  EXPECT_FALSE(midi.SelectMIDIDevice(MidiDevices::kOut, "Synth"));
  EXPECT_EQ(settings.midiOutput, "off");
  EXPECT_EQ(writes, 2);
}

TEST_F(MidiDevicesTest, OpenedOutputSendsThroughTheSender) {
  ASSERT_TRUE(midi.SelectMIDIDevice(MidiDevices::kOut, "Module"));
  EXPECT_EQ(world.openOutput, "Module");
  EXPECT_TRUE(midi.Sender().SendShort(0xC0, 5, 0));
  // Sending happens on another thread, so this waits up to 200 × 2 ms for the fake to see the
  // bytes.
  for (int i = 0; i < 200 && world.sent.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  midi.Shutdown();
  ASSERT_EQ(world.sent.size(), 1u);
  // A program change carries two bytes, so the zero third byte given to SendShort is not sent.
  EXPECT_EQ(world.sent[0], (std::vector<uint8_t>{0xC0, 5}));
  EXPECT_FALSE(midi.Sender().SendShort(0x90, 60, 1)) << "nothing is sent once the port is closed";
}

TEST_F(MidiDevicesTest, CallbackQueuesShortMessagesWithTheirTimesAndSysexUpTo512Bytes) {
  int64_t timeNs = 0;
  // The input object is passed as the callback's user data, as a back end would pass it.
  auto feed = [&](std::vector<uint8_t> bytes) { MidiDevices::HostMidiInputCallback(timeNs, bytes, &midi); };
  timeNs = 5'000'000'000;
  feed({0x90, 60, 100});
  timeNs = 5'000'250'000;
  feed({0xC1, 7});
  // SysEx of 3 and 512 bytes is queued; 600 bytes and an empty message are not.
  feed({0xF0, 0x7D, 0xF7}); // as short as it is, still a system-exclusive message
  feed(std::vector<uint8_t>(512, 0x41));
  feed(std::vector<uint8_t>(600, 0x41));
  feed({});
  ASSERT_EQ(sink.midi.size(), 2u);
  EXPECT_EQ(sink.midi[0].status, 0x90);
  EXPECT_EQ(sink.midi[0].data2, 100);
  EXPECT_EQ(sink.midi[1].data1, 7);
  // A two-byte message leaves data2 at zero.
  EXPECT_EQ(sink.midi[1].data2, 0);
  EXPECT_EQ(sink.times, (std::vector<int64_t>{5'000'000'000, 5'000'250'000}));
  EXPECT_EQ(sink.sysexSizes, (std::vector<int>{3, 512}));
  // Once exiting, input is no longer queued.
  midi.SetExiting();
  feed({0x90, 61, 100});
  EXPECT_EQ(sink.midi.size(), 2u);
}

// What the device queues had no room for is told in the log: once for a whole burst, once it has ended.
TEST_F(MidiDevicesTest, ABurstOfDroppedInputIsLoggedOnceWhenItHasEnded) {
  GetLogger().Log("dropped input test"); // opens the log, so that its path is known
  const std::string logPath = GetLogger().LogFilePath();
  const auto read = [&] {
    std::stringstream text;
    text << std::ifstream(logPath).rdbuf();
    return text.str();
  };
  // Only text logged after this point is counted, so earlier runs and lines do not matter.
  const size_t before = read().size();
  const auto lines = [&](const std::string& what) {
    const std::string logged = read().substr(before);
    int count = 0;
    for (size_t at = logged.find(what); at != std::string::npos; at = logged.find(what, at + 1))
      ++count;
    return count;
  };
  auto feed = [&](std::vector<uint8_t> bytes) { MidiDevices::HostMidiInputCallback(0, bytes, &midi); };
  // The timer's ticks, half a second apart.
  auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  const auto tick = [&] { midi.ReportDroppedInput(now += std::chrono::milliseconds(500)); };
  sink.full = true;
  // 40 pitch bends here and one SysEx below make the 41 drops in the expected line.
  for (int i = 0; i < 40; ++i)
    feed({0xE0, 0x00, 0x40});
  tick();
  feed({0xF0, 0x7D, 0x01, 0xF7});
  tick();
  tick();
  // After drops before ticks 1 and 2, nothing is logged by tick 3; the line appears at tick 4.
  EXPECT_EQ(lines("dropped"), 0) << "told while the burst still grows";
  tick();
  EXPECT_EQ(lines("MIDI input: 41 messages dropped"), 1);
  tick();
  // Later messages are taken, so they must add no further line.
  sink.full = false;
  feed({0x90, 60, 100});
  tick();
  tick();
  tick();
  EXPECT_EQ(lines("dropped"), 1) << "one line for the burst, none for what was taken";
}

TEST_F(MidiDevicesTest, InputsPassSysexAndDropClock) {
  std::vector<std::string> opened;
  midi.SelectMIDIInputs({"Keys"}, opened);
  // Of the three ignore flags only the second is set; by the test's name, SysEx passes and clock
  // is dropped.
  EXPECT_EQ(backend.lastInput->ignored, (std::vector<bool>{false, true, false}));
}

TEST(MidiInputNames, OwnPortsAreThoseOfTheProgramsClientsInJackAndAlsaForm) {
  struct Case {
    const char* name;
    bool own;
  } cases[] = {
      {"Velmora:Velmora MIDI In", true},
      {"Velmora-01:Velmora MIDI Out", true},
      {"Velmora:Velmora MIDI In 129:0", true},
      {"Velmora-12:MKS-80 In", true},
      {"Velmora probe:x", false},
      {"Velmoras:x", false},
      {"Velmora-1a:x", false},
      {"Velmora-:x", false},
      {"vlmtest:a", false},
      {"Velmora", false},
      {"Midi Through:Midi Through Port-0 14:0", false},
  };
  // A client named Velmora, or Velmora- followed only by digits, before the colon is the program's
  // own. Other suffixes, a missing colon or other clients are not.
  for (const Case& c : cases)
    EXPECT_EQ(vlm::IsOwnMidiPort(c.name), c.own) << c.name;
}

TEST(MidiInputNames, SplitAndJoin) {
  // Both off and an empty setting mean no inputs. Empty fields between tabs are dropped, and
  // joining nothing gives off back.
  EXPECT_TRUE(vlm::SplitMidiInputNames("off").empty());
  EXPECT_TRUE(vlm::SplitMidiInputNames("").empty());
  EXPECT_EQ(vlm::SplitMidiInputNames("\tA\t\tB\t"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(vlm::JoinMidiInputNames({}), "off");
  EXPECT_EQ(vlm::JoinMidiInputNames({"A", "B"}), "A\tB");
}

} // namespace
