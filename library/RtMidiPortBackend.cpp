// The dedicated port pair's clients on RtMidi, with the one MIDI API of the process; on a JACK server the
// input is read through JACK itself (see JackMidiReader) and the output's RtMidi client lives only while
// its port is open.
#include "library/MidiPortIo.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <cstring>
#include <optional>
#include <stdexcept>

#include "Keel/Platform/MidiApiChoice.h"
#include "library/AssembledMessageQueue.h"
#include "library/JackMidiPorts.h"
#include "library/JackMidiReader.h"

namespace vlm {
namespace {

constexpr const char* kClientName = kMidiClientName;
// Messages wait in RtMidi's queue between idle ticks; the MKS-80 never sends faster than this drains.
constexpr unsigned kInputQueueLimit = 100;

// Bytes of the sequencer's events: an unfinished system-exclusive one comes glued to the message after
// it, which the assembler separates.
class RtMidiPortIn final : public IMidiPortInClient {
public:
  RtMidiPortIn() : mMidi(keel::ChosenRtMidiApi(), kClientName, kInputQueueLimit) {
    mMidi.ignoreTypes(false, true, true); // sysex passed, timing and active sensing dropped
  }
  unsigned PortCount() override { return mMidi.getPortCount(); }
  std::string PortName(unsigned index) override { return mMidi.getPortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override {
    mMessages.Clear();
    mMidi.openPort(index, portName);
  }
  void ClosePort() override { mMidi.closePort(); }
  bool IsPortOpen() override { return mMidi.isPortOpen(); }
  void GetMessage(std::vector<std::uint8_t>& bytes) override {
    while (!mMessages.Pop(bytes)) {
      mMidi.getMessage(&mEvent);
      if (mEvent.empty())
        return;
      mMessages.TakeEvent(mEvent);
    }
  }

private:
  RtMidiIn mMidi;
  AssembledMessageQueue mMessages{keel::MidiWayIn::Mks80Port};
  std::vector<std::uint8_t> mEvent;
};

// JACK's events wait in a lock-free byte ring, each as its size and its bytes, until the idle work polls.
// The reader's client is made at the first listing or open: a processor that never touches the port (a
// render, a plug-in instance without an MKS-80) keeps off the server, whose every client hears of every
// other one opening and closing.
class JackPortIn final : public IMidiPortInClient {
public:
  JackPortIn() : mRing(jack_ringbuffer_create(kRingBytes)) {}
  unsigned PortCount() override { return Reader().PortCount(); }
  std::string PortName(unsigned index) override { return Reader().PortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override {
    mMessages.Clear();
    Reader().OpenPort(index, portName);
  }
  void ClosePort() override {
    if (mReader)
      mReader->ClosePort();
  }
  bool IsPortOpen() override { return mReader && mReader->IsPortOpen(); }
  void GetMessage(std::vector<std::uint8_t>& bytes) override {
    while (!mMessages.Pop(bytes)) {
      // An event counts once its bytes are in, not only its size.
      std::uint32_t size = 0;
      const size_t waiting = jack_ringbuffer_read_space(mRing.get());
      if (waiting < sizeof size)
        return;
      jack_ringbuffer_peek(mRing.get(), reinterpret_cast<char*>(&size), sizeof size);
      if (waiting < sizeof size + size)
        return;
      jack_ringbuffer_read_advance(mRing.get(), sizeof size);
      mEvent.resize(size);
      jack_ringbuffer_read(mRing.get(), reinterpret_cast<char*>(mEvent.data()), size);
      mMessages.TakeEvent(mEvent);
    }
  }

private:
  // Room for the input queue's 100 messages at their longest.
  static constexpr size_t kRingBytes = 100 * 520;

  JackMidiReader& Reader() {
    if (!mReader)
      mReader.emplace(kClientName, &JackPortIn::Take, this);
    return *mReader;
  }

  // JACK's process thread: an event that finds no room is dropped whole.
  static void Take(const std::uint8_t* bytes, size_t size, void* self) {
    jack_ringbuffer_t* ring = static_cast<JackPortIn*>(self)->mRing.get();
    const std::uint32_t size32 = std::uint32_t(size);
    if (jack_ringbuffer_write_space(ring) < sizeof size32 + size)
      return;
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&size32), sizeof size32);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(bytes), size);
  }

  struct RingFree {
    void operator()(jack_ringbuffer_t* ring) const { jack_ringbuffer_free(ring); }
  };
  std::unique_ptr<jack_ringbuffer_t, RingFree> mRing;
  AssembledMessageQueue mMessages{keel::MidiWayIn::Mks80Port};
  std::vector<std::uint8_t> mEvent;
  std::optional<JackMidiReader> mReader; // last: its client stops before the ring goes
};

class RtMidiPortOut final : public IMidiPortOutClient {
public:
  RtMidiPortOut() : mMidi(keel::ChosenRtMidiApi(), kClientName) {}
  unsigned PortCount() override { return mMidi.getPortCount(); }
  std::string PortName(unsigned index) override { return mMidi.getPortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mMidi.openPort(index, portName); }
  void ClosePort() override { mMidi.closePort(); }
  bool IsPortOpen() override { return mMidi.isPortOpen(); }
  void SendMessage(const std::uint8_t* bytes, std::size_t size) override { mMidi.sendMessage(bytes, size); }

private:
  RtMidiOut mMidi;
};

// On a JACK server RtMidi's output client joins the server's cycles as soon as it exists, and every
// active client runs in each cycle: with many processors (a host's instances, a render) idle clients
// alone drag the server into xruns. So ports are listed through a client that never activates, made at
// the first listing as the input's is, and the RtMidi output exists only while a port is open. Both
// number the server's ports in its own order.
class JackPortOut final : public IMidiPortOutClient {
public:
  unsigned PortCount() override { return unsigned(JackMidiDestinations(Lister()).size()); }
  std::string PortName(unsigned index) override {
    const std::vector<std::string> names = JackMidiDestinations(Lister());
    if (index >= names.size())
      throw std::out_of_range("JackPortOut: no MIDI destination " + std::to_string(index));
    return names[index];
  }
  void OpenPort(unsigned index, const std::string& portName) override {
    if (!mMidi)
      mMidi.emplace(RtMidi::UNIX_JACK, kClientName);
    try {
      mMidi->openPort(index, portName);
    } catch (...) {
      if (!mMidi->isPortOpen())
        mMidi.reset();
      throw;
    }
  }
  void ClosePort() override { mMidi.reset(); }
  bool IsPortOpen() override { return mMidi && mMidi->isPortOpen(); }
  void SendMessage(const std::uint8_t* bytes, std::size_t size) override {
    if (mMidi)
      mMidi->sendMessage(bytes, size);
  }

private:
  jack_client_t* Lister() {
    if (!mLister) {
      mLister.reset(jack_client_open(kClientName, JackNoStartServer, nullptr));
      if (!mLister)
        throw std::runtime_error("JackPortOut: the JACK server is not running");
    }
    return mLister.get();
  }

  struct ClientClose {
    void operator()(jack_client_t* client) const { jack_client_close(client); }
  };
  std::unique_ptr<jack_client_t, ClientClose> mLister;
  std::optional<RtMidiOut> mMidi;
};

class RtMidiPortBackend final : public IMidiPortBackend {
public:
  std::unique_ptr<IMidiPortInClient> CreateInput() override {
    if (keel::ChosenRtMidiApi() == RtMidi::UNIX_JACK)
      return std::make_unique<JackPortIn>();
    return std::make_unique<RtMidiPortIn>();
  }
  std::unique_ptr<IMidiPortOutClient> CreateOutput() override {
    if (keel::ChosenRtMidiApi() == RtMidi::UNIX_JACK)
      return std::make_unique<JackPortOut>();
    return std::make_unique<RtMidiPortOut>();
  }
};

} // namespace

std::unique_ptr<IMidiPortBackend> CreateRtMidiPortBackend() {
  return std::make_unique<RtMidiPortBackend>();
}

} // namespace vlm
