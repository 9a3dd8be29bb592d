// The host MIDI output's queue: offset order, room made off the audio thread, and what a full block drops.
#include "Keel/Core/MidiOutQueue.h"

#include <algorithm>
#include <utility>

namespace keel {

namespace {

int NoteOf(const MidiMsg& msg) {
  return msg.Channel() * 128 + (msg.data1 & 0x7F);
}

} // namespace

MidiOutQueue::MidiOutQueue(int capacity) : mRoom(capacity), mStep(mRoom.Size()), mGrowth(mRoom.Size()) {}

void MidiOutQueue::Push(const MidiMsg& msg) noexcept {
  if (mOfferedThisBlock < kMaxCapacity)
    ++mOfferedThisBlock;
  if (mCount == Capacity())
    TakeUpGrownRoom();
  const bool full = mCount == Capacity();
  if (msg.IsNoteOn()) {
    const int note = NoteOf(msg);
    if (full) {
      mSwallowed.set(size_t(note));
      return;
    }
    mSwallowed.reset(size_t(note));
    Insert(msg);
  } else if (msg.IsNoteOff()) {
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
  MidiMsg* events = &mRoom[0];
  int at = mCount;
  while (at > 0 && events[at - 1].offset > msg.offset) {
    events[at] = events[at - 1];
    --at;
  }
  events[at] = msg;
  ++mCount;
}

void MidiOutQueue::Erase(int at) noexcept {
  MidiMsg* events = &mRoom[0];
  std::copy(events + at + 1, events + mCount, events + at);
  --mCount;
}

int MidiOutQueue::FindNoteOn(int note) const noexcept {
  for (int i = mCount - 1; i >= 0; --i)
    if (At(i).IsNoteOn() && NoteOf(At(i)) == note)
      return i;
  return -1;
}

int MidiOutQueue::FindNoteOff(int note, int from) const noexcept {
  for (int i = from; i < mCount; ++i)
    if (At(i).IsNoteOff() && NoteOf(At(i)) == note)
      return i;
  return -1;
}

bool MidiOutQueue::EvictForRelease() noexcept {
  for (int i = mCount - 1; i >= 0; --i) {
    if (!At(i).IsNoteOn())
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
    if (!At(i).IsNoteOff()) {
      Erase(i);
      return true;
    }
  return false;
}

void MidiOutQueue::EndBlock() noexcept {
  mCount = 0;
  // Room for the most messages a block has brought, in steps of the first capacity.
  mGrowth.Ask(std::min(kMaxCapacity, (mOfferedThisBlock + mStep - 1) / mStep * mStep));
  mOfferedThisBlock = 0;
  TakeUpGrownRoom();
}

void MidiOutQueue::TakeUpGrownRoom() noexcept {
  mGrowth.TakeUp([this](Room* grown) noexcept {
    std::copy(&mRoom[0], &mRoom[0] + mCount, &(*grown)[0]);
    std::swap(mRoom, *grown);
    return grown;
  });
}

} // namespace keel
