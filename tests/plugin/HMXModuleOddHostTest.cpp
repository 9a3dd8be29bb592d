// Odd host calls and playing habits that must leave no note sounding in the built module: the hold pedal
// let go after "Hold" left "MIDI", a block without output buffers, an Initialize without a controller, a
// tempo no song has, and a MIDI thru longer than the output's room.
#include "HostPlaying.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;
using namespace plugintest;

using HMXModuleOddHostTest = PlayingModuleTest;

// The keys of both parts (below and above the default split point) under the pedal; "Hold" leaves
// "MIDI" by the road given; then pedal up and keys up.
struct KeyMode {
  double normalized;
  const char* shown;
};
constexpr KeyMode kKeyModes[] = {{1.0, "Dual"}, {2.0 / 3.0, "Split-1"}};

float TailAfterHoldLeftMidiUnderThePedal(HostInstance& instance, const std::function<void()>& leaveMidi) {
  float peak = instance.Render({Pedal(true), Packet(0x90, 48, 110), Packet(0x90, 72, 110)});
  for (int b = 0; b < 10; ++b)
    peak = std::max(peak, instance.Render({}));
  EXPECT_GT(peak, 0.01f) << "the keys sound";
  leaveMidi();
  instance.Render({});
  instance.Render({Pedal(false)});
  instance.Render({Packet(0x80, 48, 0), Packet(0x80, 72, 0)});
  return Tail(instance);
}

TEST_F(HMXModuleOddHostTest, ThePedalLetGoAfterHoldLeftMidiByHostAutomationEndsEveryNote) {
  for (const KeyMode mode : kKeyModes) {
    auto instance = loaded.NewInstance();
    ASSERT_NE(instance, nullptr);
    Choose(*instance, kKeyModeID, mode.normalized, mode.shown);
    const float tail =
        TailAfterHoldLeftMidiUnderThePedal(*instance, [&] { Choose(*instance, kHoldID, 1.0, "Off"); });
    EXPECT_LT(tail, kSilence) << mode.shown;
  }
}

TEST_F(HMXModuleOddHostTest, ThePedalLetGoAfterARestoredStateWithHoldOffEndsEveryNote) {
  for (const KeyMode mode : kKeyModes) {
    auto source = loaded.NewInstance();
    ASSERT_NE(source, nullptr);
    Choose(*source, kKeyModeID, mode.normalized, mode.shown);
    Choose(*source, kHoldID, 1.0, "Off");
    std::string error;
    const std::vector<uint8_t> saved = source->SaveState(error);
    ASSERT_FALSE(saved.empty()) << error;

    auto instance = loaded.NewInstance();
    ASSERT_NE(instance, nullptr);
    Choose(*instance, kKeyModeID, mode.normalized, mode.shown);
    const float tail = TailAfterHoldLeftMidiUnderThePedal(
        *instance, [&] { EXPECT_TRUE(instance->RestoreState(saved, error)) << error; });
    EXPECT_LT(tail, kSilence) << mode.shown;
  }
}

TEST_F(HMXModuleOddHostTest, HoldOnStillHoldsTheNotesItsKeysLetGo) {
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  Choose(*instance, kKeyModeID, 1.0, "Dual");
  const float tail =
      TailAfterHoldLeftMidiUnderThePedal(*instance, [&] { Choose(*instance, kHoldID, 0.5, "On"); });
  EXPECT_GT(tail, 0.01f) << "Hold \"On\" let its notes go";
  Choose(*instance, kHoldID, 0.0, "MIDI");
  EXPECT_LT(Tail(*instance), kSilence) << "Hold left \"On\" with every key up";
}

TEST_F(HMXModuleOddHostTest, ANoteOfABlockWithoutOutputBuffersFallsDueInItsBlock) {
  // The note-on late in the block without buffers, its release early in the next, proper block.
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  instance->Render({});
  instance->SetAudioOutputField(false);
  instance->Render({Packet(0x90, 60, 110, 100)});
  instance->SetAudioOutputField(true);
  instance->Render({Packet(0x80, 60, 0, 0)});
  EXPECT_LT(Tail(*instance), kSilence);
}

TEST_F(HMXModuleOddHostTest, AnInitializeWithoutAControllerIsRefusedAndTheRealOneStillWorks) {
  const auto& procs = loaded.host.record.createProcs;
  ASSERT_TRUE(procs.count(0) && loaded.host.record.processProc);
  HostInstance instance(procs.at(0), loaded.host.record.processProc, kRate, kFrames);
  std::string error;
  ASSERT_TRUE(instance.Make(error)) << error;
  EXPECT_NE(instance.Effect()->Initialize(nullptr), HMX_SUCCESS);
  ASSERT_EQ(instance.Initialize(), HMX_SUCCESS);
  float peak = instance.Render({Packet(0x90, 60, 110)});
  for (int b = 0; b < 10; ++b)
    peak = std::max(peak, instance.Render({}));
  EXPECT_GT(peak, 0.05f) << "the instance does not sound";
  instance.Render({Packet(0x80, 60, 0)});
  EXPECT_LT(Tail(instance), kSilence);
}

TEST_F(HMXModuleOddHostTest, AnArpeggioAtATempoNoSongHasEndsWhenItsKeyIsLetGo) {
  for (const double bpm : {1e-300, 1e-3, 1e12}) {
    auto instance = loaded.NewInstance();
    ASSERT_NE(instance, nullptr);
    Choose(*instance, "118", 12.0 / 15.0, "Arpeggiator"); // the first slot's type, one of 16 ids
    instance->SetTempo(bpm);
    float peak = instance->Render({Packet(0x90, 60, 110)});
    for (int b = 0; b < 40; ++b)
      peak = std::max(peak, instance->Render({}));
    EXPECT_GT(peak, 0.01f) << bpm << " BPM: the arpeggio sounds";
    instance->Render({Packet(0x80, 60, 0)});
    EXPECT_LT(Tail(*instance), kSilence) << bpm << " BPM";
  }
}

// 1024 notes and a controller through in one block: one more message than the output had room for.
std::vector<HMX_MIDIPacket> ThousandNotesAndAController() {
  std::vector<HMX_MIDIPacket> packets{Packet(0xB0, 1, 64)};
  for (int i = 0; i < 1024; ++i) {
    const auto channel = uint8_t(i / 128);
    const auto key = uint8_t((61 + i) % 128); // the last is key 60
    packets.push_back(Packet(uint8_t(0x90 | channel), key, 100));
    packets.push_back(Packet(uint8_t(0x80 | channel), key, 0));
  }
  return packets;
}

// Note-ons minus note-offs per channel and key of what left the module.
std::map<std::pair<int, int>, int> OpenNotes(const std::vector<HMX_MIDIPacket>& out) {
  std::map<std::pair<int, int>, int> open;
  for (const HMX_MIDIPacket& p : out) {
    const int kind = p.data[0] >> 4;
    const std::pair<int, int> note{p.data[0] & 0x0F, p.data[1]};
    if (kind == 9 && p.data[2] > 0)
      ++open[note];
    else if (kind == 8 || kind == 9)
      --open[note];
  }
  std::erase_if(open, [](const auto& entry) { return entry.second == 0; });
  return open;
}

// Lets the module's 20 ms UI timer run, as a host's main loop does.
void RunMainLoop(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(HMXModuleOddHostTest, MidiThruKeepsTheReleaseOfEveryNoteItPassedOnAndMakesRoomForTheNextBlock) {
  auto instance = loaded.NewInstance();
  ASSERT_NE(instance, nullptr);
  const std::vector<HMX_MIDIPacket> in = ThousandNotesAndAController();
  instance->Render(in);
  const auto& out = instance->MidiOut();
  const auto noteOns = std::count_if(
      out.begin(), out.end(), [](const HMX_MIDIPacket& p) { return (p.data[0] >> 4) == 9 && p.data[2] > 0; });
  EXPECT_GT(noteOns, 1000);
  const auto open = OpenNotes(out);
  EXPECT_TRUE(open.empty()) << open.size() << " notes left sounding downstream, the first key "
                            << open.begin()->first.second;

  // Once the UI thread has run, a block as long passes on every message.
  RunMainLoop(std::chrono::milliseconds(100));
  instance->ClearMidiOut();
  instance->Render(in);
  EXPECT_EQ(instance->MidiOut().size(), in.size());
  EXPECT_TRUE(OpenNotes(instance->MidiOut()).empty());
}

} // namespace
