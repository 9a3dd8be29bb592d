// What one input holds, as its messages pass, and what lets go of it when the input goes: note-offs for
// its keys down and pedal-ups where its pedal is down, leaving what another input holds to that input.
#include "standalone/devices/HeldInputNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Flattens each message into its status and two data bytes, so results compare directly with the
// byte lists in the cases.
std::vector<Bytes> Messages(const std::vector<keel::MidiMsg>& msgs) {
  std::vector<Bytes> bytes;
  for (const keel::MidiMsg& m : msgs)
    bytes.push_back({m.status, m.data1, m.data2});
  return bytes;
}

// Feeds messages in order; messages shorter than three bytes (program change, clock) are passed as
// they are.
void Play(vlm::HeldInputNotes& input, const std::vector<Bytes>& messages) {
  for (const Bytes& m : messages)
    input.Take(m);
}

TEST(HeldInputNotes, LetsGoOfWhatTheInputStillHolds) {
  struct Case {
    const char* what;
    std::vector<Bytes> played;
    std::vector<Bytes> release;
  };
  // Release order goes by channel, then key: channel 0's keys 60, 67 and 127 come before channel
  // 1's key 64, whatever order they were played in. Velocity 1 still holds a key. A pedal value of
  // 64 counts as down and 63 as lifted.
  const std::vector<Case> cases = {
      {"nothing played", {}, {}},
      {"keys down on two channels, in channel and key order",
       {{0x91, 64, 100}, {0x90, 67, 100}, {0x90, 60, 100}, {0x90, 127, 1}},
       {{0x80, 60, 0}, {0x80, 67, 0}, {0x80, 127, 0}, {0x81, 64, 0}}},
      {"a note-off, or a note-on at velocity 0, lets go of a key",
       {{0x90, 60, 100}, {0x90, 62, 100}, {0x90, 64, 100}, {0x80, 60, 64}, {0x90, 62, 0}},
       {{0x80, 64, 0}}},
      {"the pedal down holds, after its key went up",
       {{0xB0, 64, 127}, {0x90, 62, 100}, {0x80, 62, 0}},
       {{0xB0, 64, 0}}},
      {"the pedal lifted holds nothing", {{0xB3, 64, 64}, {0xB3, 64, 63}}, {}},
      {"all notes off and all sound off let go of the channel's keys only",
       {{0x90, 60, 100}, {0x91, 60, 100}, {0x92, 60, 100}, {0xB0, 123, 0}, {0xB1, 120, 0}},
       {{0x82, 60, 0}}},
      {"reset all controllers lifts the pedal", {{0xB5, 64, 127}, {0xB5, 121, 0}}, {}},
      {"other messages hold nothing", {{0xC0, 5}, {0xE0, 0, 64}, {0xD0, 90}, {0xB0, 1, 127}, {0xF8}}, {}},
  };
  for (const Case& c : cases) {
    vlm::HeldInputNotes input;
    Play(input, c.played);
    // With no other inputs given, everything this input holds is let go.
    EXPECT_EQ(Messages(input.Release({})), c.release) << c.what;
    // A second release yields nothing, so the first must have cleared what the input held.
    EXPECT_EQ(Messages(input.Release({})), std::vector<Bytes>{}) << c.what << ": let go once";
  }
}

TEST(HeldInputNotes, LeavesWhatAnotherInputHoldsToIt) {
  vlm::HeldInputNotes leaving, staying;
  Play(leaving, {{0x90, 60, 100}, {0x90, 72, 100}, {0xB0, 64, 127}, {0xB1, 64, 127}});
  Play(staying, {{0x90, 72, 100}, {0xB1, 64, 127}});
  // The list also holds the leaving input. Only what staying holds is kept back: key 72 on channel
  // 0 and the pedal on channel 1.
  const vlm::HeldInputNotes* all[] = {&leaving, &staying};
  EXPECT_EQ(Messages(leaving.Release(all)), (std::vector<Bytes>{{0x80, 60, 0}, {0xB0, 64, 0}}));
  // The other input's release leaves staying's own keys and pedal unchanged.
  EXPECT_TRUE(staying.HoldsKey(0, 72));
  EXPECT_TRUE(staying.HoldsPedal(1));
}

} // namespace
