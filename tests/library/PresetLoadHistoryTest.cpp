// A preset opened from the library sounds as it does on a processor that has played nothing: loading it
// leaves nothing of the preset played before (voices, oscillator phases, LFOs); and a note it plays again
// after its own chord is as loud as the first.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/FactoryPresetBank.h"
#include "tests/library/InstalledFactoryBank.h"
#include "tools/bankcheck/BankFigures.h"
#include "tools/bankcheck/BankRender.h"

namespace {

namespace fs = std::filesystem;

struct History {
  std::vector<const char*> before; // played in this order
  const char* preset;
};

void PrintTo(const History& h, std::ostream* os) {
  *os << h.preset << " after";
  for (const char* path : h.before)
    *os << " " << path;
}

// Stacked voices make a single note's level hang on how their oscillators line up.
const History kHistories[] = {
    {{"Pads/Cloud Pad.80p"}, "Keys & Organs/Tine Piano.80p"},
    {{"Keys & Organs/Funk Clav.80p"}, "Keys & Organs/Tine Piano.80p"},
    {{"Bass/Acid Squelch.80p"}, "Pads/Cloud Pad.80p"},
    // A resonant noise sweep: what its voices derive from their settings must not come from the sound before.
    {{"FX & Noises/Laser Zap.80p"}, "FX & Noises/Noise Sweep.80p"},
    // A digital chorus of three voices, another effect in its slot, then one of four voices.
    {{"Keys & Organs/Glass Keys.80p", "Keys & Organs/Tine Piano.80p"}, "Pads/Digital Chorus Pad.80p"},
};

constexpr double kSameLu = 0.5;

using PresetLoadHistory = InstalledFactoryBank<::testing::TestWithParam<History>>;

TEST_P(PresetLoadHistory, APresetLoadedAfterAnotherSoundsAsOnAFreshProcessor) {
  const History h = GetParam();
  bankcheck::Phrase phrase;
  phrase.holdSeconds = 1.0;
  phrase.releaseSeconds = 1.0;
  bankcheck::Take fresh[bankcheck::kVelocityCount], after[bankcheck::kVelocityCount],
      played[bankcheck::kVelocityCount];
  bankcheck::BankRenderer first(*root);
  ASSERT_TRUE(first.Play(h.preset, phrase, fresh));
  bankcheck::BankRenderer second(*root);
  for (const char* before : h.before)
    ASSERT_TRUE(second.Play(before, phrase, played));
  ASSERT_TRUE(second.Play(h.preset, phrase, after));
  for (int v = 0; v < bankcheck::kVelocityCount; ++v) {
    EXPECT_NEAR(after[v].note.loudnessLufs, fresh[v].note.loudnessLufs, kSameLu)
        << ::testing::PrintToString(h) << ", one note at velocity " << bankcheck::kVelocities[v];
    EXPECT_NEAR(after[v].chord.loudnessLufs, fresh[v].chord.loudnessLufs, kSameLu)
        << ::testing::PrintToString(h) << ", the chord at velocity " << bankcheck::kVelocities[v];
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetLoadHistory, ::testing::ValuesIn(kHistories));

// Presets that once stacked each key on voices at one pitch (Poly-2 with no unison detune): how their
// oscillators lined up after the chord set the note's level.
const char* const kNotesAfterTheirChord[] = {
    "Keys & Organs/Tine Piano.80p",
    "Keys & Organs/Marimba.80p",
    "Keys & Organs/Music Box.80p",
};

using PresetOwnHistory = InstalledFactoryBank<::testing::TestWithParam<const char*>>;

TEST_P(PresetOwnHistory, ANotePlayedAgainAfterThePresetsChordIsAsLoudAsTheFirst) {
  bankcheck::Phrase phrase; // the bank check's: the chord's release runs out before the note comes again
  bankcheck::Take takes[bankcheck::kVelocityCount];
  bankcheck::BankRenderer renderer(*root);
  ASSERT_TRUE(renderer.Play(GetParam(), phrase, takes));
  for (int v = 0; v < bankcheck::kVelocityCount; ++v)
    EXPECT_NEAR(takes[v].noteAgain.loudnessLufs, takes[v].note.loudnessLufs, bankcheck::kMaxHistoryLu)
        << GetParam() << " after its chord at velocity " << bankcheck::kVelocities[v];
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetOwnHistory, ::testing::ValuesIn(kNotesAfterTheirChord));

} // namespace
