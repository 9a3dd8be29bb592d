// Broadcast loudness (ITU-R BS.1770 / EBU R128 integrated loudness) and sample peak of a stereo span,
// measured by libebur128 as loudness meters measure it.
#pragma once

#include <span>

namespace bankcheck {

struct Loudness {
  double integratedLufs = -120.0; // gated integrated loudness; -120 stands for silence
  double samplePeakDb = -120.0;   // highest sample of either channel, dBFS
};

Loudness MeasureLoudness(std::span<const double> left, std::span<const double> right, double rate);

} // namespace bankcheck
