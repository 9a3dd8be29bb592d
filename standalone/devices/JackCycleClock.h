// The frame time of the JACK server's cycle, read by the audio stream's callback.
#pragma once

#include <atomic>
#include <cstdint>

typedef struct _jack_client jack_client_t;

namespace vlm {

// A client of the running JACK server that never joins its cycles: inside a cycle, it reads that cycle's
// frame time (the stream's own client is the audio library's, out of reach).
// Threads: made and destroyed on the UI thread while no stream callback runs; CycleFrame on the audio
// thread.
class JackCycleClock {
public:
  JackCycleClock();
  ~JackCycleClock();
  JackCycleClock(const JackCycleClock&) = delete;
  JackCycleClock& operator=(const JackCycleClock&) = delete;

  // In the server's process cycle: reads shared memory, never blocks. False without a server.
  bool CycleFrame(uint32_t& frame) const noexcept;

private:
  static void ServerGone(void* self);

  jack_client_t* mClient = nullptr;
  std::atomic<bool> mServerGone{false};
};

} // namespace vlm
