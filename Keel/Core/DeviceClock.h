// The clocks on which device MIDI and the audio device's callbacks are timed against each other.
#pragma once

#include <chrono>
#include <cstdint>

namespace keel {

// Monotonic nanoseconds (CLOCK_MONOTONIC on Linux, read without a system call): any thread, the audio
// thread included.
inline int64_t DeviceClockNs() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// When a device event came, or when a device buffer's callback began: always on the device clock, and
// also as the JACK server's frame time where the source or the stream runs in that server's cycles. Two
// times that both carry a server frame are compared by it: the server's frames are exact wherever its
// cycles run late, while a wake-up's time on the device clock is not.
struct DeviceTime {
  int64_t ns = 0;
  uint32_t serverFrame = 0; // wraps, as the server's frame counter does
  bool onServerFrames = false;

  // Only on the device clock (a plain arrival time; 0: due at once).
  constexpr DeviceTime(int64_t deviceNs = 0) noexcept : ns(deviceNs) {}
  static constexpr DeviceTime AtServerFrame(int64_t deviceNs, uint32_t frame) noexcept {
    DeviceTime time(deviceNs);
    time.serverFrame = frame;
    time.onServerFrames = true;
    return time;
  }
};

} // namespace keel
