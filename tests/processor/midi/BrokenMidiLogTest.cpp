// Broken MIDI messages reach the log once per burst: one line with the burst's count once it has ended.
#include "processor/midi/BrokenMidiLog.h"

#include "Keel/Core/MidiByteAssembler.h"
#include "processor/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

settingstest::ProcessFolders folders;

TEST(BrokenMidiLogTest, EachBurstIsLoggedOnceWhateverItsLength) {
  std::atomic<uint32_t>& broken = keel::BrokenMidiCount(keel::MidiWayIn::Mks80Port);
  auto now = std::chrono::steady_clock::time_point() + 1h;
  vlm::LogBrokenMidiBursts(now); // whatever came before this test is its own burst
  now += 2s;
  vlm::LogBrokenMidiBursts(now);
  const std::string before = settingstest::LogText();
  const auto linesSince = [&](const std::string& what) {
    return settingstest::Count(settingstest::LogText().substr(before.size()), what);
  };
  // A burst of 300 broken messages over 300 ticks of 20 ms.
  for (int tick = 0; tick < 300; ++tick) {
    broken.fetch_add(1);
    now += 20ms;
    vlm::LogBrokenMidiBursts(now);
  }
  EXPECT_EQ(0, linesSince("MIDI in[")) << "the burst goes on";
  now += 1s;
  vlm::LogBrokenMidiBursts(now);
  EXPECT_EQ(1, linesSince("MIDI in[MKS-80 port]: 300 broken system-exclusive message(s) dropped"));
  // A later one is a burst of its own.
  broken.fetch_add(2);
  vlm::LogBrokenMidiBursts(now += 20ms);
  vlm::LogBrokenMidiBursts(now += 2s);
  EXPECT_EQ(1, linesSince("MIDI in[MKS-80 port]: 2 broken system-exclusive message(s) dropped"));
  EXPECT_EQ(2, linesSince("MIDI in[")) << "one line per burst, none for the other ways in";
}

TEST(BrokenMidiLogTest, AStreamThatNeverPausesIsStillTold) {
  std::atomic<uint32_t>& broken = keel::BrokenMidiCount(keel::MidiWayIn::Device);
  auto now = std::chrono::steady_clock::time_point() + 2h;
  vlm::LogBrokenMidiBursts(now);
  vlm::LogBrokenMidiBursts(now += 2s);
  const std::string before = settingstest::LogText();
  // One broken message every half second for 25 seconds.
  for (int tick = 0; tick < 25 * 50; ++tick) {
    if (tick % 25 == 0)
      broken.fetch_add(1);
    vlm::LogBrokenMidiBursts(now += 20ms);
  }
  // A line every ten seconds, each with the messages since the last.
  EXPECT_EQ(2,
            settingstest::Count(settingstest::LogText().substr(before.size()), "MIDI in[device]: 21 broken"));
}

} // namespace
