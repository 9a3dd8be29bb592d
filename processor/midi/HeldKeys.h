// The keys held down on the processor's MIDI input, whatever plays them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// In the order they were pressed (a key struck again moves to the end), one entry per note, so an
// arpeggiator that arrives while keys are down can take them over.
// Threads: the audio thread only.
class HeldKeys {
public:
  struct Key {
    std::uint8_t note = 0;
    std::uint8_t channel = 0;
    double velocity = 0.0;
  };
  static constexpr int kCapacity = 128;

  void Press(int note, double velocity, int channel) noexcept {
    if (note < 0 || note >= kCapacity)
      return;
    Release(note);
    mKeys[static_cast<std::size_t>(mCount++)] = {static_cast<std::uint8_t>(note),
                                                 static_cast<std::uint8_t>(channel & 0x0F), velocity};
  }
  void Release(int note) noexcept {
    for (int i = 0; i < mCount; ++i) {
      if (mKeys[static_cast<std::size_t>(i)].note != note)
        continue;
      for (int j = i + 1; j < mCount; ++j)
        mKeys[static_cast<std::size_t>(j - 1)] = mKeys[static_cast<std::size_t>(j)];
      --mCount;
      return;
    }
  }
  void Clear() noexcept { mCount = 0; }
  std::span<const Key> InPressOrder() const noexcept {
    return {mKeys.data(), static_cast<std::size_t>(mCount)};
  }

private:
  std::array<Key, kCapacity> mKeys{};
  int mCount = 0;
};
