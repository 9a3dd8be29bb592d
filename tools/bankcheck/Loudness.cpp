// One libebur128 state per span: integrated loudness with its gates, and the sample peak.
#include "tools/bankcheck/Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ebur128.h>

namespace bankcheck {

namespace {
constexpr double kFloor = -120.0;
}

// Any step that fails leaves its field at the -120 default; a state that cannot be made answers
// both defaults.
Loudness MeasureLoudness(std::span<const double> left, std::span<const double> right, double rate) {
  Loudness result;
  ebur128_state* state =
      ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
  if (!state)
    return result;
  // Only frames both channels have are measured; the longer channel's extra samples are dropped.
  const size_t frames = std::min(left.size(), right.size());
  std::vector<double> interleaved(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
  }
  ebur128_add_frames_double(state, interleaved.data(), frames);
  double lufs = 0.0, peakLeft = 0.0, peakRight = 0.0;
  // A non-finite or failed answer keeps -120, and a finite one is raised to at least -120.
  if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
    result.integratedLufs = std::max(kFloor, lufs);
  if (ebur128_sample_peak(state, 0, &peakLeft) == EBUR128_SUCCESS &&
      ebur128_sample_peak(state, 1, &peakRight) == EBUR128_SUCCESS) {
    const double peak = std::max(peakLeft, peakRight);
    // A peak of 0.5 gives about -6.02 dBFS; at or below 1e-6 (-120 dB) the floor is kept.
    result.samplePeakDb = peak > 1e-6 ? std::max(kFloor, 20.0 * std::log10(peak)) : kFloor;
  }
  ebur128_destroy(&state);
  return result;
}

} // namespace bankcheck
