// Block rendering: input messages and arpeggiator events at their frames, both parts at 1x, 2x or 4x,
// decimation and the output stage.
#include <algorithm>
#include <cmath>

#include "engine/util/FloatControlScope.h"
#include "processor/Velmora.h"

namespace {

// Frames rendered per part call; a host block may be longer and is cut into chunks of this size. At the
// highest oversampling a chunk's sub-samples are one chunk of the parts.
constexpr int kMaxFactor = 4;
constexpr int kChunkFrames = vlm::dsp::TonePart::kMaxChunk / kMaxFactor;

} // namespace

void Velmora::BalanceGains(double balance, double& upperGain, double& lowerGain) noexcept {
  const double m = std::max(balance, 1.0 - balance);
  if (m > 1e-9) {
    upperGain = balance / m;
    lowerGain = (1.0 - balance) / m;
  } else {
    upperGain = 1.0;
    lowerGain = 1.0;
  }
}

void Velmora::PrepareEngines() noexcept {
  const double rate = GetSampleRate() * mOversampling;
  Upper.Prepare(rate);
  Lower.Prepare(rate);
  mNoiseVco.Prepare(rate);
  mNoiseVco.mWaveform = vlm::dsp::Vco::kNoise;
  mDecimatorLeft.Reset();
  mDecimatorRight.Reset();
}

bool Velmora::RouteNoteOn(int note, double velocity, int channel) noexcept {
  switch (mKeyMode) {
  case 0: // "Whole"
    Upper.NoteOn(note, velocity);
    return true;
  case 1: // "Split-2": the first two channels choose the part
    if (channel == 0)
      Upper.NoteOn(note, velocity);
    else if (channel == 1)
      Lower.NoteOn(note, velocity);
    return channel == 0 || channel == 1;
  case 2: // "Split-1"
    (note < mSplitPoint ? Lower : Upper).NoteOn(note, velocity);
    return true;
  case 3: // "Dual"
    Upper.NoteOn(note, velocity);
    Lower.NoteOn(note, velocity);
    return true;
  default:
    return false;
  }
}

bool Velmora::PlayNoteEvent(const vlm::dsp::NoteEvent& event) noexcept {
  if (event.noteOn)
    return RouteNoteOn(event.note, event.velocity, event.channel);
  Upper.NoteOff(event.note);
  Lower.NoteOff(event.note);
  return true;
}

void Velmora::DispatchDueInput(int sampleIndex) noexcept {
  while (mInputMessages.HasDue(sampleIndex)) {
    const keel::MidiMsg msg = mInputMessages.PopNext();
    ActOnChannelMessage(msg);
  }
}

void Velmora::DispatchNoteEvents(int sampleIndex) noexcept {
  while (mNextNoteEvent < mNoteEventCount &&
         mNoteEvents[static_cast<std::size_t>(mNextNoteEvent)].offset <= sampleIndex) {
    const vlm::dsp::NoteEvent& event = mNoteEvents[static_cast<std::size_t>(mNextNoteEvent++)];
    // The arpeggiator's notes are remembered, so that they end when it goes away or is reset.
    if (event.noteOn) {
      if (PlayNoteEvent(event) && mHeldNoteCount < kHeldNoteCapacity)
        mHeldNotes[static_cast<std::size_t>(mHeldNoteCount++)] = event.note;
      continue;
    }
    PlayNoteEvent(event);
    for (int i = 0; i < mHeldNoteCount; ++i) {
      if (mHeldNotes[static_cast<std::size_t>(i)] != event.note)
        continue;
      mHeldNotes[static_cast<std::size_t>(i)] = mHeldNotes[static_cast<std::size_t>(--mHeldNoteCount)];
      break;
    }
  }
}

int Velmora::NextNoteEventOffset() const noexcept {
  const int input = mInputMessages.NextOffset();
  return mNextNoteEvent < mNoteEventCount
             ? std::min(input, mNoteEvents[static_cast<std::size_t>(mNextNoteEvent)].offset)
             : input;
}

int Velmora::GenerateArpeggioStretch(vlm::dsp::Arpeggiator& arpeggiator, int from, int nFrames,
                                     const keel::TimeInfo& time) noexcept {
  // Up to the next input message, which may change the keys the arpeggiator plays; without one, the whole
  // block in one call, as the arpeggiator always ran.
  const int to = std::min(nFrames, mInputMessages.NextOffset());
  const double position = keel::Advanced(time, from, GetSampleRate()).ppqPos;
  mNoteEventCount = arpeggiator.GenerateEvents(to - from, mNoteEvents.data(), vlm::dsp::kNoteEventCapacity,
                                               position, time.transportIsRunning);
  for (int i = 0; i < mNoteEventCount; ++i)
    mNoteEvents[static_cast<std::size_t>(i)].offset += from;
  mNextNoteEvent = 0;
  return to;
}

void Velmora::FlushQueuedNoteOffs() noexcept {
  for (int i = 0; i < mHeldNoteCount; ++i) {
    Upper.NoteOff(mHeldNotes[static_cast<std::size_t>(i)]);
    Lower.NoteOff(mHeldNotes[static_cast<std::size_t>(i)]);
  }
  mHeldNoteCount = 0;
}

void Velmora::OutputStage(double a, double b, double& left, double& right) noexcept {
  const double g = mPerformanceVolumeSmoother.Next();
  double l = a * g;
  double r = b * g;
  const double e = mMuteRamp.Next();
  // An effect switch or reset waits for the mute's silence, so neither the old effect's tail nor the new
  // one's start is heard as a click.
  if ((mPendingEffectSwitches != 0 || mPendingEffectsReset) && (e == 0.0 || !mMuteRamp.Running()))
    CarryOutPendingEffectWork();
  mFxRack.Process(l, r);
  const double h = mOutputGainSmoother.Next();
  l = l * h * e;
  r = r * h * e;
  const double k = mDcCoefficient;
  left = l - mDcPreviousInput[0] + k * mDcPreviousOutput[0];
  right = r - mDcPreviousInput[1] + k * mDcPreviousOutput[1];
  mDcPreviousInput = {l, r};
  mDcPreviousOutput = {left, right};
}

void Velmora::PublishPeak(std::atomic<float>& meter, float blockPeak) noexcept {
  // The meter keeps the largest peak since the idle work last read and decayed it.
  float stored = meter.load(std::memory_order_relaxed);
  while (blockPeak > stored && !meter.compare_exchange_weak(stored, blockPeak, std::memory_order_relaxed))
    ;
}

void Velmora::BeginBlock() noexcept {
  mInputQueueGrowth.Adopt(mInputMessages);
  ApplyPendingChanges();
  CarryOutPendingRestarts();
  if (mOversamplingRequested != mOversampling) {
    mOversampling = mOversamplingRequested;
    PrepareEngines();
  }
  FollowActiveArpeggiator();
  mBlockStarted = true;
}

void Velmora::FollowActiveArpeggiator() noexcept {
  // A new, removed or reset arpeggiator leaves no note it started sounding.
  vlm::dsp::Arpeggiator* arpeggiator = mFxRack.FindActiveArpeggiator();
  if (arpeggiator == mLastArpeggiator) {
    if (arpeggiator && arpeggiator->Generation() != mLastArpeggiatorResetCount) {
      FlushQueuedNoteOffs();
      mLastArpeggiatorResetCount = arpeggiator->Generation();
    }
    return;
  }
  FlushQueuedNoteOffs();
  if (arpeggiator) {
    Upper.AllNotesOff();
    Lower.AllNotesOff();
    arpeggiator->Reset();
    // The keys already down go on as an arpeggio; the messages still waiting reach it at their frames.
    for (const HeldKeys::Key& key : mHeldKeys.InPressOrder())
      arpeggiator->NoteOn(key.note, key.velocity, key.channel);
  } else {
    // The keys still down sound on the parts again, as if struck now, until they are released.
    for (const HeldKeys::Key& key : mHeldKeys.InPressOrder())
      RouteNoteOn(key.note, key.velocity, key.channel);
  }
  mLastArpeggiator = arpeggiator;
  mLastArpeggiatorResetCount = arpeggiator ? arpeggiator->Generation() : 0;
}

void Velmora::EndBlock(int nFrames) noexcept {
  mInputMessages.EndBlock(nFrames);
  mBlockStarted = false;
}

void Velmora::ProcessBypassedBlock(int nFrames) {
  // Nothing is heard of this block, yet its messages act, notes start and end on the parts, and none is
  // left waiting for a time that has passed.
  DispatchDueInput(nFrames - 1);
  EndBlock(nFrames);
}

void Velmora::ProcessBlock(double**, double** outputs, int nFrames) {
  const vlm::dsp::FloatControlScope floatControl;
  BeginBlock();

  const keel::TimeInfo& time = GetTimeInfo();
  mFxRack.SetTempo(time.tempo);
  Upper.SetTempo(time.tempo);
  Lower.SetTempo(time.tempo);

  vlm::dsp::Arpeggiator* arpeggiator = mLastArpeggiator;
  mNoteEventCount = 0;
  mNextNoteEvent = 0;
  int arpeggioStretchEnd = 0;

  double upperGain = 1.0;
  double lowerGain = 1.0;
  BalanceGains(mBalanceSmoother.Current(), upperGain, lowerGain);
  const bool stereo = mStereoMode == 1;
  const bool noise = Upper.NoiseInUse() || Lower.NoiseInUse();
  const int factor = mOversampling;
  double* outLeft = outputs ? outputs[0] : nullptr;
  double* outRight = outputs ? outputs[1] : nullptr;
  float peakLeft = 0.0f;
  float peakRight = 0.0f;

  double noiseSamples[kChunkFrames * kMaxFactor];
  double upper[kChunkFrames * kMaxFactor];
  double lower[kChunkFrames * kMaxFactor];
  for (int frame = 0; frame < nFrames;) {
    // Each part renders voice by voice up to the next due message or note event (bit for bit the same as
    // sample by sample); the balance, which only mixes, still moves per frame. The input's messages come
    // first, so the arpeggiator hears a key at its frame.
    DispatchDueInput(frame);
    if (arpeggiator && frame >= arpeggioStretchEnd)
      arpeggioStretchEnd = GenerateArpeggioStretch(*arpeggiator, frame, nFrames, time);
    DispatchNoteEvents(frame);
    const int end = std::min({nFrames, frame + kChunkFrames, std::max(frame + 1, NextNoteEventOffset())});
    const int frames = end - frame;
    const int subSamples = frames * factor;
    if (noise)
      for (int j = 0; j < subSamples; ++j)
        noiseSamples[j] = mNoiseVco.RenderSample();
    Upper.RenderBlock(noise ? noiseSamples : nullptr, upper, subSamples);
    Lower.RenderBlock(noise ? noiseSamples : nullptr, lower, subSamples);

    for (int k = 0; k < frames; ++k) {
      const double before = mBalanceSmoother.Current();
      const double balance = mBalanceSmoother.Next();
      if (balance != before)
        BalanceGains(balance, upperGain, lowerGain);
      double left[kMaxFactor] = {};
      double right[kMaxFactor] = {};
      for (int j = 0; j < factor; ++j) {
        const int s = k * factor + j;
        if (stereo) {
          left[j] = upper[s];
          right[j] = lower[s];
        } else {
          left[j] = right[j] = lower[s] * lowerGain + upper[s] * upperGain;
        }
      }
      double outL;
      double outR;
      OutputStage(mDecimatorLeft.Decimate(left, factor), mDecimatorRight.Decimate(right, factor), outL, outR);
      if (outLeft)
        outLeft[frame + k] = outL;
      if (outRight)
        outRight[frame + k] = outR;
      peakLeft = std::max(peakLeft, static_cast<float>(std::fabs(outL)));
      peakRight = std::max(peakRight, static_cast<float>(std::fabs(outR)));
    }
    frame = end;
  }
  EndBlock(nFrames);
  PublishPeak(mPeakLeft, peakLeft);
  PublishPeak(mPeakRight, peakRight);
}
