// The ports a JACK client sees on its server, MIDI ones by direction. Listing needs no activation, so a
// client that only lists stays out of the server's cycles.
#pragma once

#include <string>
#include <vector>

#include "library/JackClient.h"

typedef struct _jack_client jack_client_t;

namespace vlm {

// The names in a list the server answered (jack_get_ports, jack_port_get_all_connections), which this
// frees; none for a null list.
std::vector<std::string> TakeJackNames(const char** names);

// The server's MIDI sources (ports that send) or destinations (ports that take), as "client:port", in the
// server's order: the order RtMidi numbers them in.
std::vector<std::string> JackMidiSources(jack_client_t* client);
std::vector<std::string> JackMidiDestinations(jack_client_t* client);

// A client of the running server (none is started) that only lists. Threads: one at a time.
class JackListingClient {
public:
  explicit JackListingClient(const std::string& clientName); // throws std::runtime_error without a server
  JackListingClient(const JackListingClient&) = delete;
  JackListingClient& operator=(const JackListingClient&) = delete;

  // None once the server went away.
  std::vector<std::string> Destinations() const {
    return mClient.ServerGone() ? std::vector<std::string>{} : JackMidiDestinations(mClient.Get());
  }

private:
  JackClient mClient;
};

} // namespace vlm
