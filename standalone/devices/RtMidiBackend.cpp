// RtMidi behind the program's MIDI client interface; on a JACK server the ports are read and written
// through JACK itself (see JackMidiReader and JackMidiWriter).
#include "standalone/devices/MidiBackend.h"

#include "Keel/Core/DeviceClock.h"
#include "Keel/Platform/MidiApiChoice.h"
#include "library/JackClient.h"
#include "library/JackMidiOutput.h"
#include "library/JackMidiPorts.h"
#include "library/JackMidiReader.h"
#include "standalone/devices/AssembledMidiInput.h"

#include <rtmidi/RtMidi.h>

#include <stdexcept>

namespace vlm {
namespace {

// An input whose source's events go through the assembler: the callback and the filter are the assembler's.
// The assembler is a base member, so it outlives the derived client's source and its callbacks.
class AssembledInClient : public IMidiInClient {
public:
  void SetCallback(MidiInputCallback callback, void* userData) override {
    mAssembled.SetCallback(callback, userData);
  }
  void CancelCallback() override { mAssembled.CancelCallback(); }
  void IgnoreTypes(bool sysex, bool timing, bool activeSensing) override {
    mAssembled.IgnoreTypes(sysex, timing, activeSensing);
  }

protected:
  AssembledMidiInput mAssembled;
};

class RtMidiInClient final : public AssembledInClient {
public:
  RtMidiInClient(const std::string& clientName, unsigned queueLimit)
      : mIn(keel::ChosenRtMidiApi(), clientName, queueLimit) {
    // RtMidi filters nothing: the assembler sees every byte, and the filter applies to whole messages.
    mIn.ignoreTypes(false, false, false);
    mIn.setCallback(&RtMidiInClient::Forward, this);
  }

  unsigned PortCount() override { return mIn.getPortCount(); }
  std::string PortName(unsigned index) override { return mIn.getPortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mIn.openPort(index, portName); }
  void ClosePort() override { mIn.closePort(); }
  // No notice of a source that goes: RtMidi's sequencer input reads the unsubscription and keeps it.

private:
  // The sequencer hands over decoded events, an unfinished system-exclusive one glued to the message
  // after it; the assembler separates them. An event's time is when it arrived here: RtMidi tells only
  // the time since the event before.
  static void Forward(double, std::vector<unsigned char>* bytes, void* self) {
    if (bytes)
      static_cast<RtMidiInClient*>(self)->mAssembled.TakeEvent(*bytes,
                                                               keel::DeviceTime(keel::DeviceClockNs()));
  }

  RtMidiIn mIn;
};

class JackMidiInClient final : public AssembledInClient {
public:
  explicit JackMidiInClient(const std::string& clientName)
      : mReader(clientName, &JackMidiInClient::Take, this) {}

  unsigned PortCount() override { return mReader.PortCount(); }
  std::string PortName(unsigned index) override { return mReader.PortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mReader.OpenPort(index, portName); }
  void ClosePort() override { mReader.ClosePort(); }
  void SetSourceGoneCallback(void (*gone)(void*), void* user) override {
    mReader.SetSourceGoneHandler(gone, user);
  }

private:
  static void Take(const uint8_t* bytes, size_t size, const keel::DeviceTime& time, void* self) {
    static_cast<JackMidiInClient*>(self)->mAssembled.TakeEvent({bytes, size}, time);
  }

  JackMidiReader mReader; // its process callback stops before the base's assembler goes
};

class RtMidiOutClient final : public IMidiOutClient {
public:
  explicit RtMidiOutClient(const std::string& clientName) : mOut(keel::ChosenRtMidiApi(), clientName) {}

  unsigned PortCount() override { return mOut.getPortCount(); }
  std::string PortName(unsigned index) override { return mOut.getPortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mOut.openPort(index, portName); }
  void ClosePort() override { mOut.closePort(); }
  bool IsPortOpen() override { return mOut.isPortOpen(); }
  void Send(const uint8_t* bytes, size_t size) override { mOut.sendMessage(bytes, size); }

private:
  RtMidiOut mOut;
};

// Lists through the process's helper client (see JackHelper); the port's own client lives only while the
// port is open.
class JackMidiOutClient final : public IMidiOutClient {
public:
  explicit JackMidiOutClient(const std::string& clientName) : mOutput(clientName, &Destinations) {
    if (!TheJackHelper().Usable())
      throw std::runtime_error("JackMidiOutClient: the JACK server is not running");
  }

  unsigned PortCount() override { return mOutput.PortCount(); }
  std::string PortName(unsigned index) override { return mOutput.PortName(index); }
  void OpenPort(unsigned index, const std::string& portName) override { mOutput.OpenPort(index, portName); }
  void ClosePort() override { mOutput.ClosePort(); }
  bool IsPortOpen() override { return mOutput.IsPortOpen(); }
  void Send(const uint8_t* bytes, size_t size) override { mOutput.Send(bytes, size); }

private:
  static std::vector<std::string> Destinations() {
    const JackHelper helper = TheJackHelper();
    return helper.Usable() ? JackMidiDestinations(helper.client) : std::vector<std::string>{};
  }

  JackMidiOutput mOutput;
};

class RtMidiBackend final : public IMidiBackend {
public:
  std::unique_ptr<IMidiInClient> CreateInput(const std::string& clientName, unsigned queueLimit) override {
    if (UsesJack())
      return std::make_unique<JackMidiInClient>(clientName);
    return std::make_unique<RtMidiInClient>(clientName, queueLimit);
  }
  std::unique_ptr<IMidiOutClient> CreateOutput(const std::string& clientName) override {
    if (UsesJack())
      return std::make_unique<JackMidiOutClient>(clientName);
    return std::make_unique<RtMidiOutClient>(clientName);
  }
  bool UsesJack() const override { return keel::ChosenRtMidiApi() == RtMidi::UNIX_JACK; }
};

} // namespace

std::unique_ptr<IMidiBackend> CreateRtMidiBackend() {
  return std::make_unique<RtMidiBackend>();
}

} // namespace vlm
