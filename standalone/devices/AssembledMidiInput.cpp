// Device input bytes to whole, filtered messages.
#include "standalone/devices/AssembledMidiInput.h"

namespace vlm {

void AssembledMidiInput::TakeEvent(std::span<const uint8_t> bytes, int64_t timeNs) noexcept {
  mAssembler.TakeEvent(
      bytes,
      [this, timeNs](const keel::MidiMsg& msg) {
        const bool timing = msg.status == 0xF8 || msg.status == 0xF1; // clock and time code
        if ((timing && mIgnoreTiming.load(std::memory_order_relaxed)) ||
            (msg.status == 0xFE && mIgnoreActiveSensing.load(std::memory_order_relaxed)))
          return;
        const uint8_t all[3] = {msg.status, msg.data1, msg.data2};
        mMessage.assign(all, all + msg.Length());
        Deliver(timeNs);
      },
      [this, timeNs](std::span<const uint8_t> sysex) {
        if (mIgnoreSysEx.load(std::memory_order_relaxed))
          return;
        mMessage.assign(sysex.begin(), sysex.end());
        Deliver(timeNs);
      });
}

void AssembledMidiInput::Deliver(int64_t timeNs) noexcept {
  const MidiInputCallback callback = mCallback.load(std::memory_order_acquire);
  if (!callback)
    return;
  try {
    callback(timeNs, mMessage, mUserData.load(std::memory_order_relaxed));
  } catch (...) {
    // Nothing may unwind into the input thread.
  }
}

} // namespace vlm
