// The frame time of the JACK server's cycle, read by the audio stream's callback.
#pragma once

#include "library/JackClient.h"

#include <cstdint>

namespace vlm {

// Reads, through the process's helper client (the stream's own client is the audio library's, out of
// reach), the frame time of the server's cycle from inside that cycle, and the server's buffer size.
// Threads: made and destroyed on the UI thread while no stream callback runs; CycleFrame on the audio
// thread, BufferFrames on the UI thread.
class JackCycleClock {
public:
  JackCycleClock() : mHelper(TheJackHelper()) {}

  // In the server's process cycle: reads shared memory, never blocks. False without a server.
  bool CycleFrame(uint32_t& frame) const noexcept;
  // The server's buffer size, from shared memory as well; 0 without a server.
  unsigned BufferFrames() const noexcept;

private:
  JackHelper mHelper;
};

} // namespace vlm
