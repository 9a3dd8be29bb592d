// The shipped bank as a player browses it: every preset loaded as the editor page loads it, at the default
// master volume, holds one note and the chord 36, 60, 64, 67 for 4 s each and lets them go, then the note
// again, at velocities 100 and 127 on a processor of its own, and at 100 right after another preset; at 127
// on its own processor it also strikes 36, 60, 64, 67 and the same an octave up, wherever its register
// lies, since low and high notes together can pass full scale where its own chord does not. None passes
// -1 dBFS, none is silent, each sits within 3 LU of its folder's median and 6 LU of the bank's (EBU
// R128 integrated loudness), another preset played before moves none by more than 2 LU and its own chord
// its note by no more than 6 LU, no two sound alike, and each saves back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "library/FactoryPresetBank.h"
#include "tests/library/InstalledFactoryBank.h"
#include "tools/bankcheck/BankFigures.h"
#include "tools/bankcheck/BankRender.h"

namespace {

namespace fs = std::filesystem;

using FactoryPresetLevels = InstalledFactoryBank<>;

TEST_F(FactoryPresetLevels, EveryPresetIsHeardBelowFullScaleWithinItsFolderAndTheBank) {
  const auto bank = vlm::FactoryPresetBank();
  ASSERT_FALSE(bank.empty());
  bankcheck::Phrase phrase;
  phrase.afterVelocities = 1;
  const auto measures = bankcheck::RenderBank(*root, bank, phrase, bankcheck::kDefaultLanes);
  const auto figures = bankcheck::ComputeBankFigures(measures);
  for (const auto& fault : figures.faults)
    ADD_FAILURE() << fault;
}

// A factory preset opened and saved again is the same document: what ships is what the program writes.
TEST_F(FactoryPresetLevels, EveryPresetSavesBackAsTheSameDocument) {
  bankcheck::BankRenderer renderer(*root);
  for (const auto& row : vlm::FactoryPresetBank()) {
    ASSERT_TRUE(renderer.Load(row.relativePath)) << row.relativePath;
    EXPECT_EQ(row.documentText, renderer.SavedDocumentText()) << row.relativePath;
  }
}

} // namespace
