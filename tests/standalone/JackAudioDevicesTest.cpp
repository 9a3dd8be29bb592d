// The JACK devices as the program lists them through its helper client are the devices the audio library
// numbers when it opens a stream (the stream names its device by that number): the same count, order,
// names, channels and rate, on a server of the test's own with clients that have audio ports one way,
// the other, and both.
#include "standalone/devices/JackAudioDevices.h"

#include "JackPrivateServer.h"

#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A client of the test with audio ports: outputs (the server's sources) and inputs (its destinations).
jack_client_t* OpenPortsClient(const char* name, int outputs, int inputs) {
  jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
  if (!client)
    return nullptr;
  for (int i = 0; i < outputs; ++i)
    jack_port_register(client, ("out" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput,
                       0);
  for (int i = 0; i < inputs; ++i)
    jack_port_register(client, ("in" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput,
                       0);
  return client;
}

// Exit codes of the child: 0 all well, others name the step that failed.
int CompareWithTheAudioLibrary(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd);
  if (server < 0)
    return 2;
  std::vector<jack_client_t*> clients = {OpenPortsClient("vlmplayer", 2, 0),
                                         OpenPortsClient("vlmrecorder", 0, 1),
                                         OpenPortsClient("vlmeffect", 2, 2)};
  int code = 0;
  for (jack_client_t* client : clients)
    code = code == 0 && !client ? 3 : code;
  const std::vector<vlm::JackAudioDevice> ours = vlm::ListJackAudioDevices();
  RtAudio audio(RtAudio::UNIX_JACK);
  const unsigned count = audio.getDeviceCount();
  if (code == 0 && (ours.size() != count || count < 4)) {
    std::fprintf(stderr, "%zu devices listed, %u numbered by the audio library\n", ours.size(), count);
    code = 4;
  }
  for (unsigned id = 0; code == 0 && id < count; ++id) {
    const RtAudio::DeviceInfo theirs = audio.getDeviceInfo(id);
    const vlm::AudioDeviceInfo& info = ours[id].info;
    if (theirs.name != info.name || theirs.outputChannels != info.outputChannels ||
        theirs.inputChannels != info.inputChannels || theirs.isDefaultOutput != info.isDefaultOutput ||
        theirs.isDefaultInput != info.isDefaultInput ||
        theirs.sampleRates != std::vector<unsigned>{ours[id].sampleRate}) {
      std::fprintf(stderr, "device %u: '%s' %u out %u in, listed as '%s' %u out %u in\n", id,
                   theirs.name.c_str(), theirs.outputChannels, theirs.inputChannels, info.name.c_str(),
                   info.outputChannels, info.inputChannels);
      code = 10 + int(id);
    }
  }
  for (jack_client_t* client : clients)
    if (client)
      jack_client_close(client);
  jacktest::StopServer(server);
  return code;
}

TEST(JackAudioDevices, AreNumberedAsTheAudioLibraryNumbersThem) {
  jacktest::ExpectChildPasses("vlm-devices-" + std::to_string(getpid()), &CompareWithTheAudioLibrary);
}

} // namespace
