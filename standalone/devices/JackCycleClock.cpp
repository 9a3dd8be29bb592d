// The JACK server's cycle frame time through a client of its own.
#include "standalone/devices/JackCycleClock.h"

#include <jack/jack.h>

namespace vlm {

bool JackCycleClock::CycleFrame(uint32_t& frame) const noexcept {
  if (!mClient || mClient.ServerGone())
    return false;
  frame = jack_last_frame_time(mClient.Get());
  return true;
}

unsigned JackCycleClock::BufferFrames() const noexcept {
  return mClient && !mClient.ServerGone() ? jack_get_buffer_size(mClient.Get()) : 0;
}

} // namespace vlm
