// Renders bank presets through the processor exactly as the editor page loads them, and measures what a
// player hears while browsing: peak, held level, loudness and a fingerprint of spectrum and level envelope.
#pragma once

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/FactoryPresetBank.h"

class Velmora;

namespace bankcheck {

// What a player plays on a preset just opened: one note held, released, then the chord 36, 60, 64, 67 held
// and released, then the note again as before, in the preset's own register (bass presets an octave lower),
// at one velocity. On a processor of its own at velocity 127 it then strikes two chords that span the
// keyboard whatever the register, 36, 60, 64, 67 and an octave up, for their peaks.
struct Phrase {
  double holdSeconds = 4.0;
  double releaseSeconds = 3.0; // at most: a release ends early once it has fallen silent
  // The spanning chords peak at their attacks: they are held briefly and let go briefly.
  double spanHoldSeconds = 1.5;
  double spanReleaseSeconds = 0.5;
  bool keepAudio = false; // keep the rendered phrase in the measure (for listening)
  // The velocities (from the first) also played right after another preset. A load leaves nothing of the
  // sound before, so one velocity shows a fault there as well as both; the level test plays one.
  int afterVelocities = 2;
};

// The velocities every preset is heard at.
inline constexpr int kVelocities[] = {100, 127};
inline constexpr int kVelocityCount = 2;
// The velocity the chords that span the keyboard are played at.
inline constexpr int kSpanVelocity = 127;

// Integrated loudness (EBU R128, LUFS) and sample peak (dBFS) of a held sound and its release.
struct Segment {
  double loudnessLufs = -120.0;
  double peakDb = -120.0;
};

// One phrase at one velocity: the note, the chord and the note once more after the chord, which tells
// whether what the preset itself played before moves a note; and the peak of the spanning chords when they
// were played.
struct Take {
  Segment note, chord, noteAgain;
  double spanPeakDb = -120.0;
  double LoudnessLufs() const { return 0.5 * (note.loudnessLufs + chord.loudnessLufs); }
  double PeakDb() const { return std::max({note.peakDb, chord.peakDb, noteAgain.peakDb, spanPeakDb}); }
};

struct Measure {
  std::string path;
  int transpose = 0;
  Take fresh[kVelocityCount];      // from a processor that has played nothing before
  Take after[kVelocityCount];      // right after another preset played on the same processor
  int afterCount = 0;              // the takes in `after`
  std::vector<double> fingerprint; // of the fresh take at velocity 100
  int nearest = -1;                // index of the closest preset by fingerprint
  double nearestDistance = 0.0;
  std::vector<double> left, right; // the fresh phrase at velocity 100, when asked for

  double PeakDb() const;
  // How far another preset played before moves the note's or the chord's loudness at the velocities played
  // after one, LU.
  double HistoryLu() const;
  // How far the note's loudness moves when it comes again after the preset's own chord, LU.
  double NoteAgainLu() const;
};

// Presets outside Bass/ that live an octave down: low instruments and parts written for the low register.
inline constexpr std::string_view kLowRegisterPresets[] = {
    "Brass & Winds/Low Brass Section.80p",
    "Brass & Winds/Tuba.80p",
    "Pads/Low Drone Pad.80p",
    "Sequences & Arps/Mono Arp Bass.80p",
    "Strings & Choirs/Low Voices.80p",
    "Strings & Choirs/Solo Cello.80p",
};

// Semitones a preset is played at away from the middle register: its folder, or kLowRegisterPresets, says
// where it lives.
int RegisterTranspose(const std::string& relativePath);

// Owns a processor and a private preset root (with its own HOME); loads presets from that root by the
// page's "loadPatch" action. Threads: one thread per instance; loads are serialised across instances.
class BankRenderer {
public:
  explicit BankRenderer(const std::filesystem::path& root);
  ~BankRenderer();
  BankRenderer(const BankRenderer&) = delete;
  BankRenderer& operator=(const BankRenderer&) = delete;

  // The preset as the page loads it, over whatever the processor holds now.
  bool Load(const std::string& relativePath);
  // Loads the preset before each velocity's phrase and plays it, with the spanning chords when asked;
  // false when it is not a patch document.
  bool Play(const std::string& relativePath, const Phrase& phrase, Take (&takes)[kVelocityCount],
            Measure* keep = nullptr, int velocities = kVelocityCount, bool spanChords = false);
  // The document the program would save now (after Load).
  std::string SavedDocumentText();
  Velmora& Processor() { return *mProcessor; }

private:
  std::filesystem::path mRoot;
  Velmora* mProcessor;
};

// Points HOME and the XDG folders at `home` (documents, settings), so the processor's preset root is
// home/Documents/Velmora; returns that root. Call before the first processor is made.
std::filesystem::path UsePrivateHome(const std::filesystem::path& home);

// Installs rows into the root (nothing that exists is touched).
void InstallRows(const std::filesystem::path& root, std::span<const vlm::FactoryPresetRow> rows);

// Every .80p under a folder, one folder deep, as bank rows in byte order of their paths.
std::vector<vlm::FactoryPresetRow> ReadBankFolder(const std::filesystem::path& folder);

// Renders every row twice: on a processor of its own (the spanning chords too), and on one of `lanes`
// processors side by side, lane k taking rows k, k + lanes, ... in order (so that each row plays right after
// another); results in row order, nearest neighbours filled in. The same lane count gives the same measures.
std::vector<Measure> RenderBank(const std::filesystem::path& root,
                                std::span<const vlm::FactoryPresetRow> rows, const Phrase& phrase, int lanes);

// The lane count of the bank's level test and the tool's default, so that both measure alike.
inline constexpr int kDefaultLanes = 2;

double FingerprintDistance(const std::vector<double>& a, const std::vector<double>& b);

double Median(std::vector<double> values);

// The measure's phrase as a 32-bit float stereo WAV file at 48 kHz.
bool WriteWav(const std::filesystem::path& path, const Measure& measure);

} // namespace bankcheck
