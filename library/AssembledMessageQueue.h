// Whole messages for a polled MIDI input: the bytes of its events go through the common byte rule, and
// what passes the input's filter waits here until it is polled.
#pragma once

#include "Keel/Core/MidiByteAssembler.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace vlm {

// Threads: the one thread that polls (the UI thread).
class AssembledMessageQueue {
public:
  // System-exclusive passed; clock, time code and active sensing dropped, as the MKS-80 port wants.
  explicit AssembledMessageQueue(keel::MidiWayIn way) : mAssembler(way) {}

  void TakeEvent(std::span<const uint8_t> bytes);
  // The oldest whole message into bytes (cleared first); false when none waits.
  bool Pop(std::vector<uint8_t>& bytes);
  void Clear();

private:
  keel::MidiByteAssembler mAssembler;
  std::deque<std::vector<uint8_t>> mMessages;
};

} // namespace vlm
