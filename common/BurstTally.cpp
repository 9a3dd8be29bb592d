// Bursts of a growing count, told once each.
#include "common/BurstTally.h"

namespace vlm {

uint64_t BurstTally::Ended(uint64_t count, std::chrono::steady_clock::time_point now) {
  if (count != mSeen) {
    if (!mInBurst) {
      mInBurst = true;
      mAtBurstStart = mSeen;
      mStarted = now;
    }
    mSeen = count;
    mLast = now;
  }
  if (!mInBurst || (now - mLast < kGap && now - mStarted < kLongest))
    return 0;
  mInBurst = false;
  return mSeen - mAtBurstStart;
}

} // namespace vlm
