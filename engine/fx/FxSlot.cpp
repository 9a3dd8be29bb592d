// Effect slot: type to instance mapping, preparation and resets.
#include "engine/fx/FxSlot.h"

namespace vlm::dsp {

EffectBase* FxSlot::EffectForType(int type) noexcept {
  // Checked before the cast: an int the byte-sized enum cannot hold would wrap onto an effect.
  if (!IsEffectType(type))
    return nullptr;
  switch (static_cast<EffectType>(type)) {
  case EffectType::SynthChorus:
    return &mSynthChorus;
  case EffectType::StudioChorus:
    return &mStudioChorus;
  case EffectType::DigitalChorus:
    return &mDigitalChorus;
  case EffectType::Delay:
    return &mDelay;
  case EffectType::Phaser:
    return &mPhaser;
  case EffectType::Flanger:
    return &mFlanger;
  case EffectType::EQ3Band:
    return &mEQ3Band;
  case EffectType::Compressor:
    return &mCompressor;
  case EffectType::Distortion:
    return &mDistortion;
  case EffectType::Reverb:
    return &mReverb;
  case EffectType::PitchChorus:
    return &mPitchChorus;
  case EffectType::Arpeggiator:
    return &mArpeggiator;
  case EffectType::Off:
    break;
  }
  return nullptr;
}

void FxSlot::SetType(int type) noexcept {
  // The type is stored as the parameter's byte; anything that is not a byte counts as "Off".
  const auto stored = static_cast<std::uint8_t>(type >= 0 && type <= 255 ? type : 0);
  mType.store(stored, std::memory_order_release);
  mActive.store(EffectForType(stored), std::memory_order_release);
}

void FxSlot::ResetActive() noexcept {
  if (EffectBase* effect = Active())
    effect->Reset();
}

void FxSlot::Prepare(double sampleRate) {
  mActive.store(EffectForType(mType.load(std::memory_order_acquire)), std::memory_order_release);
  for (int type = kFirstEffectType; type <= kLastEffectType; ++type)
    EffectForType(type)->Prepare(sampleRate);
}

void FxSlot::ResetAll() noexcept {
  for (int type = kFirstEffectType; type <= kLastEffectType; ++type)
    EffectForType(type)->Reset();
}

} // namespace vlm::dsp
