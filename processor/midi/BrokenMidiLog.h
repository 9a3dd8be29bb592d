// The log's word on broken MIDI messages: once per burst, never per message or byte.
#pragma once

#include <chrono>

namespace vlm {

// UI thread (each idle tick). The first broken message of a burst is logged at once; when a second has
// passed without another, the burst's count closes it.
void LogBrokenMidiBursts(std::chrono::steady_clock::time_point now);

} // namespace vlm
