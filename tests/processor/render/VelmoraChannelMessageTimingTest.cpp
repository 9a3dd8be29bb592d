// When controllers, bend and pressure from the MIDI input act, as the program delivers them inside
// 64-frame blocks: at their frame, in one order with the notes; at once when due at the block's start
// with nothing waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/processor/PlayingProcessor.h"

namespace {

using namespace playing;
using namespace vlm;

// Offsets count frames, so those past 63 fall in a later 64-frame block.
void MidiAt(Velmora& p, int offset, int status, int d1, int d2) {
  p.ProcessMidiMsg(keel::MidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(d1),
                                 static_cast<uint8_t>(d2)));
}

// The peak of the last half second of four seconds without MIDI.
double Tail(Velmora& p) {
  // 3.5 s, then the last half second alone, so a released note has had time to fade.
  Render(p, 48000 * 7 / 2);
  return Peak(Render(p, 48000 / 2));
}

TEST(VelmoraChannelMessageTiming, ThePedalHoldsOnlyTheKeysReleasedAfterItsFrame) {
  struct Case {
    int releaseAt;
    int pedalAt;
    bool pedalListedFirst;
    bool held;
  };
  // A pedal after the release (frame 48, or frame 100 in the next block) holds nothing, and a
  // pedal before it holds the note. Only the frames matter, not which call comes first.
  for (const Case c : {Case{8, 48, false, false}, Case{8, 48, true, false}, Case{48, 8, false, true},
                       Case{48, 8, true, true}, Case{8, 100, false, false}}) {
    Velmora& p = Processor();
    Restart(p);
    MidiAt(p, 0, 0x90, 60, 100);
    EXPECT_GT(Peak(Render(p, 64)), 1e-6) << "the note has begun"; // 1.3 ms into its attack
    // std::function lets the ternary below call either one first.
    const std::function<void()> release = [&] { MidiAt(p, c.releaseAt, 0x80, 60, 0); };
    const std::function<void()> pedal = [&] { MidiAt(p, c.pedalAt, 0xB0, 64, 127); };
    (c.pedalListedFirst ? pedal : release)();
    (c.pedalListedFirst ? release : pedal)();
    const double tail = Tail(p);
    if (c.held)
      EXPECT_GT(tail, 0.01) << "release at " << c.releaseAt << ", pedal at " << c.pedalAt;
    else
      EXPECT_LT(tail, 1e-4) << "release at " << c.releaseAt << ", pedal at " << c.pedalAt;
  }
}

TEST(VelmoraChannelMessageTiming, ControllersBendAndPressureActAtTheirFrame) {
  struct Case {
    const char* what;
    int status;
    int d1;
    int d2;
    std::function<double(const Velmora&)> read;
  };
  // Bend goes to its top (127, 127), pressure to 100, modulation (controller 1) to 100, volume
  // (controller 7) to 20.
  const Case cases[] = {
      {"bend", 0xE0, 127, 127, [](const Velmora& p) { return p.GetPitchBend(); }},
      {"pressure", 0xD0, 100, 0, [](const Velmora& p) { return p.GetChannelPressure(); }},
      {"modulation", 0xB0, 1, 100, [](const Velmora& p) { return p.GetModWheel(); }},
      {"volume", 0xB0, 7, 20, [](const Velmora& p) { return p.GetPerformanceVolume(); }},
  };
  for (const Case& c : cases) {
    // Offset 40 falls in the first 64-frame block, 100 in the second.
    for (const int offset : {40, 100}) {
      Velmora& p = Processor();
      Restart(p);
      const double before = c.read(p);
      MidiAt(p, offset, c.status, c.d1, c.d2);
      // Rendering exactly offset frames stops just before the message's frame; one more frame must
      // apply it.
      Render(p, offset);
      EXPECT_EQ(before, c.read(p)) << c.what << " at " << offset << " acted before its frame";
      Render(p, 1);
      EXPECT_NE(before, c.read(p)) << c.what << " at " << offset << " did not act at its frame";
    }
  }
}

TEST(VelmoraChannelMessageTiming, AControllerAtTheBlocksStartActsAtOnceUnlessMessagesWaitBeforeIt) {
  Velmora& p = Processor();
  Restart(p);
  // With an empty queue, volume 0 at frame 0 is applied inside ProcessMidiMsg, before any render.
  MidiAt(p, 0, 0xB0, 7, 0);
  EXPECT_EQ(0.0, p.GetPerformanceVolume()) << "nothing waits: acts on entry, as always";

  Restart(p);
  // A note already waits at frame 30, so the controller at frame 0 is queued in frame order
  // instead.
  MidiAt(p, 30, 0x90, 60, 100);
  MidiAt(p, 0, 0xB0, 7, 0);
  EXPECT_EQ(1.0, p.GetPerformanceVolume()) << "a note waits: the controller takes its place in order";
  Render(p, 1);
  EXPECT_EQ(0.0, p.GetPerformanceVolume());
}

TEST(VelmoraChannelMessageTiming, AFullQueueActsOnlyOnItsEarliestMessageAtOnceAndThenGrows) {
  // Volume down at frame 100, then as many short notes after it as the queue holds: one too many.
  Velmora& p = Processor();
  // Capacity plus one messages: the volume change, then alternating note-ons and note-offs, four
  // per frame from frame 200, across 24 keys.
  const auto fill = [&p](int capacity) {
    MidiAt(p, 100, 0xB0, 7, 0);
    for (int k = 0; k < capacity; ++k)
      MidiAt(p, 200 + k / 4, k % 2 == 0 ? 0x90 : 0x80, 48 + (k / 2) % 24, 100);
  };
  Restart(p);
  const int capacity = p.GetInputQueueCapacity();
  fill(capacity);
  // With no room left, the earliest message, the volume at frame 100, acts immediately.
  EXPECT_EQ(0.0, p.GetPerformanceVolume()) << "full: the earliest message acts at once";
  Render(p, 64);
  // Rendering alone never grows the queue; OnIdle makes the room and the next render takes it,
  // doubling capacity.
  EXPECT_EQ(capacity, p.GetInputQueueCapacity()) << "grows only with room made by the idle work";
  p.OnIdle();
  // Renders past the last message's frame, 200 + capacity/4, plus a block, so every note and
  // release is played.
  Render(p, 200 + capacity / 4 + 64);
  EXPECT_EQ(2 * capacity, p.GetInputQueueCapacity());
  for (int v = 0; v < vlm::dsp::TonePart::kVoiceCount; ++v)
    EXPECT_FALSE(p.GetUpper().VoiceHeld(v)) << "a release came before its note";

  Restart(p);
  // The queue now holds twice as much, so everything fits and waits.
  fill(capacity);
  EXPECT_EQ(1.0, p.GetPerformanceVolume()) << "room for them all: each waits for its frame";
  Render(p, 101);
  EXPECT_EQ(0.0, p.GetPerformanceVolume());
  p.OnIdle(); // frees the room the queue left
}

TEST(VelmoraChannelMessageTiming, AllSoundOffEndsEveryNote) {
  Velmora& p = Processor();
  Restart(p);
  for (const int note : {60, 64, 67})
    MidiAt(p, 0, 0x90, note, 100);
  EXPECT_GT(Peak(Render(p, 4800)), 1e-3) << "the chord sounds";
  // All sound off (controller 120) at frame 20 must end all three notes.
  MidiAt(p, 20, 0xB0, 120, 0);
  EXPECT_LT(Tail(p), 1e-4);
}

} // namespace
