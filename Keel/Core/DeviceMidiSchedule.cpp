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
  mLateFrames = 0.0;
}

double DeviceMidiSchedule::UnheldFrameOf(int64_t timeNs) const noexcept {
  if (mFrames == 0 || mFramesPerNs <= 0.0)
    return 0.0;
  return double(mFrames) + double(timeNs - mStartNs) * mFramesPerNs;
}

int64_t DeviceMidiSchedule::HeldFrame(double frame) const noexcept {
  return std::llround(std::clamp(frame, 0.0, std::max(0.0, 2.0 * mFrames - 1.0)));
}

int64_t DeviceMidiSchedule::FrameOf(int64_t timeNs) const noexcept {
  return HeldFrame(UnheldFrameOf(timeNs));
}

void DeviceMidiSchedule::Add(const DeviceMidiEvent& event) noexcept {
  if (mCount == mCapacity)
    return;
  // A callback that came late (a busy machine, a server cycle run late) finds what came during the last
  // buffer's stretch older than that stretch. Up to a buffer late, those events move later together, so
  // the gaps between them, a short note's length among them, stay; older ones still play at once.
  const double unheld = UnheldFrameOf(event.timeNs);
  if (unheld < 0.0 && unheld >= -double(mFrames))
    mLateFrames = std::max(mLateFrames, -unheld);
  const int64_t frame = std::max(mBufferStart + HeldFrame(unheld + mLateFrames), mLastFrame);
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
