// The dedicated port pair over a JACK server (the test script starts one): a system-exclusive message in
// through the input with clock and active sensing dropped, and one out through the output.
#include "library/MidiPortIo.h"

#include "JackMidiPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Polls until fetch gives a message or a second has passed (JACK moves MIDI once per period).
template <typename Fetch> Bytes WaitForMessage(Fetch fetch) {
  Bytes bytes;
  for (int i = 0; i < 200; ++i) {
    if (fetch(bytes) && !bytes.empty())
      return bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

TEST(MidiPortIoOnJack, CarriesSysExBothWaysAndDropsClockAndActiveSensing) {
  ::setenv("VELMORA_MIDI_API", "jack", 1); // before the process's first MIDI client
  jacktest::MidiPeer mks("VlmMks", "feed", "sink");
  if (!mks.Opened())
    GTEST_SKIP() << "no JACK server";
  ASSERT_TRUE(mks.Active());
  vlm::MidiPortIo io;
  const auto inputs = io.ListInputs();
  if (std::find(inputs.begin(), inputs.end(), mks.Output()) == inputs.end())
    GTEST_SKIP() << "no JACK server answers";
  ASSERT_TRUE(io.OpenIn(mks.Output()));
  ASSERT_TRUE(io.OpenOut(mks.Input()));
  // A connection carries events from one of the server's next cycles on, which on a busy machine may come
  // late: a probe sent each way until one arrives shows that both do, and what else arrived is drained.
  const Bytes probe{0xF0, 0x7D, 0x00, 0xF7};
  const auto carries = [](const auto& send, const auto& fetch) {
    Bytes bytes;
    bool arrived = false;
    for (int tick = 0; tick < 250 && !arrived; ++tick) {
      send();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      while (fetch(bytes) && !bytes.empty())
        arrived = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    while (fetch(bytes) && !bytes.empty()) {
    }
    return arrived;
  };
  const auto pollIn = [&io](Bytes& b) { return io.PollIn(b); };
  const auto pollSink = [&mks](Bytes& b) { return mks.Receive(b); };
  ASSERT_TRUE(carries([&] { mks.Send({probe}); }, pollIn)) << "nothing came in within 5 s";
  ASSERT_TRUE(carries([&] { io.Send(probe.data(), probe.size()); }, pollSink))
      << "nothing went out within 5 s";

  const Bytes clock{0xF8}, sensing{0xFE};
  const Bytes sysex{0xF0, 0x41, 0x35, 0x00, 0x23, 0x20, 0x01, 0x0B, 0x40, 0xF7};
  mks.Send({clock, sensing, sysex});
  EXPECT_EQ(WaitForMessage(pollIn), sysex);

  ASSERT_TRUE(io.Send(sysex.data(), sysex.size()));
  EXPECT_EQ(WaitForMessage(pollSink), sysex);
  io.CloseIn();
  io.CloseOut();
  EXPECT_EQ(GetDirectMidiInPortName(), "");
}

} // namespace
