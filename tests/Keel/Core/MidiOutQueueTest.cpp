// The host MIDI output's queue: what a full block gives up (never a release whose note went out), and
// the room made off the audio thread for the blocks that follow.
#include "Keel/Core/MidiOutQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using keel::MidiMsg;
using keel::MidiOutQueue;

MidiMsg On(uint8_t key) {
  return MidiMsg(0, 0x90, key, 100);
}
MidiMsg Off(uint8_t key) {
  return MidiMsg(0, 0x80, key, 0);
}
MidiMsg Controller() {
  return MidiMsg(0, 0xB0, 1, 64);
}

// The waiting messages as text: "on 60", "off 60", "cc".
std::vector<std::string> Waiting(const MidiOutQueue& queue) {
  std::vector<std::string> texts;
  for (int i = 0; i < queue.Size(); ++i) {
    const MidiMsg& m = queue.At(i);
    const int kind = m.StatusType();
    texts.push_back(kind == 9 && m.data2 > 0 ? "on " + std::to_string(m.data1)
                    : kind == 8 || kind == 9 ? "off " + std::to_string(m.data1)
                                             : "cc");
  }
  return texts;
}

TEST(MidiOutQueue, AFullBlockGivesUpNoteOnsWithTheirReleasesNeverAReleaseWhoseNoteWentOut) {
  struct Case {
    const char* what;
    int capacity;
    std::vector<std::vector<MidiMsg>> blocks; // the last block's waiting messages are checked
    std::vector<std::string> waiting;
  };
  const Case cases[] = {
      {"a release whose note-on still waits takes it back with it",
       3,
       {{On(1), On(2), On(3), Off(1)}},
       {"on 2", "on 3"}},
      {"a note-on dropped when full takes its later release with it, even into a block with room",
       1,
       {{On(1), On(2)}, {Off(2), Off(1)}},
       {"off 1"}},
      {"a release whose note went out before takes the place of a waiting note-on, whose release then goes "
       "too",
       2,
       {{On(1), On(2)}, {Controller(), On(3), Off(1), Off(3)}},
       {"cc", "off 1"}},
      {"with no note-on waiting, it takes the place of another message",
       2,
       {{On(1), On(2)}, {Controller(), Controller(), Off(1), Off(2)}},
       {"off 1", "off 2"}},
      {"a release waiting after its note-on goes out with it when the note-on makes room",
       3,
       {{On(1)}, {On(2), Off(2), Controller(), Off(1)}},
       {"cc", "off 1"}},
  };
  for (const Case& c : cases) {
    MidiOutQueue queue(c.capacity);
    for (size_t b = 0; b < c.blocks.size(); ++b) {
      if (b > 0)
        queue.EndBlock();
      for (const MidiMsg& m : c.blocks[b])
        queue.Push(m);
    }
    EXPECT_EQ(Waiting(queue), c.waiting) << c.what;
  }
}

TEST(MidiOutQueue, RoomMadeOffTheAudioThreadTakesTheWholeOfTheNextBlockAsLong) {
  MidiOutQueue queue(4);
  const auto block = [&] {
    for (int i = 0; i < 5; ++i)
      queue.Push(MidiMsg(10 - i, 0xB0, 1, uint8_t(i)));
  };
  block();
  EXPECT_EQ(queue.Size(), 4);
  queue.EndBlock();
  queue.MakeRoom();
  EXPECT_EQ(queue.Capacity(), 4) << "taken up only by the audio thread";
  block();
  EXPECT_EQ(queue.Size(), 5);
  EXPECT_EQ(queue.Capacity(), 8) << "in steps of the first room";
  for (int i = 1; i < queue.Size(); ++i)
    EXPECT_LE(queue.At(i - 1).offset, queue.At(i).offset);
  queue.EndBlock();
  queue.MakeRoom(); // frees the room given up
  block();
  EXPECT_EQ(queue.Size(), 5);
}

// The audio thread's blocks and the UI thread's room making side by side: every block keeps its order,
// and once the room has caught up, a block as long as the longest keeps every message.
TEST(MidiOutQueue, RoomMadeWhileBlocksRunIsTakenUpWhole) {
  MidiOutQueue queue(8);
  constexpr int kLongest = 300;
  const auto block = [&](int length) {
    for (int i = 0; i < length; ++i)
      queue.Push(MidiMsg(length - i, 0xB0, 1, uint8_t(i & 0x7F)));
  };
  std::atomic<bool> done{false};
  std::thread ui([&] {
    while (!done.load())
      queue.MakeRoom();
  });
  bool ordered = true;
  for (int b = 0; b < 3000; ++b) {
    block(1 + b % kLongest);
    for (int i = 1; i < queue.Size(); ++i)
      ordered = ordered && queue.At(i - 1).offset <= queue.At(i).offset;
    queue.EndBlock();
  }
  done.store(true);
  ui.join();
  EXPECT_TRUE(ordered);
  queue.MakeRoom();
  block(kLongest);
  EXPECT_EQ(queue.Size(), kLongest);
}

} // namespace
