// Held keys and pedals of one input, and the messages that let go of them.
#include "standalone/devices/HeldInputNotes.h"

namespace vlm {
namespace {

// Take treats this controller as lifting the channel's hold pedal, and leaves its keys as they
// are.
constexpr uint8_t kResetAllControllers = 121;

} // namespace

void HeldInputNotes::Take(std::span<const uint8_t> message) noexcept {
  if (message.size() < 3)
    return; // every message that holds or lets go has two data bytes
  // The channel, 0 to 15, comes from the status byte. The key is masked to 0 to 127, so it always
  // indexes inside mKeys.
  const int channel = message[0] & 0x0F;
  const uint8_t data1 = message[1] & 0x7F;
  const uint8_t data2 = message[2];
  switch (message[0] & 0xF0) {
  case 0x90:
    // A note-on with velocity 0 counts as a note-off.
    SetKey(channel, data1, data2 != 0);
    break;
  case 0x80:
    SetKey(channel, data1, false);
    break;
  case 0xB0:
    if (data1 == kHoldPedal) {
      // Values 0 to 63 lift the pedal and 64 to 127 press it.
      SetPedal(channel, data2 >= 64);
    } else if (data1 == kResetAllControllers) {
      SetPedal(channel, false);
    } else if (keel::EndsEveryNote(data1)) {
      for (int w = 0; w < kWordsPerChannel; ++w)
        mKeys[channel * kWordsPerChannel + w].store(0, std::memory_order_relaxed);
    }
    break;
  default:
    break;
  }
}

void HeldInputNotes::SetKey(int channel, int key, bool down) noexcept {
  // Key 70 goes to word 1 of its channel (70 / 64 in KeyWord), at bit 6 (70 % 64).
  const uint64_t bit = uint64_t(1) << (key % 64);
  if (down)
    KeyWord(channel, key).fetch_or(bit, std::memory_order_relaxed);
  else
    KeyWord(channel, key).fetch_and(~bit, std::memory_order_relaxed);
}

void HeldInputNotes::SetPedal(int channel, bool down) noexcept {
  const uint32_t bit = uint32_t(1) << channel;
  if (down)
    mPedals.fetch_or(bit, std::memory_order_relaxed);
  else
    mPedals.fetch_and(~bit, std::memory_order_relaxed);
}

bool HeldInputNotes::HoldsKey(int channel, int key) const noexcept {
  const uint64_t word = mKeys[channel * kWordsPerChannel + key / 64].load(std::memory_order_relaxed);
  return (word >> (key % 64)) & 1;
}

bool HeldInputNotes::HoldsPedal(int channel) const noexcept {
  return (mPedals.load(std::memory_order_relaxed) >> channel) & 1;
}

std::vector<keel::MidiMsg> HeldInputNotes::Release(std::span<const HeldInputNotes* const> others) noexcept {
  // The list may include this input, so it is skipped. Only another input holding the same key or
  // pedal keeps it sounding.
  const auto heldElsewhere = [&](auto holds) {
    for (const HeldInputNotes* other : others)
      if (other != this && holds(*other))
        return true;
    return false;
  };
  std::vector<keel::MidiMsg> release;
  try {
    for (int channel = 0; channel < kChannels; ++channel) {
      for (int w = 0; w < kWordsPerChannel; ++w) {
        // The exchange empties the word in one step, so a key that Take presses after it stays for
        // a later Release.
        uint64_t word = mKeys[channel * kWordsPerChannel + w].exchange(0, std::memory_order_relaxed);
        // The loop stops after the highest set bit: the value 0b101 in word 1 gives note-offs for
        // keys 64 and 66.
        for (int key = w * 64; word != 0; ++key, word >>= 1)
          if ((word & 1) && !heldElsewhere([&](const HeldInputNotes& o) { return o.HoldsKey(channel, key); }))
            release.emplace_back(0, uint8_t(0x80 | channel), uint8_t(key), uint8_t(0));
      }
    }
    // Pedal-ups come after every note-off in the result.
    const uint32_t pedals = mPedals.exchange(0, std::memory_order_relaxed);
    for (int channel = 0; channel < kChannels; ++channel)
      if (((pedals >> channel) & 1) &&
          !heldElsewhere([&](const HeldInputNotes& o) { return o.HoldsPedal(channel); }))
        release.emplace_back(0, uint8_t(0xB0 | channel), kHoldPedal, uint8_t(0));
  } catch (...) {
    // Out of memory: what was gathered is let go; the rest stays as it would have without this.
  }
  return release;
}

} // namespace vlm
