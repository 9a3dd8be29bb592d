// The audio device operations the program needs, so that device flows run against RtAudio or a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vlm {

struct AudioDeviceInfo {
  std::string name;
  unsigned inputChannels = 0;
  unsigned outputChannels = 0;
  bool isDefaultInput = false;
  bool isDefaultOutput = false;
};

struct AudioStreamParams {
  unsigned deviceId = 0;
  unsigned channels = 0;
  unsigned firstChannel = 0;
};

// The stream's name: its client's name on a JACK server.
inline constexpr const char* kAudioStreamName = "Velmora";

// Non-interleaved 64-bit float buffers; returns 0 to keep running.
using AudioStreamCallback = int (*)(double* output, double* input, unsigned frames, void* userData);

// No operation throws: failures come back as false (or an empty result) and are reported on stderr
// by the back end's own error path.
class IAudioApi {
public:
  virtual ~IAudioApi() = default;
  virtual std::vector<unsigned> DeviceIds() = 0;
  virtual bool GetDeviceInfo(unsigned id, AudioDeviceInfo& info) = 0;
  // The rates a device supports, in the back end's order; empty when it reports none.
  virtual std::vector<unsigned> SampleRates(unsigned) { return {}; }
  // input may be null (no input direction). bufferFrames is in/out: the device may change it.
  virtual bool OpenStream(const AudioStreamParams& output, const AudioStreamParams* input,
                          unsigned sampleRate, unsigned& bufferFrames, AudioStreamCallback callback,
                          void* userData) = 0;
  virtual bool StartStream() = 0;
  virtual void AbortStream() = 0;
  virtual void CloseStream() = 0;
  virtual bool IsStreamOpen() = 0;
  virtual bool IsStreamRunning() = 0;
  // Audio thread, inside the stream's callback: the frame time of the JACK server's cycle being rendered,
  // read from a client of the same server; false where the stream runs in no such cycles.
  virtual bool ServerCycleFrame(uint32_t& frame) noexcept {
    (void)frame;
    return false;
  }
  // The server the stream plays in went away (a JACK server: any client of the process heard so). From
  // then on the stream is neither open nor running and nothing is asked of it; the API lets it go
  // unclosed. False where no server can go.
  virtual bool ServerGone() { return false; }
  // The stream's server is taken for gone (the back end closed the stream, or the server no longer
  // answers): as above, and every other client of that server is let go too.
  virtual void TakeServerAsGone() {}
  // The server's buffer size now, read without asking the server; none where there is no server.
  virtual std::optional<unsigned> ServerBufferFrames() { return std::nullopt; }
  // Whether the server the API plays in answers now (a JACK server listens at its socket), asked without
  // opening anything there; true where there is no server.
  virtual bool ServerAnswers() { return true; }
};

// 0 ALSA, 1 JACK, 2 PulseAudio; null for any other driver number or when the API cannot start.
std::unique_ptr<IAudioApi> CreateRtAudioApi(int driverType);

} // namespace vlm
