/*
 * Turns the null-terminated name arrays that libjack returns into vectors, freeing each array with
 * jack_free, and lists MIDI ports by direction flag.
 */
#include "library/JackMidiPorts.h"

#include <jack/jack.h>

namespace vlm {
namespace {

std::vector<std::string> MidiPorts(jack_client_t* client, unsigned long flags) {
  return TakeJackNames(jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags));
}

} // namespace

std::vector<std::string> TakeJackNames(const char** names) {
  std::vector<std::string> result;
  if (names) {
    // The list ends at its null entry; jack_free runs only for a non-null list.
    for (const char** n = names; *n; ++n)
      result.emplace_back(*n);
    jack_free(names);
  }
  return result;
}

std::vector<std::string> JackMidiSources(jack_client_t* client) {
  return MidiPorts(client, JackPortIsOutput);
}

std::vector<std::string> JackMidiDestinations(jack_client_t* client) {
  return MidiPorts(client, JackPortIsInput);
}

} // namespace vlm
