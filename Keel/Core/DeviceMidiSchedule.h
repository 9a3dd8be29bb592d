// Device MIDI on the frames of the audio device's buffers: each event plays one buffer after its time,
// keeps its order, and reaches the processor in the 64-frame block that its frame falls
// in, at its offset within that block.
#pragma once

#include "Keel/Core/DeviceClock.h"
#include "Keel/Core/MidiMsg.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace keel {

// A device message and its time: when it arrived or, from a source that times its events itself (a JACK
// port), the time of its frame.
struct DeviceMidiEvent {
  MidiMsg msg;
  DeviceTime time;
};

// Threads: the audio thread only. The storage is allocated at construction.
class DeviceMidiSchedule {
public:
  explicit DeviceMidiSchedule(size_t capacity);
  DeviceMidiSchedule(const DeviceMidiSchedule&) = delete;
  DeviceMidiSchedule& operator=(const DeviceMidiSchedule&) = delete;

  // The next device buffer: frames long at sampleRate, its callback begun at start (on the server's
  // frames too when the stream runs in a JACK server's cycles: the frame time of the cycle it renders).
  // Its frame 0 follows the last frame of the buffer before it.
  void BeginBuffer(const DeviceTime& start, uint32_t frames, double sampleRate) noexcept;

  // The frame of the current buffer at which an event of that time plays: one buffer's length after its
  // time, so that what came during the stretch of time of the last buffer lands at the same place in this
  // one. An event and a buffer that both carry a server frame are placed by it, exactly one cycle on;
  // otherwise by the device clock. Older events (the stream ran late) play at frame 0; newer ones than
  // the callback's start play in the next buffer, at its last frame at the latest. Before the first
  // buffer: 0.
  int64_t FrameOf(const DeviceTime& time) const noexcept;

  size_t Room() const noexcept { return mCapacity - mCount; }
  bool Empty() const noexcept { return mCount == 0; }
  // Places an event after those placed before it: at FrameOf its time, or at the frame of the one before
  // it when that comes later; when the callback came up to a buffer late, the buffer's events move later
  // by as much, keeping their gaps (events placed by the server's frames need no such care). Without Room
  // the event is dropped.
  void Add(const DeviceMidiEvent& event) noexcept;
  // The next event whose frame comes before the end of the block of blockFrames that begins at frame
  // blockStart of the current buffer, with its offset within that block (0 when its frame has passed);
  // false when none is due.
  bool NextDue(int64_t blockStart, int blockFrames, MidiMsg& msg) noexcept;

private:
  struct Placed {
    MidiMsg msg;
    int64_t frame = 0; // counted from the first frame of the first buffer
  };

  double UnheldFrameOf(const DeviceTime& time) const noexcept;
  int64_t HeldFrame(double frame) const noexcept;

  size_t mCapacity;
  std::unique_ptr<Placed[]> mPlaced;
  size_t mHead = 0;
  size_t mCount = 0;
  int64_t mBufferStart = 0; // the current buffer's frame 0, counted like Placed::frame
  uint32_t mFrames = 0;
  DeviceTime mStart;
  double mFramesPerNs = 0.0;
  int64_t mLastFrame = 0;   // of the event placed last
  double mLateFrames = 0.0; // how late the current buffer's callback came, as its earliest event shows
};

} // namespace keel
