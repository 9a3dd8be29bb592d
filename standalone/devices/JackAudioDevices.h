// The JACK server's audio devices, numbered as the audio library's JACK back end numbers them when it
// opens a stream: each run of audio ports of one client, in the order the server lists its ports, is a
// device named after that client; the client's playback ports (the server's inputs) are its output channels
// and its capture ports its input channels. They are read through the process's helper client (see
// JackHelper): the audio library opens and closes a client of its own for every count and every
// description, and libjack can hang for good in a client's close while other clients come and go.
#pragma once

#include "standalone/devices/AudioBackend.h"

#include <vector>

namespace vlm {

struct JackAudioDevice {
  AudioDeviceInfo info;
  unsigned sampleRate = 0; // the server's one rate
};

// The devices now, in the back end's order; none without a server. Threads: any, one at a time.
std::vector<JackAudioDevice> ListJackAudioDevices();

} // namespace vlm
