// The byte rule of every MIDI way in on arbitrary bytes, cut into events: a length byte before each
// event, so that every split of a stream can be reached, and both ways an event may end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Keel/Core/MidiByteAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keel::MidiByteAssembler assembler(keel::MidiWayIn::Device);
  const auto checkShort = [](const keel::MidiMsg& msg) {
    if (msg.status < 0x80 || msg.data1 > 0x7F || msg.data2 > 0x7F)
      __builtin_trap(); // a message without its status, or with a status byte as data
  };
  const auto checkSysEx = [](std::span<const std::uint8_t> sysex) {
    if (sysex.size() < 2 || sysex.size() > size_t(keel::MidiByteAssembler::kMaxSysExBytes) ||
        sysex.front() != 0xF0 || sysex.back() != 0xF7)
      __builtin_trap(); // not one whole message of a record's size
    for (size_t i = 1; i + 1 < sysex.size(); ++i)
      if (sysex[i] > 0x7F)
        __builtin_trap();
  };
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = data[at] % 32 + 1u;
    // The top bit: the event ends as a host's packet does, a message it cut short played.
    const auto cut = data[at] & 0x80 ? keel::MidiByteAssembler::CutShort::MissingBytesAsZero
                                     : keel::MidiByteAssembler::CutShort::Drop;
    ++at;
    const std::size_t take = std::min(length, size - at);
    assembler.TakeEvent(std::span<const std::uint8_t>(data + at, take), checkShort, checkSysEx, cut);
    at += take;
  }
  return 0;
}
