// The named parameter indices, counts and tone offsets of common/EParams.h under their names without the
// k prefix, for the page-tables dump: the page's own index constants are tested against these.
#pragma once

#include <array>

#include "common/EParams.h"

namespace vlm {

// One row of the name tables. name is the constant's name without its k prefix, and index is the
// constant's value. Both are plain literals, so every table built from these rows stays constexpr.
struct NamedIndex {
  const char* name;
  int index;
};

// These are sizes and counts, not parameter positions. They are kept apart from the index rows so
// that a value here is read as a block length, never as an index.
inline constexpr NamedIndex kParamCountNames[] = {
    {"NumSoundParams", kNumSoundParams}, {"NumParams", kNumParams},
    {"NumToneParams", kNumToneParams},   {"NumPatchBlockParams", kNumPatchBlockParams},
    {"NumFxSlots", kNumFxSlots},         {"NumFxSlotParams", kNumFxSlotParams},
};

inline constexpr NamedIndex kParamIndexNames[] = {
    {"Master", kMaster},
    {"Tune", kTune},
    {"DynamicsSens", kDynamicsSens},
    {"KeyMode", kKeyMode},
    {"SplitPoint", kSplitPoint},
    {"Balance", kBalance},
    {"OctaveShift", kOctaveShift},
    {"AssignMode", kAssignMode},
    {"UnisonDetune", kUnisonDetune},
    {"Hold", kHold},
    {"Portamento", kPortamento},
    {"BendRange", kBendRange},
    {"Vco1Bend", kVco1Bend},
    {"Vco2Bend", kVco2Bend},
    {"AtSens", kAtSens},
    {"Lfo2Rate", kLfo2Rate},
    {"AtMode", kAtMode},
    {"UpperToneFirst", kUpperToneFirst},
    {"LowerToneFirst", kLowerToneFirst},
    {"Oversampling", kOversampling},
    {"Polyphony", kPolyphony},
    {"FxFirst", kFxFirst},
    {"FxChainLock", kFxChainLock},
    {"Fx1Bypass", kFx1Bypass},
    {"PatchVolume", kPatchVolume},
    {"Stereo", kStereo},
    {"LowerOctaveShift", kLowerOctaveShift},
    {"LowerAssignMode", kLowerAssignMode},
    {"LowerUnisonDetune", kLowerUnisonDetune},
    {"LowerHold", kLowerHold},
    {"LowerPortamento", kLowerPortamento},
    {"LowerBendRange", kLowerBendRange},
    {"LowerVco1Bend", kLowerVco1Bend},
    {"LowerVco2Bend", kLowerVco2Bend},
    {"LowerAtSens", kLowerAtSens},
    {"LowerLfo2Rate", kLowerLfo2Rate},
    {"LowerAtMode", kLowerAtMode},
    {"UpperLfoSync", kUpperLfoSync},
    {"UpperLfoSyncDiv", kUpperLfoSyncDiv},
    {"LowerLfoSync", kLowerLfoSync},
    {"LowerLfoSyncDiv", kLowerLfoSyncDiv},
    {"Lfo2Sync", kLfo2Sync},
    {"Lfo2SyncDiv", kLfo2SyncDiv},
    {"LowerLfo2Sync", kLowerLfo2Sync},
    {"LowerLfo2SyncDiv", kLowerLfo2SyncDiv},
    {"CcMapFirst", kCcMapFirst},
};

// In tone-block order, one name per offset.
inline constexpr std::array<NamedIndex, kNumToneParams> kToneOffsetNames = {{
    {"Reserved", kToneReserved},
    {"VcoKeyFollow", kToneVcoKeyFollow},
    {"VcoKeyFollowSel", kToneVcoKeyFollowSel},
    {"Vco1Mod", kToneVco1Mod},
    {"Vco1Range", kToneVco1Range},
    {"Vco1Wave", kToneVco1Wave},
    {"Vco2Mod", kToneVco2Mod},
    {"Vco2Range", kToneVco2Range},
    {"Vco2Wave", kToneVco2Wave},
    {"Vco2Fine", kToneVco2Fine},
    {"VcoMix", kToneVcoMix},
    {"HpfCutoff", kToneHpfCutoff},
    {"VcfCutoff", kToneVcfCutoff},
    {"VcfResonance", kToneVcfResonance},
    {"VcfEnvSelect", kToneVcfEnvSelect},
    {"VcfEnvPolarity", kToneVcfEnvPolarity},
    {"VcfEnvAmount", kToneVcfEnvAmount},
    {"VcfLfoAmount", kToneVcfLfoAmount},
    {"VcfKeyFollow", kToneVcfKeyFollow},
    {"VcaLevel", kToneVcaLevel},
    {"VcaLfoAmount", kToneVcaLfoAmount},
    {"Env1Attack", kToneEnv1Attack},
    {"Env1Decay", kToneEnv1Decay},
    {"Env1Sustain", kToneEnv1Sustain},
    {"Env1Release", kToneEnv1Release},
    {"Env1KeyFollow", kToneEnv1KeyFollow},
    {"Env1Dynamics", kToneEnv1Dynamics},
    {"Env2Attack", kToneEnv2Attack},
    {"Env2Decay", kToneEnv2Decay},
    {"Env2Sustain", kToneEnv2Sustain},
    {"Env2Release", kToneEnv2Release},
    {"Env2KeyFollow", kToneEnv2KeyFollow},
    {"Env2Dynamics", kToneEnv2Dynamics},
    {"LfoRate", kToneLfoRate},
    {"LfoWave", kToneLfoWave},
    {"LfoDelay", kToneLfoDelay},
    {"VcoModLfo", kToneVcoModLfo},
    {"VcoModEnv1", kToneVcoModEnv1},
    {"PulseWidth", kTonePulseWidth},
    {"PwmAmount", kTonePwmAmount},
    {"PwmSource", kTonePwmSource},
    {"PwmPolarity", kTonePwmPolarity},
    {"CrossMod", kToneCrossMod},
    {"CrossModEnv1", kToneCrossModEnv1},
    {"CrossModPolarity", kToneCrossModPolarity},
    {"VcoSync", kToneVcoSync},
    {"DynamicsTime", kToneDynamicsTime},
    {"DynamicsLevel", kToneDynamicsLevel},
    {"EnvReset", kToneEnvReset},
}};

// Row i must name offset i. The array is sized kNumToneParams, so a missing row leaves a trailing
// {nullptr, 0} element. With 48 rows written, element 48 has index 0, the test fails, and the
// static_assert stops the build. A row too many is already a compile error, and a swapped pair
// fails at the first of the two.
constexpr bool EveryToneOffsetNamedInOrder() {
  for (int i = 0; i < kNumToneParams; ++i)
    if (kToneOffsetNames[i].index != i)
      return false;
  return true;
}
// Evaluated at compile time, so a tone table out of step with EParams.h never builds.
static_assert(EveryToneOffsetNamedInOrder(), "a tone offset is missing or out of order");

} // namespace vlm
