// When host notes sound, as a host hears the built module: at their packet's frame within long blocks, in
// the block where the oversampling factor changes or a state is restored, and through an arpeggiator
// chosen while the keys are already down.
#include "LoadedModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;
using plugintest::LoadedModule;

// The host's parameter IDs of the processor's oversampling choice and of the first effect slot's type
// and its third and fourth knobs (an arpeggiator's division and gate).
constexpr const char* kOversamplingID = "116";
constexpr const char* kSlot1TypeID = "118";
constexpr const char* kSlot1DivisionID = "121";
constexpr const char* kSlot1GateID = "122";

HMX_MIDIPacket Packet(uint8_t status, uint8_t key, uint8_t velocity, uint32_t timestamp = 0) {
  HMX_MIDIPacket packet;
  packet.timestamp = timestamp;
  packet.length = 3;
  packet.data[0] = status;
  packet.data[1] = key;
  packet.data[2] = velocity;
  return packet;
}

// Sets a choice parameter as a host does, and checks that the module shows the choice meant.
void Choose(HostInstance& instance, const char* id, double normalized, const std::string& shown) {
  ASSERT_EQ(instance.Effect()->UpdateParamFromHost(id, normalized, 0), HMX_SUCCESS);
  instance.Effect()->FlushParamUpdates();
  hmxhost::HostString text;
  instance.Effect()->ParamValueText(id, &text, 64);
  ASSERT_EQ(std::string(text.Text()), shown) << "parameter " << id;
}

// An arpeggiator in the first slot, in sixteenths with a gate of 50 %.
void ChooseArpeggiator(HostInstance& instance) {
  Choose(instance, kSlot1TypeID, 12.0 / 15.0, "Arpeggiator"); // the type is one of 16 ids
  instance.Effect()->UpdateParamFromHost(kSlot1DivisionID, 3.0 / 11.0, 0);
  instance.Effect()->UpdateParamFromHost(kSlot1GateID, 0.45 / 0.95, 0);
  instance.Effect()->FlushParamUpdates();
}

// The first frame of the last block at which the left output is not silent; -1 when it stays silent.
int FirstSoundingFrame(const HostInstance& instance) {
  for (int i = 0; i < instance.Frames(); ++i)
    if (std::fabs(instance.Left()[i]) > 1e-7f)
      return i;
  return -1;
}

// The peak of the blocks from `from` to `to` (counted from the first block), each block with the packets
// the plan gives it.
float PeakOfBlocks(HostInstance& instance, int from, int to,
                   const std::function<std::vector<HMX_MIDIPacket>(int block)>& plan) {
  float peak = 0.0f;
  for (int b = 0; b < to; ++b) {
    const float blockPeak = instance.Render(plan(b));
    if (b >= from)
      peak = std::max(peak, blockPeak);
  }
  return peak;
}

class HMXModuleTimingTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (const char* home = std::getenv("VLM_TEST_HOME"))
      std::filesystem::create_directories(std::filesystem::path(home) / "tmp");
  }
  LoadedModule loaded;
};

TEST_F(HMXModuleTimingTest, AHostNoteStartsSoundingAtItsPacketsFrameOfALongBlock) {
  constexpr int kBlock = 8192;
  for (const uint32_t timestamp : {1000u, 4000u, 8000u}) {
    auto instance = loaded.NewInstance(kBlock);
    ASSERT_NE(instance, nullptr);
    instance->Render({Packet(0x90, 60, 110, timestamp)});
    const int first = FirstSoundingFrame(*instance);
    EXPECT_GE(first, int(timestamp)) << "note at " << timestamp << " sounded before its frame";
    EXPECT_LT(first, int(timestamp) + 64) << "note at " << timestamp;
  }
}

TEST_F(HMXModuleTimingTest, ANoteWhoseOnAndOffFallInOneBlockSoundsForItsLength) {
  // 42 ms at 48 kHz: on at frame 0, off at frame 2000.
  constexpr int kBlock = 2048;
  auto reference = loaded.NewInstance(kBlock);
  ASSERT_NE(reference, nullptr);
  const float offInNextBlock = PeakOfBlocks(*reference, 0, 4, [](int b) {
    return b == 0 ? std::vector{Packet(0x90, 60, 110)} : std::vector<HMX_MIDIPacket>{};
  });
  reference->Render({Packet(0x80, 60, 0)});
  ASSERT_GT(offInNextBlock, 0.05f);

  auto instance = loaded.NewInstance(kBlock);
  ASSERT_NE(instance, nullptr);
  const float offInSameBlock = PeakOfBlocks(*instance, 0, 4, [](int b) {
    return b == 0 ? std::vector{Packet(0x90, 60, 110), Packet(0x80, 60, 0, 2000)}
                  : std::vector<HMX_MIDIPacket>{};
  });
  EXPECT_GE(offInSameBlock, 0.5f * offInNextBlock);
}

TEST_F(HMXModuleTimingTest, NotesOfOneBlockSoundInTheirFramesOrderWhateverThePacketOrder) {
  // The release comes first in the packet list but belongs to frame 3000, after the note-on at 1000.
  auto instance = loaded.NewInstance(4096);
  ASSERT_NE(instance, nullptr);
  instance->Render({Packet(0x80, 60, 0, 3000), Packet(0x90, 60, 110, 1000)});
  EXPECT_GE(FirstSoundingFrame(*instance), 1000);
  // Released at 3000: silent a few seconds later.
  float peak = 1.0f;
  for (int b = 0; b < 40; ++b)
    peak = instance->Render({});
  EXPECT_LT(peak, 1e-4f) << "the release was played before its note";
}

TEST_F(HMXModuleTimingTest, NotesOfBypassedBlocksAreNotLeftWaitingPastTheirTime) {
  // A key struck late in one bypassed block and released early in the next: once the bypass ends, the
  // key is up.
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  hmxhost::HostString bypassID;
  ASSERT_EQ(instance->Effect()->MasterBypassParamID(&bypassID), HMX_SUCCESS);
  instance->Effect()->UpdateParamFromHost(bypassID.Text(), 1.0, 0);
  instance->Render({Packet(0x90, 60, 110, 300)});
  instance->Render({Packet(0x80, 60, 0, 100)});
  instance->Effect()->UpdateParamFromHost(bypassID.Text(), 0.0, 0);
  float peak = 1.0f;
  for (int b = 0; b < 200; ++b)
    peak = instance->Render({});
  EXPECT_LT(peak, 1e-4f) << "the key still sounds two seconds later";
}

TEST_F(HMXModuleTimingTest, ANoteInTheBlockWhereTheOversamplingFactorChangesSounds) {
  struct Case {
    double normalized;
    const char* shown;
  };
  for (const Case c : {Case{0.5, "2x"}, Case{1.0, "4x"}}) {
    auto instance = loaded.NewInstance();
    ASSERT_NE(instance, nullptr);
    instance->Render({});
    Choose(*instance, kOversamplingID, c.normalized, c.shown);
    const float peak = PeakOfBlocks(*instance, 0, 10, [](int b) {
      return b == 0 ? std::vector{Packet(0x90, 60, 110)} : std::vector<HMX_MIDIPacket>{};
    });
    EXPECT_GT(peak, 0.05f) << c.shown;
  }
}

TEST_F(HMXModuleTimingTest, ANoteInTheFirstBlockAfterARestoreAtFourTimesOversamplingSounds) {
  auto source = loaded.NewInstance();
  ASSERT_NE(source, nullptr);
  Choose(*source, kOversamplingID, 1.0, "4x");
  std::string error;
  const std::vector<uint8_t> saved = source->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;

  auto restored = loaded.NewInstanceWithState(saved);
  ASSERT_NE(restored, nullptr);
  const float peak = PeakOfBlocks(*restored, 0, 10, [](int b) {
    return b == 0 ? std::vector{Packet(0x90, 60, 110)} : std::vector<HMX_MIDIPacket>{};
  });
  EXPECT_GT(peak, 0.05f);
}

// A C major chord held from `strikeBlock` on, in 256-frame blocks; answers the peak between 0.5 and 1 s.
float ArpeggiatedChordPeak(HostInstance& instance, int strikeBlock) {
  constexpr int kBlock = 256;
  constexpr int kHalfSecond = 24000 / kBlock;
  return PeakOfBlocks(instance, kHalfSecond, 2 * kHalfSecond, [&](int b) {
    if (b != strikeBlock)
      return std::vector<HMX_MIDIPacket>{};
    return std::vector{Packet(0x90, 60, 110), Packet(0x90, 64, 110), Packet(0x90, 67, 110)};
  });
}

TEST_F(HMXModuleTimingTest, KeysHeldWhenTheArpeggiatorIsChosenAreArpeggiated) {
  auto reference = loaded.NewInstance(256);
  ASSERT_NE(reference, nullptr);
  ChooseArpeggiator(*reference);
  const float fourBlocksLater = ArpeggiatedChordPeak(*reference, 4);
  ASSERT_GT(fourBlocksLater, 0.05f);

  for (const int strikeBlock : {0, 1}) {
    auto instance = loaded.NewInstance(256);
    ASSERT_NE(instance, nullptr);
    ChooseArpeggiator(*instance);
    EXPECT_GT(ArpeggiatedChordPeak(*instance, strikeBlock), 0.5f * fourBlocksLater)
        << "chord from block " << strikeBlock;
  }
}

TEST_F(HMXModuleTimingTest, KeysHeldWhenAStateWithTheArpeggiatorIsRestoredAreArpeggiated) {
  auto source = loaded.NewInstance(256);
  ASSERT_NE(source, nullptr);
  ChooseArpeggiator(*source);
  std::string error;
  const std::vector<uint8_t> saved = source->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;
  const float fourBlocksLater = ArpeggiatedChordPeak(*source, 4);
  ASSERT_GT(fourBlocksLater, 0.05f);

  for (const int strikeBlock : {0, 1}) {
    auto instance = loaded.NewInstanceWithState(saved, 256);
    ASSERT_NE(instance, nullptr);
    EXPECT_GT(ArpeggiatedChordPeak(*instance, strikeBlock), 0.5f * fourBlocksLater)
        << "chord from block " << strikeBlock;
  }
}

} // namespace
