// When host notes sound, as a host hears the built module: at their packet's frame within long blocks, in
// the block where the oversampling factor changes or a state is restored, and through an arpeggiator
// chosen while the keys are already down.
#include "HostPlaying.h"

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
using namespace plugintest;

// The host's parameter ID of the processor's oversampling choice.
constexpr const char* kOversamplingID = "116";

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

using HMXModuleTimingTest = PlayingModuleTest;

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
