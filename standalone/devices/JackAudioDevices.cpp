// The JACK server's audio devices through the helper client.
#include "standalone/devices/JackAudioDevices.h"

#include "library/JackClient.h"
#include "library/JackMidiPorts.h"

#include <jack/jack.h>

#include <map>
#include <string>

namespace vlm {

std::vector<JackAudioDevice> ListJackAudioDevices() {
  const JackHelper helper = TheJackHelper();
  if (!helper.Usable())
    return {};
  const unsigned rate = jack_get_sample_rate(helper.client);
  std::vector<JackAudioDevice> devices;
  std::map<std::string, AudioDeviceInfo> channels; // every port of a client counts, whichever run it is in
  std::string previous;
  for (const std::string& port :
       TakeJackNames(jack_get_ports(helper.client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0))) {
    const size_t colon = port.find(':');
    if (colon == std::string::npos)
      continue;
    std::string client = port.substr(0, colon);
    if (jack_port_t* handle = jack_port_by_name(helper.client, port.c_str())) {
      AudioDeviceInfo& counted = channels[client];
      ++((jack_port_flags(handle) & JackPortIsInput) ? counted.outputChannels : counted.inputChannels);
    }
    if (client != previous)
      devices.push_back({{client, 0, 0, false, false}, rate});
    previous = std::move(client);
  }
  for (JackAudioDevice& device : devices) {
    device.info.outputChannels = channels[device.info.name].outputChannels;
    device.info.inputChannels = channels[device.info.name].inputChannels;
  }
  // The back end has no default device and takes the first for both directions.
  if (!devices.empty()) {
    devices.front().info.isDefaultOutput = devices.front().info.outputChannels > 0;
    devices.front().info.isDefaultInput = devices.front().info.inputChannels > 0;
  }
  return devices;
}

} // namespace vlm
