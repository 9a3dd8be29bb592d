// A MIDI output on the JACK server: messages wait in a lock-free ring (each as its size and its bytes)
// until the process callback writes them into the port's buffer.
#include "library/JackMidiWriter.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <stdexcept>

namespace vlm {
namespace {

// A bulk dump's messages at their longest, many times over: the sender never waits on the server.
constexpr size_t kRingBytes = 64 * 1024;

} // namespace

void JackMidiWriter::RingFree::operator()(jack_ringbuffer_t* ring) const {
  jack_ringbuffer_free(ring);
}

JackMidiWriter::JackMidiWriter(const std::string& clientName, const std::string& portName,
                               const std::string& destination)
    : mRing(jack_ringbuffer_create(kRingBytes)) {
  if (!mRing)
    throw std::runtime_error("JackMidiWriter: no memory for the output queue");
  mClient = JackClient(clientName);
  if (!mClient)
    throw std::runtime_error("JackMidiWriter: the JACK server is not running");
  auto fail = [&](const std::string& what) {
    mClient.Close();
    throw std::runtime_error("JackMidiWriter: the port '" + portName + "' " + what);
  };
  mPort = jack_port_register(mClient.Get(), portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!mPort)
    fail("could not be registered");
  if (jack_set_process_callback(mClient.Get(), &JackMidiWriter::Process, this) != 0)
    fail("could not take a process callback");
  if (!mClient.Activate())
    fail("could not join the server's cycles");
  if (jack_connect(mClient.Get(), jack_port_name(mPort), destination.c_str()) != 0)
    fail("could not connect to '" + destination + "'");
}

JackMidiWriter::~JackMidiWriter() {
  // Out of the cycles first: the port then goes with the client, which nothing walks any more.
  mClient.Close();
}

bool JackMidiWriter::Send(const uint8_t* bytes, size_t size) {
  const uint32_t size32 = uint32_t(size);
  if (size == 0 || jack_ringbuffer_write_space(mRing.get()) < sizeof size32 + size)
    return false;
  jack_ringbuffer_write(mRing.get(), reinterpret_cast<const char*>(&size32), sizeof size32);
  jack_ringbuffer_write(mRing.get(), reinterpret_cast<const char*>(bytes), size);
  return true;
}

int JackMidiWriter::Process(uint32_t frames, void* self) {
  auto* writer = static_cast<JackMidiWriter*>(self);
  jack_ringbuffer_t* ring = writer->mRing.get();
  void* buffer = jack_port_get_buffer(writer->mPort, frames);
  jack_midi_clear_buffer(buffer);
  // Whole messages only, in order; one that finds no room in this cycle's buffer waits for the next,
  // and one longer than a whole buffer is dropped, as no cycle could ever carry it.
  uint32_t size = 0;
  bool bufferEmpty = true;
  while (jack_ringbuffer_read_space(ring) >= sizeof size) {
    jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&size), sizeof size);
    if (jack_ringbuffer_read_space(ring) < sizeof size + size)
      break;
    if (size > jack_midi_max_event_size(buffer)) {
      if (!bufferEmpty)
        break;
      jack_ringbuffer_read_advance(ring, sizeof size + size);
      continue;
    }
    jack_ringbuffer_read_advance(ring, sizeof size);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(jack_midi_event_reserve(buffer, 0, size)), size);
    bufferEmpty = false;
  }
  return 0;
}

} // namespace vlm
