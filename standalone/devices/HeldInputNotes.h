// What one MIDI input holds down (keys and hold pedals), kept as its messages pass, so that the program
// can let go of it when the input goes away and its note-offs never come.
#pragma once

#include "Keel/Core/MidiMsg.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace vlm {

// Threads: Take on the input's own thread (it neither waits nor allocates); the other operations on the
// thread that lets go. Every word is atomic, so neither thread waits for the other.
class HeldInputNotes {
public:
  static constexpr int kChannels = 16;
  static constexpr int kKeys = 128;
  static constexpr uint8_t kHoldPedal = 64;

  // One whole message of the input.
  void Take(std::span<const uint8_t> message) noexcept;

  bool HoldsKey(int channel, int key) const noexcept;
  bool HoldsPedal(int channel) const noexcept;

  // Forgets everything held and gives the messages that let go of it, as an all-notes-off for this input
  // alone would: a note-off for each key down, a pedal-up on each channel whose pedal is down. A key or a
  // pedal that one of the others holds too is left to that input.
  std::vector<keel::MidiMsg> Release(std::span<const HeldInputNotes* const> others) noexcept;

private:
  static constexpr int kWordsPerChannel = kKeys / 64;

  std::atomic<uint64_t>& KeyWord(int channel, int key) {
    return mKeys[channel * kWordsPerChannel + key / 64];
  }
  void SetKey(int channel, int key, bool down) noexcept;
  void SetPedal(int channel, bool down) noexcept;

  std::array<std::atomic<uint64_t>, kChannels * kWordsPerChannel> mKeys{};
  std::atomic<uint32_t> mPedals{0}; // one bit per channel
};

} // namespace vlm
