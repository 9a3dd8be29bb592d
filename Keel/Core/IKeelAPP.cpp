// Standalone binding: block entry and MIDI output.
#include "Keel/Core/IKeelAPP.h"

namespace keel {

IKeelAPP::IKeelAPP(const InstanceInfo& info, const PluginConfig& config)
    : IKeelAPIBase(config, kApiKindStandalone), IKeelProcessor(config), mHost(info.host) {
  Trace("keel::IKeelAPP::IKeelAPP", 30);
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  SetBlockSize(512);
  CreateTimer();
}

IKeelAPP::~IKeelAPP() {
  // The timer calls back into the derived object; it must be gone before anything else is.
  if (mTimer)
    mTimer->Stop();
}

void IKeelAPP::RunDeviceBlock(double** inputs, double** outputs, int, int bufferFrame) noexcept {
  const int blockSize = GetBlockSize();
  const int inputCount = MaxNChannels(kInput);
  const int outputCount = MaxNChannels(kOutput);
  SetChannelConnections(kInput, 0, inputCount, !IsInstrument());
  SetChannelConnections(kOutput, 0, outputCount, true);
  AttachBuffers(kInput, 0, NChannelsConnected(kInput), inputs);
  AttachBuffers(kOutput, 0, NChannelsConnected(kOutput), outputs);

  ScheduleDeviceMidi();
  MidiMsg msg;
  while (mDeviceSchedule.NextDue(bufferFrame, blockSize, msg))
    HandleDeviceMidi(msg);
  while (mDeviceSysEx.Pop(mDeviceScratch)) {
    ProcessSysEx(mDeviceScratch.AsMsg());
    mSysExFromProcessor.Push(mDeviceScratch);
  }
  while (mMidiToProcessor.Pop(msg))
    ProcessMidiMsg(msg);
  ProcessBuffers(blockSize);
}

namespace {

bool IsRelease(const MidiMsg& msg) noexcept {
  if (msg.IsNoteOff())
    return true;
  return msg.StatusType() == 0xB && ((msg.data1 == 64 && msg.data2 < 64) || EndsEveryNote(msg.data1));
}

} // namespace

bool IKeelAPP::PushDeviceMidi(const MidiMsg& msg, const DeviceTime& time) noexcept {
  const DeviceMidiEvent event{msg, time};
  if (mDeviceMidi.Push(event)) {
    ++mDeviceMidiPushed;
    return true;
  }
  if (!IsRelease(msg))
    return false;
  if (!mHeldReleases.Push(HeldRelease{mDeviceMidiPushed, event}))
    mOverflowedReleaseChannels.fetch_or(1u << (msg.status & 0x0F), std::memory_order_release);
  return true;
}

void IKeelAPP::HandleDeviceMidi(const MidiMsg& msg) noexcept {
  ProcessMidiMsg(msg);
  mMidiFromProcessor.Push(msg);
}

void IKeelAPP::ScheduleDeviceMidi() noexcept {
  DeviceMidiEvent event;
  // What stays in the queues while the schedule is full waits there; the room kept back takes the
  // overflow's releases, which come once everything before them is on the schedule.
  while (mDeviceSchedule.Room() > kOverflowReleaseEvents) {
    if (!NextDeviceEvent(event)) {
      // More releases than their ring holds arrived: what they would have released, and perhaps a key
      // still held, is released.
      const uint32_t channels = mOverflowedReleaseChannels.exchange(0, std::memory_order_acquire);
      for (int channel = 0; channel < 16; ++channel) {
        if (channels & (1u << channel)) {
          mDeviceSchedule.Add({MidiMsg(0, uint8_t(0xB0 | channel), 64, 0), DeviceTime()});
          mDeviceSchedule.Add({MidiMsg(0, uint8_t(0xB0 | channel), 123, 0), DeviceTime()});
        }
      }
      return;
    }
    mDeviceSchedule.Add(event);
  }
}

bool IKeelAPP::NextDeviceEvent(DeviceMidiEvent& event) noexcept {
  // A release held at position p came after the first p queued messages and before the others.
  if (!mHasNextHeldRelease)
    mHasNextHeldRelease = mHeldReleases.Pop(mNextHeldRelease);
  if (mHasNextHeldRelease && mNextHeldRelease.position <= mDeviceMidiPopped) {
    mHasNextHeldRelease = false;
    event = mNextHeldRelease.event;
    return true;
  }
  if (!mDeviceMidi.Pop(event))
    return false;
  ++mDeviceMidiPopped;
  return true;
}

bool IKeelAPP::EditorResize(int width, int height, bool) {
  if (width == GetEditorWidth() && height == GetEditorHeight())
    return false;
  if (mHost)
    mHost->ResizeMainWindowToEditor(width, height);
  SetEditorSize(width, height);
  return true;
}

bool IKeelAPP::SendMidiMsg(const MidiMsg& msg) {
  if (!DoesMidiOut() || !mHost)
    return false;
  MidiOutputSender* sender = mHost->GetMidiOutputSender();
  return sender && sender->SendShort(msg.status, msg.data1, msg.data2);
}

bool IKeelAPP::SendSysEx(const SysExMsg& msg) {
  if (!DoesMidiOut() || !mHost || !msg.data || msg.size <= 0)
    return false;
  MidiOutputSender* sender = mHost->GetMidiOutputSender();
  return sender && sender->SendLong(msg.data, size_t(msg.size));
}

} // namespace keel
