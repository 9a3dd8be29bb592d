// Length of a MIDI message from its status byte: the one rule the senders and the byte assembler share.
#include "Keel/Core/MidiMsg.h"

namespace keel {

int MidiMessageLength(uint8_t status) noexcept {
  if (status < 0x80)
    return 0;
  if (status < 0xC0)
    return 3; // note off/on, poly pressure, control change
  if (status < 0xE0)
    return 2; // program change, channel pressure
  if (status < 0xF0)
    return 3; // pitch bend
  switch (status) {
  case 0xF0:
    return 0; // system-exclusive: variable
  case 0xF1:
  case 0xF3:
    return 2;
  case 0xF2:
    return 3;
  default:
    return 1; // tune request, end of exclusive, real-time
  }
}

int MidiMsg::Length() const {
  const int length = MidiMessageLength(status);
  return length == 0 ? 1 : length;
}

} // namespace keel
