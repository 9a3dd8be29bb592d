// A recorder on the test's JACK server: one audio input, the loudest sample of each of its cycles kept,
// so that a test can ask whether some stretch of the server's time sounded or was silent.
#pragma once

#include "JackCyclePeaks.h"
#include "JackMidiPeer.h"

#include <jack/jack.h>

#include <chrono>
#include <string>
#include <vector>

namespace jacktest {

class AudioRecorder {
public:
  // On the named server; Active() tells whether it answered.
  AudioRecorder(const char* clientName, const std::string& server)
      : mClient(jack_client_open(clientName, JackOptions(JackNoStartServer | JackServerName), nullptr,
                                 server.c_str())) {
    if (!mClient)
      return;
    mPeaks.SetClient(mClient);
    mInput = jack_port_register(mClient, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &AudioRecorder::Process, this);
    mInputName = std::string(jack_get_client_name(mClient)) + ":left";
    mActive = jack_activate(mClient) == 0;
  }
  ~AudioRecorder() {
    if (!mClient)
      return;
    jack_deactivate(mClient);
    jack_client_close(mClient);
  }
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  bool Active() const { return mActive; }
  jack_client_t* Client() const { return mClient; }
  const std::string& Input() const { return mInputName; }

  // True once a program output that was not among `before` is connected to the input.
  bool ConnectNewProgramOutput(const std::vector<std::string>& before) {
    return jacktest::ConnectNewProgramOutput(mClient, mInputName, before);
  }
  // The ports connected to the input now.
  std::vector<std::string> Connections() const {
    std::vector<std::string> names;
    if (const char** ports = jack_port_get_all_connections(mClient, mInput)) {
      for (const char** p = ports; *p; ++p)
        names.emplace_back(*p);
      jack_free(ports);
    }
    return names;
  }

  bool SoundingSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) const {
    return mPeaks.SoundingSoon(limit);
  }
  bool SilentSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(3000),
                  float* lastPeak = nullptr) const {
    return mPeaks.SilentSoon(limit, lastPeak);
  }

private:
  static int Process(jack_nframes_t n, void* self) {
    auto* recorder = static_cast<AudioRecorder*>(self);
    recorder->mPeaks.Add(
        CyclePeaks::PeakOf(static_cast<const float*>(jack_port_get_buffer(recorder->mInput, n)), n));
    return 0;
  }

  jack_client_t* mClient;
  jack_port_t* mInput = nullptr;
  std::string mInputName;
  bool mActive = false;
  CyclePeaks mPeaks;
};

} // namespace jacktest
