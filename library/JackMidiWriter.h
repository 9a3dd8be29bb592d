// One MIDI output on the JACK server, written through the JACK API itself. libjack walks a client's list
// of ports on the client's own notification thread whenever the server's latencies change (a program
// anywhere on the server connecting or disconnecting ports), and does not guard that list: a port
// registered or unregistered while its client is active can be freed under the walk, which kills the
// process. So this client registers its port before it joins the server's cycles and leaves the cycles
// before the port goes, which RtMidi's JACK output does the other way round.
#pragma once

#include <jack/ringbuffer.h>

#include "library/JackClient.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _jack_port jack_port_t;

namespace vlm {

// Threads: construction and destruction on one thread; Send on one thread at a time (the same or
// another); the queued messages go out on JACK's process thread.
class JackMidiWriter {
public:
  // A client of the running server (none is started) with the port portName, connected to destination
  // ("client:port"); throws std::runtime_error when any step fails, leaving nothing on the server.
  JackMidiWriter(const std::string& clientName, const std::string& portName, const std::string& destination);
  ~JackMidiWriter();
  JackMidiWriter(const JackMidiWriter&) = delete;
  JackMidiWriter& operator=(const JackMidiWriter&) = delete;

  // Queues one message for the server's next cycle; false, with nothing queued, when it does not fit
  // beside what still waits.
  bool Send(const uint8_t* bytes, size_t size);

private:
  static int Process(uint32_t frames, void* self);

  struct RingFree {
    void operator()(jack_ringbuffer_t* ring) const;
  };
  std::unique_ptr<jack_ringbuffer_t, RingFree> mRing;
  JackClient mClient;
  jack_port_t* mPort = nullptr;
};

} // namespace vlm
