// Tempo and transport information handed to the processor before each block (audio thread only).
#pragma once

namespace keel {

struct TimeInfo {
  double tempo = 120.0;
  double samplePos = -1.0;
  double ppqPos = -1.0;
  double lastBar = -1.0;
  double cycleStart = -1.0;
  double cycleEnd = -1.0;
  int numerator = 4;
  int denominator = 4;
  bool transportIsRunning = false;
  bool transportLoopEnabled = false;
};

// The transport's positions a number of frames later at the same tempo (unknown positions stay unknown).
inline TimeInfo Advanced(const TimeInfo& time, int frames, double sampleRate) {
  TimeInfo later = time;
  if (frames == 0)
    return later;
  if (later.samplePos >= 0.0)
    later.samplePos += frames;
  if (later.ppqPos >= 0.0 && sampleRate > 0.0)
    later.ppqPos += double(frames) / sampleRate * later.tempo / 60.0;
  return later;
}

} // namespace keel
