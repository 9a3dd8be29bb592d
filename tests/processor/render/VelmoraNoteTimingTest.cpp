// When notes from the MIDI input sound: at their sample offset within the block, in the block where the
// oversampling factor changes, and through an arpeggiator that arrives while keys are held.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "tests/processor/PlayingProcessor.h"

namespace {

using namespace playing;
using namespace vlm;
using vlm::dsp::TonePart;

void MidiAt(Velmora& p, int offset, int status, int d1, int d2) {
  p.ProcessMidiMsg(keel::MidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(d1),
                                 static_cast<uint8_t>(d2)));
}

int FirstSoundingFrame(const std::vector<double>& x) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > 1e-9)
      return static_cast<int>(i);
  return -1;
}

int HeldVoices(const TonePart& part) {
  int held = 0;
  for (int v = 0; v < TonePart::kVoiceCount; ++v)
    held += part.VoiceHeld(v) ? 1 : 0;
  return held;
}

TEST(VelmoraNoteTiming, ANoteStartsAtItsOffsetInTheBlockOrInALaterOneItReaches) {
  struct Case {
    int offset;
    int startFrame; // in 64-frame blocks
  };
  for (const Case c : {Case{0, 0}, Case{40, 40}, Case{63, 63}, Case{100, 100}, Case{200, 200}}) {
    Velmora& p = Processor();
    Restart(p);
    MidiAt(p, c.offset, 0x90, 60, 100);
    const Stereo out = Render(p, 512);
    const int first = FirstSoundingFrame(out.left);
    EXPECT_GE(first, c.startFrame) << "offset " << c.offset;
    EXPECT_LT(first, c.startFrame + 8) << "offset " << c.offset;
  }
}

TEST(VelmoraNoteTiming, ANoteOffLaterInTheBlockReleasesTheNoteThere) {
  Velmora& p = Processor();
  Restart(p);
  MidiAt(p, 0, 0x90, 60, 100);
  MidiAt(p, 48, 0x80, 60, 0);
  Render(p, 47);
  EXPECT_EQ(1, HeldVoices(p.GetUpper())) << "released before its offset";
  Restart(p);
  MidiAt(p, 0, 0x90, 60, 100);
  MidiAt(p, 48, 0x80, 60, 0);
  Render(p, 64);
  EXPECT_EQ(0, HeldVoices(p.GetUpper()));
  EXPECT_TRUE(p.GetUpper().AnyVoiceActive()) << "the release tail was cut";
}

TEST(VelmoraNoteTiming, AllNotesOffEndsTheNotesBeforeItButNotThoseAfter) {
  // It acts at its frame: the notes before it end, the notes after it sound.
  Velmora& p = Processor();
  Restart(p);
  MidiAt(p, 10, 0x90, 60, 100);
  MidiAt(p, 20, 0xB0, 123, 0);
  MidiAt(p, 30, 0x90, 67, 100);
  Render(p, 64 * 4);
  EXPECT_EQ(1, HeldVoices(p.GetUpper()));
  bool heldAfter = false;
  for (int v = 0; v < TonePart::kVoiceCount; ++v)
    heldAfter = heldAfter || (p.GetUpper().VoiceHeld(v) && p.GetUpper().VoiceKey(v) == 67);
  EXPECT_TRUE(heldAfter) << "the note after all notes off was lost";
}

TEST(VelmoraNoteTiming, MoreNotesThanCanWaitAllSoundAndAllEnd) {
  // 200 short notes, one every two frames, after a stray release: more than the queue holds, and it is
  // full when a note waits for its release.
  Velmora& p = Processor();
  Restart(p);
  MidiAt(p, 1, 0x80, 100, 0);
  for (int k = 0; k < 200; ++k) {
    MidiAt(p, 2 * k, 0x90, 48 + k % 24, 100);
    MidiAt(p, 2 * k + 1, 0x80, 48 + k % 24, 0);
  }
  const Stereo out = Render(p, 512);
  EXPECT_GT(Rms(out.left), 0.0);
  EXPECT_EQ(0, HeldVoices(p.GetUpper())) << "a release came before its note";
}

TEST(VelmoraNoteTiming, InputNotesStayOutOfTheArpeggiatorsNoteList) {
  Velmora& p = Processor();
  Restart(p);
  for (int k = 0; k < 4; ++k)
    MidiAt(p, 10 * k, 0x90, 60 + k, 100);
  Render(p, 64);
  EXPECT_EQ(4, HeldVoices(p.GetUpper()));
  EXPECT_EQ(0, p.GetHeldNoteCount());
}

TEST(VelmoraNoteTiming, ANoteInTheBlockWhereTheOversamplingFactorChangesSounds) {
  for (const int choice : {1, 2}) {
    Velmora& p = Processor();
    Restart(p);
    Render(p, 64);
    SetParam(p, kOversampling, choice);
    Midi(p, 0x90, 60, 100);
    EXPECT_GT(Rms(Render(p, 4800).left), 1e-3) << "choice " << choice;

    // The same through the program's block entry.
    Restart(p);
    Render(p, 64);
    SetParam(p, kOversampling, choice);
    p.PushDeviceMidi(keel::MidiMsg(0, 0x90, 60, 100));
    std::vector<double> left(64 * 75);
    std::vector<double> right(64 * 75);
    for (int block = 0; block < 75; ++block) {
      double* outputs[2] = {left.data() + 64 * block, right.data() + 64 * block};
      p.RunDeviceBlock(nullptr, outputs, 64);
    }
    EXPECT_GT(Rms(left), 1e-3) << "choice " << choice << " through the device block entry";
  }
}

// An arpeggiator in slot 1 ("Up", sixteenths, gate 50 %).
void ChooseArpeggiator(Velmora& p) {
  SetParam(p, FxSlotParam(0, kFxSlotP0 + 2), 3.0 / 11.0);
  SetParam(p, FxSlotParam(0, kFxSlotP0 + 3), 0.45 / 0.95);
  SetParam(p, FxSlotParam(0, kFxSlotType), 12);
}

TEST(VelmoraNoteTiming, KeysHeldWhenTheArpeggiatorArrivesAreArpeggiated) {
  // The chord is struck in the block the slot changes in, or in the next one, while the switch still
  // waits for the mute's silence or has just happened.
  for (const int strikeBlock : {0, 1}) {
    Velmora& p = Processor();
    Restart(p);
    Render(p, 64);
    ChooseArpeggiator(p);
    for (int block = 0; block < 48000 / 64; ++block) {
      if (block == strikeBlock)
        for (const int note : {60, 64, 67})
          Midi(p, 0x90, note, 100);
      Render(p, 64);
    }
    // From 0.5 s to 1 s: one key at a time, each of the chord's in turn.
    std::set<int> played;
    double sum = 0.0;
    for (int block = 0; block < 48000 / 64; ++block) {
      sum += Rms(Render(p, 64).left);
      ASSERT_LE(HeldVoices(p.GetUpper()), 1) << "chord from block " << strikeBlock;
      for (int v = 0; v < TonePart::kVoiceCount; ++v)
        if (p.GetUpper().VoiceHeld(v))
          played.insert(p.GetUpper().VoiceKey(v));
    }
    EXPECT_EQ((std::set<int>{60, 64, 67}), played) << "chord from block " << strikeBlock;
    EXPECT_GT(sum / (48000 / 64), 1e-3) << "chord from block " << strikeBlock;
  }
}

} // namespace
