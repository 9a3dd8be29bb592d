// Tone part: voice allocation per assign mode and voice limit, stacking and thinning, mono key stack, hold
// and pedal.
#include "engine/voice/TonePart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

using namespace vlm::dsp;

namespace {

// Tests share the one part in declaration order, so each test relies on SetUp for its starting
// state.
class TonePartTest : public ::testing::Test {
protected:
  // One part for the whole suite: it is large, and Prepare brings it back to silence.
  static void SetUpTestSuite() { part = new TonePart(); }
  static void TearDownTestSuite() {
    delete part;
    part = nullptr;
  }
  // SetUp resets only the assign mode, hold mode, limit, detune, level and cutoff, then calls
  // Prepare. Other settings, such as LFO sync, tempo, envelope release, VCO2 range, pulse width
  // and the hold pedal, carry into later tests unless a test puts them back.
  void SetUp() override {
    part->mAssignMode = TonePart::kPoly1;
    part->SetHoldMode(TonePart::kHoldMidi);
    part->SetVoiceLimit(8);
    part->SetUnisonDetune(0.0);
    part->SetVcaLevel(1.0);
    part->SetVcfCutoff(3000.0);
    part->Prepare(48000.0);
  }

  // Voices that hold the key (down or latched).
  static std::vector<int> HeldVoices(int key) {
    std::vector<int> v;
    for (int i = 0; i < TonePart::kVoiceCount; ++i)
      if (part->VoiceHeld(i) && part->VoiceKey(i) == key)
        v.push_back(i);
    return v;
  }
  // Counts over all kVoiceCount voices, not just up to the voice limit, so a held voice above the
  // limit would show up here.
  static int HeldCount() {
    int n = 0;
    for (int i = 0; i < TonePart::kVoiceCount; ++i)
      n += part->VoiceHeld(i) ? 1 : 0;
    return n;
  }
  // Feeds a zero input sample by sample, so envelopes and LFOs advance by `samples` at the
  // prepared rate.
  static void Render(int samples) {
    for (int i = 0; i < samples; ++i)
      part->RenderSample(0.0);
  }

  static TonePart* part;
};

TonePart* TonePartTest::part = nullptr;

// With the limit at 8, keys 60 to 67 take voices 0 to 7 in order.
TEST_F(TonePartTest, Poly1StealsTheOldestKeyOrFirstAReleasedVoice) {
  for (int k = 0; k < 8; ++k)
    part->NoteOn(60 + k, 1.0);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(part->VoiceKey(k), 60 + k);
  part->NoteOn(70, 1.0); // ninth key: the voice of the first key pressed
  EXPECT_EQ(HeldVoices(70), std::vector<int>{0});
  Render(100);
  part->NoteOff(65); // voice 5 releases but still sounds
  Render(10);
  EXPECT_TRUE(part->GetVoice(5).IsActive());
  // Voice 5 is released and voice 1 holds the oldest key still down. The new key goes to voice 5,
  // so a released voice wins over stealing a held one.
  part->NoteOn(71, 1.0);
  EXPECT_EQ(HeldVoices(71), std::vector<int>{5});
  // The limit also bounds the search: voices above it stay unused.
  for (int i = 8; i < TonePart::kVoiceCount; ++i)
    EXPECT_FALSE(part->GetVoice(i).IsActive());
}

// Key 62 takes voice 0 and key 60 takes voice 1. The repeated 60 retriggers voice 1 instead of
// taking the free voice 2.
TEST_F(TonePartTest, Poly1RetriggersTheVoiceThatPlaysTheKeyEvenInRelease) {
  part->NoteOn(62, 1.0);
  part->NoteOn(60, 1.0);
  part->NoteOn(60, 0.5);
  EXPECT_EQ(HeldVoices(60), std::vector<int>{1});
  Render(100);
  part->NoteOff(60);
  Render(10);
  ASSERT_TRUE(part->GetVoice(1).IsActive());
  part->NoteOn(60, 1.0); // voice 2 is free, but voice 1 still plays the key
  EXPECT_EQ(HeldVoices(60), std::vector<int>{1});
  // Voice 0 still holds 62 and voice 1 holds 60, so the retrigger took no extra voice.
  EXPECT_EQ(HeldCount(), 2);
}

// With the limit at 8, each new key halves the stack: 8, then 4 and 4, then 2 per key. Each older
// key keeps its newest voices.
TEST_F(TonePartTest, Unison2StacksEightThenFourPlusFourThenTwoEach) {
  part->mAssignMode = TonePart::kUnison2;
  part->NoteOn(60, 1.0);
  EXPECT_EQ(HeldVoices(60).size(), 8u);
  part->NoteOn(64, 1.0);
  // The four oldest voices of the first key were released and taken by the second key.
  EXPECT_EQ(HeldVoices(60), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(HeldVoices(64), (std::vector<int>{0, 1, 2, 3}));
  // After this key 6 voices are held, so two voices of the limit of 8 are left unheld.
  part->NoteOn(67, 1.0);
  EXPECT_EQ(HeldVoices(60), (std::vector<int>{6, 7}));
  EXPECT_EQ(HeldVoices(64), (std::vector<int>{2, 3}));
  EXPECT_EQ(HeldVoices(67).size(), 2u);
  EXPECT_EQ(HeldCount(), 6);
}

TEST_F(TonePartTest, Poly2GivesFourVoicesPerKeyUntilTheLimitThinsEveryKeyToOne) {
  part->mAssignMode = TonePart::kPoly2;
  part->NoteOn(60, 1.0);
  part->NoteOn(64, 1.0);
  EXPECT_EQ(HeldVoices(60).size(), 4u);
  EXPECT_EQ(HeldVoices(64).size(), 4u);
  part->NoteOn(67, 1.0); // 3 keys x 4 > 8
  // Each key keeps one voice rather than some keys keeping four.
  EXPECT_EQ(HeldVoices(60).size(), 1u);
  EXPECT_EQ(HeldVoices(64).size(), 1u);
  EXPECT_EQ(HeldVoices(67).size(), 1u);
  // The newest voice of each key survives the thinning.
  EXPECT_EQ(HeldVoices(60), std::vector<int>{3});
  EXPECT_EQ(HeldVoices(64), std::vector<int>{7});
}

TEST_F(TonePartTest, StackSizesFollowTheVoiceLimitAndKeyCount) {
  // Cases are run in sequence on the shared part. In the Poly2 case with limit 16, four keys take
  // 4 voices each (16 in all); the fifth key thins every key to one voice, which leaves 5 held.
  struct Case {
    std::uint8_t mode;
    int limit;
    std::vector<std::size_t> perKeyAfterEachNote; // voices held by the newest key
    int heldAtEnd;
  } cases[] = {
      {TonePart::kUnison2, 32, {24, 16, 8, 8, 4}, 20}, // 24 at most on one key
      {TonePart::kUnison2, 4, {4, 2, 1, 1, 1}, 4},
      {TonePart::kUnison2, 1, {1, 1, 1}, 1},
      {TonePart::kPoly2, 3, {1, 1, 1, 1}, 3},
      {TonePart::kPoly2, 16, {4, 4, 4, 4, 1}, 5},
      {TonePart::kPoly1, 2, {1, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    // TEST_F runs SetUp once per test, so it is called again here to reset the part before each
    // case.
    SetUp();
    part->mAssignMode = c.mode;
    part->SetVoiceLimit(c.limit);
    for (std::size_t k = 0; k < c.perKeyAfterEachNote.size(); ++k) {
      part->NoteOn(60 + static_cast<int>(k), 1.0);
      EXPECT_EQ(HeldVoices(60 + static_cast<int>(k)).size(), c.perKeyAfterEachNote[k])
          << "mode " << int(c.mode) << " limit " << c.limit << " key " << k;
    }
    EXPECT_EQ(HeldCount(), c.heldAtEnd) << "mode " << int(c.mode) << " limit " << c.limit;
  }
}

// In Unison2, eight stacked voices get offsets placed symmetrically around zero, scaled by 53 at a
// detune of 1.0, and each gets a drift of 3.0.
TEST_F(TonePartTest, StackedVoicesSpreadTheirDetuneAndUnisonDrifts) {
  part->SetUnisonDetune(1.0);
  part->mAssignMode = TonePart::kUnison2;
  part->NoteOn(60, 1.0);
  const double expected[] = {-1.0, -0.78, -0.55, -0.32, 0.32, 0.55, 0.78, 1.0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(part->GetVoice(i).StackDetune(), expected[i] * 53.0, 1e-12);
    EXPECT_EQ(part->GetVoice(i).DriftAmount(), 3.0);
  }
  part->AllNotesOff();
  Render(48000);
  // In Poly2 the four voices of a key spread as ±12 and ±0.55·12 and carry no drift.
  part->mAssignMode = TonePart::kPoly2;
  part->NoteOn(62, 1.0);
  std::multiset<double> detunes;
  for (int i : HeldVoices(62)) {
    detunes.insert(part->GetVoice(i).StackDetune());
    EXPECT_EQ(part->GetVoice(i).DriftAmount(), 0.0);
  }
  EXPECT_EQ(detunes, (std::multiset<double>{-12.0, -0.55 * 12.0, 0.55 * 12.0, 12.0}));
  // "Poly-1" puts a stolen voice back in tune.
  part->mAssignMode = TonePart::kPoly1;
  part->AllNotesOff();
  part->NoteOn(70, 1.0);
  const std::vector<int> v = HeldVoices(70);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(part->GetVoice(v[0]).StackDetune(), 0.0);
}

// Unison1 stacks at most 24 voices even with a limit of 32.
TEST_F(TonePartTest, Unison1StacksUpToTwentyFourVoicesAndMovesThemLegato) {
  part->mAssignMode = TonePart::kUnison1;
  part->SetVoiceLimit(32);
  part->NoteOn(60, 1.0);
  // The second key takes all 24 voices, and the first key keeps none.
  EXPECT_EQ(HeldVoices(60).size(), 24u);
  part->NoteOn(64, 1.0);
  EXPECT_EQ(HeldVoices(64).size(), 24u);
  EXPECT_TRUE(HeldVoices(60).empty());
  part->NoteOff(64); // back to the key still down
  EXPECT_EQ(HeldVoices(60).size(), 24u);
  EXPECT_EQ(part->SoundingKey(), 60);
  part->NoteOff(60);
  EXPECT_EQ(HeldCount(), 0);
  EXPECT_EQ(part->SoundingKey(), -1);
}

// Solo sounds on voice 0 only, and the newest key sounds.
TEST_F(TonePartTest, SoloFallsBackToTheLowestKeyStillDown) {
  part->mAssignMode = TonePart::kSolo;
  part->NoteOn(60, 1.0);
  part->NoteOn(64, 1.0);
  part->NoteOn(62, 1.0);
  EXPECT_EQ(part->VoiceKey(0), 62);
  part->NoteOff(64); // not the sounding key: nothing changes
  EXPECT_EQ(part->VoiceKey(0), 62);
  // Releasing the sounding 64 leaves 60 and 62 down. The voice falls back to 60, the lowest key,
  // not to 62, the newest.
  part->NoteOn(64, 1.0);
  part->NoteOff(64);
  EXPECT_EQ(part->VoiceKey(0), 60);
  EXPECT_EQ(HeldCount(), 1);
  part->NoteOff(62);
  part->NoteOff(60);
  EXPECT_EQ(HeldCount(), 0);
}

// Keys 0 to 127 fill the key stack.
TEST_F(TonePartTest, TheKeyStackHoldsAtMost128KeysButTheExtraKeyStillSounds) {
  part->mAssignMode = TonePart::kSolo;
  for (int k = 0; k < 128; ++k)
    part->NoteOn(k, 1.0);
  EXPECT_EQ(part->StackedKeyCount(), 128);
  part->NoteOn(200, 1.0); // a 129th distinct key (the part does not check the key range)
  EXPECT_EQ(part->StackedKeyCount(), 128);
  // Key 200 still sounds even though the stack has no room for it. Releasing it falls back to the
  // lowest stacked key, 0.
  EXPECT_EQ(part->VoiceKey(0), 200);
  part->NoteOff(200);
  EXPECT_EQ(part->VoiceKey(0), 0);
}

// Under kHoldOn, note-offs leave both voices held. Switching back to kHoldMidi releases them at
// once.
TEST_F(TonePartTest, HoldModeOnIgnoresNoteOffsUntilLeft) {
  part->SetHoldMode(TonePart::kHoldOn);
  part->NoteOn(60, 1.0);
  part->NoteOn(64, 1.0);
  part->NoteOff(60);
  part->NoteOff(64);
  EXPECT_EQ(HeldCount(), 2);
  part->SetHoldMode(TonePart::kHoldMidi);
  EXPECT_EQ(HeldCount(), 0);
  EXPECT_TRUE(part->GetVoice(0).Env2().IsRelease());
}

// With the pedal down, a note-off turns voice 0 from held to sustained, and Env2 does not enter
// release until the pedal goes up.
TEST_F(TonePartTest, PedalSustainsReleasedKeysUntilItGoesUp) {
  part->SetHoldPedal(true);
  part->NoteOn(60, 1.0);
  part->NoteOff(60);
  EXPECT_TRUE(part->VoiceSustained(0));
  EXPECT_FALSE(part->VoiceHeld(0));
  Render(100);
  EXPECT_FALSE(part->GetVoice(0).Env2().IsRelease());
  part->SetHoldPedal(false);
  EXPECT_FALSE(part->VoiceSustained(0));
  EXPECT_TRUE(part->GetVoice(0).Env2().IsRelease());
  // With hold mode "Off" the pedal is ignored.
  part->SetHoldMode(TonePart::kHoldOff);
  // Voice 0 is still sounding its release, so key 62 lands on voice 1. Under kHoldOff the note-off
  // neither sustains it nor keeps it held.
  part->SetHoldPedal(true);
  part->NoteOn(62, 1.0);
  part->NoteOff(62);
  EXPECT_TRUE(HeldVoices(62).empty());
  EXPECT_FALSE(part->VoiceSustained(1));
}

// A release of 1.0 lets voice 0 finish within the 4800 samples (100 ms at 48 kHz). A finished
// voice then reports key -1.
TEST_F(TonePartTest, AFinishedVoiceFreesItsKey) {
  for (int i = 0; i < TonePart::kVoiceCount; ++i)
    part->GetVoice(i).Env2().SetRelease(1.0);
  part->NoteOn(60, 1.0);
  Render(100);
  part->NoteOff(60);
  Render(4800);
  EXPECT_FALSE(part->GetVoice(0).IsActive());
  EXPECT_EQ(part->VoiceKey(0), -1);
  // The shared part keeps these envelope settings, so the test sets them back before later tests
  // run.
  for (int i = 0; i < TonePart::kVoiceCount; ++i)
    part->GetVoice(i).Env2().SetRelease(300.0);
}

// The part marked as second gives voice i a VCO phase of the fractional part of
// (i+1)·0.6180339887498949 and a detune against the first part. For voice 0, f =
// 0.8778776662466927, and the fractional part gives (2·0.87788 − 1)·1.5 ≈ 1.1336 cents.
TEST_F(TonePartTest, SecondPartScattersPhasesDetunesAndSeedsDriftPastTheFirst) {
  auto lower = std::make_unique<TonePart>();
  lower->mSecondPart = 1;
  lower->Prepare(48000.0);
  lower->SetVoiceLimit(32);
  part->SetVoiceLimit(32);
  for (int i = 0; i < TonePart::kVoiceCount; ++i) {
    lower->NoteOn(40 + i, 1.0);
    part->NoteOn(40 + i, 1.0);
  }
  for (int i = 0; i < TonePart::kVoiceCount; ++i) {
    const double j = i + 1;
    const double phase = j * 0.6180339887498949 - std::floor(j * 0.6180339887498949);
    EXPECT_EQ(lower->GetVoice(i).Vco1().Phase(), phase);
    EXPECT_EQ(lower->GetVoice(i).Vco2().Phase(), phase);
    const double f = j * 0.7548776662466927 + 0.123;
    const double cents = (2.0 * (f - std::floor(f)) - 1.0) * 1.5;
    EXPECT_NEAR(1200.0 * std::log2(lower->GetVoice(i).Base1Hz() / part->GetVoice(i).Base1Hz()), cents, 1e-9);
  }
}

// Noise on VCO2 counts as noise in use; a square does not.
TEST_F(TonePartTest, SettersReachEveryVoiceAndPulseWidthUsesItsKnobCurve) {
  part->SetVco2Waveform(Vco::kNoise);
  EXPECT_TRUE(part->NoiseInUse());
  part->SetVco2Waveform(Vco::kSquare);
  EXPECT_FALSE(part->NoiseInUse());
  part->SetVco2Range(5);
  part->SetPulseWidth(0.0);
  part->NoteOn(60, 1.0);
  part->RenderSample(0.0);
  EXPECT_NEAR(part->GetVoice(0).Vco1().PulseWidth(), 0.0, 1e-15); // knob 0: c = 100 -> width 0
  part->SetPulseWidth(50.0);
  part->RenderSample(0.0);
  EXPECT_EQ(part->GetVoice(0).Vco1().PulseWidth(), 0.5);
  part->SetPulseWidth(2.5); // c = 95: the end of the linear part
  part->RenderSample(0.0);
  EXPECT_NEAR(part->GetVoice(0).Vco1().PulseWidth(), 0.014, 1e-12);
  // Voice 31 lies above the limit of 8 and never played, yet its VCO2 still sits 4 times VCO1 at
  // range 5, so the setter reaches idle voices too.
  EXPECT_NEAR(part->GetVoice(31).Base2Hz() / part->GetVoice(31).Base1Hz(), 4.0, 1e-12);
}

// A rate of 0 falls back to 48000.
TEST_F(TonePartTest, PreparesAtFortyEightKilohertzWithoutARateAndStaysStableAtLowRates) {
  part->Prepare(0.0);
  EXPECT_EQ(part->SampleRate(), 48000.0);
  // At 22.05 kHz the 14.7 kHz shelf would lie above Nyquist; its design is held below it.
  part->Prepare(22050.0);
  part->NoteOn(60, 1.0);
  part->NoteOn(96, 1.0);
  double peak = 0.0;
  for (int i = 0; i < 22050; ++i)
    peak = std::max(peak, std::fabs(part->RenderSample(0.0)));
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_LT(peak, 10.0);
  // Over one second the output must stay finite and below 10 while still sounding above 0.01.
  EXPECT_GT(peak, 0.01);
}

// With sync on, the first note restarts LFO1 at phase 0. A second note while the first is held
// leaves the phase running.
TEST_F(TonePartTest, SyncedLfosRestartAtTheFirstNoteOnly) {
  part->SetLfo1Sync(true);
  Render(1000);
  EXPECT_GT(part->Lfo1().Phase(), 0.0);
  part->NoteOn(60, 1.0);
  EXPECT_EQ(part->Lfo1().Phase(), 0.0);
  Render(1000);
  part->NoteOn(64, 1.0);
  EXPECT_GT(part->Lfo1().Phase(), 0.0);
  EXPECT_NEAR(part->Lfo1().RateHz(), 2.0, 1e-12); // "1/4" at 120 BPM
  // Synced, the rate scales with tempo: 2 Hz at 120 BPM becomes 2·90/120 = 1.5 Hz. Unsynced, LFO1
  // returns to its 5 Hz rate.
  part->SetTempo(90.0);
  EXPECT_NEAR(part->Lfo1().RateHz(), 1.5, 1e-12);
  part->SetLfo1Sync(false);
  EXPECT_NEAR(part->Lfo1().RateHz(), 5.0, 1e-12);
}

} // namespace
