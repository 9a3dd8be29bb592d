// The MIDI input's queue grows while the audio thread renders: the idle work makes the room on its own
// thread and frees the old one (this executable also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/processor/PlayingProcessor.h"

namespace {

using namespace playing;

TEST(VelmoraInputQueueThreads, RoomMadeOnTheIdleThreadIsTakenByTheAudioThread) {
  Velmora& p = Processor();
  Restart(p);
  const int capacity = p.GetInputQueueCapacity();
  std::atomic<bool> stop{false};
  std::thread idle([&] {
    while (!stop.load()) {
      p.ServeInputQueueGrowth();
      std::this_thread::yield();
    }
  });
  // Blocks that each bring one message more than the queue first held, until it has grown, and then some
  // more, so that the idle thread frees the room left behind.
  int blocksAfterGrowth = 0;
  for (int block = 0; block < 5000 && blocksAfterGrowth < 20; ++block) {
    for (int k = 0; k <= capacity; ++k)
      p.ProcessMidiMsg(keel::MidiMsg(1 + k / 512, k % 2 == 0 ? 0x90 : 0x80, 48 + (k / 2) % 24, 100));
    Render(p, 64);
    if (p.GetInputQueueCapacity() > capacity)
      ++blocksAfterGrowth;
  }
  stop.store(true);
  idle.join();
  EXPECT_EQ(2 * capacity, p.GetInputQueueCapacity());
}

} // namespace
