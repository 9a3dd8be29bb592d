// The effect-parameters base answers the host's by-ID parameter calls, round-trips its controls chunk,
// rejects chunks it cannot read, dispatches notifications and keeps exceptions away from the host.
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CEffectParameters.h"
#include "FakeHostObject.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFAutomation.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFController.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CBinaryDisplayDelegate.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CBinaryTaperDelegate.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CLinearTaperDelegate.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CNumberDisplayDelegate.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CParameter.h"
#include "RecordingHostServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// The host's controller object. Like a real host, its automation confirms every requested value by
// sending it back through UpdateParamFromHost.
class FakeEffectHost : public FakeHostObject<HMX_IHCFController, HMX_IHCFAutomation> {
public:
  FakeEffectHost() {
    // Each interface is offered cast to its own base, so the pointer handed out matches the
    // interface asked for.
    Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
    Offer(HMX_IID_Automation_V1, static_cast<HMX_IHCFAutomation*>(this));
  }
  HMX_Result RegisterParam(const char* id) override { return Log("register", id); }
  HMX_Result UnregisterParam(const char* id) override { return Log("unregister", id); }
  // Echoes the requested value straight back through UpdateParamFromHost, the way a host confirms
  // it. With no effect attached, it answers 0.
  HMX_Result RequestValue(const char* id, double n) override {
    Log("request", id);
    return effect ? effect->UpdateParamFromHost(id, n, 0) : 0;
  }
  // Only notes whether any reported value was non-finite; once set, the flag stays true.
  HMX_Result ReportValue(const char*, double n) override {
    reportedNonFinite = reportedNonFinite || !std::isfinite(n);
    return 0;
  }
  HMX_Result RequestTouch(const char* id) override { return Log("touch", id); }
  HMX_Result RequestRelease(const char* id) override { return Log("release", id); }
  HMX_Result PostFieldPacket(int32_t, const void*, uint32_t) override { return Log("post", ""); }

  HMX_CEffectParameters* effect = nullptr;
  std::vector<std::string> calls;
  bool reportedNonFinite = false;

private:
  // Records "what id" in calls and answers 0.
  HMX_Result Log(const char* what, const char* id) {
    calls.push_back(std::string(what) + " " + id);
    return 0;
  }
};

// Parameters: an int, a double, a bool, the master bypass and the preview switch.
class StubEffect : public HMX_CEffectParameters {
public:
  // Adds five parameters in the order 1, 2, 3, bypass, preview, which fixes the indexes the tests
  // check; for example, ID "3" is at index 2. throwInInit makes it throw instead, so tests can see
  // how Initialize handles an exception.
  HMX_Result InitEffect() override {
    if (throwInInit)
      throw std::runtime_error("no memory for parameters");
    auto* cutoff =
        new HMX_CParameter<int>("1", "Cutoff Frequency", 64, HMX_CLinearTaperDelegate<int, 1>(0, 127),
                                HMX_CNumberDisplayDelegate<int, 0, 0>(), true);
    // The short-name text holds two lines, "Cut" and "Cutoff", which ParamNameFitting chooses
    // among along with the full name.
    cutoff->AddShortName("Cut\nCutoff");
    Parameters().AddParameter(cutoff);
    Parameters().AddParameter(new HMX_CParameter<double>("2", "Level", 2.5,
                                                         HMX_CLinearTaperDelegate<double, 1000>(0.0, 10.0),
                                                         HMX_CNumberDisplayDelegate<double, 2, 0>(), true));
    Parameters().AddParameter(Switch("3", "Hold"));
    Parameters().AddParameter(Switch(kMasterBypassID, "Master Bypass"));
    Parameters().AddParameter(Switch(kPreviewID, "Preview"));
    return HMX_SUCCESS;
  }
  // Builds a bool parameter that defaults to false and displays as "off" or "on".
  static HMX_IParameter* Switch(const char* id, const char* name) {
    return new HMX_CParameter<bool>(id, name, false, HMX_CBinaryTaperDelegate<bool>(),
                                    HMX_CBinaryDisplayDelegate<bool>("off", "on"), false);
  }
  bool throwInInit = false;
};

class EffectParametersTest : public ::testing::Test {
protected:
  void SetUp() override {
    effect = new StubEffect;
    // The test holds one reference standing for the host's. Setting host.effect lets RequestValue
    // echo values back into the effect.
    effect->AddRef(); // the host's reference
    host.effect = effect;
    ASSERT_EQ(effect->Initialize(host.Unknown()), HMX_SUCCESS);
  }
  void TearDown() override {
    // host.effect is cleared before the teardown, so no echoed request reaches the effect while it
    // is torn down. Release then drops SetUp's reference.
    host.effect = nullptr;
    effect->TeardownEffect();
    effect->Release();
  }
  double Normalized(const char* id) {
    // n starts at -1, so a query that leaves it untouched shows as -1, alongside the failed
    // expectation.
    double n = -1;
    EXPECT_EQ(effect->ParamNormalized(id, &n), HMX_SUCCESS);
    return n;
  }
  // A chunk record with room for size data bytes.
  static std::vector<uint8_t> ChunkBuffer(uint32_t size) {
    // The buffer is the header up to kDataOffset, then size data bytes, then 8 spare bytes.
    return std::vector<uint8_t>(PlugInChunk::kDataOffset + size + 8, 0);
  }
  static PlugInChunk* AsChunk(std::vector<uint8_t>& buffer) {
    return reinterpret_cast<PlugInChunk*>(buffer.data());
  }
  std::vector<uint8_t> SavedChunk() {
    // ChunkByteSize comes before FillChunk because a fill without a prior size query is refused.
    // The buffer is then tagged with the controls chunk ID before it is filled.
    uint32_t size = 0;
    EXPECT_EQ(effect->ChunkByteSize(HMX_CEffectParameters::kControlsChunkID, &size), HMX_SUCCESS);
    std::vector<uint8_t> buffer = ChunkBuffer(size);
    AsChunk(buffer)->mChunkID = HMX_CEffectParameters::kControlsChunkID;
    EXPECT_EQ(effect->FillChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(buffer)), HMX_SUCCESS);
    return buffer;
  }

  RecordingHostServices services;
  FakeEffectHost host;
  StubEffect* effect = nullptr;
};

TEST_F(EffectParametersTest, AnswersItsFourInterfacesAndLeavesTheRestToTheObjectBase) {
  const int32_t livesBefore = CHCFUnknown::LiveObjectCount();
  // Each of the four effect-parameter IDs answers the same V4 pointer and adds a reference, which
  // is released at once.
  for (const HMX_GUID& iid : {HMX_IID_EffectParameters, HMX_IID_EffectParameters_V2,
                              HMX_IID_EffectParameters_V3, HMX_IID_EffectParameters_V4}) {
    void* out = nullptr;
    ASSERT_EQ(effect->QueryInterface(iid, &out), HMX_SUCCESS);
    EXPECT_EQ(out, static_cast<HMX_IHCFEffectParameters_V4*>(effect));
    effect->Release();
  }
  // out starts pointing at itself, so reading nullptr afterwards proves the refusal wrote it. The
  // refcount back at 1 and the unchanged live-object count show no reference or object was left
  // behind.
  void* out = &out;
  EXPECT_EQ(effect->QueryInterface(HMX_IID_Controller_V1, &out), HMX_HCF_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(effect->RefCount(), 1);
  EXPECT_EQ(CHCFUnknown::LiveObjectCount(), livesBefore);
}

TEST_F(EffectParametersTest, AnswersByIDQueriesAndRefusesUnknownIDs) {
  int32_t count = 0;
  EXPECT_EQ(effect->ParamCount(&count), HMX_SUCCESS);
  EXPECT_EQ(count, 5);
  // The bypass is registered, so it names itself and stays out of chunks.
  HMX_CString bypass;
  EXPECT_EQ(effect->MasterBypassParamID(&bypass), HMX_SUCCESS);
  EXPECT_STREQ(bypass.Text(), "MasterBypassID");
  // Five parameters exist, but only four are chunked, because the bypass is left out.
  EXPECT_EQ(effect->NumChunkedParameters(), 4);

  // For the unknown ID "99", ParamName still succeeds with an empty text. The other lookups answer
  // invalid-ID and reset their outputs: false, -1, empty text and 0.
  HMX_CString name("stale");
  EXPECT_EQ(effect->ParamName("99", &name), HMX_SUCCESS) << "an unknown name is the empty text";
  EXPECT_STREQ(name.Text(), "");
  bool automatable = true;
  EXPECT_EQ(effect->ParamIsAutomatable("99", &automatable), HMX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_FALSE(automatable);
  int32_t index = 0;
  EXPECT_EQ(effect->ParamIndexOf("99", &index), HMX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(effect->ParamIndexOf("3", &index), HMX_SUCCESS);
  EXPECT_EQ(index, 2);
  HMX_CString id("stale");
  EXPECT_EQ(effect->ParamIDAt(5, &id), HMX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_STREQ(id.Text(), "");
  int32_t steps = 0;
  // Cutoff is an int from 0 to 127, so it has 128 steps. The text "127" gives 1.0, and Level at
  // 0.5 on 0–10 shows as "5.00" with two decimals.
  EXPECT_EQ(effect->ParamStepCount("1", &steps), HMX_SUCCESS);
  EXPECT_EQ(steps, 128);
  int32_t info = 7;
  EXPECT_EQ(effect->ParamValueInfo("1", 0, &info), HMX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(info, 0);

  double normalized = 0;
  EXPECT_EQ(effect->ParamNormalizedFromText("1", &normalized, HMX_CString("127")), HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(normalized, 1.0);
  EXPECT_EQ(effect->ParamNormalizedFromText("1", &normalized, HMX_CString("loud")),
            HMX_ERROR_INVALID_STRING_CONVERSION);
  HMX_CString text;
  EXPECT_EQ(effect->ParamTextFromNormalized("2", 0.5, &text, 10), HMX_SUCCESS);
  EXPECT_STREQ(text.Text(), "5.00");
  EXPECT_EQ(effect->ParamValueText("1", &text, 0), HMX_SUCCESS);
  EXPECT_STREQ(text.Text(), "64");
}

TEST_F(EffectParametersTest, NameFittingKeepsTheLongestLineWithinTheLimit) {
  struct Case {
    int32_t limit;
    const char* expected;
  };
  // The result is the longest of the full name and the short-name lines that fits the limit. 20
  // takes "Cutoff Frequency" (16 characters), 8 takes "Cutoff" and 4 takes "Cut". At 2 nothing
  // fits, so the text is cut to two characters; 0 gives the empty text.
  for (const Case& c :
       {Case{20, "Cutoff Frequency"}, Case{8, "Cutoff"}, Case{4, "Cut"}, Case{2, "Cu"}, Case{0, ""}}) {
    HMX_CString out("stale");
    EXPECT_EQ(effect->ParamNameFitting("1", &out, c.limit), HMX_SUCCESS);
    EXPECT_STREQ(out.Text(), c.expected) << "limit " << c.limit;
  }
  EXPECT_EQ(effect->ParamNameFitting("1", nullptr, 4), HMX_ERROR_INVALID_STRING_CONVERSION);
}

TEST_F(EffectParametersTest, ValuesChangeOnlyWhenTheHostConfirmsThemAndCountTheChange) {
  int32_t changes = -1;
  effect->ChangeCount(&changes);
  const int32_t start = changes;

  host.calls.clear();
  // SetParamNormalized does not store the value itself. It sends touch, request and release to the
  // host, and the value changes only when the host echoes it back, which raises ChangeCount by
  // one.
  EXPECT_EQ(effect->SetParamNormalized("1", 1.0), HMX_SUCCESS);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 1", "request 1", "release 1"}));
  EXPECT_DOUBLE_EQ(Normalized("1"), 1.0);
  effect->ChangeCount(&changes);
  EXPECT_EQ(changes, start + 1);

  // An update to the value already held is not counted as a change.
  EXPECT_EQ(effect->UpdateParamFromHost("1", 1.0, 0), HMX_SUCCESS) << "the same value";
  effect->ChangeCount(&changes);
  EXPECT_EQ(changes, start + 1);
  EXPECT_EQ(effect->UpdateParamFromHost("99", 0.5, 0), HMX_ERROR_INVALID_PARAMETER_ID);

  // Nudges and relative updates stay within 0..1.
  EXPECT_EQ(effect->NudgeParamNormalized("2", 0.8), HMX_SUCCESS);
  // Level's default 2.5 on 0–10 is 0.25 normalized. The two nudges end held at 1.0, and the
  // relative step of -2.0 ends held at 0.0.
  EXPECT_EQ(effect->NudgeParamNormalized("2", 0.5), HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(Normalized("2"), 1.0);
  EXPECT_EQ(effect->UpdateParamRelative("2", -2.0), HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(Normalized("2"), 0.0);
  EXPECT_EQ(effect->NudgeParamNormalized("99", 0.1), HMX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(EffectParametersTest, ControlsChunkRoundTripsEveryParameterButTheBypass) {
  uint32_t id = 0;
  // Only index 0 holds a chunk, so index 1 is refused and id keeps 0.
  EXPECT_EQ(effect->ChunkIdAtIndex(1, &id), HMX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);
  std::vector<uint8_t> early = ChunkBuffer(256);
  EXPECT_EQ(effect->FillChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(early)),
            HMX_ERROR_INCORRECT_CHUNK_SIZE)
      << "a fill before the size was asked";

  // 100/127 normalized puts Cutoff at 100 on its 0–127 range.
  effect->UpdateParamFromHost("1", 100 / 127.0, 0);
  effect->UpdateParamFromHost("2", 0.7, 0);
  effect->UpdateParamFromHost("3", 1.0, 0);
  std::vector<uint8_t> saved = SavedChunk();
  const PlugInChunk& chunk = *AsChunk(saved);
  EXPECT_STREQ(chunk.mName, "Complete Controls State");
  EXPECT_EQ(chunk.mVersion, -1);
  bool equal = false;
  EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), HMX_SUCCESS);
  EXPECT_TRUE(equal);

  effect->UpdateParamFromHost("1", 0.0, 0);
  effect->UpdateParamFromHost("2", 0.0, 0);
  effect->UpdateParamFromHost("3", 0.0, 0);
  // The bypass changes as well. After SetChunk the three chunked parameters return to their saved
  // values, but the bypass stays at 1.0.
  effect->UpdateParamFromHost(HMX_CEffectParameters::kMasterBypassID, 1.0, 0);
  EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), HMX_SUCCESS);
  EXPECT_FALSE(equal);

  EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, &chunk), HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(Normalized("1"), 100 / 127.0);
  EXPECT_DOUBLE_EQ(Normalized("2"), 0.7);
  EXPECT_DOUBLE_EQ(Normalized("3"), 1.0);
  EXPECT_DOUBLE_EQ(Normalized(HMX_CEffectParameters::kMasterBypassID), 1.0)
      << "the bypass is not in the chunk";
  EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), HMX_SUCCESS);
  EXPECT_TRUE(equal);

  // SetChunk refuses any other chunk ID. CompareActiveChunk answers equal for another ID without
  // comparing, even though "1" has just changed.
  EXPECT_EQ(effect->SetChunk(HMX_FourCC("VLMP"), &chunk), HMX_ERROR_INVALID_CHUNK_ID);
  std::vector<uint8_t> other = saved;
  AsChunk(other)->mChunkID = HMX_FourCC("VLMP");
  effect->UpdateParamFromHost("1", 0.0, 0);
  EXPECT_EQ(effect->CompareActiveChunk(AsChunk(other), &equal), HMX_SUCCESS);
  EXPECT_TRUE(equal) << "a chunk of another ID is not compared";

  // A size change between asking and filling is refused rather than written past the record.
  uint32_t size = 0;
  // The size asked for matches the saved mSize. Adding a chunked parameter afterwards makes the
  // needed size larger than the buffer, so the fill is refused.
  effect->ChunkByteSize(HMX_CEffectParameters::kControlsChunkID, &size);
  EXPECT_EQ(size, uint32_t(chunk.mSize));
  std::vector<uint8_t> grown = ChunkBuffer(size);
  effect->Parameters().AddParameter(StubEffect::Switch("4", "Added"));
  EXPECT_EQ(effect->FillChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(grown)),
            HMX_ERROR_INCORRECT_CHUNK_SIZE);
}

TEST_F(EffectParametersTest, HostileChunksChangeNothing) {
  std::vector<uint8_t> good = SavedChunk();
  // "1" and "2" move off their saved values, so any partly applied restore would show.
  effect->UpdateParamFromHost("1", 0.25, 0);
  effect->UpdateParamFromHost("2", 0.25, 0);
  const double cutoff = Normalized("1");
  const double level = Normalized("2");

  // Entries with the right names but the wrong type, and a value cut off by the size field.
  std::vector<uint8_t> typed = ChunkBuffer(64);
  // The data opens with four bytes of 1 as the chunk marker. Each entry is then a type letter,
  // '_', the ID and a zero, followed by its value. Here the types do not match the parameters, and
  // mSize cuts off the last value.
  const uint8_t data[] = {1,   1,   1,   1, 'd', '_', '1', 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, // "1" as a double
                          'l', '_', '2', 0, 1,   0,   0,   0,                               // "2" as an int32
                          'l', '_', '3', 0, 0,   0};                                        // "3" cut short
  std::memcpy(AsChunk(typed)->Data(), data, sizeof data);
  AsChunk(typed)->mSize = int32_t(sizeof data);

  std::vector<uint8_t> unmarked = good;
  // Overwriting the first marker byte removes the marker.
  AsChunk(unmarked)->Data()[0] = 7;
  std::vector<uint8_t> negative = good;
  AsChunk(negative)->mSize = -100;

  struct Case {
    const char* what;
    std::vector<uint8_t>* buffer;
    HMX_Result expected;
  };
  for (const Case& c : {Case{"wrong types, short value", &typed, HMX_ERROR_MALFORMED_CHUNK},
                        Case{"no chunk marker", &unmarked, HMX_ERROR_MALFORMED_CHUNK},
                        Case{"negative size", &negative, HMX_ERROR_MALFORMED_CHUNK}}) {
    // Each bad chunk must be answered as malformed and leave every parameter as it was; "3" is
    // still at its default of 0.0.
    EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(*c.buffer)), c.expected)
        << c.what;
    EXPECT_DOUBLE_EQ(Normalized("1"), cutoff) << c.what;
    EXPECT_DOUBLE_EQ(Normalized("2"), level) << c.what;
    EXPECT_DOUBLE_EQ(Normalized("3"), 0.0) << c.what;
  }
  EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, nullptr), HMX_ERROR_NULL_ARGUMENT);
}

// Whether a value arrives from the host, through SetParamNormalized, or in a chunk, NaN must give
// 0, +inf 1 and -inf 0, on both the int and the double parameter. The host must never be sent a
// non-finite report.
TEST_F(EffectParametersTest, ANaNGivesTheMinimumAndAnInfinityTheEndItPointsTo) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The controls chunk carries "2" (Level, 0 to 10) as a double.
  const auto restoreLevel = [&](double value) {
    // The chunk is 16 data bytes: the 4-byte marker, the 4-byte entry head for "2", and the 8-byte
    // value.
    std::vector<uint8_t> chunk = ChunkBuffer(16);
    const uint8_t head[] = {1, 1, 1, 1, 'd', '_', '2', 0};
    std::memcpy(AsChunk(chunk)->Data(), head, sizeof head);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    // Index 7 gets the lowest byte of the value and index 0 the highest.
    for (int i = 7; i >= 0; --i, bits >>= 8) // values are big-endian
      AsChunk(chunk)->Data()[sizeof head + size_t(i)] = uint8_t(bits);
    AsChunk(chunk)->mSize = 16;
    return effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(chunk));
  };
  struct Case {
    const char* what;
    double value;
    double expected;
  };
  for (const Case& c : {Case{"NaN", kNaN, 0.0}, Case{"+inf", kInf, 1.0}, Case{"-inf", -kInf, 0.0}}) {
    for (const char* id : {"1", "2"}) {
      // Each value starts from 0.5, so landing on 0.0 or 1.0 can only come from the tested input.
      effect->UpdateParamFromHost(id, 0.5, 0);
      EXPECT_EQ(effect->UpdateParamFromHost(id, c.value, 0), HMX_SUCCESS);
      EXPECT_EQ(Normalized(id), c.expected) << c.what << " from the host to " << id;
      effect->UpdateParamFromHost(id, 0.5, 0);
      EXPECT_EQ(effect->SetParamNormalized(id, c.value), HMX_SUCCESS);
      EXPECT_EQ(Normalized(id), c.expected) << c.what << " set as normalized to " << id;
    }
    effect->UpdateParamFromHost("2", 0.5, 0);
    EXPECT_EQ(restoreLevel(c.value), HMX_SUCCESS);
    EXPECT_EQ(Normalized("2"), c.expected) << c.what << " in the controls chunk";
    EXPECT_FALSE(host.reportedNonFinite) << c.what << ": reported to the host as it came";
  }
}

TEST_F(EffectParametersTest, AControlsChunkCutShortKeepsWhatWasReadAndAnswersAFailure) {
  // All three parameters are saved at 1.0 and reset to 0.0 before each restore, so each one shows
  // whether its entry was read. A cut chunk keeps every entry read before the cut, still answers
  // malformed and traces one reason. Only the whole chunk succeeds, with no trace.
  for (const char* id : {"1", "2", "3"})
    effect->UpdateParamFromHost(id, 1.0, 0);
  std::vector<uint8_t> saved = SavedChunk();
  const int32_t whole = AsChunk(saved)->mSize;
  // The data part: the marker (4 bytes), then "1" (12 bytes), "2" (12), "3" (8) and the preview switch.
  struct Case {
    const char* what;
    int32_t size;
    HMX_Result expected;
    int read; // of parameters "1", "2", "3"
  };
  for (const Case& c : {Case{"empty", 0, HMX_ERROR_MALFORMED_CHUNK, 0},
                        Case{"cut inside the marker", 2, HMX_ERROR_MALFORMED_CHUNK, 0},
                        Case{"cut inside the second entry", 14, HMX_ERROR_MALFORMED_CHUNK, 1},
                        Case{"one byte short", whole - 1, HMX_ERROR_MALFORMED_CHUNK, 3},
                        Case{"whole", whole, HMX_SUCCESS, 3}}) {
    for (const char* id : {"1", "2", "3"})
      effect->UpdateParamFromHost(id, 0.0, 0);
    services.traces.clear();
    std::vector<uint8_t> cut = saved;
    AsChunk(cut)->mSize = c.size;
    EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, AsChunk(cut)), c.expected) << c.what;
    EXPECT_DOUBLE_EQ(Normalized("1"), c.read >= 1 ? 1.0 : 0.0) << c.what;
    EXPECT_DOUBLE_EQ(Normalized("2"), c.read >= 2 ? 1.0 : 0.0) << c.what;
    EXPECT_DOUBLE_EQ(Normalized("3"), c.read >= 3 ? 1.0 : 0.0) << c.what;
    EXPECT_EQ(services.traces.size(), c.expected == HMX_SUCCESS ? 0u : 1u)
        << c.what << ": the reason is traced";
  }
}

TEST_F(EffectParametersTest, PreviewNotificationSetsThePreviewSwitchAndOthersAreIgnored) {
  const int32_t on = 1;
  const int16_t shortPayload = 1;
  // An unknown notification ID, a preview with a 2-byte payload and a preview with a null payload
  // all answer success but change nothing. Only a 4-byte payload of 1 turns the preview switch on.
  EXPECT_EQ(effect->OnHostNotification(HMX_FourCC("HXzz"), &on, sizeof on), HMX_SUCCESS);
  EXPECT_EQ(effect->OnHostNotification(HMX_CEffectParameters::kPreviewNotification, &shortPayload, 2),
            HMX_SUCCESS);
  EXPECT_EQ(effect->OnHostNotification(HMX_CEffectParameters::kPreviewNotification, nullptr, 4), HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(Normalized(HMX_CEffectParameters::kPreviewID), 0.0);
  EXPECT_EQ(effect->OnHostNotification(HMX_CEffectParameters::kPreviewNotification, &on, sizeof on),
            HMX_SUCCESS);
  EXPECT_DOUBLE_EQ(Normalized(HMX_CEffectParameters::kPreviewID), 1.0);
}

TEST_F(EffectParametersTest, TeardownDeletesParametersBeforeTheWrappersTheyUse) {
  host.calls.clear();
  // The teardown removes all five parameters. Each one unregisters from the host while its
  // automation wrapper still exists, so five calls arrive. Afterwards Controller is null and
  // FlushParamUpdates has nothing to post.
  EXPECT_EQ(effect->TeardownEffect(), HMX_SUCCESS);
  int32_t count = -1;
  effect->ParamCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(host.calls.size(), 5u) << "each parameter unregisters while the automation wrapper lives";
  EXPECT_EQ(effect->Controller(), nullptr);
  EXPECT_EQ(effect->FlushParamUpdates(), HMX_SUCCESS) << "nothing left to post to";
}

// Lifecycle calls in orders a host should not use. Initialize is taken once: a later one is refused
// and changes nothing, so the parameters keep the automation wrapper they were attached to and the
// second controller is held by nothing; a second teardown finds nothing left to free.
TEST(EffectParametersLifecycle, InitializeIsTakenOnceAndTeardownFreesOnce) {
  enum class Call { Initialize, InitializeWithOtherHost, InitializeWithoutController, Teardown };
  struct Step {
    Call call;
    HMX_Result expected;
  };
  struct Case {
    const char* what;
    bool initEffectThrows;
    std::vector<Step> steps;
    int32_t parametersAfter;
  };
  const Case cases[] = {
      {"Initialize twice",
       false,
       {{Call::Initialize, HMX_SUCCESS}, {Call::InitializeWithOtherHost, HMX_ERROR_ALREADY_INITIALIZED}},
       5},
      {"Initialize after teardown",
       false,
       {{Call::Initialize, HMX_SUCCESS},
        {Call::Teardown, HMX_SUCCESS},
        {Call::InitializeWithOtherHost, HMX_ERROR_ALREADY_INITIALIZED}},
       0},
      {"Initialize after one whose InitEffect failed",
       true,
       {{Call::Initialize, HMX_ERROR_UNKNOWN_EXCEPTION},
        {Call::InitializeWithOtherHost, HMX_ERROR_ALREADY_INITIALIZED}},
       0},
      {"Initialize after one without a controller",
       false,
       {{Call::InitializeWithoutController, HMX_ERROR_NULL_OBJECT}, {Call::Initialize, HMX_SUCCESS}},
       5},
      {"teardown twice",
       false,
       {{Call::Initialize, HMX_SUCCESS}, {Call::Teardown, HMX_SUCCESS}, {Call::Teardown, HMX_SUCCESS}},
       0},
      {"teardown before Initialize",
       false,
       {{Call::Teardown, HMX_SUCCESS}, {Call::InitializeWithOtherHost, HMX_ERROR_ALREADY_INITIALIZED}},
       0},
  };
  // Each case gets a fresh effect and two fake hosts. other is used only in Initialize calls that
  // are expected to be refused, so it must end with no references and no calls.
  for (const Case& c : cases) {
    RecordingHostServices services;
    FakeEffectHost host, other;
    auto* effect = new StubEffect;
    effect->AddRef();
    host.effect = other.effect = effect;
    effect->throwInInit = c.initEffectThrows;
    for (const Step& step : c.steps) {
      HMX_Result answered = HMX_SUCCESS;
      switch (step.call) {
      case Call::Initialize:
        answered = effect->Initialize(host.Unknown());
        break;
      case Call::InitializeWithOtherHost:
        answered = effect->Initialize(other.Unknown());
        break;
      case Call::InitializeWithoutController:
        answered = effect->Initialize(nullptr);
        break;
      case Call::Teardown:
        answered = effect->TeardownEffect();
        break;
      }
      EXPECT_EQ(answered, step.expected) << c.what;
    }
    int32_t count = -1;
    effect->ParamCount(&count);
    EXPECT_EQ(count, c.parametersAfter) << c.what;
    EXPECT_EQ(other.refs, 0) << c.what << ": a refused Initialize keeps no wrapper of its controller";
    EXPECT_TRUE(other.calls.empty()) << c.what;
    // When parameters remain, SetParamNormalized must still go through the first host's touch,
    // request and release.
    if (c.parametersAfter > 0) {
      // The parameters still reach the host they were initialised with.
      host.calls.clear();
      EXPECT_EQ(effect->SetParamNormalized("3", 1.0), HMX_SUCCESS) << c.what;
      EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 3", "request 3", "release 3"})) << c.what;
    }
    host.calls.clear();
    // The final teardown must unregister each remaining parameter exactly once: 5 after a working
    // Initialize, and 0 when an earlier teardown or a failure left none.
    EXPECT_EQ(effect->TeardownEffect(), HMX_SUCCESS) << c.what;
    EXPECT_EQ(int32_t(host.calls.size()), c.parametersAfter) << c.what << ": each parameter unregisters once";
    host.effect = other.effect = nullptr;
    effect->Release();
    // After Release the first host holds no references, so the teardown released its wrappers.
    EXPECT_EQ(host.refs, 0) << c.what << ": the wrappers went with the teardown";
  }
}

// A chunk restored into a torn-down instance could reach no parameter, so it is refused.
TEST(EffectParametersLifecycle, SetChunkAfterTheTeardownIsRefused) {
  RecordingHostServices services;
  FakeEffectHost host;
  auto* effect = new StubEffect;
  effect->AddRef();
  host.effect = effect;
  // The data is one marker and no entries. Restoring it before the teardown succeeds; afterwards
  // the restore answers not-initialized and traces one reason.
  std::vector<uint8_t> buffer(PlugInChunk::kDataOffset + 8, 0);
  auto* chunk = reinterpret_cast<PlugInChunk*>(buffer.data());
  chunk->mChunkID = HMX_CEffectParameters::kControlsChunkID;
  chunk->mSize = 4;
  std::memset(chunk->Data(), 1, 4); // the chunk marker and no entries
  ASSERT_EQ(effect->Initialize(host.Unknown()), HMX_SUCCESS);
  EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, chunk), HMX_SUCCESS);
  EXPECT_EQ(effect->TeardownEffect(), HMX_SUCCESS);
  services.traces.clear();
  EXPECT_EQ(effect->SetChunk(HMX_CEffectParameters::kControlsChunkID, chunk), HMX_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(services.traces.size(), 1u) << "the reason is traced";
  host.effect = nullptr;
  effect->Release();
}

TEST(EffectParametersFailures, AnExceptionInTheSubclassIsAnsweredAndTraced) {
  RecordingHostServices services;
  FakeEffectHost host;
  auto* effect = new StubEffect;
  effect->AddRef();
  effect->throwInInit = true;
  // Initialize catches the subclass's exception and answers unknown-exception. The last trace
  // names Initialize and carries the exception's text.
  EXPECT_EQ(effect->Initialize(host.Unknown()), HMX_ERROR_UNKNOWN_EXCEPTION);
  ASSERT_FALSE(services.traces.empty());
  EXPECT_EQ(services.traces.back().second,
            "HMX_CEffectParameters::Initialize exception caught: no memory for parameters");
  // Released without a teardown: the wrappers still go after the parameters.
  effect->Release();
}

} // namespace
