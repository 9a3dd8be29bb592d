// Voices side by side: per-lane control halves, one audio half on four or eight lanes.
#include "engine/voice/VoiceLanes.h"

#include <bit>

#include "engine/filter/CpuFeatures.h"
#include "engine/voice/VoiceLanesRender.h"

namespace vlm::dsp {

namespace {

// One scalar field from each voice into its lane. Lane by lane: this file is baseline code, where four
// and eight lanes are no register and never pass by value.
template <class L, class Get> void Gather(L& to, Voice* const* v, Get get) noexcept {
  // Copies lane by lane, so lane i of `to` takes voice v[i]'s value; v must point to kLanesOf<L>
  // voices, and the lambda picks which field (or derived value) is read.
  for (int lane = 0; lane < kLanesOf<L>; ++lane)
    to[lane] = get(*v[lane]);
}

// Whether the processor runs L's lanes in one register (a pair's in two).
template <class L> bool HasWideForm() noexcept {
  // A pair runs its lanes in two registers of half the width, so it needs only the half width's
  // instruction set: a pair of eight runs on AVX2 and a pair of four on SSE4.2, while a single
  // register of eight needs AVX-512, of four AVX2 and of two SSE4.2.
  if constexpr (kIsLanePair<L>)
    return kLanesOf<L> == 8 ? HasAvx2() : HasSse42();
  else
    return kLanesOf<L> == 8 ? HasAvx512() : kLanesOf<L> == 4 ? HasAvx2() : HasSse42();
}

} // namespace

// The wide form is on from the start wherever the processor supports it; mWide holds 1 or 0.
template <class L> VoiceLanes<L>::VoiceLanes() noexcept : mWide(HasWideForm<L>() ? 1 : 0) {}

template <class L> void VoiceLanes<L>::SetVectorForm(bool wide) noexcept {
  // Asking for the wide form on a processor without its instruction set leaves the baseline form
  // on, so this can only turn the wide form off or back on where it exists.
  mWide = wide && HasWideForm<L>() ? 1 : 0;
}

// Voice v[lane] goes into lane `lane`; the state moved here is what the audio half changes, and
// Store hands it back lane by lane.
template <class L> void VoiceLanes<L>::Load(Voice* const* v) noexcept {
  for (int lane = 0; lane < kLanes; ++lane) {
    mVco1.Load(lane, v[lane]->mVco1);
    mVco2.Load(lane, v[lane]->mVco2);
  }
  // Sync mode, the high range and the ladder's iteration count steer the audio half's structure
  // and are read from the first voice only, so every voice in v must agree with v[0] on them.
  mSyncMode = v[0]->mSyncMode;
  // 1 only when VCO-2 is on its high range code (kVco2RangeHigh, 6); any other code leaves the
  // shelf out.
  mHighRange = v[0]->mVco2Range == Voice::kVco2RangeHigh ? 1 : 0;
  mIterations = v[0]->mVcf.mIterations;
  Gather(mVco1MixScale, v, [](const Voice& x) { return x.mVco1MixScale; });
  Gather(mVco2MixScale, v, [](const Voice& x) { return x.mVco2MixScale; });
  Gather(mVco1Gain, v, [](const Voice& x) { return x.mVco1Gain; });
  Gather(mVco2Gain, v, [](const Voice& x) { return x.mVco2Gain; });
  Gather(mHistory0, v, [](const Voice& x) { return x.mVco2History0; });
  Gather(mHistory1, v, [](const Voice& x) { return x.mVco2History1; });
  // The shelf's coefficients are read here but never written back by Store; only its four state
  // values (x1, x2, y1, y2) return to the voice.
  Gather(mShelfB0, v, [](const Voice& x) { return x.mHighRangeShelf.b0; });
  Gather(mShelfB1, v, [](const Voice& x) { return x.mHighRangeShelf.b1; });
  Gather(mShelfB2, v, [](const Voice& x) { return x.mHighRangeShelf.b2; });
  Gather(mShelfA1, v, [](const Voice& x) { return x.mHighRangeShelf.a1; });
  Gather(mShelfA2, v, [](const Voice& x) { return x.mHighRangeShelf.a2; });
  Gather(mShelfX1, v, [](const Voice& x) { return x.mHighRangeShelf.x1; });
  Gather(mShelfX2, v, [](const Voice& x) { return x.mHighRangeShelf.x2; });
  Gather(mShelfY1, v, [](const Voice& x) { return x.mHighRangeShelf.y1; });
  Gather(mShelfY2, v, [](const Voice& x) { return x.mHighRangeShelf.y2; });
  Gather(mHpfCoefficient, v, [](const Voice& x) { return x.mHpf.mCoefficient; });
  Gather(mHpfPrevIn, v, [](const Voice& x) { return x.mHpf.mPrevIn; });
  Gather(mHpfPrevOut, v, [](const Voice& x) { return x.mHpf.mPrevOut; });
  // One lane array per ladder stage, four stages in all.
  for (int i = 0; i < 4; ++i)
    Gather(mStage[i], v, [i](const Voice& x) { return x.mVcf.mStage[i]; });
  Gather(mBleedCoefficient, v, [](const Voice& x) { return x.mVcf.mBleedCoefficient; });
  Gather(mSmoothCoefficient, v, [](const Voice& x) { return x.mVcf.mSmoothCoefficient; });
  Gather(mJitter, v, [](const Voice& x) { return x.mVcf.mJitter; });
  Gather(mJitterPole, v, [](const Voice& x) { return x.mVcf.mJitterPole; });
  Gather(mJitterNormaliser, v, [](const Voice& x) { return x.mVcf.mJitterNormaliser; });
  Gather(mOutput.bleedPrevIn, v, [](const Voice& x) { return x.mVcf.mOutput.bleedPrevIn; });
  Gather(mOutput.bleed1, v, [](const Voice& x) { return x.mVcf.mOutput.bleed1; });
  Gather(mOutput.bleed1Prev, v, [](const Voice& x) { return x.mVcf.mOutput.bleed1Prev; });
  Gather(mOutput.bleed2, v, [](const Voice& x) { return x.mVcf.mOutput.bleed2; });
  Gather(mOutput.smooth1, v, [](const Voice& x) { return x.mVcf.mOutput.smooth1; });
  Gather(mOutput.smooth2, v, [](const Voice& x) { return x.mVcf.mOutput.smooth2; });
  Gather(mAmp, v, [](const Voice& x) { return x.mAmpState; });
  Gather(mAmpCoefficient, v, [](const Voice& x) { return x.mAmpCoef; });
  Gather(mBase1Hz, v, [](const Voice& x) { return x.mBase1Hz; });
  Gather(mBase2Hz, v, [](const Voice& x) { return x.mBase2Hz; });
  Gather(mTremolo, v, [](const Voice& x) { return x.TremoloOn(); });
  // The caches' keys start at a signalling NaN: arithmetic never gives one (it quiets them), so no
  // control value matches it, not even a NaN.
  const double none = std::bit_cast<double>(0x7FF4000000000001ull);
  for (int lane = 0; lane < kLanes; ++lane)
    mModPercentIn[lane] = mOctavesIn[lane] = mLadderCutoff[lane] = mCutoffSegmentIn[lane] = none;
  Gather(mTremoloLog, v, [](const Voice& x) { return x.mVcaLfoLog; });
  Gather(mVco1ModSign, v, [](const Voice& x) { return x.mVco1ModSign; });
  Gather(mVco2ModSign, v, [](const Voice& x) { return x.mVco2ModSign; });
  // Bend is folded into one value per VCO: a bend position of 0.5 with a span of 2 gives 1.
  Gather(mVco1Bend, v, [](const Voice& x) { return x.mBend * x.mVco1BendSpan; });
  Gather(mVco2Bend, v, [](const Voice& x) { return x.mBend * x.mVco2BendSpan; });
  // Pre-multiplied so the lanes scale by one factor: amount 0.5 and sensitivity 0.5 give 0.5.
  Gather(mAftertouchFactor, v, [](const Voice& x) { return x.mAftertouch * x.mAftertouchSensitivity * 2.0; });
  // Flags become 1.0 or 0.0 per lane: with ENV-1 as source only mPwmOnEnv1 is 1, with LFO-1 only
  // mPwmOnLfo1, and with the key neither, its value then coming from mPwmKey.
  Gather(mPwmOnEnv1, v, [](const Voice& x) { return x.mPwmSource == Voice::kPwmEnv1 ? 1.0 : 0.0; });
  Gather(mPwmOnLfo1, v, [](const Voice& x) { return x.mPwmSource == Voice::kPwmLfo1 ? 1.0 : 0.0; });
  Gather(mPwmKey, v, [](const Voice& x) { return x.PwmKeySource(); });
  Gather(mPwmAmount, v, [](const Voice& x) { return x.mPwmAmount; });
  Gather(mPwmInverted, v, [](const Voice& x) { return x.mPwmInverted ? 1.0 : 0.0; });
  Gather(mPulseWidthBase, v, [](const Voice& x) { return x.mPulseWidthBase; });
  Gather(mAftertouchOnPitch, v,
         [](const Voice& x) { return x.mAftertouchMode == Voice::kAftertouchPitch ? 1.0 : 0.0; });
  // These three are recomputed from scratch on each Load, so a flag left from the last group never
  // carries over.
  mAnyTremolo = 0;
  mAnyJitter = 0;
  mSharedTremoloDepth = 1;
  const auto depthBits = [](const Voice* x) { return std::bit_cast<std::uint64_t>(x->mVcaLfoLog); };
  for (int lane = 0; lane < kLanes; ++lane) {
    // Compared by bits rather than value, so the depth counts as shared only when every lane's
    // mVcaLfoLog is bit-for-bit lane 0's: 0.0 and -0.0 differ here.
    mSharedTremoloDepth &= depthBits(v[lane]) == depthBits(v[0]) ? 1 : 0;
    mAnyTremolo |= v[lane]->TremoloOn() != 0.0 ? 1 : 0;
    mAnyJitter |= v[lane]->mVcf.mJitterDepth > 0.0 ? 1 : 0;
  }
}

// Writes back only the running state a group changed, plus the ladder's cutoff and coefficients
// computed on the lanes; settings stay as they are on the voice.
template <class L> void VoiceLanes<L>::Store(int lane, Voice& v) const noexcept {
  mVco1.Store(lane, v.mVco1);
  mVco2.Store(lane, v.mVco2);
  // The exponentials were taken here: the voice's caches of their inputs no longer hold.
  v.mVco1PitchCacheIn = Voice::kCacheSentinel;
  v.mVco2PitchCacheIn = Voice::kCacheSentinel;
  v.mOctaveCacheIn = Voice::kCacheSentinel;
  // The amplifier's one-pole state and the last cutoff go back so a voice later rendered alone
  // continues from the group's last sample.
  v.mAmpState = mAmp[lane];
  v.mLastCutoffHz = mLastCutoff[lane];
  v.mVco2History0 = mHistory0[lane];
  v.mVco2History1 = mHistory1[lane];
  Biquad& shelf = v.mHighRangeShelf;
  shelf.x1 = mShelfX1[lane];
  shelf.x2 = mShelfX2[lane];
  shelf.y1 = mShelfY1[lane];
  shelf.y2 = mShelfY2[lane];
  v.mHpf.mPrevIn = mHpfPrevIn[lane];
  v.mHpf.mPrevOut = mHpfPrevOut[lane];
  Vcf& f = v.mVcf;
  // The ladder's cutoff, feedback, step and gain were derived on the lanes, so the voice takes
  // them over rather than keeping values from before the group.
  f.mCutoffHz = mLadderCutoff[lane];
  f.mK = mLadderK[lane];
  f.mH = mLadderH[lane];
  f.mGain = mLadderGain[lane];
  f.mJitter = mJitter[lane];
  for (int i = 0; i < 4; ++i)
    f.mStage[i] = mStage[i][lane];
  // Brace order must follow the output stage's field order, the same six values Load gathered, or
  // the bleed and smoothing states would land in the wrong fields.
  f.mOutput = {mOutput.bleedPrevIn[lane], mOutput.bleed1[lane],  mOutput.bleed1Prev[lane],
               mOutput.bleed2[lane],      mOutput.smooth1[lane], mOutput.smooth2[lane]};
}

template <class L>
void VoiceLanes<L>::RenderBaseline(Voice* const* voices, const double* noise, const double* lfo1,
                                   const double* lfo2, double* sum, int n) noexcept {
  if constexpr (kBaselineInPairs) {
    // Four voices at a time, each adding its lanes to sum in lane order: the whole group's order.
    for (int first = 0; first < kLanes; first += kLanesOf<Lanes2x2>)
      mBaselinePairs.RenderBaseline(voices + first, noise, lfo1, lfo2, sum, n);
  } else {
    // Otherwise the whole group renders in one pass over its lanes.
    RenderLanes(voices, noise, lfo1, lfo2, sum, n);
  }
}

template <class L>
void VoiceLanes<L>::Render(Voice* const* voices, const double* noise, const double* lfo1, const double* lfo2,
                           double* sum, int n) noexcept {
  // The instruction set is picked per call from mWide and the lane type: without the wide form the
  // baseline runs; pairs and duos take SSE4.2, a single octet AVX-512 and a single quad AVX2.
  if constexpr (kIsLanePair<L> && kLanes == 8)
    RenderAvx2(voices, noise, lfo1, lfo2, sum, n);
  else if (!mWide)
    RenderBaseline(voices, noise, lfo1, lfo2, sum, n);
  else if constexpr (kIsLanePair<L> || kLanes == 2)
    RenderSse42(voices, noise, lfo1, lfo2, sum, n);
  else if constexpr (kLanes == 8)
    RenderAvx512(voices, noise, lfo1, lfo2, sum, n);
  else
    RenderAvx2(voices, noise, lfo1, lfo2, sum, n);
}

// The widths' baseline forms and their loads and stores, which run on any processor. The wide forms
// are compiled in translation units of their own, each for its instruction set: VoiceLanesSse42.cpp
// (duo, and quad in two SSE registers), VoiceLanesAvx2.cpp (quad, and octet in two AVX2 registers) and
// VoiceLanesAvx512.cpp (octet).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
extern template void VoiceLanes<Lanes2>::RenderSse42(Voice* const*, const double*, const double*,
                                                     const double*, double*, int) noexcept;
// extern template keeps this translation unit from instantiating these members, so no wide code is
// compiled here for the baseline target.
extern template void VoiceLanes<Lanes2x2>::RenderSse42(Voice* const*, const double*, const double*,
                                                       const double*, double*, int) noexcept;
extern template void VoiceLanes<Lanes4>::RenderAvx2(Voice* const*, const double*, const double*,
                                                    const double*, double*, int) noexcept;
extern template void VoiceLanes<Lanes4x2>::RenderAvx2(Voice* const*, const double*, const double*,
                                                      const double*, double*, int) noexcept;
extern template void VoiceLanes<Lanes8>::RenderAvx512(Voice* const*, const double*, const double*,
                                                      const double*, double*, int) noexcept;
// Explicit instantiation: the members' definitions live only in this file, so each lane type's
// shared members must be emitted here for other files to link against.
#define VLM_VOICE_LANES_SHARED(L)                                                                            \
  template VoiceLanes<L>::VoiceLanes() noexcept;                                                             \
  template void VoiceLanes<L>::SetVectorForm(bool) noexcept;                                                 \
  template void VoiceLanes<L>::Render(Voice* const*, const double*, const double*, const double*, double*,   \
                                      int) noexcept;                                                         \
  template void VoiceLanes<L>::Load(Voice* const*) noexcept;                                                 \
  template void VoiceLanes<L>::Store(int, Voice&) const noexcept;
// One instantiation for each of the five lane types: duo, quad, octet and the two pairs.
VLM_VOICE_LANES_SHARED(Lanes2)
VLM_VOICE_LANES_SHARED(Lanes4)
VLM_VOICE_LANES_SHARED(Lanes8)
VLM_VOICE_LANES_SHARED(Lanes4x2)
VLM_VOICE_LANES_SHARED(Lanes2x2)
#undef VLM_VOICE_LANES_SHARED
#pragma GCC diagnostic pop

} // namespace vlm::dsp
