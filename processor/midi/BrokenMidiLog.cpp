// Broken MIDI messages of every way in, logged per burst.
#include "processor/midi/BrokenMidiLog.h"

#include "Keel/Core/MidiByteAssembler.h"
#include "common/BurstTally.h"
#include "common/Logger.h"

#include <array>
#include <cstdint>

namespace vlm {

namespace {

constexpr std::array<const char*, keel::kMidiWayInCount> kWayNames = {"device", "MKS-80 port", "host"};

} // namespace

void LogBrokenMidiBursts(std::chrono::steady_clock::time_point now) {
  static std::array<BurstTally, keel::kMidiWayInCount> bursts;
  for (int way = 0; way < keel::kMidiWayInCount; ++way) {
    const uint32_t count = keel::BrokenMidiCount(keel::MidiWayIn(way)).load(std::memory_order_relaxed);
    // The count wraps at 32 bits: a burst's size is taken at that width too.
    if (const uint64_t dropped = bursts[size_t(way)].Ended(count, now)) {
      GetLogger().Log("MIDI in[%s]: %u broken system-exclusive message(s) dropped (a status byte came before "
                      "its F7, or it outgrew %d bytes); what followed was played",
                      kWayNames[size_t(way)], uint32_t(dropped), keel::MidiByteAssembler::kMaxSysExBytes);
    }
  }
}

} // namespace vlm
