// The MIDI device lists on a real JACK server while the program's own ports are open: another
// program's ports are offered, the program's own never (choosing one would loop MIDI thru back in),
// and the program's clients carry its name. Ports come and go only while their clients are out of the
// server's cycles.
#include "standalone/devices/MidiDevices.h"

#include "JackMidiPeer.h"
#include "JackPrivateServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class NullSink final : public vlm::IDeviceMidiSink {
public:
  bool PushDeviceMidi(const keel::MidiMsg&, const keel::DeviceTime&) noexcept override { return true; }
  bool PushDeviceSysEx(const keel::SysExRecord&) noexcept override { return true; }
};

// The program's MIDI devices on the process's back end (JACK in the children here), sending nowhere.
struct ProgramMidi {
  std::unique_ptr<vlm::IMidiBackend> backend = vlm::CreateRtMidiBackend();
  vlm::AudioMidiSettings settings;
  NullSink sink;
  vlm::MidiDevices midi{*backend, settings, sink, nullptr};
};

std::string ClientOf(const std::string& port) {
  return port.substr(0, port.find(':'));
}

// Exit codes of the child: 0 all well, others name the step that failed. The lists are checked in a child on
// a server of its own, as the other case here: a process keeps one helper client on the server it first
// listed, and libjack serves one server per process.
int RunOwnPortsListed(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd);
  if (server < 0)
    return 2;
  int code = 0;
  {
    jacktest::MidiPeer other("vlmports", "keys", "synth");
    if (!other.Active())
      return 3;
    const std::string& keys = other.Output();
    const std::string& synth = other.Input();
    const std::vector<std::string> portsBefore = jacktest::MidiPorts(other.Client());
    ProgramMidi devices;
    vlm::MidiDevices& midi = devices.midi;
    if (!midi.InitMidi(false))
      return 4;
    midi.ProbeMidiIO();
    if (!midi.SelectMIDIDevice(vlm::MidiDevices::kIn, keys) ||
        !midi.SelectMIDIDevice(vlm::MidiDevices::kOut, synth))
      return 5;
    midi.ProbeMidiIO();

    // The MIDI ports that came with the program's open input and output are its own.
    std::vector<std::string> ownClients;
    for (const std::string& port : jacktest::MidiPorts(other.Client()))
      if (std::find(portsBefore.begin(), portsBefore.end(), port) == portsBefore.end())
        ownClients.push_back(ClientOf(port));
    if (ownClients.size() < 2)
      code = 6; // the open input and output have ports
    for (const std::string& client : ownClients)
      if (code == 0 && client.rfind("Velmora", 0) != 0)
        code = 7;
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (code == 0 && (!listed(midi.InputNames(), keys) || !listed(midi.OutputNames(), synth)))
      code = 8;
    for (const auto* names : {&midi.InputNames(), &midi.OutputNames()})
      for (const std::string& name : *names)
        if (code == 0 && std::find(ownClients.begin(), ownClients.end(), ClientOf(name)) != ownClients.end())
          code = 9; // an own port listed
    midi.Shutdown();
  }
  jacktest::StopServer(server);
  return code;
}

TEST(MidiDevicesJack, OwnPortsNeverAppearInTheListsAndClientsAreNamedAfterTheProgram) {
  jacktest::ExpectChildPasses("vlm-dev-own-" + std::to_string(getpid()), &RunOwnPortsListed);
}

// libjack walks an active client's list of ports on the client's notification thread each time the
// server's latencies change (anyone connecting or disconnecting anything), unguarded: a port that comes
// or goes while its client is in the cycles can be freed under the walk, and the program dies. The
// server's log shows the order in which each client asked for its ports and for the cycles.
int RunDevicesChosenAndDropped(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd, true);
  if (server < 0)
    return 2;
  int code = 0;
  {
    jacktest::MidiPeer other("vlmports", "keys", "synth");
    if (!other.Active())
      return 3;
    ProgramMidi devices;
    vlm::MidiDevices& midi = devices.midi;
    if (!midi.InitMidi(false))
      return 4;
    midi.ProbeMidiIO();
    for (int round = 0; round < 2 && code == 0; ++round) {
      if (!midi.SelectMIDIDevice(vlm::MidiDevices::kIn, other.Output()) ||
          !midi.SelectMIDIDevice(vlm::MidiDevices::kOut, other.Input()))
        code = 5;
      midi.SelectMIDIDevice(vlm::MidiDevices::kIn, vlm::kMidiOff);
      midi.SelectMIDIDevice(vlm::MidiDevices::kOut, vlm::kMidiOff);
    }
    if (code == 0 && !midi.SelectMIDIDevice(vlm::MidiDevices::kOut, other.Input()))
      code = 6;
    midi.Shutdown();
  }
  jacktest::StopServer(server);
  return code;
}

TEST(MidiDevicesJack, PortsComeAndGoOnlyWhileTheirClientIsOutOfTheServersCycles) {
  const std::string serverName = "vlm-dev-order-" + std::to_string(getpid());
  jacktest::ExpectChildPasses(serverName, &RunDevicesChosenAndDropped);
  const std::string log = jacktest::ReadServerLog(serverName);
  ASSERT_NE(log.find("JackEngine::ClientActivate ref"), std::string::npos)
      << "the server logged no activation";
  EXPECT_EQ(jacktest::PortChangesWhileActive(log, vlm::kMidiClientName), std::vector<std::string>{});
  std::filesystem::remove(jacktest::ServerLogPath(serverName));
}

} // namespace
