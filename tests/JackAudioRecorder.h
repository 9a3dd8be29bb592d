// A recorder on the test's JACK server: one audio input, the loudest sample of each of its cycles kept,
// so that a test can ask whether some stretch of the server's time sounded or was silent.
#pragma once

#include "JackMidiPeer.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace jacktest {

class AudioRecorder {
public:
  static constexpr float kSounding = 1e-3f;
  static constexpr float kSilent = 1e-4f; // -80 dBFS

  // On the named server; Active() tells whether it answered.
  AudioRecorder(const char* clientName, const std::string& server)
      : mClient(jack_client_open(clientName, JackOptions(JackNoStartServer | JackServerName), nullptr,
                                 server.c_str())) {
    if (!mClient)
      return;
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

  // True once a program output that was not among `before` is connected to the input; retried, since a
  // port can go again while the program settles its stream.
  bool ConnectNewProgramOutput(const std::vector<std::string>& before) {
    for (int i = 0; i < 600; ++i) {
      for (const std::string& port : ProgramOutputPorts(mClient)) {
        if (std::find(before.begin(), before.end(), port) != before.end())
          continue;
        const int r = jack_connect(mClient, port.c_str(), mInputName.c_str());
        if (r == 0 || r == EEXIST)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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

  // Whether some stretch of the server's time within the limit sounds (or is silent over the whole
  // stretch). Both are counted in the server's cycles: on a busy machine they come late, and a stretch in
  // which none ran heard nothing. lastPeak, when given, gets the loudest sample of the last stretch.
  bool SoundingSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    return HeardWithin(limit, std::chrono::milliseconds(100), [](float peak) { return peak > kSounding; });
  }
  bool SilentSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(3000),
                  float* lastPeak = nullptr) {
    return HeardWithin(limit, std::chrono::milliseconds(200), [lastPeak](float peak) {
      if (lastPeak)
        *lastPeak = peak;
      return peak < kSilent;
    });
  }

private:
  static constexpr uint64_t kPeakCycles = 4096;

  static int Process(jack_nframes_t n, void* self) {
    auto* recorder = static_cast<AudioRecorder*>(self);
    const float* in = static_cast<const float*>(jack_port_get_buffer(recorder->mInput, n));
    float peak = 0;
    for (jack_nframes_t i = 0; i < n; ++i)
      peak = std::max(peak, std::fabs(in[i]));
    const uint64_t cycle = recorder->mCycles.load();
    recorder->mPeaks[cycle % kPeakCycles].store(peak);
    recorder->mCycles.store(cycle + 1);
    return 0;
  }

  uint64_t CyclesIn(std::chrono::milliseconds t) const {
    return uint64_t(t.count()) * jack_get_sample_rate(mClient) / (1000 * jack_get_buffer_size(mClient));
  }
  float PeakSince(uint64_t cycle) const {
    const uint64_t now = mCycles.load();
    float peak = 0;
    for (uint64_t c = std::max(cycle, now > kPeakCycles ? now - kPeakCycles : 0); c < now; ++c)
      peak = std::max(peak, mPeaks[c % kPeakCycles].load());
    return peak;
  }
  template <class Wanted>
  bool HeardWithin(std::chrono::milliseconds limit, std::chrono::milliseconds stretch, Wanted wanted) {
    const uint64_t due = mCycles.load() + CyclesIn(limit);
    const uint64_t enough = std::max<uint64_t>(1, CyclesIn(stretch));
    const auto giveUp = std::chrono::steady_clock::now() + 10 * limit;
    while (mCycles.load() < due && std::chrono::steady_clock::now() < giveUp) {
      const uint64_t start = mCycles.load();
      do
        std::this_thread::sleep_for(stretch / 4);
      while (mCycles.load() - start < enough && std::chrono::steady_clock::now() < giveUp);
      if (mCycles.load() - start >= enough && wanted(PeakSince(start)))
        return true;
    }
    return false;
  }

  jack_client_t* mClient;
  jack_port_t* mInput = nullptr;
  std::string mInputName;
  bool mActive = false;
  std::atomic<uint64_t> mCycles{0};
  std::array<std::atomic<float>, kPeakCycles> mPeaks{};
};

} // namespace jacktest
