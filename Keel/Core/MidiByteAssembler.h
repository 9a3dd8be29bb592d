// Whole MIDI messages from the bytes of any way in: a status byte ends an unfinished system-exclusive
// message, real-time bytes keep their meaning inside one, and one that outgrows a record is dropped.
#pragma once

#include "Keel/Core/MidiMsg.h"
#include "Keel/Core/SysExRecord.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace keel {

// The ways MIDI comes in, each with its own count of broken messages for the log.
enum class MidiWayIn { Device, Mks80Port, Host };
inline constexpr int kMidiWayInCount = 3;

// Broken messages (unfinished or overlong system-exclusive) dropped on that way since the process
// started; any thread, lock-free.
std::atomic<uint32_t>& BrokenMidiCount(MidiWayIn way) noexcept;

// Threads: one thread at a time feeds an assembler; it allocates nothing, so it may run on the audio
// thread. Running status is not taken: every source here (JACK events, the sequencer's decoded events,
// host packets) carries its status byte with every message.
class MidiByteAssembler {
public:
  // The longest system-exclusive message taken, F0 and F7 included (what a record holds).
  static constexpr int kMaxSysExBytes = SysExRecord::kMaxBytes;

  enum class Got { Nothing, Short, SysEx };
  // What the end of an event does with a short message it cut off before its last data bytes.
  enum class CutShort {
    Drop,              // an event carries whole messages (JACK, the sequencer): a cut one is broken
    MissingBytesAsZero // a plug-in host's packet is one message, whose missing data bytes read as 0
  };

  explicit MidiByteAssembler(MidiWayIn way) noexcept : mBroken(&BrokenMidiCount(way)) {}

  // One byte; when it completes a message, ShortMessage() or SysEx() holds it until the next call.
  Got Take(uint8_t byte) noexcept;
  // The end of one event of the source: a short message it left unfinished is dropped, or given as
  // ShortMessage() with Got::Short under MissingBytesAsZero. A system-exclusive message stays open,
  // since sources may split one over several events.
  Got EndEvent(CutShort cut = CutShort::Drop) noexcept;
  // Forgets everything under way (a port closed or reopened); nothing is counted as broken.
  void Reset() noexcept;

  const MidiMsg& ShortMessage() const noexcept { return mShort; }
  std::span<const uint8_t> SysEx() const noexcept { return {mSysEx.data(), size_t(mSysExSize)}; }

  // Every complete message of one event, in order, to onShort(const MidiMsg&) or
  // onSysEx(std::span<const uint8_t>); the event ends after its bytes.
  template <typename OnShort, typename OnSysEx>
  void TakeEvent(std::span<const uint8_t> bytes, OnShort&& onShort, OnSysEx&& onSysEx,
                 CutShort cut = CutShort::Drop) {
    for (const uint8_t byte : bytes) {
      switch (Take(byte)) {
      case Got::Short:
        onShort(mShort);
        break;
      case Got::SysEx:
        onSysEx(SysEx());
        break;
      case Got::Nothing:
        break;
      }
    }
    if (EndEvent(cut) == Got::Short)
      onShort(mShort);
  }

private:
  void DropSysEx() noexcept;

  std::atomic<uint32_t>* mBroken;
  MidiMsg mShort;
  MidiMsg mUnderWay;   // a short message still gathering its data bytes; real-time ones may come between
  uint8_t mStatus = 0; // of the short message under way, 0 for none
  int mNeeded = 0;     // its data bytes
  int mHave = 0;
  bool mInSysEx = false;
  int mSysExSize = 0;
  std::array<uint8_t, kMaxSysExBytes> mSysEx{};
};

} // namespace keel
