// Another program on the test's JACK server: a client with one MIDI output and one MIDI input, so that
// device lists have ports that are not the program's own to show beside those that are.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace jacktest {

// The server's ports whose names match `pattern` (all, for none), as JACK names them ("client:port").
inline std::vector<std::string> Ports(jack_client_t* client, const char* pattern, const char* type,
                                      unsigned long flags = 0) {
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, pattern, type, flags)) {
    for (const char** p = ports; *p; ++p)
      names.emplace_back(*p);
    jack_free(ports);
  }
  return names;
}

// Every MIDI port on the server.
inline std::vector<std::string> MidiPorts(jack_client_t* client) {
  return Ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE);
}

// Audio output ports of programs named Velmora ("Velmora", or "Velmora-01" when the name is taken).
inline std::vector<std::string> ProgramOutputPorts(jack_client_t* client) {
  return Ports(client, "^Velmora[^:]*:outport 0$", JACK_DEFAULT_AUDIO_TYPE);
}

class MidiPeer {
public:
  // Opens without starting a server; Active() tells whether a server answered.
  MidiPeer(const char* clientName, const char* outputPort, const char* inputPort)
      : mClient(jack_client_open(clientName, JackNoStartServer, nullptr)) {
    if (!mClient)
      return;
    mOutputPort = jack_port_register(mClient, outputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_port_register(mClient, inputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &MidiPeer::Process, this);
    mActive = jack_activate(mClient) == 0;
    mOutput = std::string(jack_get_client_name(mClient)) + ":" + outputPort;
    mInput = std::string(jack_get_client_name(mClient)) + ":" + inputPort;
  }
  ~MidiPeer() {
    if (!mClient)
      return;
    jack_deactivate(mClient);
    jack_client_close(mClient);
  }
  MidiPeer(const MidiPeer&) = delete;
  MidiPeer& operator=(const MidiPeer&) = delete;

  bool Opened() const { return mClient != nullptr; }
  bool Active() const { return mActive; }
  jack_client_t* Client() const { return mClient; }
  const std::string& Output() const { return mOutput; } // a source the program may read from
  const std::string& Input() const { return mInput; }   // a destination the program may send to

  // Events for the output, each one JACK event, all in the next cycle.
  void Send(const std::vector<std::vector<uint8_t>>& events) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutgoing.insert(mOutgoing.end(), events.begin(), events.end());
  }

private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<MidiPeer*>(self);
    void* buffer = jack_port_get_buffer(peer->mOutputPort, frames);
    jack_midi_clear_buffer(buffer);
    // The test thread holds the lock only briefly; a real-time client would use a ring.
    std::unique_lock<std::mutex> lock(peer->mLock, std::try_to_lock);
    if (lock.owns_lock()) {
      for (const auto& event : peer->mOutgoing)
        jack_midi_event_write(buffer, 0, event.data(), event.size());
      peer->mOutgoing.clear();
    }
    return 0;
  }

  jack_client_t* mClient;
  jack_port_t* mOutputPort = nullptr;
  std::mutex mLock;
  std::vector<std::vector<uint8_t>> mOutgoing;
  bool mActive = false;
  std::string mOutput, mInput;
};

} // namespace jacktest
