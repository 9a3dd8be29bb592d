// Device input bytes to whole, filtered messages.
#include "standalone/devices/AssembledMidiInput.h"

namespace vlm {

void AssembledMidiInput::TakeEvent(std::span<const uint8_t> bytes, const keel::DeviceTime& time) noexcept {
  mAssembler.TakeEvent(
      bytes,
      [this, &time](const keel::MidiMsg& msg) {
        const bool timing = msg.status == 0xF8 || msg.status == 0xF1; // clock and time code
        if ((timing && mIgnoreTiming.load(std::memory_order_relaxed)) ||
            (msg.status == 0xFE && mIgnoreActiveSensing.load(std::memory_order_relaxed)))
          return;
        const uint8_t all[3] = {msg.status, msg.data1, msg.data2};
        // Only the first Length() of the three bytes are copied, and assign reuses the room
        // reserved in the constructor, so a message that fits allocates nothing.
        mMessage.assign(all, all + msg.Length());
        Deliver(time);
      },
      [this, &time](std::span<const uint8_t> sysex) {
        if (mIgnoreSysEx.load(std::memory_order_relaxed))
          return;
        // SysEx replaces the whole shared buffer, so each delivered message holds only its own
        // bytes.
        mMessage.assign(sysex.begin(), sysex.end());
        Deliver(time);
      });
}

void AssembledMidiInput::Deliver(const keel::DeviceTime& time) noexcept {
  // The acquire load pairs with SetCallback's release store, so the user data stored just before
  // it is seen along with the callback.
  const MidiInputCallback callback = mCallback.load(std::memory_order_acquire);
  if (!callback)
    return;
  try {
    callback(time, mMessage, mUserData.load(std::memory_order_relaxed));
  } catch (...) {
    // Nothing may unwind into the input thread.
  }
}

} // namespace vlm
