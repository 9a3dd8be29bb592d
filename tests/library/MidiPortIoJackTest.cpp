// The MKS-80 port pair on a real JACK server: the program's own ports (its device ports, another
// MKS-80 connection) are never listed, opened or found by name; its clients carry the program's name; a
// broken system-exclusive message leaves the input listening; a pair with no port open stays out of the
// server's cycles.
#include "library/JackClient.h"
#include "library/MidiPortIo.h"

#include "BrokenSysExCases.h"
#include "JackMidiPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

TEST(MidiPortIoJack, OwnPortsAreLeftOutOfTheListsAndNeverOpened) {
  setenv("VELMORA_MIDI_API", "jack", 1);
  jacktest::MidiPeer other("vlmmks", "from-mks", "to-mks");
  if (!other.Opened())
    GTEST_SKIP() << "no JACK server";
  ASSERT_TRUE(other.Active());
  const std::string& fromMks = other.Output();
  const std::string& toMks = other.Input();
  const std::vector<std::string> portsBefore = jacktest::MidiPorts(other.Client());
  {
    // A first connection opens its ports: they are the program's own from then on.
    vlm::MidiPortIo first;
    ASSERT_TRUE(first.OpenIn(fromMks));
    ASSERT_TRUE(first.OpenOut(toMks));
    std::vector<std::string> own;
    for (const std::string& port : jacktest::MidiPorts(other.Client()))
      if (std::find(portsBefore.begin(), portsBefore.end(), port) == portsBefore.end())
        own.push_back(port);
    ASSERT_GE(own.size(), 2u) << "the open input and output have ports";
    for (const std::string& port : own)
      EXPECT_TRUE(StartsWith(port, "Velmora")) << "client not named after the program: " << port;

    vlm::MidiPortIo second;
    const std::vector<std::string> inputs = second.ListInputs();
    const std::vector<std::string> outputs = second.ListOutputs();
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), fromMks), inputs.end());
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), toMks), outputs.end());
    for (const auto* names : {&inputs, &outputs})
      for (const std::string& name : *names)
        EXPECT_FALSE(StartsWith(name, "Velmora")) << "own port listed: " << name;
    for (const std::string& port : own) {
      EXPECT_FALSE(second.OpenIn(port)) << port;
      EXPECT_FALSE(second.OpenOut(port)) << port;
    }
    EXPECT_FALSE(second.IsInOpen());
    EXPECT_FALSE(second.IsOutOpen());
  }
}

TEST(MidiPortIoJack, ABrokenSysExLeavesTheInputListening) {
  setenv("VELMORA_MIDI_API", "jack", 1);
  jacktest::MidiPeer mks("vlmbroken", "from-mks", "to-mks");
  if (!mks.Opened())
    GTEST_SKIP() << "no JACK server";
  ASSERT_TRUE(mks.Active());
  vlm::MidiPortIo port;
  ASSERT_TRUE(port.OpenIn(mks.Output()));
  // The connection is made at once but carries events from one of the server's next cycles on, which on
  // a busy machine may come late: a whole message sent until one arrives shows that it does.
  std::vector<std::uint8_t> bytes;
  bool connected = false;
  for (int tick = 0; tick < 250 && !connected; ++tick) {
    mks.Send({{0xF0, 0x7D, 0x00, 0xF7}});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (port.PollIn(bytes))
      connected = true;
  }
  ASSERT_TRUE(connected) << "nothing came through the connection in 5 s";
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  while (port.PollIn(bytes)) {
  }
  // A server whose cycles the machine starves skips a late client's cycle, and every event of that cycle
  // with it: a case of which nothing at all came is sent again, twice at most. A message that the input
  // itself swallows stays missing however often it is sent.
  for (const brokensysex::Case& c : brokensysex::Cases()) {
    std::vector<brokensysex::Bytes> got;
    for (int send = 0; send < 3 && got.empty(); ++send) {
      mks.Send(c.events);
      for (int tick = 0; tick < 100 && got.size() < c.through.size(); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (port.PollIn(bytes))
          got.push_back(bytes);
      }
      // Anything late would show here too.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      while (port.PollIn(bytes))
        got.push_back(bytes);
    }
    EXPECT_EQ(c.through, got) << c.what;
  }
}

int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// Every active JACK client takes part in each of the server's cycles, with a process thread of its own;
// processors by the dozen (a host's instances, the bank check's renders) with an active client each drag
// the server into xruns and make every client's start and stop wait on its cycles. So a pair lists through
// the process's one helper client, makes its input's client only when the input first opens and an
// output's client only while that port is open; a pair joins the cycles only while a port is open, and
// until then each client holds no more threads than one that never activates.
TEST(MidiPortIoJack, APortPairJoinsTheServersCyclesOnlyWhileAPortIsOpen) {
  setenv("VELMORA_MIDI_API", "jack", 1);
  jacktest::MidiPeer mks("vlmidle", "from-mks", "to-mks");
  if (!mks.Opened())
    GTEST_SKIP() << "no JACK server";
  ASSERT_TRUE(mks.Active());
  int idleClientThreads = 0;
  {
    const int before = ThreadCount();
    jack_client_t* idle = jack_client_open("vlmref", JackNoStartServer, nullptr);
    ASSERT_TRUE(idle);
    idleClientThreads = ThreadCount() - before;
    jack_client_close(idle);
  }
  ASSERT_TRUE(vlm::TheJackHelper().Usable()) << "the process's helper, which lists for every pair";
  struct Case {
    const char* what;
    std::function<void(vlm::MidiPortIo&)> use;
    int clients; // the pair's JACK clients after the use
    bool inCycles;
  };
  const std::string toMks = mks.Input();
  const std::string fromMks = mks.Output();
  const Case cases[] = {
      {"nothing listed or opened", [](vlm::MidiPortIo&) {}, 0, false},
      {"ports listed both ways", [](vlm::MidiPortIo& io) { io.ListInputs(), io.ListOutputs(); }, 0, false},
      {"output opened and closed", [&](vlm::MidiPortIo& io) { io.OpenOut(toMks), io.CloseOut(); }, 0, false},
      {"output open", [&](vlm::MidiPortIo& io) { ASSERT_TRUE(io.OpenOut(toMks)); }, 1, true},
      {"input open", [&](vlm::MidiPortIo& io) { ASSERT_TRUE(io.OpenIn(fromMks)); }, 1, true},
      {"both open", [&](vlm::MidiPortIo& io) { ASSERT_TRUE(io.OpenIn(fromMks) && io.OpenOut(toMks)); }, 2,
       true},
  };
  for (const Case& c : cases) {
    const int before = ThreadCount();
    vlm::MidiPortIo io;
    c.use(io);
    const int added = ThreadCount() - before;
    if (c.inCycles)
      EXPECT_GT(added, c.clients * idleClientThreads)
          << c.what << ": an open port's client runs in the cycles";
    else
      EXPECT_EQ(added, c.clients * idleClientThreads) << c.what;
  }
}

} // namespace
