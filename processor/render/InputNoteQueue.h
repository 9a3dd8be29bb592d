// Notes from the MIDI input that wait for their sample offset in the block.
#pragma once

#include <algorithm>
#include <array>
#include <climits>

#include "engine/arp/NoteEvent.h"

// Kept in offset order, equal offsets in arrival order. A block plays the notes that fall into it; the
// others are carried into the next block with their offsets rebased, so a host block that is rendered in
// slices plays each note in the slice it falls in.
// Threads: the audio thread only.
class InputNoteQueue {
public:
  static constexpr int kCapacity = vlm::dsp::kNoteEventCapacity;

  // False when the queue is full; the caller then plays the note at once rather than lose it.
  bool Push(const vlm::dsp::NoteEvent& event) noexcept {
    if (mCount == kCapacity) {
      if (mRead == 0)
        return false;
      Compact(0);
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
  // The offset of the next note; INT_MAX when none waits.
  int NextOffset() const noexcept { return Empty() ? INT_MAX : mEvents[Index(mRead)].offset; }
  bool HasDue(int sampleIndex) const noexcept {
    return !Empty() && mEvents[Index(mRead)].offset <= sampleIndex;
  }
  const vlm::dsp::NoteEvent& PopNext() noexcept { return mEvents[Index(mRead++)]; }

  // Forgets the notes at or before the offset (all notes off reached them first).
  void DropUpTo(int offset) noexcept {
    while (HasDue(offset))
      ++mRead;
  }
  void Clear() noexcept { mRead = mCount = 0; }

  // After a block of `frames` frames: the notes still waiting move to the next block's time.
  void EndBlock(int frames) noexcept {
    if (mRead == 0 && (mCount == 0 || frames == 0))
      return;
    Compact(frames);
  }

private:
  static std::size_t Index(int i) noexcept { return static_cast<std::size_t>(i); }
  void Compact(int frames) noexcept {
    const int waiting = mCount - mRead;
    for (int i = 0; i < waiting; ++i) {
      mEvents[Index(i)] = mEvents[Index(mRead + i)];
      mEvents[Index(i)].offset = std::max(0, mEvents[Index(i)].offset - frames);
    }
    mRead = 0;
    mCount = waiting;
  }

  std::array<vlm::dsp::NoteEvent, kCapacity> mEvents{};
  int mRead = 0;
  int mCount = 0;
};
