// The byte rule of every MIDI way in, as a table of byte streams and the messages they give.
#include "Keel/Core/MidiByteAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The events go in order to one assembler. broken is how much the shared Device count of broken
// messages rises while they are fed.
struct Case {
  const char* what;
  std::vector<Bytes> events;   // each fed as one event of the source
  std::vector<Bytes> messages; // what comes out, short messages as long as their status implies
  uint32_t broken;
};

// Builds the start byte, then dataBytes copies of 0x11, then the tail. With kMaxSysExBytes − 2
// data bytes plus F0 and F7, the whole message is exactly kMaxSysExBytes long, and one more data
// byte is over.
Bytes Repeated(uint8_t start, size_t dataBytes, std::vector<uint8_t> tail) {
  Bytes bytes{start};
  bytes.insert(bytes.end(), dataBytes, 0x11);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// Built once and reused by every call.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a note and a controller", {{0x90, 60, 100}, {0xB3, 123, 0}}, {{0x90, 60, 100}, {0xB3, 123, 0}}, 0},
      {"a whole system-exclusive message", {{0xF0, 0x41, 1, 2, 0xF7}}, {{0xF0, 0x41, 1, 2, 0xF7}}, 0},
      {"a note-off ends an unfinished one and plays",
       {{0xF0, 0x7D, 1, 2}, {0x80, 60, 0}},
       {{0x80, 60, 0}},
       1},
      {"the same glued into one event", {{0xF0, 0x7D, 1, 2, 0x80, 60, 0}}, {{0x80, 60, 0}}, 1},
      {"a new F0 ends an unfinished one and is taken whole",
       {{0xF0, 0x7D, 1, 2}, {0xF0, 0x41, 5, 0xF7}},
       {{0xF0, 0x41, 5, 0xF7}},
       1},
      {"a message split over events is gathered",
       {{0xF0, 0x41, 1, 2}, {3, 4, 5, 6}, {7, 0xF7}},
       {{0xF0, 0x41, 1, 2, 3, 4, 5, 6, 7, 0xF7}},
       0},
      {"real-time bytes inside keep their meaning and leave it whole",
       {{0xF0, 0x41, 0xF8, 1, 0xFA, 2, 0xFC, 0xF7}},
       {{0xF8}, {0xFA}, {0xFC}, {0xF0, 0x41, 1, 2, 0xF7}},
       0},
      {"a real-time byte inside a short message leaves it whole",
       {{0x90, 0xF8, 60, 0xFE, 100}},
       {{0xF8}, {0xFE}, {0x90, 60, 100}},
       0},
      {"a system common byte ends one too", {{0xF0, 1, 2, 0xF2, 5, 6}}, {{0xF2, 5, 6}}, 1},
      {"a tune request is a message of one byte", {{0xF0, 1, 0xF6}}, {{0xF6}}, 1},
      {"an undefined status ends it and is nothing itself", {{0xF0, 1, 0xF5, 0x90, 1, 2}}, {{0x90, 1, 2}}, 1},
      {"a stray F7 and data bytes without a status are nothing", {{0xF7, 1, 2, 0xC0, 5}}, {{0xC0, 5}}, 0},
      {"one as long as a record is taken (F0, 510 data bytes, F7)",
       {Repeated(0xF0, keel::MidiByteAssembler::kMaxSysExBytes - 2, {0xF7})},
       {Repeated(0xF0, keel::MidiByteAssembler::kMaxSysExBytes - 2, {0xF7})},
       0},
      {"one byte longer is dropped, and what follows plays",
       {Repeated(0xF0, keel::MidiByteAssembler::kMaxSysExBytes - 1, {0xF7}), {0x90, 1, 2}},
       {{0x90, 1, 2}},
       1},
      {"an endless one stays bounded and is dropped once",
       {Repeated(0xF0, 5000, {}), Bytes(5000, 0x22), {0xB0, 123, 0}},
       {{0xB0, 123, 0}},
       1},
      {"a short message cut at the end of its event is dropped",
       {{0x90, 60}, {100, 0x80, 60, 0}},
       {{0x80, 60, 0}},
       0},
      {"bytes after a complete message in one event are not a second one",
       {{0xC0, 5, 7, 0x90}, {0x90, 1, 2}},
       {{0xC0, 5}, {0x90, 1, 2}},
       0},
  };
  return cases;
}

// A fresh assembler fed the case's events: the messages and the count of broken ones match.
void ExpectCase(const Case& c, keel::MidiByteAssembler::CutShort cut) {
  keel::MidiByteAssembler assembler(keel::MidiWayIn::Device);
  // The broken count is shared by every assembler of this way in, not reset per assembler. So only
  // the rise during this case is compared.
  std::atomic<uint32_t>& broken = keel::BrokenMidiCount(keel::MidiWayIn::Device);
  const uint32_t brokenBefore = broken.load();
  std::vector<Bytes> got;
  for (const Bytes& event : c.events)
    assembler.TakeEvent(
        event,
        [&](const keel::MidiMsg& m) {
          const Bytes all{m.status, m.data1, m.data2};
          // Keeps only as many bytes as the status implies: a 0xC0 message gives 2 bytes and a
          // note gives 3.
          got.emplace_back(all.begin(), all.begin() + m.Length());
        },
        [&](std::span<const uint8_t> s) { got.emplace_back(s.begin(), s.end()); }, cut);
  EXPECT_EQ(c.messages, got) << c.what;
  EXPECT_EQ(c.broken, broken.load() - brokenBefore) << c.what;
}

// In Drop mode, a short message still missing data bytes when its event ends is discarded without
// being counted as broken.
TEST(MidiByteAssemblerTest, GivesTheMessagesOfEachStreamAndCountsTheBrokenOnes) {
  for (const Case& c : Cases())
    ExpectCase(c, keel::MidiByteAssembler::CutShort::Drop);
}

// In this mode, the missing data bytes are filled with zeros at the end of the event: 0x80 60
// plays as 0x80 60 0. Real-time bytes met along the way still come out before the message they
// interrupted.
TEST(MidiByteAssemblerTest, AHostsPacketCutShortIsPlayedWithItsMissingDataBytesAsZero) {
  const Case cases[] = {
      {"a note-off without its velocity", {{0x80, 60}}, {{0x80, 60, 0}}, 0},
      {"a note-on of its status alone", {{0x90}}, {{0x90, 0, 0}}, 0},
      {"a real-time byte after the key", {{0x90, 60, 0xF8}}, {{0xF8}, {0x90, 60, 0}}, 0},
      {"a note-off ending an unfinished system-exclusive message",
       {{0xF0, 0x7D, 0x80, 60}},
       {{0x80, 60, 0}},
       1},
      {"a whole message is played once", {{0x90, 60, 100}, {0xC0, 5}}, {{0x90, 60, 100}, {0xC0, 5}}, 0},
  };
  for (const Case& c : cases)
    ExpectCase(c, keel::MidiByteAssembler::CutShort::MissingBytesAsZero);
}

// After Reset the unfinished system-exclusive start is gone. A following note comes out as a
// single message, and the Host broken count stays unchanged.
TEST(MidiByteAssemblerTest, ResetForgetsAnUnfinishedMessageWithoutCountingIt) {
  keel::MidiByteAssembler assembler(keel::MidiWayIn::Host);
  const uint32_t before = keel::BrokenMidiCount(keel::MidiWayIn::Host).load();
  assembler.TakeEvent(
      Bytes{0xF0, 1, 2}, [](const keel::MidiMsg&) {}, [](std::span<const uint8_t>) {});
  assembler.Reset();
  int shorts = 0;
  assembler.TakeEvent(
      Bytes{0x90, 1, 2}, [&](const keel::MidiMsg&) { ++shorts; }, [](std::span<const uint8_t>) {});
  EXPECT_EQ(1, shorts);
  EXPECT_EQ(before, keel::BrokenMidiCount(keel::MidiWayIn::Host).load());
}

} // namespace
