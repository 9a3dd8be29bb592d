// Host API base and standalone binding: timer drain order, UI parameter changes, state comparison, and
// the device block entry with its queues.
#include "Keel/Core/IKeelAPP.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// GetMidiOutputSender returns whatever sender a test assigns, which is null until then. Each
// ResizeMainWindowToEditor call is recorded, so tests can count how many resizes reached the
// platform side.
struct Link : keel::IKeelAPPHostLink {
  keel::MidiOutputSender* sender = nullptr;
  std::vector<std::pair<int, int>> resizes;
  keel::MidiOutputSender* GetMidiOutputSender() override { return sender; }
  void ResizeMainWindowToEditor(int w, int h) override { resizes.emplace_back(w, h); }
};

// The three parameters here match the indices 0 to 2 that RecordingApp initializes.
keel::PluginConfig SmallConfig() {
  keel::PluginConfig c;
  c.paramCount = 3;
  return c;
}

// Records every hook in order.
class RecordingApp : public keel::IKeelAPP {
public:
  // Parameter 0 is stepped over 0 to 10 in steps of 1, so a normalized 0.5 becomes 5 and a
  // normalized 0.44 becomes 4.4, which rounds to 4. Parameters 1 and 2 start at 0.5 and 0, which
  // the state comparison test relies on.
  explicit RecordingApp(Link& link) : IKeelAPP(keel::InstanceInfo{&link}, SmallConfig()) {
    GetParam(0)->InitDouble("Gain", 0.0, 0.0, 10.0, 1.0, "", keel::IParam::FlagStepped);
    GetParam(1)->InitDouble("Fine", 0.5, 0.0, 1.0, 0.0);
    GetParam(2)->InitDouble("Other", 0.0, -1.0, 1.0, 0.0);
  }
  // Each hook appends exactly one line, so tests can compare the whole sequence of calls and their
  // order.
  std::vector<std::string> log;
  void OnIdle() override { log.push_back("idle"); }
  void OnParamChange(int idx, keel::ParamSource src, int offset) override {
    log.push_back("change " + std::to_string(idx) + " " + keel::ParamSourceText(src) + " " +
                  std::to_string(offset));
  }
  void InformHostOfParamChange(int idx, double normalized) override {
    log.push_back("host " + std::to_string(idx) + " " + std::to_string(normalized));
  }
  void SendParameterValueFromDelegate(int idx, double value, bool normalized) override {
    log.push_back("editor param " + std::to_string(idx) + " " + std::to_string(value) +
                  (normalized ? " n" : " r"));
  }
  void SendMidiMsgFromDelegate(const keel::MidiMsg& m) override {
    log.push_back("editor midi " + std::to_string(m.data1));
  }
  void SendSysexMsgFromDelegate(const keel::SysExMsg& m) override {
    log.push_back("editor sysex " + std::to_string(m.size));
  }
  void ProcessMidiMsg(const keel::MidiMsg& m) override {
    log.push_back("process midi " + std::to_string(m.data1));
  }
  void ProcessSysEx(const keel::SysExMsg& m) override {
    log.push_back("process sysex " + std::to_string(m.size));
  }
  // Writes 0.25 to the first two output channels for n frames, so every caller must pass two
  // channels of at least n frames.
  void ProcessBlock(double**, double** outputs, int n) override {
    log.push_back("block " + std::to_string(n));
    for (int i = 0; i < n; ++i)
      outputs[0][i] = outputs[1][i] = 0.25;
  }
  // Pushes into the base class's queue for MIDI coming from the processor. OnTimer later drains
  // that queue towards the editor, just as it would for messages from the audio thread.
  void PushFromAudio(const keel::MidiMsg& m) { mMidiFromProcessor.Push(m); }
};

class IKeelAPPTest : public ::testing::Test {
protected:
  Link link;
  RecordingApp app{link};
};

// The log is cleared after queuing, so only the tick's own calls are compared. A normalized 0.5 on
// the 0 to 10 range reaches the editor as the real value 5 (marked "r"). The parameter comes
// first, then the MIDI, then OnIdle. A second tick finds both queues empty and only idles.
TEST_F(IKeelAPPTest, TimerTickDrainsParametersThenMidiThenSysexThenIdles) {
  app.SendParameterValueFromAPI(0, 0.5, true);
  app.PushFromAudio(keel::MidiMsg(0, 0x90, 61, 1));
  app.log.clear();
  app.OnTimer();
  EXPECT_EQ(app.log, (std::vector<std::string>{"editor param 0 5.000000 r", "editor midi 61", "idle"}));
  app.log.clear();
  app.OnTimer();
  EXPECT_EQ(app.log, (std::vector<std::string>{"idle"}));
}

// Of 513 pushes only 512 fit, and the 513th is dropped. One tick therefore gives 512 editor lines
// plus the idle line, which makes 513 entries.
TEST_F(IKeelAPPTest, ParameterQueueToTheEditorHolds512) {
  for (int i = 0; i < 513; ++i)
    app.SendParameterValueFromAPI(1, 0.25, false);
  app.log.clear();
  app.OnTimer();
  EXPECT_EQ(app.log.size(), 513u) << "512 values and the idle call";
}

// The host is informed with the normalized value as given (0.44) before OnParamChange runs with
// source UI and offset -1. The stored value is the stepped one: 0.44 × 10 = 4.4, rounded to 4.
TEST_F(IKeelAPPTest, SteppedUIChangeStoresRoundedValueAndInformsHostUnrounded) {
  app.log.clear();
  app.SendParameterValueFromUI(0, 0.44);
  EXPECT_EQ(app.GetParam(0)->Value(), 4.0);
  ASSERT_GE(app.log.size(), 2u);
  EXPECT_EQ(app.log[0], "host 0 0.440000");
  EXPECT_EQ(app.log[1], "change 0 UI -1");
}

// The parameter values start at index 2: 0.0, 0.5 and 0.0, which are the current values of the
// three parameters. A difference of 0.000001 still counts as equal, while 0.001 does not. A length
// of 4 is shorter than start 2 plus 3 parameters, so the comparison fails.
TEST_F(IKeelAPPTest, CompareStateToleratesTinyDifferencesAndShortData) {
  std::vector<double> data = {7.0, 7.0, 0.0, 0.5, 0.0};
  EXPECT_TRUE(app.CompareState(data.data(), 5, 2));
  data[3] = 0.500001;
  EXPECT_TRUE(app.CompareState(data.data(), 5, 2));
  data[3] = 0.501;
  EXPECT_FALSE(app.CompareState(data.data(), 5, 2));
  EXPECT_FALSE(app.CompareState(data.data(), 4, 2)) << "data shorter than start + parameter count";
}

// Without the platform flag the call still returns true, but nothing reaches the link. With the
// flag the link gets exactly one resize. Asking for the same size again returns false and adds no
// second resize.
TEST_F(IKeelAPPTest, EditorResizeFromUIWithoutPlatformFlagResizesNothing) {
  EXPECT_TRUE(app.EditorResizeFromUI(1000, 700, false));
  EXPECT_TRUE(link.resizes.empty());
  EXPECT_TRUE(app.EditorResizeFromUI(1000, 700, true));
  EXPECT_FALSE(app.EditorResize(1000, 700, true)) << "same size again";
  EXPECT_EQ(link.resizes.size(), 1u);
}

// Within one device block, queued device MIDI is processed first, then device sysex, then the MIDI
// deferred from the editor side, and only then ProcessBlock. The device messages are also queued
// for the editor, and the next tick delivers them. The deferred controller 7 is not sent back to
// the editor.
TEST_F(IKeelAPPTest, DeviceBlockHandlesDeviceQueuesThenEditorQueueThenRenders) {
  app.SetBlockSize(64);
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 60, 100)));
  keel::SysExRecord rec;
  // Six bytes, so the log line reads "process sysex 6" both in the block and at the editor.
  const uint8_t bytes[6] = {0xF0, 0x41, 0x35, 0x00, 0x01, 0xF7};
  rec.Assign(0, bytes, 6);
  ASSERT_TRUE(app.PushDeviceSysEx(rec));
  app.DeferMidiMsg(keel::MidiMsg(0, 0xB0, 7, 100));
  std::vector<double> left(64), right(64);
  double* outs[2] = {left.data(), right.data()};
  app.log.clear();
  app.RunDeviceBlock(nullptr, outs, 64);
  EXPECT_EQ(app.log,
            (std::vector<std::string>{"process midi 60", "process sysex 6", "process midi 7", "block 64"}));
  EXPECT_EQ(left[63], 0.25);
  app.log.clear();
  app.OnTimer();
  EXPECT_EQ(app.log, (std::vector<std::string>{"editor midi 60", "editor sysex 6", "idle"}));
}

constexpr size_t kDeviceMidiCapacity = keel::IKeelAPP::kDeviceMidiCapacity;

// The device MIDI queue takes exactly kDeviceMidiCapacity messages and the sysex queue takes 4
// records. One more of either is refused with false, not overwritten.
TEST_F(IKeelAPPTest, DeviceQueuesDropWhenFull) {
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    EXPECT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 1, 1)));
  EXPECT_FALSE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 1, 1)));
  keel::SysExRecord rec;
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(app.PushDeviceSysEx(rec));
  EXPECT_FALSE(app.PushDeviceSysEx(rec));
}

// Once the MIDI queue is full, releases are still accepted. They are processed after everything
// queued, in arrival order, and before ProcessBlock. Everything else is refused: a note-on with
// velocity, pedal down (value 127), controller 7 at 0 (a zero value alone does not make a release)
// and pitch bend.
TEST_F(IKeelAPPTest, ReleasesThatFindTheQueueFullAreKeptAndHandledInTheirPlace) {
  app.SetBlockSize(64);
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, uint8_t(i % 128), 100)));
  // Releases: note-off, note-on at velocity 0, pedal up, all sound off, all notes off, mono mode.
  const keel::MidiMsg releases[] = {{0, 0x80, 0, 0},   {0, 0x91, 1, 0},   {0, 0xB0, 64, 0},
                                    {0, 0xB2, 120, 0}, {0, 0xB0, 123, 0}, {0, 0xB0, 126, 1}};
  for (const keel::MidiMsg& m : releases)
    EXPECT_TRUE(app.PushDeviceMidi(m)) << int(m.data1);
  // Anything else still finds the queue full.
  const keel::MidiMsg others[] = {{0, 0x90, 2, 100}, {0, 0xB0, 64, 127}, {0, 0xB0, 7, 0}, {0, 0xE0, 0, 64}};
  for (const keel::MidiMsg& m : others)
    EXPECT_FALSE(app.PushDeviceMidi(m)) << int(m.data1);

  std::vector<double> left(64), right(64);
  double* outs[2] = {left.data(), right.data()};
  app.log.clear();
  app.RunDeviceBlock(nullptr, outs, 64);
  std::vector<std::string> expected;
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    expected.push_back("process midi " + std::to_string(i % 128));
  for (const keel::MidiMsg& m : releases)
    expected.push_back("process midi " + std::to_string(m.data1));
  expected.push_back("block 64");
  EXPECT_EQ(app.log, expected);

  // A release that arrives once the queue has room again keeps its place after what came before it.
  app.log.clear();
  // With the queue drained, both messages go through the ordinary queue, so the note-off follows
  // its note-on.
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 5, 100)));
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x80, 5, 0)));
  app.RunDeviceBlock(nullptr, outs, 64);
  EXPECT_EQ(app.log, (std::vector<std::string>{"process midi 5", "process midi 5", "block 64"}));
}

// Only the notes that reach the processor: which keys are down at the end.
class KeyTrackingApp : public keel::IKeelAPP {
public:
  // Tracks keys only. A note-on with velocity above 0 adds its key, while a note-off or a
  // zero-velocity note-on removes it. Controller 123 clears every key. The pedal is not tracked.
  explicit KeyTrackingApp(Link& link) : IKeelAPP(keel::InstanceInfo{&link}, SmallConfig()) {}
  std::set<int> down;
  void ProcessMidiMsg(const keel::MidiMsg& m) override {
    if ((m.status & 0xF0) == 0x90 && m.data2 > 0)
      down.insert(m.data1);
    else if ((m.status & 0xF0) == 0x80 || (m.status & 0xF0) == 0x90)
      down.erase(m.data1);
    else if ((m.status & 0xF0) == 0xB0 && m.data1 == 123)
      down.clear();
  }
  void ProcessBlock(double**, double**, int) override {}
};

// After the queue fills with channel 3 note-ons, 10000 zero-velocity releases are all accepted.
// Those that no longer fit as themselves end the block as controller 64 and then controller 123,
// just before ProcessBlock.
TEST_F(IKeelAPPTest, ReleasesBeyondTheirOwnRoomReleaseThePedalAndEveryNoteOfTheirChannel) {
  app.SetBlockSize(64);
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x92, 1, 100)));
  int held = 0;
  while (held < 10000 && app.PushDeviceMidi(keel::MidiMsg(0, 0x92, 1, 0)))
    ++held;
  EXPECT_EQ(10000, held) << "a release is never refused";
  std::vector<double> left(64), right(64);
  double* outs[2] = {left.data(), right.data()};
  app.log.clear();
  app.RunDeviceBlock(nullptr, outs, 64);
  ASSERT_GE(app.log.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{"process midi 64", "process midi 123", "block 64"}),
            std::vector<std::string>(app.log.end() - 3, app.log.end()));
}

// The input thread ignores whether each push is accepted. After it finishes, one last block drains
// what remains. A key left down would mean a release was lost while its note-on got through. round
// % 7 shifts the chord, so keys overlap between rounds.
TEST(IKeelAPPThreads, AnInputThreadFasterThanTheAudioThreadLeavesNoKeyDown) {
  Link link;
  KeyTrackingApp app(link);
  app.SetBlockSize(64);
  std::atomic<bool> done{false};
  std::thread input([&] {
    // Chords of 24 keys on and off, over and over: the queue overflows whenever the audio thread lags.
    for (int round = 0; round < 2000; ++round) {
      for (int key = 0; key < 24; ++key)
        app.PushDeviceMidi(keel::MidiMsg(0, 0x90, uint8_t(key + round % 7), 100));
      for (int key = 0; key < 24; ++key)
        app.PushDeviceMidi(keel::MidiMsg(0, 0x80, uint8_t(key + round % 7), 0));
    }
    done.store(true, std::memory_order_release);
  });
  std::vector<double> left(64), right(64);
  double* outs[2] = {left.data(), right.data()};
  while (!done.load(std::memory_order_acquire))
    app.RunDeviceBlock(nullptr, outs, 64);
  input.join();
  app.RunDeviceBlock(nullptr, outs, 64);
  EXPECT_TRUE(app.down.empty()) << app.down.size() << " keys left down";
}

// The frame of the device buffers, counted from the first one's, at which each device message reaches the
// processor: its block's first frame plus its offset.
class FrameRecordingApp : public keel::IKeelAPP {
public:
  // 1e9 / 48000 is 20833.33 ns, rounded down to 20833, so a time of k × kFrameNs after a reference
  // converts back to exactly frame k.
  static constexpr int64_t kFrameNs = 1'000'000'000 / 48'000; // rounded down: lands on the frame

  explicit FrameRecordingApp(Link& link) : IKeelAPP(keel::InstanceInfo{&link}, SmallConfig()) {
    SetSampleRate(48000);
    SetBlockSize(64);
  }
  std::vector<std::string> heard; // "<kind> <key> @ <frame>"
  void ProcessMidiMsg(const keel::MidiMsg& m) override {
    // Absolute frame = the current block's first frame + the message's offset in that block. Every
    // message in these tests is a note-on or a note-off, so any status other than 9 is written as
    // "off".
    heard.push_back(std::string(m.StatusType() == 9 ? "on " : "off ") + std::to_string(m.data1) + " @ " +
                    std::to_string(mBlockFrame + m.offset));
  }
  void ProcessBlock(double**, double**, int) override {}

  // A device buffer of the given frames whose callback begins at startNs, block by block.
  void RenderBuffer(int64_t startNs, uint32_t frames) {
    std::vector<double> left(64), right(64);
    double* outs[2] = {left.data(), right.data()};
    // The callback time and the buffer length are given once per buffer. The buffer is then
    // rendered in 64-frame slices, each told its starting frame within the buffer.
    BeginDeviceBuffer(startNs, frames);
    for (uint32_t block = 0; block < frames; block += 64) {
      // Must be set before RunDeviceBlock, because ProcessMidiMsg reads it while the block runs.
      mBlockFrame = mBufferFrame + block;
      RunDeviceBlock(nullptr, outs, 64, int(block));
    }
    mBufferFrame += frames;
  }

private:
  int64_t mBufferFrame = 0;
  int64_t mBlockFrame = 0;
};

// A message's frame is (time − (first callback − 256 frames)) / f. So start − 246f gives frame 10,
// start − 56f gives frame 200, start + 5f gives 261 and start + 100f gives 356. The release at
// start + 50f would give 306, but it is heard at 356, after the full queue. The third buffer
// delivers nothing more.
TEST(IKeelAPPDeviceTiming, DeviceMessagesReachTheProcessorAtTheirFramesOneBufferLater) {
  Link link;
  FrameRecordingApp app(link);
  constexpr int64_t f = FrameRecordingApp::kFrameNs;
  const int64_t start = 10'000'000'000; // the first buffer's callback
  // During the stretch before the first buffer: a note of 190 frames, shorter than a buffer.
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 60, 100), start - 256 * f + 10 * f));
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x80, 60, 0), start - 256 * f + 200 * f));
  // During the first buffer's callback: in the second buffer, at the frame it came.
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 61, 100), start + 5 * f));
  app.RenderBuffer(start, 256);
  // A full queue during the second buffer's stretch, and a release held beside it: the release keeps its
  // place after what was queued before it, though its own time is earlier.
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, uint8_t(i % 128), 100), start + 100 * f));
  ASSERT_FALSE(app.PushDeviceMidi(keel::MidiMsg(0, 0x90, 99, 100), start + 120 * f)) << "the queue is full";
  ASSERT_TRUE(app.PushDeviceMidi(keel::MidiMsg(0, 0x80, 0, 0), start + 50 * f)) << "a release is kept";
  app.RenderBuffer(start + 256 * f, 256);
  app.RenderBuffer(start + 512 * f, 256);

  std::vector<std::string> expected = {"on 60 @ 10", "off 60 @ 200", "on 61 @ 261"};
  for (size_t i = 0; i < kDeviceMidiCapacity; ++i)
    expected.push_back("on " + std::to_string(i % 128) + " @ 356");
  expected.push_back("off 0 @ 356");
  EXPECT_EQ(app.heard, expected);
}

// Sending fails while there is no sender and while the sender is not started. Once it is started,
// each send calls the callback with the message's bytes: 2 for a program change and 3 for this
// sysex.
TEST_F(IKeelAPPTest, MidiOutputNeedsAnOpenSender) {
  EXPECT_FALSE(app.SendMidiMsg(keel::MidiMsg(0, 0x90, 60, 100)));
  keel::MidiOutputSender sender;
  link.sender = &sender;
  EXPECT_FALSE(app.SendMidiMsg(keel::MidiMsg(0, 0x90, 60, 100))) << "sender not started";
  std::vector<std::vector<uint8_t>> sent;
  sender.Start([&](const uint8_t* b, size_t n) { sent.emplace_back(b, b + n); });
  EXPECT_TRUE(app.SendMidiMsg(keel::MidiMsg(0, 0xC0, 5, 0)));
  const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
  EXPECT_TRUE(app.SendSysEx(keel::SysExMsg(0, sysex, 3)));
  sender.Stop();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].size(), 2u);
  EXPECT_EQ(sent[1].size(), 3u);
}

} // namespace
