// The log's word on broken MIDI messages: once per burst, never per message or byte.
#pragma once

#include <chrono>

namespace vlm {

// UI thread (each idle tick). A burst is told in one line, with its count, once a second has passed
// without another broken message on its way in.
void LogBrokenMidiBursts(std::chrono::steady_clock::time_point now);

} // namespace vlm
