// Device MIDI placed on the device buffers' frames and handed out block by block.
#include "Keel/Core/DeviceMidiSchedule.h"

#include <algorithm>
#include <cmath>

namespace keel {

DeviceMidiSchedule::DeviceMidiSchedule(size_t capacity)
    : mCapacity(std::max<size_t>(capacity, 1)), mPlaced(new Placed[mCapacity]()) {}

void DeviceMidiSchedule::BeginBuffer(int64_t startNs, uint32_t frames, double sampleRate) noexcept {
  mBufferStart += mFrames;
  mFrames = frames;
  mStartNs = startNs;
  mFramesPerNs = sampleRate > 0.0 ? sampleRate * 1e-9 : 0.0;
}

int64_t DeviceMidiSchedule::FrameOf(int64_t timeNs) const noexcept {
  if (mFrames == 0 || mFramesPerNs <= 0.0)
    return 0;
  const double frame = double(mFrames) + double(timeNs - mStartNs) * mFramesPerNs;
  return std::llround(std::clamp(frame, 0.0, 2.0 * mFrames - 1.0));
}

void DeviceMidiSchedule::Add(const DeviceMidiEvent& event) noexcept {
  if (mCount == mCapacity)
    return;
  const int64_t frame = std::max(mBufferStart + FrameOf(event.timeNs), mLastFrame);
  mPlaced[(mHead + mCount) % mCapacity] = Placed{event.msg, frame};
  ++mCount;
  mLastFrame = frame;
}

bool DeviceMidiSchedule::NextDue(int64_t blockStart, int blockFrames, MidiMsg& msg) noexcept {
  if (mCount == 0)
    return false;
  const Placed& next = mPlaced[mHead];
  const int64_t blockFirst = mBufferStart + blockStart;
  if (next.frame >= blockFirst + blockFrames)
    return false;
  msg = next.msg;
  msg.offset = int(std::max<int64_t>(0, next.frame - blockFirst));
  mHead = (mHead + 1) % mCapacity;
  --mCount;
  return true;
}

} // namespace keel
