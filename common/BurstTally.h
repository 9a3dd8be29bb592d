// A count that grows in bursts (messages broken or dropped on their way in), told once per burst.
#pragma once

#include <chrono>
#include <cstdint>

namespace vlm {

// Threads: one thread (the UI thread) looks at the count; whatever grows it may run elsewhere.
// A burst ends once a second has passed without the count growing; one that never pauses that long is
// still told, once every ten seconds.
class BurstTally {
public:
  static constexpr auto kGap = std::chrono::seconds(1);
  static constexpr auto kLongest = std::chrono::seconds(10);

  // The count as it stands at now: how much the burst that ends there brought, else 0.
  uint64_t Ended(uint64_t count, std::chrono::steady_clock::time_point now);

private:
  uint64_t mSeen = 0;
  uint64_t mAtBurstStart = 0;
  bool mInBurst = false;
  std::chrono::steady_clock::time_point mStarted;
  std::chrono::steady_clock::time_point mLast;
};

} // namespace vlm
