// Medians per velocity over the bank and over each folder, and the limits checked preset by preset.
#include "tools/bankcheck/BankFigures.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace bankcheck {

namespace {

// Formats up to three numbers; arguments the format does not use are ignored, and text past 255
// characters is cut off.
std::string Line(const char* format, const std::string& path, double a, double b = 0.0, double c = 0.0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return path + ": " + text;
}

} // namespace

// With no '/', find returns npos and the whole path counts as its folder.
std::string FolderOf(const std::string& relativePath) {
  return relativePath.substr(0, relativePath.find('/'));
}

BankFigures ComputeBankFigures(const std::vector<Measure>& measures) {
  BankFigures figures;
  figures.presets.resize(measures.size());
  for (int v = 0; v < kVelocityCount; ++v) {
    std::vector<double> bank;
    std::map<std::string, std::vector<double>> folders;
    for (size_t i = 0; i < measures.size(); ++i) {
      // Only fresh takes set the medians, so history does not shift them.
      const double lufs = measures[i].fresh[v].LoudnessLufs();
      figures.presets[i].loudnessLufs[v] = lufs;
      bank.push_back(lufs);
      folders[FolderOf(measures[i].path)].push_back(lufs);
    }
    std::map<std::string, double> folderMedian;
    for (const auto& [folder, values] : folders)
      folderMedian[folder] = Median(values);
    // Median takes the upper middle for an even count: {-20, -18, -16, -14} gives -16.
    figures.bankMedianLufs[v] = Median(bank);
    for (size_t i = 0; i < measures.size(); ++i) {
      auto& p = figures.presets[i];
      // For example, -16 LUFS in a folder whose median is -18 gives +2 LU.
      p.fromFolderLu[v] = p.loudnessLufs[v] - folderMedian[FolderOf(measures[i].path)];
      p.fromBankLu[v] = p.loudnessLufs[v] - figures.bankMedianLufs[v];
    }
  }
  for (size_t i = 0; i < measures.size(); ++i) {
    const Measure& m = measures[i];
    const PresetFigures& p = figures.presets[i];
    auto& faults = figures.faults;
    if (m.PeakDb() > kMaxPeakDb)
      faults.push_back(Line("peaks at %.1f dBFS", m.path, m.PeakDb()));
    // With the limits -1 and 1, any peak at -2 dBFS or above counts as bound.
    const bool peakBound = m.PeakDb() >= kMaxPeakDb - kPeakBoundDb;
    for (int v = 0; v < kVelocityCount; ++v) {
      const double vel = kVelocities[v];
      if (p.loudnessLufs[v] < kSilentLufs)
        faults.push_back(Line("silent at velocity %.0f (%.1f LUFS)", m.path, vel, p.loudnessLufs[v]));
      // A bound preset is excused only for lying below the band: -4 LU with a -1.5 dBFS peak
      // passes, +4 LU does not.
      if (std::abs(p.fromFolderLu[v]) > kFolderBandLu && !(peakBound && p.fromFolderLu[v] < 0.0))
        faults.push_back(
            Line("%+.1f LU from its folder's median at velocity %.0f", m.path, p.fromFolderLu[v], vel));
      if (std::abs(p.fromBankLu[v]) > kBankBandLu && !(peakBound && p.fromBankLu[v] < 0.0))
        faults.push_back(
            Line("%+.1f LU from the bank's median at velocity %.0f", m.path, p.fromBankLu[v], vel));
    }
    if (m.HistoryLu() > kMaxHistoryLu)
      faults.push_back(Line("what played before moves its loudness by %.1f LU", m.path, m.HistoryLu()));
    if (m.NoteAgainLu() > kMaxNoteAgainLu)
      faults.push_back(Line("its note after its chord moves by %.1f LU", m.path, m.NoteAgainLu()));
    // nearest stays -1 only when the bank holds a single preset; the neighbour's path follows the
    // format's trailing space.
    if (m.nearest >= 0 && m.nearestDistance <= kMinDistance)
      faults.push_back(Line("distance %.2f to its nearest neighbour ", m.path, m.nearestDistance) +
                       measures[static_cast<size_t>(m.nearest)].path);
  }
  // Faults come in preset order, and within a preset in the order of the checks.
  return figures;
}

} // namespace bankcheck
