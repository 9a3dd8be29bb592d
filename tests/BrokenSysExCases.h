// Broken system-exclusive messages as a source sends them, and what must come through after each: one
// table for every way in, each tested at its own boundary.
#pragma once

#include <cstdint>
#include <vector>

namespace brokensysex {

using Bytes = std::vector<uint8_t>;

struct Case {
  const char* what;
  std::vector<Bytes> events;  // each one event (a JACK event; packets of up to four bytes for a host)
  std::vector<Bytes> through; // the messages that must come out, in order
};

// An MKS-80 "want to send a file" (WSF): a whole message that the instrument answers.
inline const Bytes kWsf = {0xF0, 0x41, 0x40, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7};
inline const Bytes kUnfinished = {0xF0, 0x7D, 0x01, 0x02};

inline Bytes Overlong() {
  Bytes bytes{0xF0, 0x7D};
  bytes.resize(600, 0x11);
  return bytes;
}

inline std::vector<Case> Cases() {
  Bytes wsfWithStart = kWsf;
  wsfWithStart.insert(wsfWithStart.begin() + 5, 0xFA); // a real-time start byte inside it
  Bytes glued = kUnfinished;
  glued.insert(glued.end(), {0xB0, 123, 0});
  Bytes gluedMidPacket = kUnfinished; // a host's 4-byte packets put the status byte inside the second one
  gluedMidPacket.insert(gluedMidPacket.end(), {0x03, 0xB0, 123, 0});
  return {
      {"an unfinished message, then a whole one", {kUnfinished, kWsf}, {kWsf}},
      {"an unfinished message, then a note-off", {kUnfinished, {0x80, 60, 0}}, {{0x80, 60, 0}}},
      {"an unfinished message, then all notes off", {kUnfinished, {0xB5, 123, 0}}, {{0xB5, 123, 0}}},
      {"an unfinished message with all notes off in the same event", {glued}, {{0xB0, 123, 0}}},
      {"an unfinished message of five bytes with all notes off in the same event",
       {gluedMidPacket},
       {{0xB0, 123, 0}}},
      {"a real-time byte inside a whole message", {wsfWithStart}, {{0xFA}, kWsf}},
      {"a message longer than any taken, then a whole one", {Overlong(), kWsf}, {kWsf}},
  };
}

} // namespace brokensysex
