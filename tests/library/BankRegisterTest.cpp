// The bank check plays each preset in its own register: bass presets and the low ones named outside the
// Bass folder an octave down, the rest around middle C.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "library/FactoryPresetBank.h"
#include "tools/bankcheck/BankRender.h"

namespace {

struct Register {
  const char* path;
  int transpose;
};

const Register kRegisters[] = {
    {"Bass/Acid Squelch.80p", -12},
    {"Brass & Winds/Tuba.80p", -12},
    {"Strings & Choirs/Solo Cello.80p", -12},
    {"Pads/Low Drone Pad.80p", -12},
    {"Brass & Winds/Mellow French Horn.80p", 0},
    {"Pads/Cloud Pad.80p", 0},
    {"- Splits & Layers/Bass and Pad Split.80p", 0},
};

TEST(BankRegister, LowPresetsArePlayedAnOctaveDownTheRestAroundMiddleC) {
  for (const Register& r : kRegisters)
    EXPECT_EQ(bankcheck::RegisterTranspose(r.path), r.transpose) << r.path;
}

// A renamed or moved preset would drop out of the list unnoticed and be measured at middle C.
TEST(BankRegister, EveryLowPresetNamedIsInTheFactoryBank) {
  const auto bank = vlm::FactoryPresetBank();
  for (const auto low : bankcheck::kLowRegisterPresets)
    EXPECT_TRUE(std::any_of(bank.begin(), bank.end(), [&](const auto& row) {
      return row.relativePath == low;
    })) << low;
}

} // namespace
