// A NaN or an infinity that comes into the plug-in by any way in: a NaN gives the parameter its minimum
// and an infinity the end of the range it points to, the host and the processor agree on it, and what the
// instrument renders afterwards stays finite.
#include "processor/Velmora.h"
#include "tests/plugin/processor/PluginTestHome.h"

#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFAutomation.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFController.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CString.h"
#include "tests/Keel/Dependencies/Core/HMX_SDK/FakeHostObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A host whose automation confirms every value the instance requests, as a host does once it has
// recorded it.
class ConfirmingHost : public FakeHostObject<HMX_IHCFController_V2, HMX_IHCFAutomation> {
public:
  ConfirmingHost() {
    Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
    Offer(HMX_IID_Controller_V2, static_cast<HMX_IHCFController_V2*>(this));
    Offer(HMX_IID_Automation_V1, static_cast<HMX_IHCFAutomation*>(this));
  }
  HMX_Result SampleRate(float* out) override { return *out = 48000.0f, HMX_SUCCESS; }
  HMX_Result InputStemFormat(int32_t* out) override { return *out = 0, HMX_SUCCESS; }
  HMX_Result OutputStemFormat(int32_t* out) override { return *out = 2, HMX_SUCCESS; }
  HMX_Result RegisterParam(const char*) override { return HMX_SUCCESS; }
  HMX_Result UnregisterParam(const char*) override { return HMX_SUCCESS; }
  HMX_Result RequestValue(const char* id, double normalized) override {
    return effect ? effect->UpdateParamFromHost(id, normalized, 0) : HMX_SUCCESS;
  }
  HMX_Result ReportValue(const char*, double normalized) override {
    reportedNonFinite = reportedNonFinite || !std::isfinite(normalized);
    return HMX_SUCCESS;
  }
  HMX_Result RequestTouch(const char*) override { return HMX_SUCCESS; }
  HMX_Result RequestRelease(const char*) override { return HMX_SUCCESS; }

  Velmora* effect = nullptr;
  bool reportedNonFinite = false;
};

std::string ID(int index) {
  return std::to_string(index + 1);
}

uint32_t StateChunkID(Velmora& v) {
  uint32_t id = 0;
  v.ChunkIdAtIndex(0, &id);
  return id;
}

// The plug-in state's chunk record as the host saves it; empty on failure.
std::vector<uint8_t> SaveState(Velmora& v) {
  uint32_t size = 0;
  if (v.ChunkByteSize(StateChunkID(v), &size) != HMX_SUCCESS)
    return {};
  std::vector<uint8_t> record(PlugInChunk::kDataOffset + size);
  auto* chunk = reinterpret_cast<PlugInChunk*>(record.data());
  chunk->mChunkID = StateChunkID(v);
  if (v.FillChunk(chunk->mChunkID, chunk) != HMX_SUCCESS)
    return {};
  return record;
}

// How a value reaches one parameter: false when this way cannot carry it, so the parameter keeps its value.
struct WayIn {
  const char* what;
  bool realValue; // the way carries real values, not normalized ones
  bool (*send)(Velmora& v, int index, double value);
};

const WayIn kWaysIn[] = {
    {"host automation", false,
     [](Velmora& v, int i, double x) { return v.UpdateParamFromHost(ID(i).c_str(), x, 0), true; }},
    {"normalized set", false,
     [](Velmora& v, int i, double x) { return v.SetParamNormalized(ID(i).c_str(), x), true; }},
    {"nudge", false,
     [](Velmora& v, int i, double x) { return v.NudgeParamNormalized(ID(i).c_str(), x), true; }},
    {"relative update", false,
     [](Velmora& v, int i, double x) { return v.UpdateParamRelative(ID(i).c_str(), x), true; }},
    {"typed text", true,
     [](Velmora& v, int i, double x) {
       // Text that reads as no number is refused before anything is set.
       const HMX_CString text(std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf");
       double normalized = 0.0;
       if (v.ParamNormalizedFromText(ID(i).c_str(), &normalized, text) != HMX_SUCCESS)
         return false;
       v.SetParamNormalized(ID(i).c_str(), normalized);
       return true;
     }},
    {"plug-in state chunk", true,
     [](Velmora& v, int i, double x) {
       // Parameters 0 to 180 lead the state as doubles; the rest live in its JSON extension, which
       // cannot hold a NaN or an infinity.
       if (i > 180)
         return false;
       std::vector<uint8_t> record = SaveState(v);
       if (record.empty())
         return ADD_FAILURE() << "the state was not saved", false;
       auto* chunk = reinterpret_cast<PlugInChunk*>(record.data());
       std::memcpy(chunk->Data() + 8 * i, &x, 8);
       v.SetChunk(chunk->mChunkID, chunk);
       return true;
     }},
    {"page message", false,
     [](Velmora& v, int i, double) {
       // The page's JSON writes a NaN or an infinity as null.
       v.OnMessageFromWebView(
           ("{\"msg\":\"SPVFUI\",\"paramIdx\":" + std::to_string(i) + ",\"value\":null}").c_str());
       return false;
     }},
    {"editor-side change (page, MKS-80 receiver, controller maps)", false,
     [](Velmora& v, int i, double x) { return v.SendParameterValueFromUI(i, x), true; }},
};

// Where a value that a way carried leaves the parameter, normalized: a NaN is the minimum (for a shape that
// runs downwards, such as the pulse width's, that is the top of the knob); an infinity is the end of the
// range it points to, in the values the way carries.
double Expected(const keel::IParam& p, const WayIn& way, double value) {
  if (std::isnan(value))
    return p.ToNormalized(p.GetMin());
  const bool up = value > 0;
  if (way.realValue)
    return p.ToNormalized(up ? p.GetMax() : p.GetMin());
  return p.ToNormalized(p.FromNormalized(up ? 1.0 : 0.0));
}

class NonFiniteValuesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    UsePluginTestHome("vlm-plugin-nonfinite-test");
    host = std::make_unique<ConfirmingHost>();
    processor.reset(CreatePluginInstance(keel::InstanceInfo{}));
    ASSERT_EQ(processor->Initialize(host->Unknown()), HMX_SUCCESS);
    host->effect = processor.get();
  }
  static void TearDownTestSuite() {
    host->effect = nullptr;
    processor->TeardownEffect();
    processor.reset();
    host.reset();
  }

  // Every sound parameter half way, so that neither end of its range is where it already is.
  static void SetEverySoundParameterHalfWay() {
    for (int i = 0; i < vlm::kNumSoundParams; ++i)
      processor->UpdateParamFromHost(ID(i).c_str(), 0.5, 0);
  }

  // The host's view and the processor's own value, both normalized.
  static double HostNormalized(int i) {
    double n = -1.0;
    processor->ParamNormalized(ID(i).c_str(), &n);
    return n;
  }

  // Blocks of a held chord; true when every sample is a finite number.
  static bool RendersFinite() {
    const keel::HMX_MIDIPacket chord[] = {
        {0, 3, {0x90, 48, 100}}, {0, 3, {0x90, 60, 100}}, {0, 3, {0x90, 72, 100}}};
    keel::HMX_MIDINode in;
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    int32_t frames = 512;
    keel::HMX_InstanceContext context;
    context.fields[keel::kFieldAudioOutput] = outputs;
    context.fields[keel::kFieldBufferLength] = &frames;
    context.fields[keel::kFieldInputMIDI] = &in;
    bool finite = true;
    for (int block = 0; block < 16; ++block) {
      in.buffer = block == 0 ? chord : nullptr;
      in.bufferCount = block == 0 ? 3 : 0;
      processor->RenderBlock(context, nullptr, 0);
      for (int s = 0; s < frames; ++s)
        finite = finite && std::isfinite(left[size_t(s)]) && std::isfinite(right[size_t(s)]);
    }
    processor->ProcessMidiMsg(keel::MidiMsg(0, 0xB0, 123, 0)); // all notes off for the next case
    return finite;
  }

  static inline std::unique_ptr<ConfirmingHost> host;
  static inline std::unique_ptr<Velmora> processor;
};

TEST_F(NonFiniteValuesTest, ANaNGivesTheMinimumAndAnInfinityTheEndItPointsToByEveryWayIn) {
  for (const WayIn& way : kWaysIn) {
    for (const double value : {kNaN, kInf, -kInf}) {
      SetEverySoundParameterHalfWay();
      host->reportedNonFinite = false;
      const std::string what = std::string(way.what) + " with " + std::to_string(value);
      for (int i = 0; i < vlm::kNumSoundParams; ++i) {
        const double before = processor->GetParam(i)->GetNormalized();
        const bool carried = way.send(*processor, i, value);
        const keel::IParam& param = *processor->GetParam(i);
        const double expected = carried ? Expected(param, way, value) : before;
        EXPECT_EQ(param.GetNormalized(), expected) << what << ": " << i << " " << param.GetName();
        EXPECT_EQ(HostNormalized(i), expected) << what << ": the host's " << i << " " << param.GetName();
      }
      EXPECT_FALSE(host->reportedNonFinite) << what << ": a value reported to the host";
      EXPECT_TRUE(RendersFinite()) << what;
    }
  }
}

} // namespace
