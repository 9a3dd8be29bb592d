// A bounded queue of timed events kept in sample-offset order, equal offsets in arrival order, its storage
// allocated once on the heap.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <utility>

namespace keel {

// Storage allocated when it is made; a queue moves into larger storage only by Exchange.
template <class Event> class HeapEventStorage {
public:
  explicit HeapEventStorage(int capacity)
      : mCapacity(std::max(capacity, 1)),
        mEvents(std::make_unique<Event[]>(static_cast<std::size_t>(mCapacity))) {}

  int Size() const noexcept { return mCapacity; }
  Event& operator[](int i) noexcept { return mEvents[static_cast<std::size_t>(i)]; }
  const Event& operator[](int i) const noexcept { return mEvents[static_cast<std::size_t>(i)]; }

private:
  int mCapacity;
  std::unique_ptr<Event[]> mEvents;
};

// Event has an int member `offset`, the event's frame within the current block. Events are taken from the
// front; those still waiting when a block ends move to the next block's time. A ring, so taking from the
// front never moves the others.
// Threads: one thread (the audio thread) uses a queue; nothing here allocates after construction.
template <class Event> class OffsetOrderedQueue {
public:
  using Storage = HeapEventStorage<Event>;

  explicit OffsetOrderedQueue(int capacity) : mEvents(capacity) {}

  // False when the queue is full and the event is not taken.
  bool Push(const Event& event) noexcept {
    if (Full())
      return false;
    int at = mCount;
    while (at > 0 && Slot(at - 1).offset > event.offset) {
      Slot(at) = Slot(at - 1);
      --at;
    }
    Slot(at) = event;
    ++mCount;
    return true;
  }

  bool Empty() const noexcept { return mCount == 0; }
  bool Full() const noexcept { return mCount == Capacity(); }
  int Size() const noexcept { return mCount; }
  int Capacity() const noexcept { return mEvents.Size(); }
  // The i-th waiting event, 0 the next.
  const Event& At(int i) const noexcept { return mEvents[Wrap(mHead + i)]; }
  // The offset of the next event; INT_MAX when none waits.
  int NextOffset() const noexcept { return Empty() ? INT_MAX : At(0).offset; }
  bool HasDue(int offset) const noexcept { return !Empty() && At(0).offset <= offset; }
  // The reference stays valid until the next Push or EndBlock.
  const Event& PopNext() noexcept {
    const Event& next = mEvents[mHead];
    mHead = Wrap(mHead + 1);
    --mCount;
    return next;
  }
  void Clear() noexcept { mHead = mCount = 0; }

  // Moves the waiting events, in order, into `larger` storage (with room for them all) and answers the
  // storage the queue had, for its owner to free where freeing is allowed.
  Storage Exchange(Storage larger) noexcept {
    for (int i = 0; i < mCount; ++i)
      larger[i] = At(i);
    std::swap(mEvents, larger);
    mHead = 0;
    return larger;
  }

  // After a block of `frames` frames: the events still waiting move to the next block's time (never
  // before its start).
  void EndBlock(int frames) noexcept {
    if (frames == 0)
      return;
    for (int i = 0; i < mCount; ++i)
      Slot(i).offset = std::max(0, Slot(i).offset - frames);
  }

private:
  // i is below twice the capacity.
  int Wrap(int i) const noexcept { return i >= Capacity() ? i - Capacity() : i; }
  Event& Slot(int i) noexcept { return mEvents[Wrap(mHead + i)]; }

  Storage mEvents;
  int mHead = 0;
  int mCount = 0;
};

} // namespace keel
