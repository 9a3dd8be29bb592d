// HMX binding of a processor: host parameters, state chunk, host updates, the real-time block with
// its MIDI, system-exclusive and transport hand-over, and the process procedure.
#include "Keel/Core/HMX/IKeelHMX.h"

#include "Keel/Core/HMX/HMX_CEffectGUI_KEEL.h"

#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFTransport.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFViewContainer.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CString.h"
#include "tests/Keel/Dependencies/Core/HMX_SDK/FakeHostObject.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using keel::HMX_InstanceContext;
using keel::HMX_MIDINode;
using keel::HMX_MIDIPacket;

// Each IKeelHMXTest builds a TestProcessor with three framework parameters and initializes it
// against a FakeController that reports 44.1 kHz and records posted state numbers. It also wires
// an HMX_InstanceContext whose fields point at two 2048-sample output buffers, a 512-frame length,
// input and output MIDI nodes, a FakeTransport and an 8-byte private-data block bound to the
// processor. Render passes that single context to keel::ProcessInstances, which finds the
// processor through the private-data block. The processor's hooks append text lines that the tests
// compare word for word, and PacketLog gathers every packet posted to the output node. The later
// suites cover how the editor's view link resizes and how the GUI binds to an effect.
class FakeController : public FakeHostObject<HMX_IHCFController_V2> {
public:
  FakeController() {
    Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
    Offer(HMX_IID_Controller_V2, static_cast<HMX_IHCFController_V2*>(this));
  }
  // The answers are fixed: GetSampleRate reads back 44100, and the stem formats are 0 for input
  // and 2 for output.
  HMX_Result SampleRate(float* out) override { return *out = 44100.0f, HMX_SUCCESS; }
  HMX_Result InputStemFormat(int32_t* out) override { return *out = 0, HMX_SUCCESS; }
  HMX_Result OutputStemFormat(int32_t* out) override { return *out = 2, HMX_SUCCESS; }
  // Only 8-byte packets for the state-number field are kept, so posted holds exactly the numbers
  // that FlushParamUpdates sends.
  HMX_Result PostFieldPacket(int32_t field, const void* data, uint32_t size) override {
    if (field == keel::kFieldStateNumber && size == 8)
      posted.push_back(*static_cast<const int64_t*>(data));
    return HMX_SUCCESS;
  }
  std::vector<int64_t> posted;
};

class FakeTransport : public HMX_IHCFTransport {
public:
  HMX_Result QueryInterface(const HMX_GUID&, void** out) override {
    // The transport offers no interfaces, and AddRef and Release always answer 1, so no reference
    // count ever frees the fixture's member.
    return *out = nullptr, HMX_HCF_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HMX_Result Tempo(double* bpm) override { return *bpm = tempo, HMX_SUCCESS; }
  HMX_Result IsPlaying(bool* out) override { return *out = true, HMX_SUCCESS; }
  HMX_Result TickPosition(int64_t* out) override { return *out = ticks, HMX_SUCCESS; }
  HMX_Result LoopRange(bool* on, int64_t* s, int64_t* e) override {
    // The loop runs from 960000 to 3840000 ticks, which the transport test expects to read as
    // quarter notes 1 and 4.
    return *on = true, *s = 960000, *e = 3840000, HMX_SUCCESS;
  }
  // The position starts below zero; the transport test expects it to read as quarter note 0.
  int64_t ticks = -960000;
  double tempo = 90.0;
};

keel::PluginConfig SmallConfig() {
  keel::PluginConfig c;
  // Three framework parameters; the host sees four, because the master bypass comes in front of
  // them.
  c.paramCount = 3;
  c.hasUI = false;
  return c;
}

// Records hooks; renders a constant while any note is held.
class TestProcessor : public keel::IKeelHMX {
public:
  // The parameters are Gain (0 to 10 dB), a two-step Switch and Fine (0 to 1); the host addresses
  // them as IDs "1", "2" and "3".
  TestProcessor() : IKeelHMX(keel::HMXInstanceInfo{}, SmallConfig()) {
    GetParam(0)->InitDouble("Gain", 0.0, 0.0, 10.0, 0.0, "dB");
    GetParam(1)->InitEnum("Switch", 0, {"Off", "On"});
    GetParam(2)->InitDouble("Fine", 0.5, 0.0, 1.0, 0.0);
  }
  void OnReset() override { ++resets; }
  // Each entry reads like "change 2 Host": the framework index, then the source as text.
  void OnParamChange(int idx, keel::ParamSource src, int) override {
    log.push_back("change " + std::to_string(idx) + " " + keel::ParamSourceText(src));
  }
  void ProcessMidiMsg(const keel::MidiMsg& m) override {
    log.push_back("midi " + std::to_string(m.data1));
    // Status type 9 is note-on. Nothing clears held, so after the first note-on every rendered
    // block is 0.5.
    if (m.StatusType() == 9)
      held = true;
  }
  // As the instrument does: a reset reaches the processor here and the page from the UI thread.
  void OnParamReset(keel::ParamSource src) override {
    // A reset reports every parameter as changed, and each report goes through the same logging
    // path as a single change.
    for (int i = 0; i < NParams(); ++i)
      OnParamChange(i, src, -1);
  }
  // What would reach the page.
  void EvaluateJavaScript(const char* script, std::function<void(const char*)>) override {
    const std::string text(script);
    // Only SPVFD( scripts are logged, as "page " plus the text between the parenthesis and the
    // first comma, so "SPVFD(2,…" becomes "page 2".
    if (text.rfind("SPVFD(", 0) == 0)
      log.push_back("page " + text.substr(6, text.find(',') - 6));
  }
  void ProcessBlock(double**, double** outputs, int n) override {
    // Both channels get the same value for all n frames, and the input buffers are ignored.
    for (int i = 0; i < n; ++i)
      outputs[0][i] = outputs[1][i] = held ? 0.5 : 0.0;
  }
  // Exposes the protected editor queue, so a test can see what a host update queued for the
  // editor.
  bool PopEditorParam(keel::ParamChange& change) { return mParamChangeToEditor.Pop(change); }
  int resets = 0;
  bool held = false;
  std::vector<std::string> log;
};

struct PacketLog {
  std::vector<HMX_MIDIPacket> packets;
  // Fits the node's post signature; self is the hostData that the fixture points at this
  // PacketLog.
  static HMX_Result Post(void* self, const HMX_MIDIPacket& p) {
    static_cast<PacketLog*>(self)->packets.push_back(p);
    return HMX_SUCCESS;
  }
};

// One instance with its host: controller, buffers, MIDI nodes, transport and context.
class IKeelHMXTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Initialize comes before everything else, so each test starts with live host parameters.
    ASSERT_EQ(HMX_SUCCESS, processor->Initialize(controller.Unknown()));
    // Binds the private-data block to this processor; ProcessInstances reaches the processor
    // through the same block in the context.
    processor->InitFieldData(keel::kFieldPrivateData, privateData, sizeof privateData);
    outputs[0] = left.data();
    outputs[1] = right.data();
    outNode.hostData = &out;
    outNode.post = &PacketLog::Post;
    context.fields[keel::kFieldAudioOutput] = outputs;
    context.fields[keel::kFieldBufferLength] = &frames;
    context.fields[keel::kFieldInputMIDI] = &inNode;
    context.fields[keel::kFieldOutputMIDI] = &outNode;
    context.fields[keel::kFieldTransport] = static_cast<HMX_IHCFTransport*>(&transport);
    context.fields[keel::kFieldPrivateData] = privateData;
  }
  // Every fixture instance is torn down before the owner deletes it.
  void TearDown() override { processor->TeardownEffect(); }

  void Render() {
    HMX_InstanceContext* list[] = {&context};
    keel::ProcessInstances(list, list + 1);
  }

  FakeController controller;
  FakeTransport transport;
  TestProcessor* processor = new TestProcessor; // freed with the fixture's reference below
  // owner is declared after processor, so it is initialised from it, and as a later member it is
  // destroyed before the controller and transport.
  std::unique_ptr<TestProcessor> owner{processor};
  // alignas(8) lets an 8-byte value be stored in the block without misalignment.
  alignas(8) unsigned char privateData[8] = {};
  // The buffers start at 1.0 and are longer than any block, so untouched samples show where
  // rendering stopped.
  std::vector<float> left = std::vector<float>(2048, 1.0f), right = std::vector<float>(2048, 1.0f);
  float* outputs[2] = {};
  // 512 frames by default; the slicing test raises it to 1300.
  int32_t frames = 512;
  HMX_MIDINode inNode;
  HMX_MIDINode outNode;
  PacketLog out;
  HMX_InstanceContext context;
};

TEST_F(IKeelHMXTest, EveryFrameworkParameterBecomesAHostParameterAfterTheBypass) {
  int32_t count = 0;
  processor->ParamCount(&count);
  // The three framework parameters plus the master bypass at host index 0.
  EXPECT_EQ(4, count);
  HMX_CString id, name, text;
  // The bypass has the empty ID, and every other host ID is the framework index plus one, so host
  // "2" is the Switch at framework index 1.
  processor->ParamIDAt(0, &id);
  processor->ParamName("", &name);
  EXPECT_STREQ("", id.Text());
  EXPECT_STREQ("Master Bypass", name.Text());
  processor->ParamIDAt(2, &id);
  EXPECT_STREQ("2", id.Text());

  int32_t steps = 0, kind = -1;
  processor->ParamStepCount("2", &steps);
  processor->ParamKind("2", &kind);
  // The two-value Switch gives 2 steps and kind 0; the continuous Gain gives 128 steps and kind 1.
  EXPECT_EQ(2, steps);
  EXPECT_EQ(0, kind);
  processor->ParamTextFromNormalized("2", 0.0, &text, 32);
  EXPECT_STREQ("Off", text.Text());
  processor->ParamTextFromNormalized("2", 1.0, &text, 32);
  EXPECT_STREQ("On", text.Text());

  processor->ParamStepCount("1", &steps);
  processor->ParamKind("1", &kind);
  EXPECT_EQ(128, steps);
  EXPECT_EQ(1, kind);
  processor->ParamTextFromNormalized("1", 0.5, &text, 32);
  // Normalized 0.5 on the 0 to 10 dB Gain reads "5.00dB".
  EXPECT_STREQ("5.00dB", text.Text());
  EXPECT_DOUBLE_EQ(44100.0, processor->GetSampleRate());
}

TEST_F(IKeelHMXTest, HostUpdateSetsTheFrameworkParameterAndQueuesItForTheEditor) {
  // Host ID "3" is framework index 2 (Fine), and 0.25 normalized on its 0 to 1 range is the value
  // 0.25.
  EXPECT_EQ(HMX_SUCCESS, processor->UpdateParamFromHost("3", 0.25, 0));
  EXPECT_DOUBLE_EQ(0.25, processor->GetParam(2)->Value());
  keel::ParamChange change;
  ASSERT_TRUE(processor->PopEditorParam(change));
  EXPECT_EQ(2, change.index);
  EXPECT_DOUBLE_EQ(0.25, change.value);
  EXPECT_EQ(std::vector<std::string>{"change 2 Host"}, processor->log);

  // An ID with no parameter is refused and logs nothing; the bypass ID is accepted but adds no log
  // line either.
  EXPECT_EQ(HMX_ERROR_INVALID_PARAMETER_ID, processor->UpdateParamFromHost("9", 0.5, 0));
  EXPECT_EQ(HMX_SUCCESS, processor->UpdateParamFromHost("", 1.0, 0)); // the bypass touches no framework value
  EXPECT_EQ(1u, processor->log.size());
}

TEST_F(IKeelHMXTest, HostConfirmingTheCurrentValueKeepsItsRealValueExactly) {
  // A host echoes the values a restore reports; the round trip through normalized must not round them.
  const double awkward[] = {10.0 / 3.0, 0.1, 9.999999999999998};
  for (double value : awkward) {
    // Each value is set, its normalized form is sent back as if from the host, and the stored
    // value must match bit for bit, since EXPECT_EQ allows no tolerance.
    processor->GetParam(0)->Set(value);
    ASSERT_EQ(HMX_SUCCESS, processor->UpdateParamFromHost("1", processor->GetParam(0)->GetNormalized(), 0));
    EXPECT_EQ(value, processor->GetParam(0)->Value());
  }
}

TEST_F(IKeelHMXTest, StateTravelsAsOneChunkIntoASecondInstance) {
  uint32_t chunkID = 0;
  EXPECT_EQ(HMX_SUCCESS, processor->ChunkIdAtIndex(0, &chunkID));
  // There is one chunk, "VLMP"; index 1 is refused and zeroes its out value, which starts at 1 so
  // the write can be seen.
  EXPECT_EQ(HMX_FourCC("VLMP"), chunkID);
  uint32_t otherID = 1;
  EXPECT_EQ(HMX_ERROR_INVALID_CHUNK_INDEX, processor->ChunkIdAtIndex(1, &otherID));
  EXPECT_EQ(0u, otherID);
  uint32_t size = 0;
  EXPECT_EQ(HMX_ERROR_INVALID_CHUNK_ID, processor->ChunkByteSize(HMX_FourCC("elck"), &size));

  processor->GetParam(0)->Set(7.5);
  processor->GetParam(2)->Set(0.125);
  ASSERT_EQ(HMX_SUCCESS, processor->ChunkByteSize(chunkID, &size));
  // With three framework parameters the chunk data is 24 bytes.
  ASSERT_EQ(24u, size);
  // kDataOffset is the header in front of the data, so the buffer holds the header plus size bytes
  // of data.
  std::vector<uint8_t> storage(PlugInChunk::kDataOffset + size);
  auto* chunk = reinterpret_cast<PlugInChunk*>(storage.data());
  chunk->mChunkID = chunkID;
  // A wrong chunk ID is refused both when filling the chunk and, below, when restoring it.
  EXPECT_EQ(HMX_ERROR_INVALID_CHUNK_ID, processor->FillChunk(HMX_FourCC("elck"), chunk));
  ASSERT_EQ(HMX_SUCCESS, processor->FillChunk(chunkID, chunk));
  EXPECT_EQ(24, chunk->mSize);

  bool equal = false;
  // The chunk that was just filled matches the active state, so equal comes back true.
  processor->CompareActiveChunk(chunk, &equal);
  EXPECT_TRUE(equal);

  FakeController otherController;
  auto second = std::make_unique<TestProcessor>();
  ASSERT_EQ(HMX_SUCCESS, second->Initialize(otherController.Unknown()));
  EXPECT_EQ(HMX_ERROR_INVALID_CHUNK_ID, second->SetChunk(HMX_FourCC("elck"), chunk));
  // The second instance restores Gain 7.5 and Fine 0.125 from the first instance's chunk.
  ASSERT_EQ(HMX_SUCCESS, second->SetChunk(chunkID, chunk));
  EXPECT_DOUBLE_EQ(7.5, second->GetParam(0)->Value());
  EXPECT_DOUBLE_EQ(0.125, second->GetParam(2)->Value());
  second->TeardownEffect();
}

TEST_F(IKeelHMXTest, RestoreOnAHostThreadLeavesThePageRefreshToTheUIThread) {
  uint32_t size = 0;
  ASSERT_EQ(HMX_SUCCESS, processor->ChunkByteSize(HMX_FourCC("VLMP"), &size));
  std::vector<uint8_t> storage(PlugInChunk::kDataOffset + size);
  auto* chunk = reinterpret_cast<PlugInChunk*>(storage.data());
  ASSERT_EQ(HMX_SUCCESS, processor->FillChunk(HMX_FourCC("VLMP"), chunk));
  // SetChunk runs on another thread, so the page must not be written during it; the log is checked
  // only after join.
  std::thread host([&] { processor->SetChunk(HMX_FourCC("VLMP"), chunk); });
  host.join();
  EXPECT_EQ(0, std::count_if(processor->log.begin(), processor->log.end(),
                             [](const std::string& line) { return line.rfind("page", 0) == 0; }));
  // The UI thread's next ticks send the page every value.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Pumps the default GLib main context, where the page refresh is expected to run, until "page 2"
  // appears or two seconds pass.
  while (std::count(processor->log.begin(), processor->log.end(), "page 2") == 0 &&
         std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
  // Each framework parameter reaches the page exactly once.
  EXPECT_EQ(1, std::count(processor->log.begin(), processor->log.end(), "page 0"));
  EXPECT_EQ(1, std::count(processor->log.begin(), processor->log.end(), "page 2"));
}

TEST_F(IKeelHMXTest, HostMidiIsProcessedAndEditorMidiFollowsBeforeRendering) {
  // The packet fields are timestamp, length, four data bytes and the immediate flag.
  const HMX_MIDIPacket noteOn{3, 3, {0x90, 60, 100, 0}, false};
  inNode.buffer = &noteOn;
  inNode.bufferCount = 1;
  // Editor MIDI deferred before the render is handled after the host's packet, so the log lists
  // the host note first.
  processor->DeferMidiMsg(keel::MidiMsg(0, 0xB0, 7, 1));
  Render();
  EXPECT_EQ((std::vector<std::string>{"midi 60", "midi 7"}), processor->log);
  // The note-on sets held, so the first and last samples of the 512-frame block are 0.5.
  EXPECT_FLOAT_EQ(0.5f, left[0]);
  EXPECT_FLOAT_EQ(0.5f, right[511]);
  // The tempo comes from the transport's 90 BPM.
  EXPECT_DOUBLE_EQ(90.0, processor->GetTimeInfo().tempo);
}

TEST_F(IKeelHMXTest, BypassedBlockTakesHostMidiButRendersSilenceAndLeavesEditorMidi) {
  // Host value 1.0 on the empty ID switches the master bypass on.
  ASSERT_EQ(HMX_SUCCESS, processor->UpdateParamFromHost("", 1.0, 0));
  const HMX_MIDIPacket noteOn{0, 3, {0x90, 64, 100, 0}, false};
  inNode.buffer = &noteOn;
  inNode.bufferCount = 1;
  processor->DeferMidiMsg(keel::MidiMsg(0, 0xB0, 7, 1));
  Render();
  // The host's note still reaches ProcessMidiMsg and sets held, but the deferred controller stays
  // queued, and the block is silent where ProcessBlock would have written 0.5.
  EXPECT_EQ(std::vector<std::string>{"midi 64"}, processor->log);
  EXPECT_FLOAT_EQ(0.0f, left[0]);
  EXPECT_FLOAT_EQ(0.0f, right[100]);
}

TEST_F(IKeelHMXTest, MidiOutputLeavesOrderedByOffset) {
  // Offsets 10, 5 and 5 sent in that order leave as data 2, 3 and 1: sorted by offset, with equal
  // offsets kept in send order.
  processor->SendMidiMsg(keel::MidiMsg(10, 0x90, 1, 1));
  processor->SendMidiMsg(keel::MidiMsg(5, 0x90, 2, 1));
  processor->SendMidiMsg(keel::MidiMsg(5, 0x90, 3, 1));
  Render();
  ASSERT_EQ(3u, out.packets.size());
  EXPECT_EQ(2, out.packets[0].data[1]);
  EXPECT_EQ(3, out.packets[1].data[1]);
  EXPECT_EQ(1, out.packets[2].data[1]);
  EXPECT_EQ(5u, out.packets[0].timestamp);
  EXPECT_EQ(3u, out.packets[2].length);
  EXPECT_TRUE(out.packets[2].immediate);
  // Posting the block's packets empties the pending queue.
  EXPECT_EQ(0, processor->PendingMidiCount());
}

TEST_F(IKeelHMXTest, MidiOutputQueueHoldsItsCapacityInOrderAndDropsTheRest) {
  // Offsets run downward, so each new message sorts ahead of those already queued; the queue keeps
  // kMidiOutCapacity messages in offset order and does not keep the other 100.
  constexpr int kSent = keel::IKeelHMX::kMidiOutCapacity + 100;
  for (int i = 0; i < kSent; ++i)
    processor->SendMidiMsg(keel::MidiMsg(kSent - i, 0x90, uint8_t(i & 0x7F), 1));
  ASSERT_EQ(keel::IKeelHMX::kMidiOutCapacity, processor->PendingMidiCount());
  for (int i = 1; i < processor->PendingMidiCount(); ++i)
    ASSERT_LE(processor->PendingMidiAt(i - 1).offset, processor->PendingMidiAt(i).offset);
}

TEST_F(IKeelHMXTest, OutgoingMessagesTakeTheLengthTheirStatusImplies) {
  // A program change leaves with 2 bytes and its third byte zeroed, a clock byte with 1, and a
  // controller with 3.
  processor->SendMidiMsg(keel::MidiMsg(0, 0xC0, 5, 99));
  processor->SendMidiMsg(keel::MidiMsg(0, 0xF8));
  processor->SendMidiMsg(keel::MidiMsg(0, 0xB0, 7, 100));
  Render();
  ASSERT_EQ(3u, out.packets.size());
  EXPECT_EQ(2u, out.packets[0].length);
  EXPECT_EQ(0, out.packets[0].data[2]);
  EXPECT_EQ(1u, out.packets[1].length);
  EXPECT_EQ(3u, out.packets[2].length);
}

TEST_F(IKeelHMXTest, EditorSysExQueueHoldsSeveralPatchSends) {
  const uint8_t bytes[23] = {0xF0, 0x41, 0x35, 0, 0x20, 0x30, 0, 0, 0, 0, 0,   0,
                             0,    0,    0,    0, 0,    0,    0, 0, 0, 0, 0xF7};
  int accepted = 0;
  // DeferSysexMsg answers false once the queue is full, so accepted equals the queue's capacity.
  for (int i = 0; i < 100; ++i)
    accepted += processor->DeferSysexMsg(keel::SysExMsg(0, bytes, 23)) ? 1 : 0;
  EXPECT_EQ(keel::IKeelHMX::kSysExToHostCapacity, accepted);
  Render();
  int ends = 0;
  // Each accepted message leaves exactly one packet whose last byte is 0xF7.
  for (const auto& p : out.packets)
    ends += p.data[p.length - 1] == 0xF7;
  EXPECT_EQ(accepted, ends);
}

TEST_F(IKeelHMXTest, EditorSysExLeavesInPacketsOfFourBytesWithTheRecordOffset) {
  // Ten bytes leave as packets of 4, 4 and 2, the last holding 8 and 0xF7; every packet carries
  // the record's offset 7.
  const uint8_t bytes[10] = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7};
  ASSERT_TRUE(processor->DeferSysexMsg(keel::SysExMsg(7, bytes, 10)));
  Render();
  ASSERT_EQ(3u, out.packets.size());
  EXPECT_EQ(4u, out.packets[0].length);
  EXPECT_EQ(4u, out.packets[1].length);
  EXPECT_EQ(2u, out.packets[2].length);
  EXPECT_EQ(0xF7, out.packets[2].data[1]);
  for (const auto& p : out.packets)
    EXPECT_EQ(7u, p.timestamp);
}

TEST_F(IKeelHMXTest, OutputWithoutAMidiOutputNodeIsDiscarded) {
  context.fields[keel::kFieldOutputMIDI] = nullptr;
  const uint8_t bytes[6] = {0xF0, 0x41, 0x43, 0, 0x20, 0xF7};
  processor->SendMidiMsg(keel::MidiMsg(0, 0x90, 1, 1));
  ASSERT_TRUE(processor->DeferSysexMsg(keel::SysExMsg(0, bytes, 6)));
  Render();
  // Even without an output node, the render empties the pending MIDI queue.
  EXPECT_EQ(0, processor->PendingMidiCount());
  context.fields[keel::kFieldOutputMIDI] = &outNode;
  Render();
  // Nothing was held over, so a later render that does have a node posts nothing.
  EXPECT_TRUE(out.packets.empty());
}

TEST_F(IKeelHMXTest, LongerBlockRendersInSlicesWithoutAReset) {
  const int before = processor->resets;
  const HMX_MIDIPacket noteOn{0, 3, {0x90, 60, 100, 0}, false};
  inNode.buffer = &noteOn;
  inNode.bufferCount = 1;
  // 1300 frames exceed the 512-frame block size, so the block is rendered in slices; GetBlockSize
  // stays 512 and OnReset is not called.
  frames = 1300;
  Render();
  EXPECT_EQ(512, processor->GetBlockSize());
  EXPECT_EQ(before, processor->resets);
  EXPECT_FLOAT_EQ(0.5f, left[0]);
  EXPECT_FLOAT_EQ(0.5f, left[700]);
  EXPECT_FLOAT_EQ(0.5f, right[1299]);
  EXPECT_FLOAT_EQ(1.0f, right[1300]); // past the block: untouched
}

TEST_F(IKeelHMXTest, HostPacketsKeepTheirLengthAndSysExIsGatheredAcrossThem) {
  struct SysExProcessor : TestProcessor {
    // Keeps a copy of each gathered system-exclusive message, so the whole byte sequence can be
    // compared.
    void ProcessSysEx(const keel::SysExMsg& m) override { sysex.emplace_back(m.data, m.data + m.size); }
    std::vector<std::vector<uint8_t>> sysex;
  };
  FakeController otherController;
  auto other = std::make_unique<SysExProcessor>();
  ASSERT_EQ(HMX_SUCCESS, other->Initialize(otherController.Unknown()));
  alignas(8) unsigned char otherData[8] = {};
  other->InitFieldData(keel::kFieldPrivateData, otherData, sizeof otherData);
  // Swapping the private-data pointer sends this render to the second instance; the fixture's
  // pointer is put back at the end.
  context.fields[keel::kFieldPrivateData] = otherData;
  const HMX_MIDIPacket packets[] = {
      {0, 2, {0xC0, 5, 0x7F, 0}, false},    // a program change; its third byte is not its own
      {1, 4, {0xF0, 0x41, 0x36, 0}, false}, // a system-exclusive message over three packets,
      {1, 1, {0xF8, 0, 0, 0}, false},       // with a clock byte between its packets
      {1, 4, {0x20, 1, 2, 3}, false},       {1, 2, {0x04, 0xF7, 0x55, 0}, false},
      {2, 4, {0xF0, 1, 2, 3}, false}, // cut short by a note-on: abandoned
      {2, 3, {0x90, 64, 100, 0}, false},
  };
  inNode.buffer = packets;
  inNode.bufferCount = int32_t(std::size(packets));
  Render();
  // The program change keeps its length of 2, so 0x7F is not read as a third byte; the clock byte
  // inside the system-exclusive message is passed on as its own message (data1 0); the note-on
  // ends the unfinished message and is processed.
  EXPECT_EQ((std::vector<std::string>{"midi 5", "midi 0", "midi 64"}), other->log);
  ASSERT_EQ(1u, other->sysex.size());
  // Only the first length bytes of each packet are gathered, so the 0x55 after 0xF7 is left out.
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x41, 0x36, 0, 0x20, 1, 2, 3, 4, 0xF7}), other->sysex[0]);
  other->TeardownEffect();
  context.fields[keel::kFieldPrivateData] = privateData;
}

TEST_F(IKeelHMXTest, RenderAfterTeardownDoesNothing) {
  // After the teardown, Render leaves the buffers at 1.0 and calls no hook.
  processor->TeardownEffect();
  Render();
  EXPECT_FLOAT_EQ(1.0f, left[0]);
  EXPECT_TRUE(processor->log.empty());
}

// A torn-down instance renders nothing and takes no chunk, and an Initialize after the teardown is
// refused, so it stays down. Before Initialize the processor works on its own: it renders, and it takes
// a chunk that the parameters made by Initialize then start from.
TEST_F(IKeelHMXTest, ATornDownInstanceRendersNothingAndTakesNoChunk) {
  processor->GetParam(0)->Set(7.5);
  uint32_t size = 0;
  ASSERT_EQ(HMX_SUCCESS, processor->ChunkByteSize(HMX_FourCC("VLMP"), &size));
  std::vector<uint8_t> storage(PlugInChunk::kDataOffset + size);
  auto* chunk = reinterpret_cast<PlugInChunk*>(storage.data());
  chunk->mChunkID = HMX_FourCC("VLMP");
  ASSERT_EQ(HMX_SUCCESS, processor->FillChunk(HMX_FourCC("VLMP"), chunk));

  // Each case sets up a fresh instance in one lifecycle stage; live says whether that stage still
  // takes a chunk and handles the block's MIDI.
  enum class Stage { NotInitialized, TornDown, InitializedAfterTeardown };
  struct Case {
    const char* what;
    Stage stage;
    bool live;
  };
  for (const Case& c :
       {Case{"not initialised", Stage::NotInitialized, true}, Case{"torn down", Stage::TornDown, false},
        Case{"initialised again after the teardown", Stage::InitializedAfterTeardown, false}}) {
    FakeController otherController;
    auto other = std::make_unique<TestProcessor>();
    alignas(8) unsigned char otherData[8] = {};
    // Each instance gets its own private-data block, so the render below can be sent to it alone.
    other->InitFieldData(keel::kFieldPrivateData, otherData, sizeof otherData);
    if (c.stage != Stage::NotInitialized) {
      ASSERT_EQ(HMX_SUCCESS, other->Initialize(otherController.Unknown()));
      EXPECT_EQ(HMX_SUCCESS, other->TeardownEffect());
    }
    if (c.stage == Stage::InitializedAfterTeardown) {
      EXPECT_EQ(HMX_ERROR_ALREADY_INITIALIZED, other->Initialize(otherController.Unknown()));
    }
    // Only the never-initialized instance takes the chunk and holds Gain 7.5; the torn-down ones
    // keep 0.0.
    EXPECT_EQ(c.live ? HMX_SUCCESS : HMX_ERROR_NOT_INITIALIZED, other->SetChunk(HMX_FourCC("VLMP"), chunk))
        << c.what;
    EXPECT_DOUBLE_EQ(c.live ? 7.5 : 0.0, other->GetParam(0)->Value()) << c.what;

    const HMX_MIDIPacket noteOn{0, 3, {0x90, 60, 100, 0}, false};
    inNode.buffer = &noteOn;
    inNode.bufferCount = 1;
    // The left buffer is refilled with 1.0 each time, so a torn-down instance can be seen to leave
    // the block untouched.
    std::fill(left.begin(), left.end(), 1.0f);
    // Sends the render to this case's instance, then points the context back at the fixture's
    // processor.
    context.fields[keel::kFieldPrivateData] = otherData;
    Render();
    context.fields[keel::kFieldPrivateData] = privateData;
    inNode.buffer = nullptr;
    inNode.bufferCount = 0;
    // held shows whether the note-on reached the processor.
    EXPECT_EQ(c.live, other->held) << c.what << ": the block's MIDI";
    if (!c.live) {
      EXPECT_FLOAT_EQ(1.0f, left[0]) << c.what << ": the block is left as the host gave it";
    }

    if (c.stage == Stage::NotInitialized) {
      ASSERT_EQ(HMX_SUCCESS, other->Initialize(otherController.Unknown()));
      double normalized = -1.0;
      other->ParamNormalized("1", &normalized);
      // Gain 7.5 on its 0 to 10 range is normalized 0.75, so the host parameter made at Initialize
      // starts from the restored value.
      EXPECT_DOUBLE_EQ(0.75, normalized) << c.what << ": the host parameter starts from the restored value";
    }
    other->TeardownEffect();
  }
}

// Edits from the editor (or a controller's move) before Initialize or after the teardown change the
// processor's value and tell the host nothing: it has no parameter for them.
TEST_F(IKeelHMXTest, EditsBeforeInitializeOrAfterTheTeardownReachNoHostParameter) {
  for (const bool initialized : {false, true}) {
    FakeController otherController;
    auto other = std::make_unique<TestProcessor>();
    if (initialized) {
      ASSERT_EQ(HMX_SUCCESS, other->Initialize(otherController.Unknown()));
      other->TeardownEffect();
    }
    // A full begin, value and end edit at normalized 0.5 sets Gain to 5.0 dB whether or not a host
    // parameter exists.
    other->BeginParamChangeFromUI(0);
    other->SendParameterValueFromUI(0, 0.5);
    other->EndParamChangeFromUI(0);
    EXPECT_DOUBLE_EQ(5.0, other->GetParam(0)->Value()) << (initialized ? "torn down" : "not initialised");
  }
}

TEST_F(IKeelHMXTest, TransportTicksBecomeQuarterNotes) {
  Render();
  const keel::TimeInfo& info = processor->GetTimeInfo();
  // The starting tick position before zero reads as 0, the loop's ticks read as 1 and 4, and
  // 1920000 ticks below reads as 2.
  EXPECT_DOUBLE_EQ(0.0, info.ppqPos);
  EXPECT_DOUBLE_EQ(1.0, info.cycleStart);
  EXPECT_DOUBLE_EQ(4.0, info.cycleEnd);
  EXPECT_TRUE(info.transportIsRunning);
  EXPECT_TRUE(info.transportLoopEnabled);
  transport.ticks = 1920000;
  Render();
  EXPECT_DOUBLE_EQ(2.0, processor->GetTimeInfo().ppqPos);
}

// A tempo no song can have would reach every tempo-synced delay, LFO and the arpeggiator's step length.
TEST_F(IKeelHMXTest, ATempoThatIsNoTempoIsTakenAsTheDefault) {
  // NaN, infinity, zero and a negative tempo each fall back to 120; a finite positive 133.5 passes
  // through unchanged.
  for (const double tempo : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -120.0}) {
    transport.tempo = tempo;
    Render();
    EXPECT_DOUBLE_EQ(120.0, processor->GetTimeInfo().tempo) << tempo;
  }
  transport.tempo = 133.5;
  Render();
  EXPECT_DOUBLE_EQ(133.5, processor->GetTimeInfo().tempo);
}

TEST_F(IKeelHMXTest, ProcessProcedureSkipsContextsWithoutPrivateData) {
  HMX_InstanceContext empty;
  const HMX_MIDIPacket noteOn{0, 3, {0x90, 60, 100, 0}, false};
  inNode.buffer = &noteOn;
  inNode.bufferCount = 1;
  // A context with no private data and a null entry come first; both are skipped, so only the
  // fixture's context renders.
  HMX_InstanceContext* list[] = {&empty, nullptr, &context};
  keel::ProcessInstances(list, list + 3);
  EXPECT_EQ(std::vector<std::string>{"midi 60"}, processor->log);
}

TEST_F(IKeelHMXTest, FlushPostsAGrowingStateNumber) {
  processor->FlushParamUpdates();
  processor->FlushParamUpdates();
  // Each flush posts the next state number, starting from 0.
  EXPECT_EQ((std::vector<int64_t>{0, 1}), controller.posted);
}

TEST_F(IKeelHMXTest, NotificationsSetOfflineRenderingAndTrackName) {
  // "HXof" switches offline rendering on and "HXox" switches it off; "HXtn" carries the track name
  // as an HMX_IString.
  processor->OnHostNotification(HMX_FourCC("HXof"), nullptr, 0);
  EXPECT_TRUE(processor->GetRenderingOffline());
  processor->OnHostNotification(HMX_FourCC("HXox"), nullptr, 0);
  EXPECT_FALSE(processor->GetRenderingOffline());
  const HMX_CString name("Lead");
  processor->OnHostNotification(HMX_FourCC("HXtn"), static_cast<const HMX_IString*>(&name), 0);
  keel::HeapString copy;
  processor->CopyTrackName(copy);
  EXPECT_STREQ("Lead", copy.Get());
}

} // namespace

namespace {

class FakeView : public FakeHostObject<HMX_IHCFViewContainer> {
public:
  // NativeViewPtr answers the object itself as a non-null handle, and size requests are recorded
  // so the test can count how often the host is asked.
  FakeView() { Offer(HMX_IID_ViewContainer_V1, static_cast<HMX_IHCFViewContainer*>(this)); }
  void* NativeViewPtr() override { return this; }
  HMX_Result RequestViewSize(const HMX_ViewSize* size) override {
    requests.emplace_back(int(size->width), int(size->height));
    return HMX_SUCCESS;
  }
  std::vector<std::pair<int, int>> requests;
};

class EditorProcessor : public keel::IKeelHMX {
public:
  // The default configuration, with no parameters set up here; only the editor's size and view
  // link are used.
  EditorProcessor() : IKeelHMX(keel::HMXInstanceInfo{}, keel::PluginConfig{}) {}
};

TEST(IKeelHMXEditorTest, ResizeAsksTheHostOnlyWhenTheSizeChanges) {
  FakeView view;
  auto processor = std::make_unique<EditorProcessor>();
  // The container wraps the host view; the link is the processor's view interface, through which
  // EditorResize asks the host.
  HMX_VViewContainer container(view.Unknown());
  auto* link = static_cast<keel::IKeelHMXView_Interface*>(processor->GetHMXViewInterface());
  ASSERT_NE(nullptr, link);
  link->SetViewContainer(&container);
  const int width = processor->GetEditorWidth(), height = processor->GetEditorHeight();
  // Resizing to the current size is answered true without a host request.
  EXPECT_TRUE(processor->EditorResize(width, height, false));
  EXPECT_TRUE(view.requests.empty());
  EXPECT_TRUE(processor->EditorResize(1000, 700, false));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1000, 700}}), view.requests);
  EXPECT_EQ(1000, processor->GetEditorWidth());
  EXPECT_EQ(700, processor->GetEditorHeight());
  link->SetViewContainer(nullptr);
}

// The host's controller as the GUI sees it: it also answers the effect it belongs to.
class GUIController : public FakeController {
public:
  explicit GUIController(keel::IKeelHMX& effect) : mEffect(effect) {}
  // Only the effect-parameters interface is forwarded to the effect, which lets InitializeGUI
  // reach the effect through the controller.
  HMX_Result QueryInterface(const HMX_GUID& iid, void** out) override {
    if (iid == HMX_IID_EffectParameters)
      return mEffect.QueryInterface(iid, out);
    return FakeController::QueryInterface(iid, out);
  }

private:
  keel::IKeelHMX& mEffect;
};

// The editor does not serve a torn-down effect: a GUI asked to bind one answers
// HMX_ERROR_NOT_INITIALIZED and opens nothing. Once the GUI is torn down it holds no processor, even
// when its release was the effect's last.
TEST(IKeelHMXGUITest, TheEditorDoesNotServeATornDownEffect) {
  enum class Stage { Live, NotInitialized, TornDown };
  for (const Stage stage : {Stage::Live, Stage::NotInitialized, Stage::TornDown}) {
    const std::string what = "stage " + std::to_string(int(stage));
    auto* processor = new TestProcessor;
    processor->AddRef(); // the host's reference
    FakeController controller;
    if (stage != Stage::NotInitialized) {
      ASSERT_EQ(HMX_SUCCESS, processor->Initialize(controller.Unknown()));
    }
    if (stage == Stage::TornDown)
      processor->TeardownEffect();
    GUIController guiController(*processor);
    auto* gui = new keel::HMX_CEffectGUI_KEEL;
    // The GUI starts with no reference; this AddRef is balanced by the Release at the end of each
    // pass.
    gui->AddRef();
    const bool binds = stage != Stage::TornDown;
    // An effect that was never initialized still binds; only a torn-down one is refused.
    EXPECT_EQ(binds ? HMX_SUCCESS : HMX_ERROR_NOT_INITIALIZED, gui->InitializeGUI(guiController.Unknown()))
        << what;
    EXPECT_EQ(binds ? processor : nullptr, gui->Processor()) << what;
    FakeView view;
    EXPECT_EQ(HMX_SUCCESS, gui->SetViewContainer(view.Unknown())) << what;
    auto* link = static_cast<keel::IKeelHMXView_Interface*>(processor->GetHMXViewInterface());
    // The editor's view container is set only when the GUI bound a processor.
    EXPECT_EQ(binds, link->GetViewContainer() != nullptr) << what << ": the editor's view";
    EXPECT_EQ(HMX_SUCCESS, gui->SetViewContainer(nullptr)) << what;

    // The host is done with the effect while the GUI still holds it; the GUI's teardown releases it last.
    if (stage != Stage::TornDown)
      processor->TeardownEffect();
    // After this Release, only the GUI's reference (if it bound) keeps the processor alive until
    // TeardownGUI.
    processor->Release();
    EXPECT_EQ(HMX_SUCCESS, gui->TeardownGUI()) << what;
    EXPECT_EQ(nullptr, gui->Processor()) << what;
    // After the teardown a view is still accepted with success, although no processor is bound to
    // use it.
    EXPECT_EQ(HMX_SUCCESS, gui->SetViewContainer(view.Unknown())) << what << ": a view after the teardown";
    EXPECT_EQ(HMX_SUCCESS, gui->SetViewContainer(nullptr)) << what;
    gui->Release();
  }
}

} // namespace
