// RtAudio 5.2 behind the program's audio interface: one adapter that catches everything it throws.
#include "library/JackClient.h"
#include "standalone/devices/AudioBackend.h"
#include "standalone/devices/JackAudioDevices.h"
#include "standalone/devices/JackCycleClock.h"

#include <rtaudio/RtAudio.h>

#include <cstdio>
#include <memory>

namespace vlm {
namespace {

void ErrorCallback(RtAudioError::Type, const std::string& errorText) {
  std::fprintf(stderr, "\nerrorCallback: %s\n\n", errorText.c_str());
}

// On a JACK server the devices are listed through the helper client (see JackAudioDevices.h), and the
// stream is the back end's client there. Once its server went away (whichever client
// of the process heard it first), nothing more is asked of the back end: closing that client would crash
// libjack once a client of a new server exists, and the back end may be closing it on a thread of its own
// already. The back end is then let go unclosed, with the stream's clock, as it is when the close of its
// stream did not return (see CloseJackClientWithin).
class RtAudioApi final : public IAudioApi {
public:
  explicit RtAudioApi(RtAudio::Api api)
      : mAudio(std::make_unique<RtAudio>(api)), mJack(mAudio->getCurrentApi() == RtAudio::UNIX_JACK) {
    mAudio->showWarnings(false);
  }
  ~RtAudioApi() override {
    CloseStream();
    if (LetGo()) {
      (void)mAudio.release();
      (void)mClock.release();
    }
  }

  std::vector<unsigned> DeviceIds() override {
    std::vector<unsigned> ids;
    if (LetGo())
      return ids;
    if (mJack) {
      for (unsigned i = 0, n = unsigned(ListJackAudioDevices().size()); i < n; ++i)
        ids.push_back(i);
      return ids;
    }
    try {
      // RtAudio 5 numbers its devices 0 .. count - 1.
      for (unsigned i = 0, n = mAudio->getDeviceCount(); i < n; ++i)
        ids.push_back(i);
    } catch (const std::exception& e) {
      ErrorCallback(RtAudioError::WARNING, e.what());
    }
    return ids;
  }

  bool GetDeviceInfo(unsigned id, AudioDeviceInfo& info) override {
    if (LetGo())
      return false;
    if (mJack) {
      const std::vector<JackAudioDevice> devices = ListJackAudioDevices();
      if (id >= devices.size())
        return false;
      info = devices[id].info;
      return true;
    }
    try {
      RtAudio::DeviceInfo d = mAudio->getDeviceInfo(id);
      if (!d.probed)
        return false;
      info = {d.name, d.inputChannels, d.outputChannels, d.isDefaultInput, d.isDefaultOutput};
      return true;
    } catch (const std::exception& e) {
      ErrorCallback(RtAudioError::WARNING, e.what());
      return false;
    }
  }

  std::vector<unsigned> SampleRates(unsigned id) override {
    if (LetGo())
      return {};
    if (mJack) {
      const std::vector<JackAudioDevice> devices = ListJackAudioDevices();
      return id < devices.size() ? std::vector<unsigned>{devices[id].sampleRate} : std::vector<unsigned>{};
    }
    try {
      RtAudio::DeviceInfo d = mAudio->getDeviceInfo(id);
      if (d.probed)
        return d.sampleRates;
    } catch (const std::exception& e) {
      ErrorCallback(RtAudioError::WARNING, e.what());
    }
    return {};
  }

  bool OpenStream(const AudioStreamParams& output, const AudioStreamParams* input, unsigned sampleRate,
                  unsigned& bufferFrames, AudioStreamCallback callback, void* userData) override {
    // While a JACK client's close waits, an open would wait behind it.
    if (LetGo() || (mJack && JackCloseWaits()))
      return false;
    RtAudio::StreamParameters out{output.deviceId, output.channels, output.firstChannel};
    RtAudio::StreamParameters in{};
    if (input)
      in = {input->deviceId, input->channels, input->firstChannel};
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.numberOfBuffers = 0;
    options.streamName = kAudioStreamName;
    options.priority = 0;
    mCallback = callback;
    mUserData = userData;
    // Taken before the stream's client exists: a loss heard meanwhile ends it too.
    const uint64_t generation = JackServerGeneration();
    try {
      mAudio->openStream(&out, input ? &in : nullptr, RTAUDIO_FLOAT64, sampleRate, &bufferFrames,
                         &RtAudioApi::Forward, this, &options, &ErrorCallback);
      // RtAudio's JACK stream renders in the server's process cycle, whose frame time places device MIDI.
      if (mJack) {
        mStreamGeneration = generation;
        mClock = std::make_unique<JackCycleClock>();
      }
      return true;
    } catch (const std::exception& e) {
      ErrorCallback(RtAudioError::SYSTEM_ERROR, e.what());
      return false;
    }
  }

  bool StartStream() override {
    return !LetGo() && Guard([&] { mAudio->startStream(); });
  }
  void AbortStream() override {
    if (LetGo())
      return;
    Guard([&] {
      if (mAudio->isStreamRunning())
        mAudio->abortStream();
    });
  }
  void CloseStream() override {
    if (LetGo())
      return; // let go with the API
    if (mJack) {
      // The stream's client closes as every JACK client of the process does (see CloseJackClientWithin);
      // while a close waits, the stream only leaves the server's cycles.
      RtAudio* audio = mAudio.get();
      if (JackCloseWaits()) {
        AbortStream();
        mLeftBehind = mAudio->isStreamOpen();
      } else if (!CloseJackClientWithin([audio] {
                   try {
                     if (audio->isStreamOpen())
                       audio->closeStream();
                   } catch (const std::exception& e) {
                     ErrorCallback(RtAudioError::SYSTEM_ERROR, e.what());
                   }
                 })) {
        mLeftBehind = true;
      }
      if (mLeftBehind)
        return;
    } else {
      Guard([&] {
        if (mAudio->isStreamOpen())
          mAudio->closeStream();
      });
    }
    mClock.reset(); // no callback reads it any more
    mStreamGeneration = 0;
  }
  bool IsStreamOpen() override { return !LetGo() && mAudio->isStreamOpen(); }
  bool IsStreamRunning() override { return !LetGo() && mAudio->isStreamRunning(); }
  bool ServerCycleFrame(uint32_t& frame) noexcept override { return mClock && mClock->CycleFrame(frame); }
  bool ServerGone() override { return JackServerGone(mStreamGeneration); }
  void TakeServerAsGone() override {
    if (mJack)
      NoteJackServerGone(mStreamGeneration ? mStreamGeneration : JackServerGeneration());
  }
  std::optional<unsigned> ServerBufferFrames() override {
    if (!mClock || LetGo())
      return std::nullopt;
    return mClock->BufferFrames();
  }
  bool ServerAnswers() override { return !mJack || JackServerAnswers(); }

private:
  // Nothing more is asked of the back end: its stream's server went away, or its close did not return.
  bool LetGo() const { return JackServerGone(mStreamGeneration) || mLeftBehind; }

  template <typename F> bool Guard(F&& f) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      ErrorCallback(RtAudioError::SYSTEM_ERROR, e.what());
      return false;
    }
  }

  static int Forward(void* output, void* input, unsigned frames, double, RtAudioStreamStatus, void* self) {
    auto* api = static_cast<RtAudioApi*>(self);
    return api->mCallback(static_cast<double*>(output), static_cast<double*>(input), frames, api->mUserData);
  }

  std::unique_ptr<RtAudio> mAudio;
  bool mJack;
  bool mLeftBehind = false;               // a JACK stream whose close did not return, or could not be made
  uint64_t mStreamGeneration = 0;         // of the JACK server the open stream plays in; 0 for none
  std::unique_ptr<JackCycleClock> mClock; // while a JACK stream is open
  AudioStreamCallback mCallback = nullptr;
  void* mUserData = nullptr;
};

} // namespace

std::unique_ptr<IAudioApi> CreateRtAudioApi(int driverType) {
  RtAudio::Api api;
  switch (driverType) {
  case 0:
    api = RtAudio::LINUX_ALSA;
    break;
  case 1:
    api = RtAudio::UNIX_JACK;
    break;
  case 2:
    api = RtAudio::LINUX_PULSE;
    break;
  default:
    return nullptr;
  }
  try {
    return std::make_unique<RtAudioApi>(api);
  } catch (const std::exception& e) {
    ErrorCallback(RtAudioError::SYSTEM_ERROR, e.what());
    return nullptr;
  }
}

} // namespace vlm
