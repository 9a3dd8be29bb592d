// What a test's JACK client hears on one audio input: the loudest sample of each of the server's cycles,
// kept for the last few thousand, and whether some stretch of the server's time sounded or was silent.
#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace jacktest {

// Threads: Add on the owner's process callback; the rest on the test's thread.
class CyclePeaks {
public:
  static constexpr float kSounding = 1e-3f;
  static constexpr float kSilent = 1e-4f; // -80 dBFS
  static constexpr uint64_t kKept = 4096;

  // The client whose cycles these are, once it is open: its rate and buffer size turn time into cycles.
  void SetClient(jack_client_t* client) { mClient = client; }

  static float PeakOf(const float* in, jack_nframes_t n) {
    float peak = 0;
    for (jack_nframes_t i = 0; i < n; ++i)
      peak = std::max(peak, std::fabs(in[i]));
    return peak;
  }
  // The next cycle's loudest sample; what the owner keeps of that cycle goes at index Cycles() % kKept.
  void Add(float peak) {
    const uint64_t cycle = mCycles.load();
    mPeaks[cycle % kKept].store(peak);
    mCycles.store(cycle + 1);
  }

  uint64_t Cycles() const { return mCycles.load(); }
  // The server's cycles in a stretch of its time.
  uint64_t CyclesIn(std::chrono::milliseconds t) const {
    return uint64_t(t.count()) * jack_get_sample_rate(mClient) / (1000 * jack_get_buffer_size(mClient));
  }
  // The loudest sample of the cycles from the given one on.
  float PeakSince(uint64_t cycle) const {
    const uint64_t now = mCycles.load();
    float peak = 0;
    for (uint64_t c = std::max(cycle, now > kKept ? now - kKept : 0); c < now; ++c)
      peak = std::max(peak, mPeaks[c % kKept].load());
    return peak;
  }

  // Whether some stretch of the server's time within the limit sounds (or is silent over the whole
  // stretch). Both are counted in the server's cycles: on a busy machine they come late, and a stretch in
  // which none ran heard nothing. lastPeak, when given, gets the loudest sample of the last stretch.
  bool SoundingSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) const {
    return HeardWithin(limit, std::chrono::milliseconds(100), [](float peak) { return peak > kSounding; });
  }
  bool SilentSoon(std::chrono::milliseconds limit = std::chrono::milliseconds(3000),
                  float* lastPeak = nullptr) const {
    return HeardWithin(limit, std::chrono::milliseconds(200), [lastPeak](float peak) {
      if (lastPeak)
        *lastPeak = peak;
      return peak < kSilent;
    });
  }

private:
  template <class Wanted>
  bool HeardWithin(std::chrono::milliseconds limit, std::chrono::milliseconds stretch, Wanted wanted) const {
    const uint64_t due = Cycles() + CyclesIn(limit);
    const uint64_t enough = std::max<uint64_t>(1, CyclesIn(stretch));
    const auto giveUp = std::chrono::steady_clock::now() + 10 * limit;
    while (Cycles() < due && std::chrono::steady_clock::now() < giveUp) {
      const uint64_t start = Cycles();
      do
        std::this_thread::sleep_for(stretch / 4);
      while (Cycles() - start < enough && std::chrono::steady_clock::now() < giveUp);
      if (Cycles() - start >= enough && wanted(PeakSince(start)))
        return true;
    }
    return false;
  }

  jack_client_t* mClient = nullptr;
  std::atomic<uint64_t> mCycles{0};
  std::array<std::atomic<float>, kKept> mPeaks{};
};

} // namespace jacktest
