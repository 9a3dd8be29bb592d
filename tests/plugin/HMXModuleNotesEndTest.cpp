// Host notes that end, and host notes that all sound, as a host hears the built module: controllers
// keep their place among the notes of a block, dense and unordered packet lists neither overflow into
// silence nor leave a key down, all sound off silences, and an arpeggiator hears each key at its frame
// and hands the keys still down back to the parts when it goes.
#include "HostPlaying.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;
using namespace plugintest;

// `count` notes of 1000 frames, evenly spread over `frames` frames so that the last ends at their end,
// as sorted packets; each block of `block` frames gets the packets of its frames.
std::vector<std::vector<HMX_MIDIPacket>> DenseNotes(int count, int frames, int block) {
  struct Timed {
    int frame;
    HMX_MIDIPacket packet;
  };
  std::vector<Timed> timed;
  for (int i = 0; i < count; ++i) {
    const int on = int(int64_t(i) * (frames - 1001) / std::max(count - 1, 1));
    const auto key = uint8_t(24 + i % 80);
    timed.push_back({on, NoteOn(key)});
    timed.push_back({on + 1000, NoteOff(key)});
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  std::vector<std::vector<HMX_MIDIPacket>> blocks(size_t((frames + block - 1) / block));
  for (Timed& t : timed) {
    t.packet.timestamp = uint32_t(t.frame % block);
    blocks[size_t(t.frame / block)].push_back(t.packet);
  }
  return blocks;
}

using HMXModuleNotesEndTest = PlayingModuleTest;

TEST_F(HMXModuleNotesEndTest, AKeyReleasedBeforeThePedalGoesDownInTheSameBlockEnds) {
  struct Case {
    int block;
    bool pedalInNextBlock;
  };
  for (const Case c : {Case{256, false}, Case{2048, false}, Case{8192, false}, Case{2048, true}}) {
    auto instance = loaded.NewInstance(c.block);
    ASSERT_NE(instance, nullptr);
    EXPECT_GT(instance->Render({NoteOn(60)}), kSilence) << c.block << "-frame blocks: the note sounds";
    const auto release = uint32_t(c.block / 8);
    const auto pedal = uint32_t(3 * c.block / 4);
    if (c.pedalInNextBlock) {
      instance->Render({NoteOff(60, release)});
      instance->Render({Controller(64, 127, pedal)});
    } else {
      instance->Render({NoteOff(60, release), Controller(64, 127, pedal)});
    }
    EXPECT_LT(Tail(*instance), kSilence)
        << c.block << "-frame blocks, pedal in the " << (c.pedalInNextBlock ? "next" : "same") << " block";
  }
}

// The peak of dense notes played in blocks of `block` frames, and what sounds four seconds later.
struct DensePeak {
  float peak = 0.0f;
  float tail = 1.0f;
};
DensePeak PlayDenseNotes(LoadedModule& loaded, int count, int frames, int block) {
  auto instance = loaded.NewInstance(block);
  DensePeak result;
  if (!instance)
    return result;
  for (const auto& packets : DenseNotes(count, frames, block))
    result.peak = std::max(result.peak, instance->Render(packets));
  result.tail = Tail(*instance);
  return result;
}

TEST_F(HMXModuleNotesEndTest, EveryNoteOfADenseLongBlockSounds) {
  // As loud as the same notes from a host that sends them in 64-frame blocks, where few wait at a time.
  struct Case {
    int count;
    int frames;
  };
  for (const Case c : {Case{128, 8192}, Case{129, 8192}, Case{1024, 8192}, Case{2048, 16384}}) {
    const DensePeak shortBlocks = PlayDenseNotes(loaded, c.count, c.frames, 64);
    ASSERT_GT(shortBlocks.peak, 0.1f) << c.count << " notes in " << c.frames << " frames";
    const DensePeak longBlocks = PlayDenseNotes(loaded, c.count, c.frames, 8192);
    // Neither silent (every note at frame 0, on and off at once) nor piled up at the block's start.
    EXPECT_NEAR(longBlocks.peak, shortBlocks.peak, 0.5f * shortBlocks.peak)
        << c.count << " notes in " << c.frames << " frames";
    EXPECT_LT(longBlocks.tail, kSilence) << c.count << " notes in " << c.frames << " frames";
  }
}

TEST_F(HMXModuleNotesEndTest, AKeyWhoseReleaseComesFirstInThePacketListIsNotLeftHeld) {
  // The key's release is listed before its note: it plays at its frame and the key is up after it, so
  // an arpeggiator chosen later finds no key down.
  auto instance = loaded.NewInstance(512);
  ASSERT_NE(instance, nullptr);
  const float played = instance->Render({NoteOff(60, 200), NoteOn(60, 100)});
  EXPECT_GT(std::max(played, PeakOfSeconds(*instance, 0.1)), kSilence) << "the 100-frame note sounds";
  ChooseArpeggiator(*instance);
  EXPECT_LT(Tail(*instance), kSilence);
}

TEST_F(HMXModuleNotesEndTest, AKeyWhoseReleaseComesFirstInAPacketListTooLongToWaitIsNotLeftHeld) {
  // [release of 60 at 8000, many short notes from 1000 to 7000, 60 at 100]: however many wait, the
  // release never plays before its note.
  constexpr int kBlock = 8192;
  for (const int shortNotes : {600, 12000}) {
    auto instance = loaded.NewInstance(kBlock);
    ASSERT_NE(instance, nullptr);
    std::vector<HMX_MIDIPacket> packets{NoteOff(60, 8000)};
    for (int i = 0; i < shortNotes; ++i) {
      const auto on = uint32_t(1000 + int64_t(i) * 6000 / shortNotes);
      const auto key = uint8_t(72 + i % 12);
      packets.push_back(NoteOn(key, on));
      packets.push_back(NoteOff(key, on + 20));
    }
    packets.push_back(NoteOn(60, 100));
    EXPECT_GT(instance->Render(packets), 1e-3f) << shortNotes << " short notes: they sound";
    EXPECT_LT(Tail(*instance), kSilence) << shortNotes << " short notes";
  }
}

TEST_F(HMXModuleNotesEndTest, AllSoundOffSilencesTheNotesThatSound) {
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_GT(instance->Render({NoteOn(60), NoteOn(64), NoteOn(67)}), kSilence) << "the chord sounds";
  instance->Render({Controller(120, 0, 100)});
  EXPECT_LT(Tail(*instance), kSilence);
}

TEST_F(HMXModuleNotesEndTest, AnArpeggiatorHearsAKeyAtItsFrameOfALongBlock) {
  constexpr int kBlock = 8192;
  auto instance = loaded.NewInstance(kBlock);
  ASSERT_NE(instance, nullptr);
  ChooseArpeggiator(*instance);
  instance->Render({});
  instance->Render({NoteOn(60, 7000)});
  EXPECT_GE(FirstSoundingFrame(*instance), 7000);
  EXPECT_LT(FirstSoundingFrame(*instance), 7000 + 64);
  instance->Render({NoteOff(60)});
  EXPECT_LT(Tail(*instance), kSilence) << "the arpeggio ends with its key";
}

TEST_F(HMXModuleNotesEndTest, KeysHeldWhenTheArpeggiatorGoesSoundOnThePartsUntilReleased) {
  // A chord held while the arpeggiator plays it; then the arpeggiator goes, one way or another.
  LoadedModule& module = loaded;
  auto source = module.NewInstance(256);
  ASSERT_NE(source, nullptr);
  std::string error;
  const std::vector<uint8_t> withoutArpeggiator = source->SaveState(error);
  ASSERT_FALSE(withoutArpeggiator.empty()) << error;

  struct Case {
    const char* how;
    void (*leave)(HostInstance&, const std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"its slot set to another type",
       [](HostInstance& i, const std::vector<uint8_t>&) { Choose(i, kSlot1TypeID, 0.0, "Off"); }},
      {"its slot bypassed",
       [](HostInstance& i, const std::vector<uint8_t>&) { SetParam(i, kSlot1BypassID, 1.0); }},
      {"a state without it restored",
       [](HostInstance& i, const std::vector<uint8_t>& state) {
         std::string restoreError;
         ASSERT_TRUE(i.RestoreState(state, restoreError)) << restoreError;
       }},
  };
  for (const Case& c : cases) {
    auto instance = module.NewInstance(256);
    ASSERT_NE(instance, nullptr);
    ChooseArpeggiator(*instance);
    instance->Render({NoteOn(60), NoteOn(64), NoteOn(67)});
    ASSERT_GT(PeakOfSeconds(*instance, 0.5), 0.05f) << c.how;
    c.leave(*instance, withoutArpeggiator);
    PeakOfSeconds(*instance, 0.5);
    EXPECT_GT(PeakOfSeconds(*instance, 0.5), 0.1f) << "chord held, arpeggiator gone: " << c.how;
    instance->Render({NoteOff(60), NoteOff(64), NoteOff(67)});
    EXPECT_LT(Tail(*instance), kSilence) << "chord released: " << c.how;
  }
}

} // namespace
