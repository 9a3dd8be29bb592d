// MIDI stack diagnostic on Linux: kernel, ALSA sequencer, JACK server, RtMidi's back ends.
#include "library/MidiStackDiagnostic.h"

#include "common/Logger.h"

#include <rtmidi/RtMidi.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace vlm {
namespace {

// True when a client of that back end can be made and can list ports; errors are kept off stderr.
bool BackEndAnswers(RtMidi::Api api) {
  try {
    RtMidiOut probe(api, "Velmora probe");
    if (probe.getCurrentApi() != api)
      return false;
    bool failed = false;
    probe.setErrorCallback(
        [](RtMidiError::Type type, const std::string&, void* flag) {
          if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            *static_cast<bool*>(flag) = true;
        },
        &failed);
    (void)probe.getPortCount();
    return !failed;
  } catch (...) {
    return false;
  }
}

// Whether a JACK server listens on its socket, knocked at the way libjack checks for a server before it
// opens a client. A client of our own would tell the same, but libjack's close of a client can hang for
// good while other clients come and go on the server, and every process that makes a processor runs this.
bool JackServerAnswers() {
  const char* named = std::getenv("JACK_DEFAULT_SERVER");
  std::string server = named && *named ? named : "default";
  std::replace(server.begin(), server.end(), '/', '_');
  const std::string owner = std::getenv("JACK_PROMISCUOUS_SERVER") ? "" : "_" + std::to_string(geteuid());
  const std::string path = "/dev/shm/jack_" + server + owner + "_0";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socketFd < 0)
    return false;
  // A full backlog (EAGAIN) still means a server is there; a socket left by a killed one refuses.
  const bool answers =
      connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(socketFd);
  return answers;
}

} // namespace

MidiStackFacts ProbeMidiStackFacts() {
  MidiStackFacts facts;
  utsname name{};
  if (uname(&name) == 0)
    facts.kernelRelease = name.release;
  facts.alsaSequencerOpens = BackEndAnswers(RtMidi::LINUX_ALSA);
  facts.jackServerAnswers = JackServerAnswers();
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  for (RtMidi::Api api : apis)
    facts.compiledApis.push_back(RtMidi::getApiName(api));
  return facts;
}

std::vector<std::string> DescribeMidiStack(const MidiStackFacts& facts) {
  std::vector<std::string> lines;
  if (!facts.kernelRelease.empty())
    lines.push_back("MidiStack: Linux " + facts.kernelRelease);
  lines.push_back(std::string("MidiStack: ALSA sequencer: ") +
                  (facts.alsaSequencerOpens ? "opens" : "NOT AVAILABLE"));
  lines.push_back(std::string("MidiStack: JACK server: ") +
                  (facts.jackServerAnswers ? "running" : "not running"));
  std::string apis;
  for (const std::string& api : facts.compiledApis)
    apis += (apis.empty() ? "" : ", ") + api;
  lines.push_back("MidiStack: RtMidi back ends: " + (apis.empty() ? std::string("none") : apis));
  return lines;
}

void MidiStack() {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      for (const std::string& line : DescribeMidiStack(ProbeMidiStackFacts()))
        GetLogger().Log("%s", line.c_str());
    } catch (...) {
      // A diagnostic never stops the processor's construction.
    }
  });
}

} // namespace vlm
