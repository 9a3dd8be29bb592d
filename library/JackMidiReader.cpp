// A MIDI input on the JACK server, read event by event in the process callback.
#include "library/JackMidiReader.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>
#include <vector>

#include "library/JackMidiPorts.h"

namespace vlm {

JackMidiReader::JackMidiReader(const std::string& clientName, EventHandler handler, void* user)
    : mClientName(clientName), mHandler(handler), mUser(user) {
  if (!TheJackHelper().Usable())
    throw std::runtime_error("JackMidiReader: the JACK server is not running");
}

JackMidiReader::~JackMidiReader() {
  ClosePort();
  mClient.Close(); // no notice comes in once the members it reads go
}

unsigned JackMidiReader::PortCount() {
  const JackHelper helper = TheJackHelper();
  return helper.Usable() ? unsigned(JackMidiSources(helper.client).size()) : 0;
}

std::string JackMidiReader::PortName(unsigned index) {
  const JackHelper helper = TheJackHelper();
  const std::vector<std::string> names =
      helper.Usable() ? JackMidiSources(helper.client) : std::vector<std::string>{};
  if (index >= names.size())
    throw std::out_of_range("JackMidiReader: no MIDI source " + std::to_string(index));
  return names[index];
}

std::vector<std::string> JackMidiReader::Destinations() {
  const JackHelper helper = TheJackHelper();
  return helper.Usable() ? JackMidiDestinations(helper.client) : std::vector<std::string>{};
}

void JackMidiReader::OpenClient() {
  if (mClient && !mClient.ServerGone())
    return;
  mClient = JackClient(mClientName);
  if (!mClient)
    throw std::runtime_error("JackMidiReader: the JACK server is not running");
  if (jack_set_process_callback(mClient.Get(), &JackMidiReader::Process, this) != 0 ||
      jack_set_port_connect_callback(mClient.Get(), &JackMidiReader::PortConnect, this) != 0) {
    mClient.Close();
    throw std::runtime_error("JackMidiReader: the JACK client could not take its callbacks");
  }
}

void JackMidiReader::OpenPort(unsigned index, const std::string& portName) {
  const std::string source = PortName(index);
  if (IsPortOpen())
    throw std::runtime_error("JackMidiReader: a port is open already");
  OpenClient();
  // The port comes while the client is out of the server's cycles and the client joins them only while
  // it is open: libjack walks an active client's ports on another thread (see JackMidiWriter.h), and an
  // idle processor (a plug-in instance with no MKS-80 port, a render) has no business in the cycles.
  jack_port_t* port =
      jack_port_register(mClient.Get(), portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!port)
    throw std::runtime_error("JackMidiReader: could not register the port '" + portName + "'");
  mPort.store(port, std::memory_order_release);
  if (!mClient.Activate()) {
    ClosePort();
    throw std::runtime_error("JackMidiReader: the JACK client could not join the server's cycles");
  }
  if (jack_connect(mClient.Get(), source.c_str(), jack_port_name(port)) != 0) {
    ClosePort();
    throw std::runtime_error("JackMidiReader: could not connect '" + source + "'");
  }
}

void JackMidiReader::ClosePort() {
  mClient.Deactivate(); // the process callback has run for the last time when this returns
  jack_port_t* port = mPort.exchange(nullptr, std::memory_order_acq_rel);
  if (port && !mClient.ServerGone())
    jack_port_unregister(mClient.Get(), port);
}

void JackMidiReader::SetSourceGoneHandler(SourceGoneHandler handler, void* user) {
  mGoneUser.store(user, std::memory_order_relaxed);
  mGoneHandler.store(handler, std::memory_order_release);
}

void JackMidiReader::PortConnect(uint32_t a, uint32_t b, int connect, void* self) {
  auto* reader = static_cast<JackMidiReader*>(self);
  const SourceGoneHandler handler = reader->mGoneHandler.load(std::memory_order_acquire);
  jack_port_t* port = reader->mPort.load(std::memory_order_acquire);
  if (connect || !handler || !port)
    return;
  // A look-up in the server's shared port table: no request to the server.
  if (jack_port_by_id(reader->mClient.Get(), a) == port || jack_port_by_id(reader->mClient.Get(), b) == port)
    handler(reader->mGoneUser.load(std::memory_order_relaxed));
}

int JackMidiReader::Process(uint32_t frames, void* self) {
  auto* reader = static_cast<JackMidiReader*>(self);
  jack_port_t* port = reader->mPort.load(std::memory_order_acquire);
  if (!port)
    return 0;
  void* buffer = jack_port_get_buffer(port, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  if (count == 0)
    return 0;
  // An event's time is that of its frame in this cycle, not that of this callback: the server may run the
  // audio client before or beside this one, and either way the event then lands one cycle later at its
  // frame. The frame time itself is what an audio stream on this server is placed by; where the stream
  // runs elsewhere, the server's clock read beside the device clock tells where on that clock the frame
  // falls.
  const jack_nframes_t cycleStart = jack_last_frame_time(reader->mClient.Get());
  const int64_t jackToDeviceNs = keel::DeviceClockNs() - int64_t(jack_get_time()) * 1000;
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) {
      const jack_nframes_t frame = cycleStart + event.time;
      const int64_t timeNs =
          int64_t(jack_frames_to_time(reader->mClient.Get(), frame)) * 1000 + jackToDeviceNs;
      reader->mHandler(event.buffer, event.size, keel::DeviceTime::AtServerFrame(timeNs, frame),
                       reader->mUser);
    }
  }
  return 0;
}

} // namespace vlm
