// A short MIDI message with its sample offset in the current block.
#pragma once

#include <cstdint>

namespace keel {

// Number of bytes a MIDI message with this status byte has, status included; 0 for a
// system-exclusive start (variable length) and for data bytes.
int MidiMessageLength(uint8_t status) noexcept;

// All sound off (120), all notes off (123) and the omni and mono/poly messages (124 to 127): each ends
// every note of its channel.
constexpr bool EndsEveryNote(int controller) noexcept {
  return controller == 120 || (controller >= 123 && controller <= 127);
}

struct MidiMsg {
  int offset = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;

  MidiMsg() = default;
  MidiMsg(int offsetFrames, uint8_t s, uint8_t d1 = 0, uint8_t d2 = 0)
      : offset(offsetFrames), status(s), data1(d1), data2(d2) {}

  int StatusType() const { return status >> 4; }
  int Channel() const { return status & 0x0F; }
  bool IsNoteOn() const { return StatusType() == 9 && data2 > 0; }
  // A note-on of velocity 0 is a note-off.
  bool IsNoteOff() const { return StatusType() == 8 || (StatusType() == 9 && data2 == 0); }
  // Bytes the status implies (1 to 3); system-exclusive start counts as 1 here.
  int Length() const;
};

} // namespace keel
