// The byte rule of every MIDI way in.
#include "Keel/Core/MidiByteAssembler.h"

namespace keel {

namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kFirstRealTime = 0xF8;

// Data bytes after a status byte; -1 for the undefined system common bytes F4 and F5.
int DataBytesOf(uint8_t status) noexcept {
  if (status == 0xF4 || status == 0xF5)
    return -1;
  return MidiMessageLength(status) - 1;
}

} // namespace

std::atomic<uint32_t>& BrokenMidiCount(MidiWayIn way) noexcept {
  static std::atomic<uint32_t> counts[kMidiWayInCount];
  return counts[int(way)];
}

void MidiByteAssembler::Reset() noexcept {
  mStatus = 0;
  mInSysEx = false;
  mSysExSize = 0;
}

void MidiByteAssembler::DropSysEx() noexcept {
  mInSysEx = false;
  mSysExSize = 0;
  mBroken->fetch_add(1, std::memory_order_relaxed);
}

MidiByteAssembler::Got MidiByteAssembler::EndEvent(CutShort cut) noexcept {
  const bool cutOff = mStatus != 0;
  mStatus = 0;
  if (!cutOff || cut == CutShort::Drop)
    return Got::Nothing;
  mShort = mUnderWay; // its data bytes that never came are still 0
  return Got::Short;
}

MidiByteAssembler::Got MidiByteAssembler::Take(uint8_t byte) noexcept {
  if (byte >= kFirstRealTime) {
    // Clock, start, stop and the rest may come between any two bytes and are messages of their own.
    mShort = MidiMsg(0, byte);
    return Got::Short;
  }
  if (byte < 0x80) {
    if (mInSysEx) {
      if (mSysExSize < kMaxSysExBytes) {
        mSysEx[size_t(mSysExSize++)] = byte;
      } else {
        DropSysEx(); // memory stays bounded: its remaining bytes belong to nothing
      }
      return Got::Nothing;
    }
    if (mStatus == 0)
      return Got::Nothing; // no message to belong to
    (mHave == 0 ? mUnderWay.data1 : mUnderWay.data2) = byte;
    if (++mHave < mNeeded)
      return Got::Nothing;
    mStatus = 0;
    mShort = mUnderWay;
    return Got::Short;
  }
  // A status byte: whatever system-exclusive message is under way ends here.
  mStatus = 0;
  if (byte == kSysExEnd) {
    if (!mInSysEx)
      return Got::Nothing;
    if (mSysExSize == kMaxSysExBytes) {
      DropSysEx();
      return Got::Nothing;
    }
    mSysEx[size_t(mSysExSize++)] = byte;
    mInSysEx = false;
    return Got::SysEx;
  }
  if (mInSysEx)
    DropSysEx();
  if (byte == kSysExStart) {
    mInSysEx = true;
    mSysEx[0] = byte;
    mSysExSize = 1;
    return Got::Nothing;
  }
  const int needed = DataBytesOf(byte);
  if (needed < 0)
    return Got::Nothing;
  if (needed == 0) {
    mShort = MidiMsg(0, byte);
    return Got::Short;
  }
  mUnderWay = MidiMsg(0, byte);
  mStatus = byte;
  mNeeded = needed;
  mHave = 0;
  return Got::Nothing;
}

} // namespace keel
