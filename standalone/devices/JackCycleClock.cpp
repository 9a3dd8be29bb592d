// The JACK server's cycle frame time and buffer size through the helper client.
#include "standalone/devices/JackCycleClock.h"

#include <jack/jack.h>

namespace vlm {

bool JackCycleClock::CycleFrame(uint32_t& frame) const noexcept {
  if (!mHelper.Usable())
    return false;
  frame = jack_last_frame_time(mHelper.client);
  return true;
}

unsigned JackCycleClock::BufferFrames() const noexcept {
  return mHelper.Usable() ? jack_get_buffer_size(mHelper.client) : 0;
}

} // namespace vlm
