// The ports a JACK client sees on its server, MIDI ones by direction. Listing needs no activation, so a
// client that only lists (see JackHelper) stays out of the server's cycles.
#pragma once

#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace vlm {

// The names in a list the server answered (jack_get_ports, jack_port_get_all_connections), which this
// frees; none for a null list.
std::vector<std::string> TakeJackNames(const char** names);

// The server's MIDI sources (ports that send) or destinations (ports that take), as "client:port", in the
// server's order: the order RtMidi numbers them in.
std::vector<std::string> JackMidiSources(jack_client_t* client);
std::vector<std::string> JackMidiDestinations(jack_client_t* client);

} // namespace vlm
