// The MKS-80 port pair on a private server of this test, where no other test's clients come and go:
// across a server restart the clients of the dead server are let go, the chosen ports open again on the
// new one, and nothing crashes at the end; ports come and go only while their clients are out of the
// server's cycles; and a pair whose ports are never used keeps off the server.
#include "library/MidiPortIo.h"

#include "JackPrivateServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <string>

namespace {

using jacktest::ExpectChildPasses;
using jacktest::StartReportedServer;
using jacktest::StopServer;

// A stand-in for the MKS-80's interface: one port each way under a fixed client name.
jack_client_t* OpenMksClient() {
  jack_client_t* client = jack_client_open("vlmmks", JackNoStartServer, nullptr);
  if (!client)
    return nullptr;
  jack_port_register(client, "from-mks", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_port_register(client, "to-mks", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_activate(client);
  return client;
}

// Exit codes of the child: 0 all well, others name the step that failed.
int RunAcrossRestart(const std::string& serverName, int reportFd) {
  pid_t server = StartReportedServer(serverName, reportFd);
  if (server < 0)
    return 2;
  jack_client_t* mks = OpenMksClient();
  if (!mks)
    return 3;
  {
    vlm::MidiPortIo io;
    if (!io.OpenIn("vlmmks:from-mks") || !io.OpenOut("vlmmks:to-mks"))
      return 4;
    StopServer(server);
    server = StartReportedServer(serverName, reportFd);
    if (server < 0)
      return 5;
    // The old stand-in died with its server and is let go the same way; the new one is a client of the
    // new server, the state in which closing an old client crashes.
    mks = OpenMksClient();
    if (!mks)
      return 6;
    vlm::AbandonMidiPortClients();
    vlm::ReopenMidiPorts();
    if (!io.IsInOpen() || !io.IsOutOpen() || io.InName() != "vlmmks:from-mks" ||
        io.OutName() != "vlmmks:to-mks")
      return 7;
  }
  jack_deactivate(mks);
  jack_client_close(mks);
  StopServer(server);
  return 0;
}

// Every client of a server hears of every other one coming and going, and libjack can deadlock a
// process whose client closes while such news is being handled; a processor that never lists or opens
// its ports (a render, a plug-in instance without an MKS-80) has no business there.
int RunUnusedPair(const std::string& serverName, int reportFd) {
  const pid_t server = StartReportedServer(serverName, reportFd);
  if (server < 0)
    return 2;
  jack_client_t* peer = jack_client_open("vlmpeer", JackNoStartServer, nullptr);
  if (!peer)
    return 3;
  // The pair's own client, or the process's helper that lists for it.
  const auto velmoraIsAClient = [peer] {
    bool found = false;
    for (const char* name : {vlm::kMidiClientName, "Velmora ports"}) {
      char* uuid = jack_get_uuid_for_client_name(peer, name);
      found = found || uuid != nullptr;
      jack_free(uuid);
    }
    return found;
  };
  int code = 0;
  {
    vlm::MidiPortIo io;
    if (velmoraIsAClient())
      code = 4;
    io.ListInputs();
    if (code == 0 && !velmoraIsAClient())
      code = 5; // the check above could not have seen one
  }
  jack_client_close(peer);
  StopServer(server);
  return code;
}

// libjack walks an active client's list of ports on the client's notification thread each time the
// server's latencies change (anyone connecting or disconnecting anything), unguarded: a port that comes
// or goes while its client is in the cycles can be freed under the walk, and the process dies. The
// server's log shows the order in which each client asked for its ports and for the cycles.
int RunPortsOpenedAndClosed(const std::string& serverName, int reportFd) {
  const pid_t server = StartReportedServer(serverName, reportFd, true);
  if (server < 0)
    return 2;
  jack_client_t* mks = OpenMksClient();
  if (!mks)
    return 3;
  int code = 0;
  {
    vlm::MidiPortIo io;
    if (!io.OpenIn("vlmmks:from-mks") || !io.OpenOut("vlmmks:to-mks"))
      code = 4;
    io.CloseOut();
    io.CloseIn();
    if (code == 0 && (!io.OpenOut("vlmmks:to-mks") || !io.OpenIn("vlmmks:from-mks")))
      code = 5;
  }
  jack_deactivate(mks);
  jack_client_close(mks);
  StopServer(server);
  return code;
}

TEST(MidiPortIoJackRestart, ClientsOfADeadServerAreLetGoAndThePortsOpenAgain) {
  ExpectChildPasses("vlm-mp-restart-" + std::to_string(getpid()), &RunAcrossRestart);
}

TEST(MidiPortIoJackRestart, APairWhosePortsAreNeverUsedMakesNoClient) {
  ExpectChildPasses("vlm-mp-unused-" + std::to_string(getpid()), &RunUnusedPair);
}

TEST(MidiPortIoJackRestart, PortsComeAndGoOnlyWhileTheirClientIsOutOfTheServersCycles) {
  const std::string serverName = "vlm-mp-order-" + std::to_string(getpid());
  ExpectChildPasses(serverName, &RunPortsOpenedAndClosed);
  const std::string log = jacktest::ReadServerLog(serverName);
  ASSERT_NE(log.find("JackEngine::ClientActivate ref"), std::string::npos)
      << "the server logged no activation";
  EXPECT_EQ(jacktest::PortChangesWhileActive(log, vlm::kMidiClientName), std::vector<std::string>{});
  std::filesystem::remove(jacktest::ServerLogPath(serverName));
}

} // namespace
