// Chooses the MIDI back end once per process.
#include "Keel/Platform/MidiApiChoice.h"

#include <cstdlib>
#include <cstring>

namespace keel {
namespace {

// The probe counts as a success only when an ALSA output port really opens; a constructor that
// throws, or that settles on another API, makes JACK the choice.
bool AlsaSequencerOpens() {
  try {
    RtMidiOut probe(RtMidi::LINUX_ALSA, "Velmora probe");
    return probe.getCurrentApi() == RtMidi::LINUX_ALSA;
  } catch (...) {
    return false;
  }
}

RtMidi::Api Decide() {
  const char* forced = std::getenv("VELMORA_MIDI_API");
  if (forced && std::strcmp(forced, "alsa") == 0)
    return RtMidi::LINUX_ALSA;
  if (forced && std::strcmp(forced, "jack") == 0)
    return RtMidi::UNIX_JACK;
  return AlsaSequencerOpens() ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

} // namespace

RtMidi::Api ChosenRtMidiApi() {
  // A function-local static, so the environment is read and the probe runs once, on the first
  // call.
  static const RtMidi::Api api = Decide();
  return api;
}

} // namespace keel
