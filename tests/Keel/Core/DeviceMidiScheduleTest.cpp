// Device MIDI on the device buffers' frames: arrival times become frames one buffer later, late and early
// ones are held within reach, order is kept, and each event comes out in its 64-frame block at its offset.
#include "Keel/Core/DeviceMidiSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0; // 48 frames a millisecond
constexpr uint32_t kFrames = 1024;
constexpr int kBlock = 64;
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kCallback = 10'000 * kMs; // when the buffer's callback began

TEST(DeviceMidiSchedule, ArrivalTimesBecomeFramesOneBufferLater) {
  keel::DeviceMidiSchedule schedule(16);
  schedule.BeginBuffer(kCallback, kFrames, kRate);
  struct Case {
    const char* what;
    int64_t arrival; // relative to the callback's start
    int64_t frame;   // of the current buffer; 1024 and on are the next buffer's
  };
  const Case cases[] = {
      {"20 ms before the callback, during the last buffer's stretch", -20 * kMs, 1024 - 960},
      {"1 ms before the callback", -1 * kMs, 1024 - 48},
      {"as the last buffer's stretch began", -21'333'333, 0},
      {"early: 30 ms before the callback, before that stretch", -30 * kMs, 0},
      {"early: a stream stalled for seconds", -5000 * kMs, 0},
      {"late: at the callback's start, the next buffer's first frame", 0, 1024},
      {"late: 2 ms into the callback, in the next buffer", 2 * kMs, 1024 + 96},
      {"late: 50 ms after the callback, the next buffer's last frame at most", 50 * kMs, 2047},
  };
  for (const Case& c : cases)
    EXPECT_EQ(schedule.FrameOf(kCallback + c.arrival), c.frame) << c.what;
  EXPECT_EQ(schedule.FrameOf(0), 0) << "an event without a time is due at once";
}

// On a JACK server, an event's frame time and the frame time of the cycle being rendered place it exactly
// one cycle on, however late either callback woke; where only one side has the server's frames, the device
// clock places it.
TEST(DeviceMidiSchedule, ServerFramesPlaceEventsOneCycleOnWhateverTheWakeUps) {
  constexpr uint32_t kCycleStart = 4'294'967'000u; // the server's counter wraps during these cycles
  keel::DeviceMidiSchedule schedule(16);
  // The callback woke 15 ms into its cycle: its device-clock time says nothing exact.
  schedule.BeginBuffer(keel::DeviceTime::AtServerFrame(kCallback + 15 * kMs, kCycleStart), kFrames, kRate);
  struct Case {
    const char* what;
    int32_t frameFromCycle; // the event's server frame, from the rendered cycle's first
    int64_t arrival;        // its time on the device clock, from the callback's start
    int64_t frame;          // of the current buffer; 1024 and on are the next buffer's
  };
  const Case cases[] = {
      {"in the cycle before, whenever its callback ran", -1024 + 100, -40 * kMs, 100},
      {"at the last frame of the cycle before", -1, +3 * kMs, 1023},
      {"in this cycle (the input ran before the stream)", 300, -2 * kMs, 1024 + 300},
      {"past the counter's wrap", 500, 0, 1024 + 500},
      {"two cycles before: at once", -2048, 0, 0},
      {"beyond the next cycle: its last frame", 5000, 0, 2047},
  };
  for (const Case& c : cases)
    EXPECT_EQ(schedule.FrameOf(keel::DeviceTime::AtServerFrame(kCallback + c.arrival,
                                                               kCycleStart + uint32_t(c.frameFromCycle))),
              c.frame)
        << c.what;
  EXPECT_EQ(schedule.FrameOf(kCallback + 14 * kMs), 1024 - 48) << "an arrival time: by the device clock";
  keel::DeviceMidiSchedule byClock(16);
  byClock.BeginBuffer(kCallback, kFrames, kRate);
  EXPECT_EQ(byClock.FrameOf(keel::DeviceTime::AtServerFrame(kCallback - 1 * kMs, 7)), 1024 - 48)
      << "a stream without the server's frames: by the device clock";
}

// What came out of each block of a buffer: data byte 1 and frame (block start + offset).
struct Out {
  int buffer;
  int64_t frame;
  int key;
  bool operator==(const Out&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Out& o) {
  return os << "{buffer " << o.buffer << ", frame " << o.frame << ", key " << o.key << "}";
}

void RunBlocks(keel::DeviceMidiSchedule& schedule, int buffer, std::vector<int64_t> blockStarts,
               std::vector<Out>& out) {
  for (const int64_t start : blockStarts) {
    keel::MidiMsg msg;
    while (schedule.NextDue(start, kBlock, msg)) {
      ASSERT_GE(msg.offset, 0);
      ASSERT_LT(msg.offset, kBlock);
      out.push_back({buffer, start + msg.offset, msg.data1});
    }
  }
}

std::vector<int64_t> WholeBlocks(uint32_t frames) {
  std::vector<int64_t> starts;
  for (int64_t s = 0; s < int64_t(frames); s += kBlock)
    starts.push_back(s);
  return starts;
}

keel::DeviceMidiEvent Key(int key, int64_t arrival) {
  return {keel::MidiMsg(0, 0x90, uint8_t(key), 100), kCallback + arrival};
}

TEST(DeviceMidiSchedule, EventsComeOutInTheirBlocksAtTheirOffsetsAndInOrder) {
  keel::DeviceMidiSchedule schedule(16);
  schedule.BeginBuffer(kCallback - 30 * kMs, kFrames, kRate); // a buffer before, long done
  schedule.BeginBuffer(kCallback, kFrames, kRate);
  schedule.Add(Key(1, -20 * kMs));  // frame 64: the second block's first frame
  schedule.Add(Key(2, -10 * kMs));  // frame 544: block 8, offset 32
  schedule.Add(Key(3, -15 * kMs));  // queued after key 2 (from another input): never before it
  schedule.Add(Key(4, 1 * kMs));    // during the callback: the next buffer's frame 48
  schedule.Add(Key(5, -30 * kMs));  // early, but queued after key 4: with it
  schedule.Add(Key(6, -900 * kMs)); // likewise
  std::vector<Out> out;
  RunBlocks(schedule, 0, WholeBlocks(kFrames), out);
  schedule.BeginBuffer(kCallback + 21'333'333, kFrames, kRate);
  RunBlocks(schedule, 1, WholeBlocks(kFrames), out);
  EXPECT_EQ(out,
            (std::vector<Out>{{0, 64, 1}, {0, 544, 2}, {0, 544, 3}, {1, 48, 4}, {1, 48, 5}, {1, 48, 6}}));
  EXPECT_TRUE(schedule.Empty());
}

// A callback that came late (here 950 frames) finds a short note's on and off (900 frames apart) both
// older than the last buffer's stretch: they move later together and the note keeps its length. Events
// older than a buffer before that stretch still play at once.
TEST(DeviceMidiSchedule, ACallbackThatCameLateKeepsTheGapsBetweenItsEvents) {
  const int64_t frame = 1'000'000'000 / 48'000; // ns, rounded down
  const struct {
    const char* what;
    std::vector<keel::DeviceMidiEvent> events;
    std::vector<Out> out;
  } cases[] = {
      {"on 950 frames before the stretch, off 900 frames after the on",
       {Key(1, -(1024 + 950) * frame), Key(2, -(1024 + 50) * frame)},
       {{0, 0, 1}, {0, 900, 2}}},
      {"an event long before, then the short note",
       {Key(1, -5000 * kMs), Key(2, -(1024 + 950) * frame), Key(3, -(1024 + 50) * frame)},
       {{0, 0, 1}, {0, 0, 2}, {0, 900, 3}}},
  };
  for (const auto& c : cases) {
    keel::DeviceMidiSchedule schedule(16);
    schedule.BeginBuffer(kCallback - 30 * kMs, kFrames, kRate);
    schedule.BeginBuffer(kCallback, kFrames, kRate);
    for (const keel::DeviceMidiEvent& event : c.events)
      schedule.Add(event);
    std::vector<Out> out;
    RunBlocks(schedule, 0, WholeBlocks(kFrames), out);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(DeviceMidiSchedule, BlocksOffTheBufferGridTakeWhatFallsInThem) {
  // A buffer that is not whole blocks: each block's output begins where the cutter says, up to the
  // buffer's own end (the next buffer's frame 0).
  keel::DeviceMidiSchedule schedule(16);
  schedule.BeginBuffer(kCallback, 96, kRate);
  const int64_t frame = 1'000'000'000 / 48'000;   // ns, rounded down
  schedule.Add(Key(1, -96 * frame + 10 * frame)); // frame 10: played before the first block here
  schedule.Add(Key(2, -96 * frame + 40 * frame)); // frame 40
  schedule.Add(Key(3, 4 * frame));                // during the callback: the next buffer's frame 4
  std::vector<Out> out;
  RunBlocks(schedule, 0, {32, 96}, out);
  EXPECT_EQ(out, (std::vector<Out>{{0, 32, 1}, {0, 40, 2}, {0, 100, 3}}));
}

TEST(DeviceMidiSchedule, BeforeAnyBufferEveryEventIsDueInTheFirstBlock) {
  keel::DeviceMidiSchedule schedule(16);
  schedule.Add(Key(1, 0));
  schedule.Add(Key(2, 5 * kMs));
  std::vector<Out> out;
  RunBlocks(schedule, 0, {0}, out);
  EXPECT_EQ(out, (std::vector<Out>{{0, 0, 1}, {0, 0, 2}}));
}

TEST(DeviceMidiSchedule, AFullScheduleTakesNothingMore) {
  keel::DeviceMidiSchedule schedule(2);
  schedule.Add(Key(1, 0));
  EXPECT_EQ(schedule.Room(), 1u);
  schedule.Add(Key(2, 0));
  EXPECT_EQ(schedule.Room(), 0u);
  schedule.Add(Key(3, 0));
  std::vector<Out> out;
  RunBlocks(schedule, 0, {0}, out);
  EXPECT_EQ(out, (std::vector<Out>{{0, 0, 1}, {0, 0, 2}}));
}

} // namespace
