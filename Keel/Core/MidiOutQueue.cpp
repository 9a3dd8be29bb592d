// The host MIDI output's queue: offset order, room made off the audio thread, and what a full block drops.
#include "Keel/Core/MidiOutQueue.h"

#include <algorithm>
#include <new>

namespace keel {

namespace {

bool IsNoteOn(const MidiMsg& msg) {
  return msg.StatusType() == 9 && msg.data2 > 0;
}
bool IsNoteOff(const MidiMsg& msg) {
  return msg.StatusType() == 8 || (msg.StatusType() == 9 && msg.data2 == 0);
}
int NoteOf(const MidiMsg& msg) {
  return msg.Channel() * 128 + (msg.data1 & 0x7F);
}

} // namespace

MidiOutQueue::MidiOutQueue(int capacity)
    : mRoom(new Room(std::max(capacity, 1))), mStep(std::max(capacity, 1)), mMadeCapacity(mRoom->capacity) {}

MidiOutQueue::~MidiOutQueue() {
  delete mRoom;
  delete mGrown.load();
  delete mGivenUp.load();
}

void MidiOutQueue::Push(const MidiMsg& msg) noexcept {
  if (mOfferedThisBlock < kMaxCapacity)
    ++mOfferedThisBlock;
  if (mCount == mRoom->capacity)
    TakeUpGrownRoom();
  const bool full = mCount == mRoom->capacity;
  if (IsNoteOn(msg)) {
    const int note = NoteOf(msg);
    if (full) {
      mSwallowed.set(size_t(note));
      return;
    }
    mSwallowed.reset(size_t(note));
    Insert(msg);
  } else if (IsNoteOff(msg)) {
    const int note = NoteOf(msg);
    if (mSwallowed.test(size_t(note))) {
      mSwallowed.reset(size_t(note)); // its note-on never went out
      return;
    }
    if (full) {
      // Its note-on still waits: both stay behind. Otherwise the note went out and this release must too.
      if (const int on = FindNoteOn(note); on >= 0) {
        Erase(on);
        return;
      }
      if (!EvictForRelease())
        return;
    }
    Insert(msg);
  } else if (!full) {
    Insert(msg);
  }
}

void MidiOutQueue::Insert(const MidiMsg& msg) noexcept {
  MidiMsg* events = mRoom->events.get();
  int at = mCount;
  while (at > 0 && events[at - 1].offset > msg.offset) {
    events[at] = events[at - 1];
    --at;
  }
  events[at] = msg;
  ++mCount;
}

void MidiOutQueue::Erase(int at) noexcept {
  MidiMsg* events = mRoom->events.get();
  std::copy(events + at + 1, events + mCount, events + at);
  --mCount;
}

int MidiOutQueue::FindNoteOn(int note) const noexcept {
  for (int i = mCount - 1; i >= 0; --i)
    if (IsNoteOn(At(i)) && NoteOf(At(i)) == note)
      return i;
  return -1;
}

int MidiOutQueue::FindNoteOff(int note, int from) const noexcept {
  for (int i = from; i < mCount; ++i)
    if (IsNoteOff(At(i)) && NoteOf(At(i)) == note)
      return i;
  return -1;
}

bool MidiOutQueue::EvictForRelease() noexcept {
  for (int i = mCount - 1; i >= 0; --i) {
    if (!IsNoteOn(At(i)))
      continue;
    const int note = NoteOf(At(i));
    if (const int off = FindNoteOff(note, i + 1); off >= 0)
      Erase(off);
    else
      mSwallowed.set(size_t(note)); // its release is still to come
    Erase(i);
    return true;
  }
  for (int i = mCount - 1; i >= 0; --i)
    if (!IsNoteOff(At(i))) {
      Erase(i);
      return true;
    }
  return false;
}

void MidiOutQueue::EndBlock() noexcept {
  mCount = 0;
  if (mOfferedThisBlock > mWanted.load(std::memory_order_relaxed))
    mWanted.store(mOfferedThisBlock, std::memory_order_relaxed);
  mOfferedThisBlock = 0;
  TakeUpGrownRoom();
}

void MidiOutQueue::TakeUpGrownRoom() noexcept {
  Room* grown = mGrown.load(std::memory_order_acquire);
  if (!grown || mGivenUp.load(std::memory_order_acquire))
    return; // none made, or the room given up before is not freed yet
  std::copy(mRoom->events.get(), mRoom->events.get() + mCount, grown->events.get());
  mGivenUp.store(mRoom, std::memory_order_release);
  mRoom = grown;
  mGrown.store(nullptr, std::memory_order_release);
}

void MidiOutQueue::MakeRoom() {
  delete mGivenUp.exchange(nullptr, std::memory_order_acq_rel);
  if (mGrown.load(std::memory_order_acquire))
    return; // not taken up yet
  const int wanted = mWanted.load(std::memory_order_relaxed);
  if (wanted <= mMadeCapacity)
    return;
  const int capacity = std::min(kMaxCapacity, (wanted + mStep - 1) / mStep * mStep);
  if (capacity <= mMadeCapacity)
    return;
  Room* room = nullptr;
  try {
    room = new Room(capacity);
  } catch (const std::bad_alloc&) {
    return; // the blocks keep the room they have
  }
  mMadeCapacity = capacity;
  mGrown.store(room, std::memory_order_release);
}

} // namespace keel
