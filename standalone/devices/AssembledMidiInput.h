// What every device input client does with the bytes it reads: whole messages by the common byte rule,
// the filter of IgnoreTypes, then the program's callback.
#pragma once

#include "Keel/Core/MidiByteAssembler.h"
#include "standalone/devices/MidiBackend.h"

#include <atomic>
#include <span>
#include <vector>

namespace vlm {

// Threads: SetCallback, CancelCallback and IgnoreTypes on the UI thread; TakeEvent on the client's input
// thread (JACK's process thread or the back end's), where it allocates nothing.
class AssembledMidiInput {
public:
  AssembledMidiInput() { mMessage.reserve(keel::MidiByteAssembler::kMaxSysExBytes); }

  void SetCallback(MidiInputCallback callback, void* userData) {
    mUserData.store(userData, std::memory_order_relaxed);
    mCallback.store(callback, std::memory_order_release);
  }
  void CancelCallback() { mCallback.store(nullptr, std::memory_order_release); }
  void IgnoreTypes(bool sysex, bool timing, bool activeSensing) {
    mIgnoreSysEx.store(sysex, std::memory_order_relaxed);
    mIgnoreTiming.store(timing, std::memory_order_relaxed);
    mIgnoreActiveSensing.store(activeSensing, std::memory_order_relaxed);
  }

  // The bytes of one event of the source and its time; each whole message that passes the filter goes to
  // the callback with the time of the event that completed it.
  void TakeEvent(std::span<const uint8_t> bytes, const keel::DeviceTime& time) noexcept;

private:
  void Deliver(const keel::DeviceTime& time) noexcept;

  keel::MidiByteAssembler mAssembler{keel::MidiWayIn::Device};
  std::atomic<MidiInputCallback> mCallback{nullptr};
  std::atomic<void*> mUserData{nullptr};
  std::atomic<bool> mIgnoreSysEx{true};
  std::atomic<bool> mIgnoreTiming{true};
  std::atomic<bool> mIgnoreActiveSensing{true};
  std::vector<uint8_t> mMessage; // room for the longest message, reserved once
};

} // namespace vlm
