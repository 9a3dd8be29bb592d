// Device MIDI placed on the device buffers' frames and handed out block by block.
#include "Keel/Core/DeviceMidiSchedule.h"

#include <algorithm>
#include <cmath>

namespace keel {

DeviceMidiSchedule::DeviceMidiSchedule(size_t capacity)
    : mCapacity(std::max<size_t>(capacity, 1)), mPlaced(new Placed[mCapacity]()) {}

void DeviceMidiSchedule::BeginBuffer(const DeviceTime& start, uint32_t frames, double sampleRate) noexcept {
  mBufferStart += mFrames;
  mFrames = frames;
  mStart = start;
  mFramesPerNs = sampleRate > 0.0 ? sampleRate * 1e-9 : 0.0;
  mLateFrames = 0.0;
}

double DeviceMidiSchedule::UnheldFrameOf(const DeviceTime& time) const noexcept {
  if (mFrames == 0)
    return 0.0;
  // The difference of two frame counters that wrap, taken as the signed distance between them.
  if (time.onServerFrames && mStart.onServerFrames)
    return double(mFrames) + double(int32_t(time.serverFrame - mStart.serverFrame));
  if (mFramesPerNs <= 0.0)
    return 0.0;
  return double(mFrames) + double(time.ns - mStart.ns) * mFramesPerNs;
}

int64_t DeviceMidiSchedule::HeldFrame(double frame) const noexcept {
  return std::llround(std::clamp(frame, 0.0, std::max(0.0, 2.0 * mFrames - 1.0)));
}

int64_t DeviceMidiSchedule::FrameOf(const DeviceTime& time) const noexcept {
  return HeldFrame(UnheldFrameOf(time));
}

void DeviceMidiSchedule::Add(const DeviceMidiEvent& event) noexcept {
  if (mCount == mCapacity)
    return;
  // A callback that came late (a busy machine, a server cycle run late) finds what came during the last
  // buffer's stretch older than that stretch. Up to a buffer late, those events move later together, so
  // the gaps between them, a short note's length among them, stay; older ones still play at once.
  // Events on the server's frames are where they belong whenever the callback ran.
  const double unheld = UnheldFrameOf(event.time);
  const bool byServerFrames = event.time.onServerFrames && mStart.onServerFrames;
  if (!byServerFrames && unheld < 0.0 && unheld >= -double(mFrames))
    mLateFrames = std::max(mLateFrames, -unheld);
  const double late = byServerFrames ? 0.0 : mLateFrames;
  const int64_t frame = std::max(mBufferStart + HeldFrame(unheld + late), mLastFrame);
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
