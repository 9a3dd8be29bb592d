// The JACK server's cycle frame time through a client of its own.
#include "standalone/devices/JackCycleClock.h"

#include <jack/jack.h>

namespace vlm {

JackCycleClock::JackCycleClock() {
  mClient = jack_client_open("Velmora clock", JackNoStartServer, nullptr);
  if (mClient)
    jack_on_shutdown(mClient, &JackCycleClock::ServerGone, this);
}

JackCycleClock::~JackCycleClock() {
  // A client of a server that went away is let go: closing it crashes libjack once a client of a new
  // server exists.
  if (mClient && !mServerGone.load(std::memory_order_acquire))
    jack_client_close(mClient);
}

bool JackCycleClock::CycleFrame(uint32_t& frame) const noexcept {
  if (!mClient || mServerGone.load(std::memory_order_relaxed))
    return false;
  frame = jack_last_frame_time(mClient);
  return true;
}

void JackCycleClock::ServerGone(void* self) {
  static_cast<JackCycleClock*>(self)->mServerGone.store(true, std::memory_order_release);
}

} // namespace vlm
