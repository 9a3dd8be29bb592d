// The bank's figures as a player browsing it hears them, and the limits a shipped bank keeps: no preset
// near full scale, each as loud as its folder and the bank, none moved by what played before, none a
// copy of another.
#pragma once

#include <string>
#include <vector>

#include "tools/bankcheck/BankRender.h"

namespace bankcheck {

inline constexpr double kMaxPeakDb = -1.0;   // at velocity 127, at the default master volume
inline constexpr double kFolderBandLu = 3.0; // around the folder's median loudness
inline constexpr double kBankBandLu = 6.0;   // around the bank's median loudness
inline constexpr double kMaxHistoryLu = 2.0; // another preset played before may move one's loudness by this
// A note played again after the preset's own chord may move by this. Oscillators free-running near one
// pitch (VCO-1 and VCO-2 in unison, a slow beat) line up anew on every note, as on the instrument, and a
// note's level follows them by a few LU; voices stacked at exactly one pitch move it by up to 24 LU.
inline constexpr double kMaxNoteAgainLu = 6.0;
inline constexpr double kSilentLufs = -60.0;
// A preset under its loudness band whose peak lies this close to kMaxPeakDb cannot be louder without
// clipping (a sharp attack over a quiet body): its level is as high as it goes.
inline constexpr double kPeakBoundDb = 1.0;
// Two presets closer than this on the fingerprint (dB, RMS over bands and envelope frames) sound alike.
inline constexpr double kMinDistance = 1.0;

std::string FolderOf(const std::string& relativePath);

struct PresetFigures {
  double loudnessLufs[kVelocityCount] = {}; // fresh, note and chord averaged
  double fromFolderLu[kVelocityCount] = {}; // loudness less the folder's median
  double fromBankLu[kVelocityCount] = {};   // loudness less the bank's median
};

struct BankFigures {
  std::vector<PresetFigures> presets; // in the measures' order
  double bankMedianLufs[kVelocityCount] = {};
  std::vector<std::string> faults; // one line per limit a preset passes
};

BankFigures ComputeBankFigures(const std::vector<Measure>& measures);

} // namespace bankcheck
