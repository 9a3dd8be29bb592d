// The messages a block sends to a host's MIDI output, in sample-offset order, with room that follows what
// the blocks bring.
#pragma once

#include "Keel/Core/MidiMsg.h"
#include "Keel/Core/OffsetOrderedQueue.h"
#include "Keel/Core/StorageHandOver.h"

#include <bitset>

namespace keel {

// Equal offsets keep their arrival order. The audio thread never allocates: it notes how many
// messages a block brought, another thread makes that much room, and the audio thread takes it up when
// a block has been handed over or the old room is full. A block that brings more than the room loses
// note-ons rather than note-offs: a release whose note went out is never dropped, and a dropped note-on
// takes its later release with it.
// Threads: Push, Size, At and EndBlock on the audio thread; MakeRoom on other threads, one at a time (a
// second caller meanwhile returns at once).
class MidiOutQueue {
public:
  // Room is made in steps of the first capacity, up to a limit no host's block comes near.
  static constexpr int kMaxCapacity = 1 << 20;

  explicit MidiOutQueue(int capacity);
  MidiOutQueue(const MidiOutQueue&) = delete;
  MidiOutQueue& operator=(const MidiOutQueue&) = delete;

  void Push(const MidiMsg& msg) noexcept;
  int Size() const noexcept { return mCount; }
  const MidiMsg& At(int i) const noexcept { return mRoom[i]; }
  int Capacity() const noexcept { return mRoom.Size(); }

  // The block's messages have left (or were thrown away): the queue is emptied, and room made for the
  // blocks to come is taken up.
  void EndBlock() noexcept;

  // Off the audio thread (the UI timer): room for the most messages a block has brought, and the room
  // the audio thread gave up freed.
  void MakeRoom() noexcept { mGrowth.Serve(); }

private:
  using Room = HeapEventStorage<MidiMsg>;
  static constexpr int kNotes = 16 * 128;

  // Moves the waiting messages into the room made by the other thread, when there is one.
  void TakeUpGrownRoom() noexcept;
  void Insert(const MidiMsg& msg) noexcept;
  void Erase(int at) noexcept;
  // The last waiting note-on of the note; -1 when none.
  int FindNoteOn(int note) const noexcept;
  // The first waiting note-off of the note at or after `from`; -1 when none.
  int FindNoteOff(int note, int from) const noexcept;
  // Makes a place for a release whose note went out, at the cost of a waiting note-on (and its waiting
  // release) or else of another waiting message; false when only releases wait.
  bool EvictForRelease() noexcept;

  Room mRoom;
  int mCount = 0;
  int mOfferedThisBlock = 0;
  // Notes whose note-on was dropped: their release goes too.
  std::bitset<kNotes> mSwallowed;

  const int mStep;
  StorageHandOver<Room> mGrowth;
};

} // namespace keel
