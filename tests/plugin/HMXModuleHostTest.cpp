// The built module as a host loads it: dlopen, the seven exports, the real processor behind them, and a
// real dlclose. Each case drives the module through the host program's own parts.
#include "../BrokenSysExCases.h"
#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;

using plugintest::kFrames;
using plugintest::LoadedModule;

// The folders the module writes into: log, settings, default controller map.
fs::path Home() {
  const char* home = std::getenv("VLM_TEST_HOME");
  return home ? fs::path(home) : fs::temp_directory_path() / "vlm-plugin-host-test";
}
fs::path LogPath() {
  return Home() / "tmp" / "velmora.log";
}
fs::path DefaultMapPath() {
  return Home() / "config" / "Velmora" / "default-midi-map.vmm";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

HMX_MIDIPacket Packet(std::initializer_list<uint8_t> bytes, uint32_t timestamp = 0) {
  HMX_MIDIPacket packet;
  packet.timestamp = timestamp;
  packet.length = uint32_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), packet.data);
  return packet;
}

// A system-exclusive message as a host carries it: packets of up to 4 bytes.
std::vector<HMX_MIDIPacket> SysExPackets(const std::vector<uint8_t>& message) {
  std::vector<HMX_MIDIPacket> packets;
  for (size_t at = 0; at < message.size(); at += 4) {
    HMX_MIDIPacket packet;
    packet.length = uint32_t(std::min<size_t>(4, message.size() - at));
    std::copy_n(message.begin() + std::ptrdiff_t(at), packet.length, packet.data);
    packets.push_back(packet);
  }
  return packets;
}

float Peak(const float* samples, int from, int to) {
  float peak = 0.0f;
  for (int i = from; i < to; ++i)
    peak = std::max(peak, std::fabs(samples[i]));
  return peak;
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

// A whole host session: load, an instance that plays and saves its state, release, shut down, unload.
void LoadPlayAndUnload() {
  LoadedModule loaded;
  if (auto instance = loaded.NewInstance()) {
    instance->Render({Packet({0x90, 60, 100})});
    instance->Render({Packet({0x80, 60, 0})});
    std::string error;
    instance->SaveState(error);
  }
}

class HMXModuleHostTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    fs::create_directories(Home() / "tmp");
    fs::create_directories(DefaultMapPath().parent_path());
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // each death test starts from a fresh process
  }
  void SetUp() override {
    fs::remove(DefaultMapPath());
    instance = loaded.NewInstance();
    ASSERT_NE(instance, nullptr);
  }
  void TearDown() override { instance.reset(); }

  LoadedModule loaded;
  std::unique_ptr<HostInstance> instance;
};

// The host goes on with its own work for a while after the unload, then ends normally.
void UnloadThenKeepRunning() {
  LoadPlayAndUnload();
  RunMainLoop(std::chrono::milliseconds(1500));
  std::exit(0);
}

void UnloadThenAbort() {
  LoadPlayAndUnload();
  std::abort();
}

// Exit code 42 when the module touched neither the host's signal handlers nor its process because of the
// program's dump variables (which would end the host).
void CreateWithDumpVariablesSet() {
  const fs::path dump = Home() / "tmp" / "schema-dump.json";
  fs::remove(dump);
  setenv("VLM_DUMP_SCHEMA_PATH", dump.c_str(), 1);
  setenv("VLM_DUMP_CURVES_PATH", dump.c_str(), 1);
  const int signals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
  struct sigaction before[std::size(signals)] = {};
  for (size_t i = 0; i < std::size(signals); ++i)
    sigaction(signals[i], nullptr, &before[i]);
  {
    LoadedModule loaded;
    auto instance = loaded.NewInstance();
    if (!instance || fs::exists(dump))
      std::exit(3);
    for (size_t i = 0; i < std::size(signals); ++i) {
      struct sigaction now = {};
      sigaction(signals[i], nullptr, &now);
      if (now.sa_handler != before[i].sa_handler)
        std::exit(4); // the module installed a handler of its own in the host
    }
  }
  std::exit(42); // not 0: that is what the program's dump mode exits with
}

TEST(HMXModuleUnloadTest, HostKeepsRunningAfterTheModuleIsUnloaded) {
  EXPECT_EXIT(UnloadThenKeepRunning(), ::testing::ExitedWithCode(0), "");
}

TEST(HMXModuleUnloadTest, AbortAfterUnloadIsTheHostsOwnAbort) {
  EXPECT_EXIT(UnloadThenAbort(), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(HMXModuleUnloadTest, ModuleLeavesTheHostsSignalHandlersAndEnvironmentAlone) {
  EXPECT_EXIT(CreateWithDumpVariablesSet(), ::testing::ExitedWithCode(42), "");
}

TEST_F(HMXModuleHostTest, GrowingBlockKeepsNotesSoundingAndPlaysItsNoteOns) {
  instance->Render({Packet({0x90, 60, 110})});
  for (int b = 0; b < 3; ++b)
    instance->Render({});
  const std::string logBefore = ReadFile(LogPath());

  instance->SetFrames(4 * kFrames);
  instance->Render({Packet({0x90, 67, 110})});
  EXPECT_GT(Peak(instance->Left(), 0, 64), 0.0f) << "the held note was cut when the block grew";
  EXPECT_EQ(ReadFile(LogPath()), logBefore) << "the real-time call wrote the log";

  // A fresh instance whose first block is longer than any before: its note-on sounds.
  auto fresh = loaded.NewInstance();
  ASSERT_NE(fresh, nullptr);
  fresh->SetFrames(3 * kFrames);
  EXPECT_GT(fresh->Render({Packet({0x90, 64, 110})}), 0.0f) << "the grown block's note-on was dropped";
  // Later blocks of the grown size and smaller ones keep sounding.
  EXPECT_GT(fresh->Render({}), 0.0f);
  fresh->SetFrames(100);
  EXPECT_GT(fresh->Render({}), 0.0f);
}

TEST_F(HMXModuleHostTest, StateChangedBetweenSizeAndFillStaysInTheSizedRecord) {
  std::string error;
  // A controller assignment that lengthens the state (the assignment of a parameter kept in the
  // state's text extension), then another that shortens it again.
  const std::vector<uint8_t> grown =
      instance->SaveState(error, [&] { instance->Effect()->UpdateParamFromHost("371", 1.0, 0); });
  EXPECT_FALSE(grown.empty() && error.find("past") != std::string::npos) << error;
  if (grown.empty()) {
    EXPECT_NE(error.find("-20008"), std::string::npos) << error;
  }

  const std::vector<uint8_t> shrunk =
      instance->SaveState(error, [&] { instance->Effect()->UpdateParamFromHost("371", 0.0, 0); });
  if (shrunk.empty()) {
    EXPECT_NE(error.find("-20008"), std::string::npos) << error;
  }

  // What a host restores from such a chunk is a whole state.
  const std::vector<uint8_t> saved = !grown.empty() ? grown : instance->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;
  auto other = loaded.NewInstance();
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->RestoreState(saved, error)) << error;
  EXPECT_EQ(other->SaveState(error), saved);
}

// Every framework parameter's normalized value as the host reads it, by index.
std::vector<double> HostValues(HostInstance& instance) {
  std::vector<double> values;
  for (int id = 1; id <= 378; ++id) {
    double value = -1.0;
    instance.Effect()->ParamNormalized(std::to_string(id).c_str(), &value);
    values.push_back(value);
  }
  return values;
}

int ChangeCount(HostInstance& instance) {
  int32_t count = 0;
  instance.Effect()->ChangeCount(&count);
  return count;
}

TEST_F(HMXModuleHostTest, AStateChunkThatDoesNotReadWholeIsAFailureThatKeepsWhatWasRead) {
  // A source sound far from the defaults: each parameter at the end of its range away from its value.
  for (int id = 1; id <= 378; ++id) {
    const std::string text = std::to_string(id);
    double value = 0.0;
    instance->Effect()->ParamNormalized(text.c_str(), &value);
    instance->Effect()->UpdateParamFromHost(text.c_str(), value < 0.5 ? 1.0 : 0.0, 0);
  }
  const std::vector<double> source = HostValues(*instance);
  std::string error;
  const std::vector<uint8_t> saved = instance->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;
  const int whole = reinterpret_cast<const PlugInChunk*>(saved.data())->mSize;
  constexpr int kValueBytes = 8, kBlockValues = 362, kBankLengthAt = kBlockValues * kValueBytes;
  ASSERT_GT(whole, kBankLengthAt + 4);

  struct Case {
    const char* what;
    int size;                // data bytes the host hands over
    int32_t bankLength = -1; // written over the bank text's length when not -1
  };
  const Case cases[] = {
      {"empty", 0},
      {"cut inside the first value", 5},
      {"cut to 40%", whole * 4 / 10},
      {"one byte short", whole - 1},
      {"a bank text longer than the chunk", whole, 0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    auto target = loaded.NewInstance();
    ASSERT_NE(target, nullptr);
    const std::vector<double> before = HostValues(*target);
    const int changesBefore = ChangeCount(*target);
    std::vector<uint8_t> record(saved.begin(),
                                saved.begin() + std::ptrdiff_t(PlugInChunk::kDataOffset + c.size));
    auto* chunk = reinterpret_cast<PlugInChunk*>(record.data());
    chunk->mSize = c.size;
    if (c.bankLength != -1)
      std::memcpy(chunk->Data() + kBankLengthAt, &c.bankLength, 4);
    const std::string logBefore = ReadFile(LogPath());

    EXPECT_EQ(target->Effect()->SetChunk(chunk->mChunkID, chunk), HMX_ERROR_MALFORMED_CHUNK) << c.what;
    const std::string logged = ReadFile(LogPath()).substr(logBefore.size());
    EXPECT_NE(logged.find("State chunk of " + std::to_string(c.size) + " bytes"), std::string::npos)
        << c.what << ": " << logged;

    // Values read before the cut are the source's; the rest keep the target's. A chunk that holds
    // not even one value changes nothing.
    const int read = std::min(c.size / kValueBytes, kBlockValues);
    const std::vector<double> after = HostValues(*target);
    for (int k = 0; k < kBlockValues; ++k) {
      const size_t index = size_t(k < 181 ? k : k + 8);
      EXPECT_NEAR(after[index], k < read ? source[index] : before[index], 1e-9)
          << c.what << ": parameter " << index;
    }
    if (read == 0) {
      EXPECT_EQ(ChangeCount(*target), changesBefore) << c.what;
    }
  }
}

TEST_F(HMXModuleHostTest, CompareActiveChunkFindsTheStateItJustSaved) {
  std::string error;
  std::vector<uint8_t> saved = instance->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;
  bool equal = false;
  EXPECT_EQ(
      instance->Effect()->CompareActiveChunk(reinterpret_cast<const PlugInChunk*>(saved.data()), &equal),
      HMX_SUCCESS);
  EXPECT_TRUE(equal);
  instance->Effect()->UpdateParamFromHost("10", 0.77, 0);
  EXPECT_EQ(
      instance->Effect()->CompareActiveChunk(reinterpret_cast<const PlugInChunk*>(saved.data()), &equal),
      HMX_SUCCESS);
  EXPECT_FALSE(equal);
}

// True when every sample of the instance's last block is a finite number.
bool LastBlockIsFinite(const HostInstance& instance) {
  for (int i = 0; i < instance.Frames(); ++i)
    if (!std::isfinite(instance.Left()[i]) || !std::isfinite(instance.Right()[i]))
      return false;
  return true;
}

TEST_F(HMXModuleHostTest, ANaNFromTheHostGivesEverySoundParameterItsMinimumAndTheSoundStaysFinite) {
  constexpr int kSoundParams = 189, kStateValues = 362, kValuesOfSoundParams = 181;
  // Each parameter's minimum, as a restore of the lowest double everywhere gives it; the parameters that
  // the state keeps in its text extension (the sync switches and divisions) run upwards from 0.
  auto reference = loaded.NewInstance();
  ASSERT_NE(reference, nullptr);
  for (int id = kValuesOfSoundParams + 1; id <= kSoundParams; ++id)
    reference->Effect()->UpdateParamFromHost(std::to_string(id).c_str(), 0.0, 0);
  std::string error;
  std::vector<uint8_t> lowest = reference->SaveState(error);
  ASSERT_FALSE(lowest.empty()) << error;
  for (int k = 0; k < kStateValues; ++k) {
    const double value = std::numeric_limits<double>::lowest();
    std::memcpy(reinterpret_cast<PlugInChunk*>(lowest.data())->Data() + 8 * k, &value, 8);
  }
  ASSERT_TRUE(reference->RestoreState(lowest, error)) << error;
  const std::vector<double> minimum = HostValues(*reference);

  const auto sendToEverySoundParameter = [&](double value) {
    for (int id = 1; id <= kSoundParams; ++id)
      instance->Effect()->UpdateParamFromHost(std::to_string(id).c_str(), value, 0);
  };
  sendToEverySoundParameter(0.5);
  sendToEverySoundParameter(std::numeric_limits<double>::quiet_NaN());
  const std::vector<double> afterNaN = HostValues(*instance);
  for (int i = 0; i < kSoundParams; ++i)
    EXPECT_EQ(afterNaN[size_t(i)], minimum[size_t(i)]) << "parameter " << i;

  // A held chord over whatever the host left, NaN or either infinity.
  for (const double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    sendToEverySoundParameter(value);
    for (const double n : HostValues(*instance))
      ASSERT_TRUE(n >= 0.0 && n <= 1.0) << value << " left a host value of " << n;
    instance->Render({Packet({0x90, 48, 100}), Packet({0x90, 60, 100}), Packet({0x90, 72, 100})});
    for (int b = 0; b < 16; ++b) {
      instance->Render({});
      ASSERT_TRUE(LastBlockIsFinite(*instance)) << "after " << value << ", block " << b;
    }
    instance->Render({Packet({0xB0, 123, 0})});
  }
}

// A host's rate that no host runs at (not a number, endless, a few hertz, a terahertz) leaves the
// instance at its own rate, where a note sounds and stays finite.
TEST_F(HMXModuleHostTest, ASampleRateNoHostRunsAtLeavesTheInstancePlayingAtItsOwn) {
  for (const float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           1.0f, 10.0f, 1e12f}) {
    auto odd = loaded.NewInstance(kFrames, rate);
    ASSERT_NE(odd, nullptr) << rate;
    float peak = odd->Render({Packet({0x90, 60, 100})});
    for (int b = 0; b < 16; ++b) {
      peak = std::max(peak, odd->Render({}));
      ASSERT_TRUE(LastBlockIsFinite(*odd)) << "at " << rate << " Hz, block " << b;
    }
    EXPECT_GT(peak, 0.05f) << "at " << rate << " Hz";
  }
}

TEST_F(HMXModuleHostTest, TwoByteMessagesLeaveWithTheirOwnLength) {
  // A program change carries one data byte; the packet's third byte is whatever the host left there.
  HMX_MIDIPacket programChange = Packet({0xC0, 5, 0x7F});
  programChange.length = 2;
  instance->Render({programChange, Packet({0xD0, 40})});
  std::vector<HMX_MIDIPacket> out = instance->MidiOut();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].length, 2u);
  EXPECT_EQ(out[0].data[0], 0xC0);
  EXPECT_EQ(out[0].data[1], 5);
  EXPECT_EQ(out[1].length, 2u);
  EXPECT_EQ(out[1].data[0], 0xD0);
}

TEST_F(HMXModuleHostTest, PacketisedSysExReachesTheMks80Receiver) {
  // An MKS-80 handshake reply (6 bytes) split over two blocks' packets, with a short message between
  // the blocks; then a 10-byte message in one block.
  const std::vector<uint8_t> reply = {0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7};
  std::vector<HMX_MIDIPacket> packets = SysExPackets(reply);
  instance->Render({packets[0]});
  instance->Render({packets[1]});
  RunMainLoop(std::chrono::milliseconds(200));
  EXPECT_NE(ReadFile(LogPath()).find("first sysex accepted from host MIDI in (6 bytes)"), std::string::npos);
}

// The messages of a host's packets: short ones as long as each packet says, system-exclusive ones
// gathered from F0 to F7.
std::vector<brokensysex::Bytes> MessagesOf(const std::vector<HMX_MIDIPacket>& packets) {
  std::vector<brokensysex::Bytes> messages;
  bool inSysEx = false;
  for (const HMX_MIDIPacket& p : packets) {
    if (p.data[0] == 0xF0 || inSysEx) {
      if (!inSysEx)
        messages.emplace_back();
      messages.back().insert(messages.back().end(), p.data, p.data + p.length);
      inSysEx = messages.back().back() != 0xF7;
    } else {
      messages.emplace_back(p.data, p.data + p.length);
    }
  }
  return messages;
}

TEST_F(HMXModuleHostTest, ABrokenSysExFromTheHostLeavesTheInstanceListening) {
  // What comes back to the host: short messages as MIDI thru, and for the MKS-80's "want to send a
  // file" the instrument's answer (acknowledged, or refused when its queue is full).
  const auto isAnswer = [](const brokensysex::Bytes& m) {
    return m.size() == 6 && m[0] == 0xF0 && m[1] == 0x41 && (m[2] == 0x43 || m[2] == 0x4F) && m[5] == 0xF7;
  };
  for (const brokensysex::Case& c : brokensysex::Cases()) {
    instance->ClearMidiOut();
    std::vector<HMX_MIDIPacket> packets;
    for (const brokensysex::Bytes& event : c.events) {
      const std::vector<HMX_MIDIPacket> eventPackets = SysExPackets(event);
      packets.insert(packets.end(), eventPackets.begin(), eventPackets.end());
    }
    instance->Render(packets);
    RunMainLoop(std::chrono::milliseconds(100));
    instance->Render({});
    const std::vector<brokensysex::Bytes> out = MessagesOf(instance->MidiOut());
    ASSERT_EQ(c.through.size(), out.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      if (c.through[i] == brokensysex::kWsf) {
        EXPECT_TRUE(isAnswer(out[i])) << c.what << ": message " << i;
      } else {
        EXPECT_EQ(c.through[i], out[i]) << c.what << ": message " << i;
      }
    }
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST_F(HMXModuleHostTest, EachBurstOfBrokenSysExFromTheHostIsOneLogLine) {
  // Two system-exclusive messages cut off by a note-off, in one block: a burst of two.
  std::vector<HMX_MIDIPacket> burst;
  for (int i = 0; i < 2; ++i) {
    const std::vector<HMX_MIDIPacket> cut = SysExPackets({0xF0, 0x7D, 0x01, 0x02});
    burst.insert(burst.end(), cut.begin(), cut.end());
    burst.push_back(Packet({0x80, 60, 0}));
  }
  RunMainLoop(std::chrono::milliseconds(1100)); // a burst an earlier case left open ends first
  const std::string before = ReadFile(LogPath());
  const auto loggedSince = [&] { return ReadFile(LogPath()).substr(before.size()); };
  // Bursts more than a second apart, each waited for until its count is in the log.
  constexpr int kBursts = 3;
  for (int b = 1; b <= kBursts; ++b) {
    instance->Render(burst);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(loggedSince(), "MIDI in[host]: 2 broken") < b && std::chrono::steady_clock::now() < giveUp)
      RunMainLoop(std::chrono::milliseconds(50));
  }
  RunMainLoop(std::chrono::milliseconds(200));
  const std::string logged = loggedSince();
  EXPECT_EQ(Count(logged, "MIDI in[host]: 2 broken"), kBursts) << logged;
  EXPECT_EQ(Count(logged, "MIDI in["), kBursts) << logged;
}

TEST_F(HMXModuleHostTest, APacketShorterThanItsMessageReadsItsMissingDataBytesAsZero) {
  // A host's packet is one message: a release cut short still ends the note, and bytes past the
  // packet's length (left there by the host) are not the message's.
  struct ShortPacket {
    const char* what;
    HMX_MIDIPacket packet;
    std::vector<uint8_t> through;
  };
  const auto cut = [](std::initializer_list<uint8_t> bytes, uint32_t length) {
    HMX_MIDIPacket packet = Packet(bytes);
    packet.length = length;
    return packet;
  };
  const ShortPacket cases[] = {
      {"a note-off without its velocity", cut({0x80, 60, 0x7F}, 2), {0x80, 60, 0}},
      {"a note-on without its velocity, which is a note-off", cut({0x90, 60, 0x7F}, 2), {0x90, 60, 0}},
  };
  const int twoSeconds = int(2 * plugintest::kRate) / kFrames;
  for (const ShortPacket& c : cases) {
    instance->Render({Packet({0x90, 60, 100})});
    ASSERT_GT(instance->Render({}), 0.01f) << c.what << ": the key did not sound";
    instance->ClearMidiOut();
    instance->Render({c.packet});
    float peak = 1.0f;
    for (int b = 0; b < twoSeconds; ++b)
      peak = instance->Render({});
    EXPECT_LT(peak, 1e-4f) << c.what << ": the key still sounds two seconds later";
    const std::vector<HMX_MIDIPacket> out = instance->MidiOut();
    EXPECT_EQ(out.size(), 1u) << c.what << ": MIDI thru";
    if (!out.empty()) {
      EXPECT_EQ(c.through, std::vector<uint8_t>(out[0].data, out[0].data + out[0].length)) << c.what;
    }
  }
}

TEST_F(HMXModuleHostTest, RenderAfterTeardownDoesNothing) {
  instance->Render({Packet({0x90, 60, 110})});
  instance->Teardown();
  EXPECT_EQ(instance->Render({Packet({0x90, 64, 110})}), 0.0f);
  EXPECT_EQ(Peak(instance->Right(), 0, instance->Frames()), 0.0f);
}

int32_t ParamCount(HostInstance& instance) {
  int32_t count = -1;
  instance.Effect()->ParamCount(&count);
  return count;
}

// A host that calls Initialize once more, before or after the teardown, is refused, and the instance
// stays as it was: playing while it is live, silent once torn down. Its teardown then frees what the
// first Initialize made, once (the sanitizer build sees any use after free).
TEST_F(HMXModuleHostTest, InitializeIsTakenOnceInAnInstancesLife) {
  struct Case {
    const char* what;
    bool tornDownFirst;
  };
  for (const Case& c : {Case{"a second Initialize", false}, Case{"Initialize after the teardown", true}}) {
    auto other = loaded.NewInstance();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ParamCount(*other), 379) << c.what;
    if (c.tornDownFirst)
      other->Teardown();
    EXPECT_EQ(other->Initialize(), HMX_ERROR_ALREADY_INITIALIZED) << c.what;
    EXPECT_EQ(ParamCount(*other), c.tornDownFirst ? 0 : 379) << c.what;
    const float peak = other->Render({Packet({0x90, 60, 110})});
    if (c.tornDownFirst) {
      EXPECT_EQ(peak, 0.0f) << c.what << ": a torn-down instance renders nothing";
    } else {
      EXPECT_GT(peak, 0.0f) << c.what << ": the instance no longer plays";
      // The host's automation still confirms what a parameter asks for: the far end of its range.
      double value = -1.0;
      other->Effect()->ParamNormalized("10", &value);
      const double wanted = value < 0.5 ? 1.0 : 0.0;
      EXPECT_EQ(other->Effect()->SetParamNormalized("10", wanted), HMX_SUCCESS) << c.what;
      other->Effect()->ParamNormalized("10", &value);
      EXPECT_EQ(value, wanted) << c.what;
    }
    other.reset(); // teardown (unless done) and the last release
  }
}

// After the teardown: a second teardown frees nothing twice, a restored chunk is refused and changes
// nothing, and blocks stay silent.
TEST_F(HMXModuleHostTest, CallsAfterTheTeardownAreRefusedOrChangeNothing) {
  auto source = loaded.NewInstance();
  ASSERT_NE(source, nullptr);
  source->Effect()->UpdateParamFromHost("10", 0.9, 0);
  std::string error;
  const std::vector<uint8_t> other = source->SaveState(error);
  ASSERT_FALSE(other.empty()) << error;
  const std::vector<uint8_t> before = instance->SaveState(error);
  ASSERT_FALSE(before.empty()) << error;
  ASSERT_NE(before, other);

  instance->Teardown();
  EXPECT_EQ(instance->Effect()->TeardownEffect(), HMX_SUCCESS) << "a second teardown";
  const int changes = ChangeCount(*instance);
  const auto* chunk = reinterpret_cast<const PlugInChunk*>(other.data());
  EXPECT_EQ(instance->Effect()->SetChunk(chunk->mChunkID, chunk), HMX_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(ChangeCount(*instance), changes);
  EXPECT_EQ(instance->SaveState(error), before) << "the refused chunk changed the state " << error;
  EXPECT_EQ(instance->Render({Packet({0x90, 60, 110})}), 0.0f);
}

TEST_F(HMXModuleHostTest, MidiOutputWithoutAnOutputNodeIsDiscarded) {
  instance->SetMidiOutputNode(false);
  for (int b = 0; b < 50; ++b)
    instance->Render({Packet({0x90, 60, 100}), Packet({0x80, 60, 0})});
  instance->SetMidiOutputNode(true);
  instance->Render({Packet({0xB0, 1, 64})});
  ASSERT_EQ(instance->MidiOut().size(), 1u);
  EXPECT_EQ(instance->MidiOut()[0].data[0], 0xB0);
}

TEST_F(HMXModuleHostTest, HostParametersStartFromTheProcessorsValues) {
  // The user's default map gives parameter 10 to controller 74; its assignment is HMX parameter 200.
  std::ofstream(DefaultMapPath()) << R"({"kind":"midi-map","assignments":[{"cc":74,"paramIdx":10}]})";
  auto mapped = loaded.NewInstance();
  ASSERT_NE(mapped, nullptr);
  double normalized = -1.0;
  ASSERT_EQ(mapped->Effect()->ParamNormalized("200", &normalized), HMX_SUCCESS);
  hmxhost::HostString text;
  mapped->Effect()->ParamValueText("200", &text, 32);
  EXPECT_EQ(std::string(text.Text()).rfind("74", 0), 0u) << text.Text();
  std::string error;
  const std::vector<uint8_t> saved = mapped->SaveState(error);
  ASSERT_FALSE(saved.empty()) << error;
  // Every host parameter reads what the processor holds: a restored copy reports the same values.
  auto copy = loaded.NewInstanceWithState(saved);
  ASSERT_NE(copy, nullptr);
  int32_t count = 0;
  mapped->Effect()->ParamCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    hmxhost::HostString id;
    mapped->Effect()->ParamIDAt(i, &id);
    double a = -1.0, b = -2.0;
    mapped->Effect()->ParamNormalized(id.Text(), &a);
    copy->Effect()->ParamNormalized(id.Text(), &b);
    EXPECT_NEAR(a, b, 1e-9) << "parameter " << id.Text();
  }
}

TEST_F(HMXModuleHostTest, ModuleAssertionsReachTheHost) {
  // A private-data block of the wrong size is one the module asserts on.
  alignas(8) unsigned char wrong[16] = {};
  instance->Effect()->InitFieldData(keel::kFieldPrivateData, wrong, sizeof wrong);
  const std::lock_guard<std::mutex> lock(loaded.host.record.mutex);
  EXPECT_EQ(loaded.host.record.assertions.size(), 1u);
}

} // namespace
