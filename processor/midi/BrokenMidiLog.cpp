// Broken MIDI messages of every way in, logged per burst.
#include "processor/midi/BrokenMidiLog.h"

#include "Keel/Core/MidiByteAssembler.h"
#include "common/Logger.h"

#include <array>
#include <cstdint>

namespace vlm {

namespace {

// A burst ends after a second without another broken message. A stream that never pauses that long is
// still told, once per kLongestBurst.
constexpr auto kBurstGap = std::chrono::seconds(1);
constexpr auto kLongestBurst = std::chrono::seconds(10);
constexpr std::array<const char*, keel::kMidiWayInCount> kWayNames = {"device", "MKS-80 port", "host"};

struct BurstState {
  uint32_t seen = 0;
  uint32_t atBurstStart = 0;
  bool inBurst = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point last;
};

} // namespace

void LogBrokenMidiBursts(std::chrono::steady_clock::time_point now) {
  static std::array<BurstState, keel::kMidiWayInCount> states;
  for (int way = 0; way < keel::kMidiWayInCount; ++way) {
    BurstState& state = states[size_t(way)];
    const uint32_t count = keel::BrokenMidiCount(keel::MidiWayIn(way)).load(std::memory_order_relaxed);
    if (count != state.seen) {
      if (!state.inBurst) {
        state.inBurst = true;
        state.atBurstStart = state.seen;
        state.started = now;
      }
      state.seen = count;
      state.last = now;
    }
    if (state.inBurst && (now - state.last >= kBurstGap || now - state.started >= kLongestBurst)) {
      GetLogger().Log("MIDI in[%s]: %u broken system-exclusive message(s) dropped (a status byte came before "
                      "its F7, or it outgrew %d bytes); what followed was played",
                      kWayNames[size_t(way)], state.seen - state.atBurstStart,
                      keel::MidiByteAssembler::kMaxSysExBytes);
      state.inBurst = false;
    }
  }
}

} // namespace vlm
