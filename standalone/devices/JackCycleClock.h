// The frame time of the JACK server's cycle, read by the audio stream's callback.
#pragma once

#include "library/JackClient.h"

#include <cstdint>

namespace vlm {

// A client of the running JACK server that never joins its cycles: inside a cycle, it reads that cycle's
// frame time, and outside the server's buffer size (the stream's own client is the audio library's, out of
// reach).
// Threads: made and destroyed on the UI thread while no stream callback runs; CycleFrame on the audio
// thread, BufferFrames on the UI thread.
class JackCycleClock {
public:
  JackCycleClock() : mClient("Velmora clock") {}

  // In the server's process cycle: reads shared memory, never blocks. False without a server.
  bool CycleFrame(uint32_t& frame) const noexcept;
  // The server's buffer size, from shared memory as well; 0 without a server.
  unsigned BufferFrames() const noexcept;

private:
  JackClient mClient;
};

} // namespace vlm
