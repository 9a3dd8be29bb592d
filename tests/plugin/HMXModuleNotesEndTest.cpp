// Host notes that end, and host notes that all sound, as a host hears the built module: controllers
// keep their place among the notes of a block, dense and unordered packet lists neither overflow into
// silence nor leave a key down, all sound off silences, and an arpeggiator hears each key at its frame
// and hands the keys still down back to the parts when it goes.
#include "LoadedModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;
using plugintest::LoadedModule;

// The host's parameter IDs of the first effect slot's type, its third and fourth knobs (an
// arpeggiator's division and gate) and its bypass.
constexpr const char* kSlot1TypeID = "118";
constexpr const char* kSlot1DivisionID = "121";
constexpr const char* kSlot1GateID = "122";
constexpr const char* kSlot1BypassID = "164";

// Below this the instrument is silent.
constexpr float kSilence = 1e-4f;

HMX_MIDIPacket Packet(uint8_t status, uint8_t d1, uint8_t d2, uint32_t timestamp = 0) {
  HMX_MIDIPacket packet;
  packet.timestamp = timestamp;
  packet.length = 3;
  packet.data[0] = status;
  packet.data[1] = d1;
  packet.data[2] = d2;
  return packet;
}

HMX_MIDIPacket NoteOn(uint8_t key, uint32_t timestamp = 0) {
  return Packet(0x90, key, 110, timestamp);
}
HMX_MIDIPacket NoteOff(uint8_t key, uint32_t timestamp = 0) {
  return Packet(0x80, key, 0, timestamp);
}
HMX_MIDIPacket Controller(uint8_t controller, uint8_t value, uint32_t timestamp = 0) {
  return Packet(0xB0, controller, value, timestamp);
}

void SetParam(HostInstance& instance, const char* id, double normalized) {
  ASSERT_EQ(instance.Effect()->UpdateParamFromHost(id, normalized, 0), HMX_SUCCESS);
  instance.Effect()->FlushParamUpdates();
}

// Sets a choice parameter as a host does, and checks that the module shows the choice meant.
void Choose(HostInstance& instance, const char* id, double normalized, const std::string& shown) {
  SetParam(instance, id, normalized);
  hmxhost::HostString text;
  instance.Effect()->ParamValueText(id, &text, 64);
  ASSERT_EQ(std::string(text.Text()), shown) << "parameter " << id;
}

// An arpeggiator in the first slot, in sixteenths with a gate of 50 %.
void ChooseArpeggiator(HostInstance& instance) {
  Choose(instance, kSlot1TypeID, 12.0 / 15.0, "Arpeggiator"); // the type is one of 16 ids
  SetParam(instance, kSlot1DivisionID, 3.0 / 11.0);
  SetParam(instance, kSlot1GateID, 0.45 / 0.95);
}

// The first frame of the last block at which the left output is not silent; -1 when it stays silent.
int FirstSoundingFrame(const HostInstance& instance) {
  for (int i = 0; i < instance.Frames(); ++i)
    if (std::fabs(instance.Left()[i]) > 1e-7f)
      return i;
  return -1;
}

// The peak of `seconds` of empty blocks.
float PeakOfSeconds(HostInstance& instance, double seconds) {
  const int blocks = int(std::ceil(seconds * instance.SampleRate() / instance.Frames()));
  float peak = 0.0f;
  for (int b = 0; b < blocks; ++b)
    peak = std::max(peak, instance.Render({}));
  return peak;
}

// What still sounds over the last half second of four seconds without MIDI.
float Tail(HostInstance& instance) {
  PeakOfSeconds(instance, 3.5);
  return PeakOfSeconds(instance, 0.5);
}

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

class HMXModuleNotesEndTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (const char* home = std::getenv("VLM_TEST_HOME"))
      std::filesystem::create_directories(std::filesystem::path(home) / "tmp");
  }
  LoadedModule loaded;
};

TEST_F(HMXModuleNotesEndTest, AKeyReleasedBeforeThePedalGoesDownInTheSameBlockEnds) {
  struct Case {
    int block;
    bool pedalInNextBlock;
  };
  for (const Case c : {Case{256, false}, Case{2048, false}, Case{8192, false}, Case{2048, true}}) {
    auto instance = loaded.NewInstance(c.block);
    ASSERT_NE(instance, nullptr);
    instance->Render({NoteOn(60)});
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
  instance->Render({NoteOff(60, 200), NoteOn(60, 100)});
  PeakOfSeconds(*instance, 0.1);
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
    instance->Render(packets);
    EXPECT_LT(Tail(*instance), kSilence) << shortNotes << " short notes";
  }
}

TEST_F(HMXModuleNotesEndTest, AllSoundOffSilencesTheNotesThatSound) {
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  instance->Render({NoteOn(60), NoteOn(64), NoteOn(67)});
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
