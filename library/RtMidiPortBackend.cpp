// The dedicated port pair's clients on RtMidi, with the one MIDI API of the process; on a JACK server the
// pair lists and reads through one JACK client of its own (see JackMidiReader) and writes through another
// (see JackMidiWriter) that lives only while its port is open.
#include "library/MidiPortIo.h"

#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <cstring>
#include <optional>
#include <utility>

#include "Keel/Platform/MidiApiChoice.h"
#include "library/AssembledMessageQueue.h"
#include "library/JackMidiOutput.h"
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

// The one JACK client of a port pair, made at the pair's first listing or open: it lists both ways and
// reads the input, whose events wait in a lock-free byte ring (each as its size and its bytes) until the
// idle work polls. One client, not one per use: libjack can deadlock a process that closes a client while
// that client is still taking in news of another one coming or going (the news is handled under the
// library's lock, and the close cancels the thread that holds it), and a pair's second client would
// bring exactly such news just before the pair closes both. A processor that never touches its ports
// (a render, a plug-in instance without an MKS-80) makes none.
class JackPairClient {
public:
  JackPairClient() : mRing(jack_ringbuffer_create(kRingBytes)) {}

  JackMidiReader& Reader() {
    if (!mReader)
      mReader.emplace(kClientName, &JackPairClient::Take, this);
    return *mReader;
  }
  bool IsInputOpen() const { return mReader && mReader->IsPortOpen(); }
  void CloseInput() {
    if (mReader)
      mReader->ClosePort();
  }
  // The next whole event of the input into event; false when none is in.
  bool NextEvent(std::vector<std::uint8_t>& event) {
    // An event counts once its bytes are in, not only its size.
    std::uint32_t size = 0;
    const size_t waiting = jack_ringbuffer_read_space(mRing.get());
    if (waiting < sizeof size)
      return false;
    jack_ringbuffer_peek(mRing.get(), reinterpret_cast<char*>(&size), sizeof size);
    if (waiting < sizeof size + size)
      return false;
    jack_ringbuffer_read_advance(mRing.get(), sizeof size);
    event.resize(size);
    jack_ringbuffer_read(mRing.get(), reinterpret_cast<char*>(event.data()), size);
    return true;
  }

private:
  // Room for the input queue's 100 messages at their longest.
  static constexpr size_t kRingBytes = 100 * 520;

  // JACK's process thread: an event that finds no room is dropped whole.
  static void Take(const std::uint8_t* bytes, size_t size, const keel::DeviceTime&, void* self) {
    jack_ringbuffer_t* ring = static_cast<JackPairClient*>(self)->mRing.get();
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
  std::optional<JackMidiReader> mReader; // last: its client stops before the ring goes
};

class JackPortIn final : public IMidiPortInClient {
public:
  explicit JackPortIn(std::shared_ptr<JackPairClient> client) : mClient(std::move(client)) {}
  unsigned PortCount() override { return mClient->Reader().PortCount(); }
  std::string PortName(unsigned index) override { return mClient->Reader().PortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override {
    mMessages.Clear();
    mClient->Reader().OpenPort(index, portName);
  }
  void ClosePort() override { mClient->CloseInput(); }
  bool IsPortOpen() override { return mClient->IsInputOpen(); }
  void GetMessage(std::vector<std::uint8_t>& bytes) override {
    while (!mMessages.Pop(bytes) && mClient->NextEvent(mEvent))
      mMessages.TakeEvent(mEvent);
  }

private:
  std::shared_ptr<JackPairClient> mClient;
  AssembledMessageQueue mMessages{keel::MidiWayIn::Mks80Port};
  std::vector<std::uint8_t> mEvent;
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

// Every active client on a JACK server runs in each of the server's cycles: with many processors (a
// host's instances, a render) idle clients alone drag the server into xruns. So ports are listed through
// the pair's client, which joins the cycles only while the input is open, and the output's client exists
// only while its port is open.
class JackPortOut final : public IMidiPortOutClient {
public:
  explicit JackPortOut(std::shared_ptr<JackPairClient> client)
      : mClient(std::move(client)),
        mOutput(kClientName, [pair = mClient.get()] { return pair->Reader().Destinations(); }) {}
  unsigned PortCount() override { return mOutput.PortCount(); }
  std::string PortName(unsigned index) override { return mOutput.PortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mOutput.OpenPort(index, portName); }
  void ClosePort() override { mOutput.ClosePort(); }
  bool IsPortOpen() override { return mOutput.IsPortOpen(); }
  void SendMessage(const std::uint8_t* bytes, std::size_t size) override { mOutput.Send(bytes, size); }

private:
  std::shared_ptr<JackPairClient> mClient;
  JackMidiOutput mOutput;
};

// A pair asks for its input, then its output: on JACK both share the client made with the input.
class RtMidiPortBackend final : public IMidiPortBackend {
public:
  std::unique_ptr<IMidiPortInClient> CreateInput() override {
    if (keel::ChosenRtMidiApi() != RtMidi::UNIX_JACK)
      return std::make_unique<RtMidiPortIn>();
    mJackClient = std::make_shared<JackPairClient>();
    return std::make_unique<JackPortIn>(mJackClient);
  }
  std::unique_ptr<IMidiPortOutClient> CreateOutput() override {
    if (keel::ChosenRtMidiApi() != RtMidi::UNIX_JACK)
      return std::make_unique<RtMidiPortOut>();
    if (!mJackClient)
      mJackClient = std::make_shared<JackPairClient>();
    return std::make_unique<JackPortOut>(std::exchange(mJackClient, nullptr));
  }

private:
  std::shared_ptr<JackPairClient> mJackClient; // from an input to the output asked for next
};

} // namespace

std::unique_ptr<IMidiPortBackend> CreateRtMidiPortBackend() {
  return std::make_unique<RtMidiPortBackend>();
}

} // namespace vlm
