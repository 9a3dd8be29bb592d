// A MIDI input on the JACK server, read event by event in the process callback.
#include "library/JackMidiReader.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>
#include <vector>

#include "library/JackMidiPorts.h"

namespace vlm {

JackMidiReader::JackMidiReader(const std::string& clientName, EventHandler handler, void* user)
    : mHandler(handler), mUser(user) {
  mClient = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (!mClient)
    throw std::runtime_error("JackMidiReader: the JACK server is not running");
  if (jack_set_process_callback(mClient, &JackMidiReader::Process, this) != 0) {
    jack_client_close(mClient);
    throw std::runtime_error("JackMidiReader: the JACK client could not take a process callback");
  }
}

JackMidiReader::~JackMidiReader() {
  ClosePort();
  if (mActive)
    jack_deactivate(mClient);
  jack_client_close(mClient);
}

unsigned JackMidiReader::PortCount() {
  return unsigned(JackMidiSources(mClient).size());
}

std::string JackMidiReader::PortName(unsigned index) {
  const std::vector<std::string> names = JackMidiSources(mClient);
  if (index >= names.size())
    throw std::out_of_range("JackMidiReader: no MIDI source " + std::to_string(index));
  return names[index];
}

std::vector<std::string> JackMidiReader::Destinations() {
  return JackMidiDestinations(mClient);
}

void JackMidiReader::OpenPort(unsigned index, const std::string& portName) {
  const std::string source = PortName(index);
  if (IsPortOpen())
    throw std::runtime_error("JackMidiReader: a port is open already");
  // Active only from the first open: every active client runs in each of the server's cycles, and an idle
  // processor (a plug-in instance with no MKS-80 port, a render) has no business there.
  if (!mActive) {
    if (jack_activate(mClient) != 0)
      throw std::runtime_error("JackMidiReader: the JACK client could not be activated");
    mActive = true;
  }
  jack_port_t* port =
      jack_port_register(mClient, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!port)
    throw std::runtime_error("JackMidiReader: could not register the port '" + portName + "'");
  if (jack_connect(mClient, source.c_str(), jack_port_name(port)) != 0) {
    jack_port_unregister(mClient, port);
    throw std::runtime_error("JackMidiReader: could not connect '" + source + "'");
  }
  mPort.store(port, std::memory_order_release);
}

void JackMidiReader::ClosePort() {
  if (jack_port_t* port = mPort.exchange(nullptr, std::memory_order_acq_rel))
    jack_port_unregister(mClient, port);
}

int JackMidiReader::Process(uint32_t frames, void* self) {
  auto* reader = static_cast<JackMidiReader*>(self);
  jack_port_t* port = reader->mPort.load(std::memory_order_acquire);
  if (!port)
    return 0;
  void* buffer = jack_port_get_buffer(port, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0)
      reader->mHandler(event.buffer, event.size, reader->mUser);
  }
  return 0;
}

} // namespace vlm
