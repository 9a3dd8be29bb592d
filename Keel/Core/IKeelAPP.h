// The framework's binding of a processor to the standalone program: device MIDI queues from the input
// threads, the 64-frame block entry, and MIDI output straight to the output device.
#pragma once

#include <atomic>
#include <cstdint>

#include "Keel/Core/DeviceMidiSchedule.h"
#include "Keel/Core/IKeelAPIBase.h"
#include "Keel/Core/IKeelProcessor.h"
#include "Keel/Core/MidiOutputSender.h"

namespace keel {

// What the binding needs of the program's host object.
class IKeelAPPHostLink {
public:
  virtual ~IKeelAPPHostLink() = default;
  // The sender of the open MIDI output; null when the program has no MIDI output client.
  virtual MidiOutputSender* GetMidiOutputSender() = 0;
  // Resizes the main window so that its editor area is width x height logical pixels.
  virtual void ResizeMainWindowToEditor(int width, int height) = 0;
};

// The host's instance information: which host object creates the processor.
struct InstanceInfo {
  IKeelAPPHostLink* host = nullptr;
};

// Threads: BeginDeviceBuffer, RunDeviceBlock, SendMidiMsg and the processor hooks on the audio thread;
// PushDevice* on the MIDI input threads, one at a time under the host's input mutex; the rest on the UI
// thread.
class IKeelAPP : public IKeelAPIBase, public IKeelProcessor {
public:
  static constexpr int kApiKindStandalone = 5;

  IKeelAPP(const InstanceInfo& info, const PluginConfig& config);
  ~IKeelAPP() override;

  // Audio thread, before the blocks of each device buffer: the buffer's length, and when its callback
  // began (on the server's frames too under a JACK server). Device MIDI plays one buffer after its time.
  void BeginDeviceBuffer(const DeviceTime& start, uint32_t frames) noexcept {
    mDeviceSchedule.BeginBuffer(start, frames, GetSampleRate());
  }
  // One processing block of the processor's block size, whose output begins at frame bufferFrame of the
  // device buffer: the device MIDI that falls in it, the device system-exclusive queue, the editor queue,
  // then rendering.
  void RunDeviceBlock(double** inputs, double** outputs, int nFrames, int bufferFrame = 0) noexcept;

  // A JACK input hands over a whole cycle at once: room for the largest cycle a server runs (8192 frames)
  // at four messages a frame, more than a port's buffer carries. Allocated once, with the processor.
  static constexpr size_t kDeviceMidiCapacity = 32768;

  // MIDI input threads, with the message's time (an event with none, 0, is due in the next block): false
  // when the queue (kDeviceMidiCapacity messages waiting) is full and the message is dropped. A release
  // (note-off, pedal up, all sound or notes off, mode change) is never refused: when the queue is full it
  // waits in a ring of its own and is handled in its place among the queued messages, and should that ring be
  // full too, the pedal and every note of its channel are released after what came before.
  bool PushDeviceMidi(const MidiMsg& msg, const DeviceTime& time = {}) noexcept;
  bool PushDeviceSysEx(const SysExRecord& record) noexcept { return mDeviceSysEx.Push(record); }

  // Editor system-exclusive messages go out at once instead of through the base's queue.
  bool SendSysexMsgFromUI(const SysExMsg& msg) override { return SendSysEx(msg); }
  bool EditorResize(int width, int height, bool needsPlatformResize) override;

  // MIDI thru from the audio thread: handed to the output's sender thread, never blocking. The message
  // is sent with the length its status implies. False without an open output.
  bool SendMidiMsg(const MidiMsg& msg) override;
  // UI thread. False without an open output.
  bool SendSysEx(const SysExMsg& msg) override;

  IKeelAPPHostLink* GetAppHost() const { return mHost; }

private:
  // A release that found the device queue full, and how many messages that queue had taken before it.
  struct HeldRelease {
    uint64_t position = 0;
    DeviceMidiEvent event;
  };
  // Room for the releases of several hundred milliseconds of the densest input (11,000 messages a second),
  // far more than one audio callback lasts.
  static constexpr uint64_t kHeldReleaseSlots = 2048;
  // The pedal and all notes off for each of the 16 channels, should their releases overflow.
  static constexpr size_t kOverflowReleaseEvents = 32;
  // The events of a device buffer wait two buffers at most: room for two full queues, every held release
  // and the overflow's releases at once.
  static constexpr size_t kDeviceScheduleSlots =
      2 * kDeviceMidiCapacity + kHeldReleaseSlots + kOverflowReleaseEvents;

  void HandleDeviceMidi(const MidiMsg& msg) noexcept;
  // Audio thread: moves the waiting device messages and held releases, in their order, onto the schedule.
  void ScheduleDeviceMidi() noexcept;
  // The next device message: a held release whose place has come, else the queue's next message.
  bool NextDeviceEvent(DeviceMidiEvent& event) noexcept;

  IKeelAPPHostLink* mHost;
  RingQueue<DeviceMidiEvent> mDeviceMidi{kDeviceMidiCapacity + 1};
  RingQueue<HeldRelease> mHeldReleases{kHeldReleaseSlots};
  uint64_t mDeviceMidiPushed = 0; // MIDI input threads
  uint64_t mDeviceMidiPopped = 0; // audio thread
  HeldRelease mNextHeldRelease;   // audio thread: taken from the ring, its place not yet reached
  bool mHasNextHeldRelease = false;
  // Channels (bit n for channel n) whose releases found even that ring full: the audio thread releases
  // the pedal and every note there.
  std::atomic<uint32_t> mOverflowedReleaseChannels{0};
  DeviceMidiSchedule mDeviceSchedule{kDeviceScheduleSlots}; // audio thread
  RingQueue<SysExRecord> mDeviceSysEx{5};
  SysExRecord mDeviceScratch;
};

} // namespace keel
