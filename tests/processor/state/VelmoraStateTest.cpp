// The processor's state chunk: a full round trip, chunks cut anywhere, hostile lengths and malformed
// extensions, and what a restore leaves for the idle work.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "common/EParams.h"
#include "processor/editor/EditorTags.h"
#include "processor/state/PluginState.h"
#include "tests/processor/editor/EditorTestSupport.h"

namespace {

using namespace editortest;
using namespace vlm;
using nlohmann::json;

// These tests run Velmora's SerializeState and UnserializeState against chunks built with the
// PluginState writer. They cover a full round trip, the extension JSON that carries eight
// parameters and their controller assignments, cut and hostile chunks, and the flags a restore
// leaves for OnIdle. The State fixture shares one RecordingProcessor across the suite. Before each
// test it resets every parameter, the bank state and the restored flag, so tests do not depend on
// each other's order. Set changes a parameter in range and follows it with OnParamChange, and one
// test restores while a second thread polls the restored flag.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FolderEnvironment);

class State : public ::testing::Test {
protected:
  // Built once per suite and deleted in TearDownTestSuite, which also sets the pointer back to
  // null.
  static void SetUpTestSuite() { rec = new RecordingProcessor; }
  static void TearDownTestSuite() {
    delete rec;
    rec = nullptr;
  }
  void SetUp() override { Defaults(); }
  static Velmora& p() { return *rec->processor; }
  static void Set(int index, double value) {
    keel::IParam* param = p().GetParam(index);
    // Constrain keeps the value inside the parameter's range before Set, and OnParamChange lets
    // the processor react as it would to a host change.
    param->Set(param->Constrain(value));
    p().OnParamChange(index);
  }
  static void Defaults() {
    for (int i = 0; i < kNumParams; ++i)
      Set(i, p().GetParam(i)->GetDefault());
    // An empty bank-state message clears what an earlier test left. Taking the restored flag
    // leaves it false for the next check.
    rec->Send(MsgTag::kBankState, "");
    p().TakeStateRestored();
  }
  // Every parameter somewhere other than its default, spread over its range.
  static void Scatter() {
    // (i * 37 % 101) / 100 spreads normalized values over 0..1; for example, i = 3 gives 111 % 101
    // = 10, so 0.10. This raw Set skips OnParamChange, which the last loop sends once all values
    // are in.
    for (int i = 0; i < kNumSoundParams; ++i)
      p().GetParam(i)->Set(p().GetParam(i)->FromNormalized((i * 37 % 101) / 100.0));
    for (int i = 0; i < kNumSoundParams; ++i)
      Set(CcMapParam(i), i % 3 == 0 ? -1 : (i * 7) % 128);
    for (int i = 0; i < kNumSoundParams; ++i)
      p().OnParamChange(i);
  }
  static std::string Bytes(const keel::ByteChunk& c) {
    return std::string(reinterpret_cast<const char*>(c.GetData()), static_cast<size_t>(c.Size()));
  }
  static keel::ByteChunk Chunk(const std::string& bytes) {
    keel::ByteChunk c;
    c.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    return c;
  }
  static keel::ByteChunk StateChunk(const PluginState& s) {
    keel::ByteChunk c;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_TRUE(WritePluginState(c, s));
    return c;
  }
  static PluginState DefaultState() {
    PluginState s;
    for (int k = 0; k < kStateValueCount; ++k)
      s.values[static_cast<size_t>(k)] = p().GetParam(StateValueParam(k))->GetDefault();
    return s;
  }
  static inline RecordingProcessor* rec = nullptr;
};

TEST_F(State, ARoundTripRestoresEveryValueAssignmentTheBankStateThePortNamesAndTheExtension) {
  // The names of the open dedicated ports, as the port code publishes them.
  p().PublishOpenMidiPortNames("MKS-80 In", "MKS-80 Out");

  Scatter();
  const std::string bank = R"({"expandedTones":true,"patch":"Brass"})";
  ASSERT_TRUE(rec->Send(MsgTag::kBankState, bank));
  std::vector<double> saved(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
    saved[static_cast<size_t>(i)] = p().GetParam(i)->Value();

  keel::ByteChunk chunk;
  chunk.PutStr("before"); // the framework's own bytes may come first
  const int start = chunk.Size();
  ASSERT_TRUE(p().SerializeState(chunk));

  Defaults();
  // A different state first: defaults, no bank state, empty port names.
  const keel::ByteChunk other = StateChunk(DefaultState());
  // Restoring the default state first forces the later restore to write every value again, so
  // leftover values cannot pass the comparison. The empty input name shows that this restore
  // really ran.
  ASSERT_EQ(other.Size(), p().UnserializeState(other, 0));
  EXPECT_EQ("", p().GetRequestedMidiInName());
  // The restore returns the position after the state, the chunk's end, even though reading began
  // past the earlier bytes.
  ASSERT_EQ(chunk.Size(), p().UnserializeState(chunk, start));

  for (int i = 0; i < kNumParams; ++i) {
    const double now = p().GetParam(i)->Value();
    // Parameters from 181 below kNumSoundParams, and from 370 on, return through normalized
    // values, so they are compared within 1e-12. All others must match bit for bit, and memcmp
    // also catches a flipped sign of zero.
    if ((i >= 181 && i < kNumSoundParams) || i >= 370) {
      // Through their normalized values in the extension.
      EXPECT_NEAR(p().GetParam(i)->ToNormalized(saved[static_cast<size_t>(i)]),
                  p().GetParam(i)->GetNormalized(), 1e-12)
          << i;
    } else {
      EXPECT_EQ(0, std::memcmp(&saved[static_cast<size_t>(i)], &now, sizeof now)) << i; // bit for bit
    }
  }
  for (int i = 0; i < kNumSoundParams; ++i)
    EXPECT_EQ(i % 3 == 0 ? -1 : (i * 7) % 128, p().GetCcAssignment(i)) << i;
  EXPECT_EQ(bank, p().GetBankStateJson());
  EXPECT_TRUE(p().IsExpandedTones());
  // 1000 is the minimum height with expanded tones; the values-only restore further down shows 650
  // without them.
  EXPECT_EQ(1000, p().GetMinHeight());
  EXPECT_EQ("MKS-80 In", p().GetRequestedMidiInName());
  EXPECT_EQ("MKS-80 Out", p().GetRequestedMidiOutName());
  EXPECT_TRUE(p().TakePortRestorePending());
  EXPECT_TRUE(p().TakeStateRestored());
  // Closed ports are saved as empty names.
  p().PublishOpenMidiPortNames("", "");
  keel::ByteChunk closed;
  ASSERT_TRUE(p().SerializeState(closed));
  const PluginStateRead read = ReadPluginState(closed, 0);
  // value_or("?") tells an empty saved name apart from a string that was never read.
  EXPECT_EQ("", read.midiInName.value_or("?"));
  EXPECT_EQ("", read.midiOutName.value_or("?"));
}

TEST_F(State, TheExtensionHoldsTheEightSyncParametersAndOnlyTheirAssignedControllers) {
  // One sync parameter is set and controllers are assigned to two of the eight. ccMap must list
  // exactly those two.
  Set(kLfo2Sync, 1);
  Set(CcMapParam(kLfo2Sync), 5);
  Set(CcMapParam(kUpperLfoSync), 127);
  const json ext = json::parse(p().BuildStateExtensionJson());
  EXPECT_EQ(json::parse(R"({"patch.lfo2Sync":5,"upper.lfo1.sync":127})"), ext["ccMap"]);
  // params holds all eight entries here, not only the assigned ones, and the sync that was set
  // reads 1.0.
  EXPECT_EQ(8u, ext["params"].size());
  EXPECT_EQ(1.0, ext["params"]["patch.lfo2Sync"]);
  EXPECT_EQ(2, ext["v"]);
  // The text must start with ccMap and its first sorted key, which shows compact output with
  // sorted keys.
  EXPECT_EQ(0u, p().BuildStateExtensionJson().find("{\"ccMap\":{\"patch.lfo2Sync\":5,")); // compact, sorted
  Defaults();
  // With no controller assigned, the ccMap key is left out entirely.
  EXPECT_EQ(std::string::npos, p().BuildStateExtensionJson().find("ccMap"));
}

TEST_F(State, MalformedOrMissingExtensionsResetTheEightParametersToTheirDefaults) {
  // Each text is empty, not JSON, the wrong JSON type, or has members of the wrong type or out of
  // range. Every one must reset the sync value and clear both assignments.
  for (const char* text : {"", "garbage", "[]", "null", R"({"params":[1],"ccMap":7})",
                           R"({"params":{"patch.lfo2Sync":"1","upper.lfo1.syncDiv":true},)"
                           R"("ccMap":{"patch.lfo2Sync":128,"upper.lfo1.sync":-1,"lower.lfo1.sync":5.0}})"}) {
    // Non-default values go in before each restore so that a reset can be seen.
    Set(kLfo2Sync, 1);
    Set(CcMapParam(kLfo2Sync), 5);
    Set(CcMapParam(kLowerLfoSync), 6);
    PluginState s = DefaultState();
    s.midiInName = "in";
    s.extension = text;
    const keel::ByteChunk c = StateChunk(s);
    // A bad extension does not cut the chunk: the full size is still returned.
    EXPECT_EQ(c.Size(), p().UnserializeState(c, 0)) << text;
    EXPECT_EQ(p().GetParam(kLfo2Sync)->GetDefault(), p().GetParam(kLfo2Sync)->Value()) << text;
    EXPECT_EQ(-1, p().GetCcAssignment(kLfo2Sync)) << text;
    EXPECT_EQ(-1, p().GetCcAssignment(kLowerLfoSync)) << text;
  }
  // Out-of-range numbers are held to 0..1.
  PluginState s = DefaultState();
  s.midiInName = "in";
  // Normalized 7.5 is held to 1 and -3 to 0.
  s.extension = R"({"params":{"patch.lfo2SyncDiv":7.5,"patch.lfo2Sync":-3}})";
  p().UnserializeState(StateChunk(s), 0);
  EXPECT_EQ(1.0, p().GetParam(kLfo2SyncDiv)->GetNormalized());
  EXPECT_EQ(0.0, p().GetParam(kLfo2Sync)->GetNormalized());
}

TEST_F(State, AShortValueBlockAppliesWhatIsThereAndLeavesTheRestOfTheStateAlone) {
  ASSERT_TRUE(rec->Send(MsgTag::kBankState, R"({"keep":1})"));
  // Five doubles, fewer than the value block needs, followed by three stray bytes.
  std::string values(8 * 5, '\0');
  const double gain = -6.0;
  std::memcpy(values.data(), &gain, 8); // "Master"
  // The cut is reported as -1, yet the first value, Master, is already applied.
  EXPECT_EQ(-1, p().UnserializeState(Chunk(values + "abc"), 0));
  EXPECT_EQ(-6.0, p().GetParam(kMaster)->Value());
  // The bank text, never reached in this chunk, keeps its earlier value, and the restored flag is
  // still raised.
  EXPECT_EQ(R"({"keep":1})", p().GetBankStateJson());
  EXPECT_TRUE(p().TakeStateRestored());
}

TEST_F(State, OlderChunksRestoreWithoutPortsOrExtension) {
  // This assignment is not in the chunk, so its clearing shows that a missing extension resets
  // assignments.
  Set(CcMapParam(kLfo2Sync), 9);
  PluginState s = DefaultState();
  s.bankState = R"({"a":1})";
  const std::string full = Bytes(StateChunk(s));
  // Values and bank text only: the ports are left as they are (no restore is asked for).
  const std::string valuesAndBank = full.substr(0, 2896 + 4 + s.bankState.size());
  // Without port names the restore still reads to the end, but asks for no port restore.
  EXPECT_EQ(static_cast<int>(valuesAndBank.size()), p().UnserializeState(Chunk(valuesAndBank), 0));
  EXPECT_EQ(R"({"a":1})", p().GetBankStateJson());
  EXPECT_FALSE(p().IsPortRestorePending());
  EXPECT_EQ(-1, p().GetCcAssignment(kLfo2Sync));
  // Values only: the bank state is cleared with the expanded height.
  ASSERT_TRUE(rec->Send(MsgTag::kBankState, R"({"expandedTones":true})"));
  EXPECT_EQ(2896, p().UnserializeState(Chunk(full.substr(0, 2896)), 0));
  EXPECT_EQ("", p().GetBankStateJson());
  EXPECT_FALSE(p().IsExpandedTones());
  EXPECT_EQ(650, p().GetMinHeight());
}

TEST_F(State, ChunksCutAnywhereOrWithHostileLengthsNeverReadPastTheirEnd) {
  PluginState s = DefaultState();
  s.bankState = R"({"expandedTones":true})";
  s.midiInName = "in";
  s.midiOutName = "out";
  s.extension = p().BuildStateExtensionJson();
  const std::string full = Bytes(StateChunk(s));
  // Steps of 97 bytes through most of the value block, then every size from 2880 on, so each
  // string boundary is checked byte by byte.
  for (size_t size = 0; size <= full.size(); size += size < 2880 ? 97 : 1) {
    const int at = p().UnserializeState(Chunk(full.substr(0, size)), 0);
    EXPECT_LE(at, static_cast<int>(size)) << size;
    if (size < 2896) {
      // Under 8 bytes not even one value is present and the result is kStateNotRead; a longer but
      // partial value block gives -1.
      EXPECT_EQ(size < 8 ? keel::IPluginBase::kStateNotRead : -1, at) << size;
    }
  }
  const std::string values = full.substr(0, 2896);
  auto int32 = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // Each hostile length is placed in turn at the bank text, the input name, the output name and
  // the extension. Only the returned position is checked, and it must never pass the chunk's end.
  for (const std::int32_t length : {-1, INT_MIN, INT_MAX, 100000}) {
    for (const std::string& tail :
         {int32(length) + "x", int32(2) + "{}" + int32(length) + "in",
          int32(0) + int32(2) + "in" + int32(length), int32(0) + int32(0) + int32(0) + int32(length) + "{"}) {
      const keel::ByteChunk c = Chunk(values + tail);
      const int at = p().UnserializeState(c, 0);
      EXPECT_LE(at, c.Size()) << length;
    }
  }
  // A start position past the end or below zero reads nothing.
  EXPECT_EQ(keel::IPluginBase::kStateNotRead, p().UnserializeState(Chunk(full), INT_MAX));
  EXPECT_EQ(keel::IPluginBase::kStateNotRead, p().UnserializeState(Chunk(full), -5));
}

// A length that does not fit ends the chunk where it stands: what came before stays, nothing after it is
// read, no port is reopened, and the restore answers that the chunk was cut.
TEST_F(State, AStringLengthThatDoesNotFitEndsTheChunkThere) {
  auto int32 = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto str = [&](const std::string& text) { return int32(static_cast<std::int32_t>(text.size())) + text; };
  PluginState s = DefaultState();
  s.values[0] = -6.0; // "Master"
  const std::string values = Bytes(StateChunk(s)).substr(0, 2896);
  const std::string bank = R"({"a":1})";
  const std::string ports = str("in") + str("out");
  const std::string extension = str(R"({"params":{"patch.lfo2Sync":1},"v":2})");
  struct Case {
    const char* what;
    std::string tail;
    bool cut;
    const char* bankText;
    bool portRestore;
  };
  // Each case gives the tail after a whole value block, whether a cut is reported, the bank text
  // left afterwards, and whether a port restore is asked for. A bad bank length leaves the bank
  // text empty, not the earlier text. Ports are asked for only when both names were read and
  // nothing was cut.
  const Case cases[] = {
      {"negative bank length", int32(-5) + ports + extension, true, "", false},
      {"oversized bank length", int32(1000000) + bank + ports + extension, true, "", false},
      {"bank length one past the end", int32(static_cast<std::int32_t>(bank.size()) + 1) + bank, true, "",
       false},
      {"exact bank length at the end", str(bank), false, R"({"a":1})", false},
      {"empty bank text", int32(0) + ports + extension, false, "", true},
      {"negative input name length", str(bank) + int32(-5) + str("out") + extension, true, R"({"a":1})",
       false},
      {"oversized output name length", str(bank) + str("in") + int32(1000000) + "out", true, R"({"a":1})",
       false},
      {"oversized extension length", str(bank) + ports + int32(1000000) + "{}", true, R"({"a":1})", false},
      {"exact lengths throughout", str(bank) + ports + extension, false, R"({"a":1})", true},
  };
  for (const Case& c : cases) {
    Defaults();
    // A known bank text and a cleared port flag before each case, so no result can come from the
    // case before it.
    ASSERT_TRUE(rec->Send(MsgTag::kBankState, R"({"before":1})"));
    p().TakePortRestorePending();
    const keel::ByteChunk chunk = Chunk(values + c.tail);
    const int at = p().UnserializeState(chunk, 0);
    if (c.cut) {
      EXPECT_LT(at, 0) << c.what;
      EXPECT_TRUE(ReadPluginState(chunk, 0).truncated) << c.what;
    } else {
      EXPECT_EQ(chunk.Size(), at) << c.what;
      EXPECT_FALSE(ReadPluginState(chunk, 0).truncated) << c.what;
    }
    // Master is -6 in every case, since the value block is always whole.
    EXPECT_EQ(-6.0, p().GetParam(kMaster)->Value()) << c.what;
    EXPECT_EQ(c.bankText, p().GetBankStateJson()) << c.what;
    EXPECT_EQ(c.portRestore, p().TakePortRestorePending()) << c.what;
    if (!c.portRestore) {
      // Without a port restore, the requested input name must stay empty.
      EXPECT_EQ("", p().GetRequestedMidiInName()) << c.what;
    }
    EXPECT_TRUE(p().TakeStateRestored()) << c.what;
  }
}

TEST(StateRestoreThreads, TheIdleWorkSeesTheRestoreOnlyOnceItsLastValueIsWritten) {
  // The host restores on its own thread while the UI thread's idle work watches the restored flag: what
  // the idle work reads after taking the flag is the restored state, never the one before it.
  RecordingProcessor recorder;
  Velmora& p = *recorder.processor;
  // Each chunk carries default values, a bank text, an input name, and an extension setting the
  // normalized sync division to syncDiv.
  const auto chunkWith = [&p](double syncDiv) {
    PluginState s;
    for (int k = 0; k < kStateValueCount; ++k)
      s.values[static_cast<size_t>(k)] = p.GetParam(StateValueParam(k))->GetDefault();
    s.bankState = R"({"bank":1})";
    s.midiInName = "in";
    s.extension = R"({"params":{"patch.lfo2SyncDiv":)" + std::to_string(syncDiv) + "},\"v\":2}";
    keel::ByteChunk c;
    EXPECT_TRUE(WritePluginState(c, s));
    return c;
  };
  const keel::ByteChunk chunks[] = {chunkWith(0.0), chunkWith(1.0)};
  // Clears any flag left from construction, so the idle thread starts out waiting.
  p.TakeStateRestored();
  std::atomic<int> taken{0};
  std::atomic<double> seen{-1.0};
  std::atomic<bool> stop{false};
  // The idle thread spins and, on each flag it takes, records the sync division it reads.
  std::thread idle([&] {
    while (!stop.load()) {
      if (p.TakeStateRestored()) {
        seen.store(p.GetParam(kLfo2SyncDiv)->GetNormalized());
        taken.fetch_add(1);
      }
    }
  });
  int stale = 0;
  for (int i = 0; i < 400; ++i) {
    const int before = taken.load();
    // Restores alternate between 0 and 1, so each recorded value must equal i % 2. Any other value
    // means the flag was seen before the value was written.
    p.UnserializeState(chunks[i % 2], 0);
    // Waits until this restore has been taken before starting the next, so no flag is taken twice
    // or skipped.
    while (taken.load() == before)
      std::this_thread::yield();
    stale += seen.load() != static_cast<double>(i % 2) ? 1 : 0;
  }
  stop.store(true);
  idle.join();
  EXPECT_EQ(stale, 0);
}

TEST_F(State, TheIdleRefreshAfterARestoreSendsTheBankTextWhenThereIsOne) {
  PluginState s = DefaultState();
  s.bankState = R"({"patch":{"name":"Brass"}})";
  p().UnserializeState(StateChunk(s), 0);
  // Messages from the restore are cleared, so only what OnIdle sends is counted.
  rec->Clear();
  p().OnIdle();
  // The next OnIdle sends the restored bank text as one kBankStateRestore message.
  auto restores = rec->Tagged(MsgTag::kBankStateRestore);
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].payload, s.bankState);
  // Once only, and never for an empty text.
  rec->Clear();
  p().OnIdle();
  EXPECT_TRUE(rec->Tagged(MsgTag::kBankStateRestore).empty());
  s.bankState.clear();
  p().UnserializeState(StateChunk(s), 0);
  p().OnIdle();
  EXPECT_TRUE(rec->Tagged(MsgTag::kBankStateRestore).empty());
}

} // namespace
