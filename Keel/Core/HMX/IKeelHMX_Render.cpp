// The plug-in's real-time block: MIDI from the host, buffers, transport, MIDI from the editor,
// rendering, and MIDI and system-exclusive output to the host; and the MIDI output queue. Nothing
// here allocates, locks or logs.
#include "Keel/Core/HMX/IKeelHMX.h"

#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFTransport.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_IParameter.h"

#include <algorithm>
#include <cmath>

namespace keel {

namespace {
constexpr int kMaxSliceChannels = 16;

int ChannelsOf(HMX_VController* controller, bool input) {
  int32_t format = 0;
  if (!controller)
    return 0;
  const HMX_Result got = input ? controller->InputStemFormat(&format) : controller->OutputStemFormat(&format);
  return got == HMX_SUCCESS ? int(format & 0xFFFF) : 0;
}

template <class T> T* Field(HMX_InstanceContext& context, int index) {
  return static_cast<T*>(context.fields[index]);
}

// The tempo the arpeggiator and the synced LFOs run at: a host tempo no song can have would stretch
// their notes and cycles without end (a vanishing one) or crowd them (a huge one), so it is held to a
// song's range, and one that is no tempo at all (not a number, not above 0) counts as 120.
constexpr double kMinSongTempo = 20.0;
constexpr double kMaxSongTempo = 999.0;
double SongTempo(double bpm) {
  if (!std::isfinite(bpm) || bpm <= 0.0)
    return 120.0;
  return std::clamp(bpm, kMinSongTempo, kMaxSongTempo);
}

} // namespace

void IKeelHMX::RenderBlock(HMX_InstanceContext& context, void* const*, int32_t) {
  // After the teardown the parameters, the bypass among them, are gone: the block is left as the host
  // gave it.
  if (IsTornDown())
    return;
  bool bypassed = false;
  if (mBypass)
    mBypass->ReadBool(bypassed);
  const int inputCount = std::min(ChannelsOf(Controller(), true), MaxNChannels(kInput));
  const int outputCount = std::min(ChannelsOf(Controller(), false), MaxNChannels(kOutput));

  const int32_t* frameField = Field<int32_t>(context, kFieldBufferLength);
  const int frames = frameField ? std::max(*frameField, 0) : 0;

  if (DoesMidiIn())
    if (const auto* node = Field<HMX_MIDINode>(context, kFieldInputMIDI); node && node->buffer)
      TakeHostMidi(*node, frames);

  mTransport = context.fields[kFieldTransport];

  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  if (MaxNBuses(kOutput) == 1)
    SetChannelConnections(kOutput, outputCount, MaxNChannels(kOutput) - outputCount, false);

  // This product is an instrument; inputs are served for effects built on the same binding.
  auto** inputs = IsInstrument() ? nullptr : Field<float*>(context, kFieldAudioInput);
  if (inputs) {
    SetChannelConnections(kInput, 0, inputCount, true);
    SetChannelConnections(kInput, inputCount, MaxNChannels(kInput) - inputCount, false);
  }

  TimeInfo time;
  if (!bypassed) {
    time = ReadTransport();
    MidiMsg msg;
    while (mMidiToProcessor.Pop(msg))
      ProcessMidiMsg(msg);
  }
  if (auto** outputs = Field<float*>(context, kFieldAudioOutput)) {
    RenderSlices(inputs, inputCount, outputs, frames, bypassed, time);
  } else {
    // Nothing to render into, yet the block's notes fall due as in a bypassed block: none may wait
    // with an offset that the next block's events would sort after.
    const int slice = std::max(GetBlockSize(), 1);
    for (int start = 0; start < frames; start += slice)
      ProcessBypassedBlock(std::min(slice, frames - start));
  }

  if (!DoesMidiOut())
    return;
  if (const auto* node = Field<HMX_MIDINode>(context, kFieldOutputMIDI))
    PostOutput(*node);
  else
    DiscardOutput(); // a host without MIDI routing would never take them
}

// The host's block in slices of the processor's own block size: a longer block never resets the
// processor (which would end its notes) nor grows its buffers here.
void IKeelHMX::RenderSlices(float** inputs, int inputCount, float** outputs, int frames, bool bypassed,
                            const TimeInfo& time) {
  const int slice = std::max(GetBlockSize(), 1);
  const int outputChannels = std::min(MaxNChannels(kOutput), kMaxSliceChannels);
  const int inputChannels = std::min(inputCount, kMaxSliceChannels);
  float* sliceOutputs[kMaxSliceChannels] = {};
  float* sliceInputs[kMaxSliceChannels] = {};
  for (int start = 0; start < frames; start += slice) {
    const int n = std::min(slice, frames - start);
    for (int c = 0; c < outputChannels; ++c)
      sliceOutputs[c] = outputs[c] ? outputs[c] + start : nullptr;
    if (inputs) {
      for (int c = 0; c < inputChannels; ++c)
        sliceInputs[c] = inputs[c] ? inputs[c] + start : nullptr;
      AttachBuffers(FloatBuffers{}, kInput, 0, inputChannels, sliceInputs, n);
    }
    AttachBuffers(FloatBuffers{}, kOutput, 0, outputChannels, sliceOutputs, n);
    if (bypassed) {
      RenderPassThrough(FloatBuffers{}, n);
      ProcessBypassedBlock(n);
    } else {
      SetTimeInfo(Advanced(time, start, GetSampleRate()));
      ProcessBuffers(FloatBuffers{}, n);
    }
  }
}

void IKeelHMX::TakeHostMidi(const HMX_MIDINode& node, int frames) {
  const uint32_t lastFrame = uint32_t(std::max(frames - 1, 0));
  for (int32_t i = 0; i < node.bufferCount; ++i) {
    const HMX_MIDIPacket& packet = node.buffer[i];
    // Each packet as long as it says; the bytes after that are not the message's, and a message the
    // packet cuts short is played with its missing data bytes 0 (a lost release would hold a note).
    const int length = std::clamp<int>(int(packet.length), 0, 4);
    const int offset = int(std::min(packet.timestamp, lastFrame));
    mHostBytes.TakeEvent(
        std::span<const uint8_t>(packet.data, size_t(length)),
        [&](const MidiMsg& taken) {
          const MidiMsg msg(offset, taken.status, taken.data1, taken.data2);
          ProcessMidiMsg(msg);
          mMidiFromProcessor.Push(msg); // dropped when full
        },
        [&](std::span<const uint8_t> sysex) {
          ProcessSysEx(SysExMsg(offset, sysex.data(), int(sysex.size())));
        },
        MidiByteAssembler::CutShort::MissingBytesAsZero);
  }
}

TimeInfo IKeelHMX::ReadTransport() const {
  double tempo = 120.0;
  bool playing = false;
  int32_t numerator = 4, denominator = 4;
  int64_t ticks = -1, samples = -1, loopStart = -1, loopEnd = -1;
  bool looping = false;
  if (auto* transport = static_cast<HMX_IHCFTransport*>(mTransport)) {
    transport->Tempo(&tempo);
    transport->IsPlaying(&playing);
    transport->Meter(&numerator, &denominator);
    transport->TickPosition(&ticks);
    transport->SamplePosition(&samples);
    transport->LoopRange(&looping, &loopStart, &loopEnd);
  }
  TimeInfo info;
  info.tempo = SongTempo(tempo);
  info.samplePos = double(samples);
  info.ppqPos = std::max(0.0, double(ticks) / kTicksPerQuarter);
  info.lastBar = -1.0;
  info.cycleStart = double(loopStart) / kTicksPerQuarter;
  info.cycleEnd = double(loopEnd) / kTicksPerQuarter;
  info.numerator = numerator;
  info.denominator = denominator;
  info.transportIsRunning = playing;
  info.transportLoopEnabled = looping;
  return info;
}

void IKeelHMX::PostOutput(const HMX_MIDINode& node) {
  for (int i = 0; i < mMidiOut.Size(); ++i) {
    const MidiMsg& msg = mMidiOut.At(i);
    HMX_MIDIPacket packet;
    packet.timestamp = uint32_t(msg.offset);
    packet.length = uint32_t(msg.Length()); // as long as the status says
    packet.data[0] = msg.status;
    packet.data[1] = packet.length > 1 ? msg.data1 : 0;
    packet.data[2] = packet.length > 2 ? msg.data2 : 0;
    packet.immediate = true;
    node.Post(packet);
  }
  mMidiOut.EndBlock();

  while (mSysExToHost.Pop(mSysExScratch)) {
    for (int start = 0; start < mSysExScratch.size; start += 4) {
      HMX_MIDIPacket packet;
      packet.timestamp = uint32_t(mSysExScratch.offset);
      packet.length = uint32_t(std::min(4, mSysExScratch.size - start));
      std::copy_n(mSysExScratch.data + start, packet.length, packet.data);
      packet.immediate = true;
      node.Post(packet);
    }
  }
}

void IKeelHMX::DiscardOutput() {
  mMidiOut.EndBlock();
  while (mSysExToHost.Pop(mSysExScratch)) {
  }
}

bool IKeelHMX::SendMidiMsg(const MidiMsg& msg) {
  // In offset order, equal offsets in arrival order. A block that brings more than the room loses
  // note-ons, never a release whose note went out; the room grows to what it brought for later blocks.
  mMidiOut.Push(msg);
  return true;
}

} // namespace keel
