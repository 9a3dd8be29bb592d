// A fixed-capacity queue of timed events kept in sample-offset order, equal offsets in arrival order.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>

namespace keel {

// Event has an int member `offset`, the event's frame within the current block. Events are taken from the
// front; those still waiting when a block ends move to the next block's time.
// Threads: one thread (the audio thread) uses a queue; nothing here allocates.
template <class Event, int Capacity> class OffsetOrderedQueue {
public:
  static_assert(Capacity > 0);

  // False when the queue is full and the event is not taken.
  bool Push(const Event& event) noexcept {
    if (mCount == Capacity) {
      if (mRead == 0)
        return false;
      EndBlock(0);
    }
    int at = mCount;
    while (at > mRead && mEvents[Index(at - 1)].offset > event.offset) {
      mEvents[Index(at)] = mEvents[Index(at - 1)];
      --at;
    }
    mEvents[Index(at)] = event;
    ++mCount;
    return true;
  }

  bool Empty() const noexcept { return mRead == mCount; }
  int Size() const noexcept { return mCount - mRead; }
  // The i-th waiting event, 0 the next.
  const Event& At(int i) const noexcept { return mEvents[Index(mRead + i)]; }
  // The offset of the next event; INT_MAX when none waits.
  int NextOffset() const noexcept { return Empty() ? INT_MAX : At(0).offset; }
  bool HasDue(int offset) const noexcept { return !Empty() && At(0).offset <= offset; }
  // The reference stays valid until the next Push or EndBlock.
  const Event& PopNext() noexcept { return mEvents[Index(mRead++)]; }
  // Forgets the events at or before the offset.
  void DropUpTo(int offset) noexcept {
    while (HasDue(offset))
      ++mRead;
  }
  void Clear() noexcept { mRead = mCount = 0; }

  // After a block of `frames` frames: the events still waiting move to the next block's time (never
  // before its start).
  void EndBlock(int frames) noexcept {
    if (mRead == 0 && (mCount == 0 || frames == 0))
      return;
    const int waiting = Size();
    for (int i = 0; i < waiting; ++i) {
      mEvents[Index(i)] = mEvents[Index(mRead + i)];
      mEvents[Index(i)].offset = std::max(0, mEvents[Index(i)].offset - frames);
    }
    mRead = 0;
    mCount = waiting;
  }

private:
  static std::size_t Index(int i) noexcept { return static_cast<std::size_t>(i); }

  std::array<Event, Capacity> mEvents{};
  int mRead = 0;
  int mCount = 0;
};

} // namespace keel
