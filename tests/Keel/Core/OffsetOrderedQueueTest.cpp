// The timed event queue: offset order with arrival order among equals, a full queue refusing, and the
// waiting events carried into the next block, and larger storage taken while events wait.
#include <gtest/gtest.h>

#include <vector>

#include "Keel/Core/OffsetOrderedQueue.h"

namespace {

struct Event {
  int offset = 0;
  int id = 0;
};

template <class Queue> std::vector<int> TakeAll(Queue& queue) {
  std::vector<int> ids;
  while (!queue.Empty())
    ids.push_back(queue.PopNext().id);
  return ids;
}

template <class Queue> void ExpectQueueBehaviour(Queue& queue) {
  ASSERT_EQ(4, queue.Capacity());
  // Taking from the front and pushing again wraps the storage; the order holds across the wrap.
  for (const Event e : {Event{30, 1}, Event{10, 2}, Event{20, 3}})
    ASSERT_TRUE(queue.Push(e));
  EXPECT_EQ(2, queue.PopNext().id);
  EXPECT_EQ(3, queue.PopNext().id);
  for (const Event e : {Event{5, 4}, Event{30, 5}, Event{20, 6}})
    ASSERT_TRUE(queue.Push(e));
  EXPECT_TRUE(queue.Full());
  EXPECT_FALSE(queue.Push({0, 7})) << "full";
  EXPECT_EQ(5, queue.NextOffset());
  EXPECT_TRUE(queue.HasDue(5));
  EXPECT_FALSE(queue.HasDue(4));

  // A block of 25 frames: the event at 5 was due in it; the others wait, rebased, never before 0.
  EXPECT_EQ(4, queue.PopNext().id);
  queue.EndBlock(25);
  ASSERT_EQ(3, queue.Size());
  EXPECT_EQ(0, queue.At(0).offset);
  EXPECT_EQ(5, queue.At(1).offset);
  EXPECT_EQ(5, queue.At(2).offset);
  EXPECT_EQ((std::vector<int>{6, 1, 5}), TakeAll(queue)) << "equal offsets keep their arrival order";

  queue.Push({3, 8});
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(INT_MAX, queue.NextOffset());
}

TEST(OffsetOrderedQueue, KeepsOffsetOrderAcrossItsRingAndCarriesWaitingEventsIntoTheNextBlock) {
  keel::OffsetOrderedQueue<Event> queue{4};
  ExpectQueueBehaviour(queue);
}

TEST(OffsetOrderedQueue, ExchangeMovesTheWaitingEventsIntoLargerStorage) {
  keel::OffsetOrderedQueue<Event> queue{2};
  queue.Push({20, 1});
  queue.PopNext();
  queue.Push({30, 2});
  queue.Push({10, 3}); // wrapped
  keel::HeapEventStorage<Event> old = queue.Exchange(keel::HeapEventStorage<Event>(8));
  EXPECT_EQ(2, old.Size());
  EXPECT_EQ(8, queue.Capacity());
  queue.Push({20, 4});
  EXPECT_EQ((std::vector<int>{3, 4, 2}), TakeAll(queue));
}

} // namespace
