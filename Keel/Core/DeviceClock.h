// The clock on which device MIDI and the audio device's callbacks are timed against each other.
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

} // namespace keel
