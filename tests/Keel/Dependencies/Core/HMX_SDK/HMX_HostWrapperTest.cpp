// Host-interface wrappers forward to the version that carries each call and answer fixed defaults
// without it; the object base counts references; the GUI base opens, refreshes and closes its view.
#include "FakeHostObject.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFAutomation.h"
#include "Keel/Dependencies/Core/HMX_SDK/Interfaces/HMX_IHCFHostServices.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CEffectGUI.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VAutomationDelegate.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VController.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VHostServices.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VPageTable.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VTransport.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_VViewContainer.h"
#include "RecordingHostServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// A page table the fake factory makes.
class FakePageTable : public FakeHostObject<HMX_IHCFPageTable_V2> {
public:
  FakePageTable() {
    Offer(HMX_IID_PageTable_V1, static_cast<HMX_IHCFPageTable*>(this));
    Offer(HMX_IID_PageTable_V2, static_cast<HMX_IHCFPageTable_V2*>(this));
  }
  // Returns a marker value that nothing else produces, so a wrapper's answer of 44 proves the call
  // reached this table.
  HMX_Result HostOp4(void*) override { return 44; }
};

// The host's controller object: controller versions as chosen, automation, transport, class factory.
class FakeController : public FakeHostObject<HMX_IHCFController_V2, HMX_IHCFController_V7, HMX_IHCFAutomation,
                                             HMX_IHCFTransport, IHCFClassFactory> {
public:
  // The version-two controller ID is offered only when asked for. Versions three to five are never
  // offered, so calls carried by them always fall to the wrappers' defaults. Versions one, six and
  // seven, automation, transport and the class factory are always offered.
  explicit FakeController(bool withVersion2) {
    Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
    if (withVersion2)
      Offer(HMX_IID_Controller_V2, static_cast<HMX_IHCFController_V2*>(this));
    Offer(HMX_IID_Controller_V6, static_cast<HMX_IHCFController_V6*>(this));
    Offer(HMX_IID_Controller_V7, static_cast<HMX_IHCFController_V7*>(this));
    Offer(HMX_IID_Automation_V1, static_cast<HMX_IHCFAutomation*>(this));
    Offer(HMX_IID_Transport_V1, static_cast<HMX_IHCFTransport*>(this));
    Offer(HMX_IID_ClassFactory, static_cast<IHCFClassFactory*>(this));
  }
  // Writes a fixed rate so the test can tell a forwarded call from a wrapper default.
  HMX_Result SampleRate(float* out) override {
    *out = 48000.0f;
    return 0;
  }
  // Copies exactly `size` bytes, embedded NULs included, so a test can see whether a terminating
  // NUL was sent. A null payload is stored as an empty string.
  HMX_Result SendNotification(uint32_t type, const void* data, uint32_t size) override {
    notifications.push_back({type, data ? std::string(static_cast<const char*>(data), size) : std::string()});
    return 0;
  }
  // Records the sizes and the object the wrapper hands in. The wrapper must therefore create the
  // table before this call and pass it here to be filled.
  HMX_Result CreatePageTableA(uint32_t a, uint32_t b, IHCFUnknown* table) override {
    pageTableArgs = {a, b};
    filledTable = table;
    return 0;
  }
  // Always fails, so the test can check what becomes of the table that was created for this call.
  HMX_Result CreatePageTableC(uint32_t, uint32_t, IHCFUnknown*) override { return -1; }
  // `std::to_string` prints a double with six decimals, so `("5", 0.25)` is recorded as
  // "5=0.250000".
  HMX_Result RequestValue(const char* id, double n) override {
    requested = std::string(id) + "=" + std::to_string(n);
    return 0;
  }
  HMX_Result Tempo(double* bpm) override {
    *bpm = 133.0;
    return 0;
  }
  // Only the page-table class is made; any other class ID clears `out` and answers no-interface.
  // Each table deletes itself when its count reaches zero and logs that into this controller's
  // log. The result of `QueryInterface` decides whether the caller receives a reference.
  HMX_Result CreateInstance(const HMX_GUID& classID, IHCFUnknown*, const HMX_GUID& iid, void** out) override {
    if (!(classID == HMX_CLSID_PageTable)) {
      *out = nullptr;
      return HMX_HCF_E_NOINTERFACE;
    }
    auto* table = new FakePageTable;
    table->deleteAtZero = true;
    table->log = &log;
    return table->QueryInterface(iid, out);
  }

  std::vector<std::pair<uint32_t, std::string>> notifications;
  std::pair<uint32_t, uint32_t> pageTableArgs{};
  IHCFUnknown* filledTable = nullptr;
  std::string requested;
  // Shared by every table this factory makes, so `destroyed` counts tables across all wrappers.
  FakeHostLog log;
};

TEST(HMX_VController, OnlyVersionOneAnswersItsCallsAndTheRestGiveDefaults) {
  // Without version two, only calls carried by version one reach the host.
  FakeController host(false);
  {
    HMX_VController controller(host.Unknown());
    float rate = 0;
    EXPECT_EQ(controller.SampleRate(&rate), 0);
    EXPECT_EQ(rate, 48000.0f);
    EXPECT_EQ(controller.SendNotification(1), HMX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(controller.V3Op25(nullptr), HMX_ERROR_UNIMPLEMENTED);
    // `out` is preset to a non-null address, so the expectation below proves the default path
    // writes nullptr into it.
    void* out = &rate;
    EXPECT_EQ(controller.V2Op23(&out), HMX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(controller.V1Op12(nullptr), HMX_ERROR_UNIMPLEMENTED); // the host's own answer
  }
  // Zero here means the wrapper's destructor released every interface it queried in its
  // constructor.
  EXPECT_EQ(host.refs, 0); // every interface released
  // On a null object, calls carried by version one answer null-object. `SendNotification` still
  // answers unimplemented, and the page-table factory returns nullptr.
  HMX_VController none(nullptr);
  float rate = 0;
  EXPECT_EQ(none.SampleRate(&rate), HMX_ERROR_NULL_OBJECT);
  EXPECT_EQ(none.PostFieldPacket(0, nullptr, 0), HMX_ERROR_NULL_OBJECT);
  EXPECT_EQ(none.SendNotification(1, nullptr, 0), HMX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(none.CreatePageTableA(1, 2), nullptr);
}

TEST(HMX_VController, PageTablesAreMadeFilledAndWrapped) {
  FakeController host(true);
  HMX_VController controller(host.Unknown());
  // The wrapper is returned as an owning pointer. Resetting `table` releases the wrapped table,
  // and that drives the destroyed count from one to two.
  std::unique_ptr<HMX_VPageTable> table(controller.CreatePageTableA(3, 4));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(host.pageTableArgs, (std::pair<uint32_t, uint32_t>{3, 4}));
  // 44 comes from `FakePageTable::HostOp4`, so version one is forwarded. Version two is offered by
  // the table, yet `V2Op20` still gets the default.
  EXPECT_EQ(table->V1Op4(nullptr), 44);
  EXPECT_EQ(table->V2Op20(nullptr), HMX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(controller.CreatePageTableC(1, 1), nullptr); // the host fails: the object goes at once
  // One destruction so far: the table from the failing call. The first table is still held through
  // `table`.
  EXPECT_EQ(host.log.destroyed, 1);
  table.reset();
  EXPECT_EQ(host.log.destroyed, 2);
}

TEST(HMX_VAutomationDelegate, NameChangedSendsTheIDWithItsNul) {
  FakeController host(true);
  HMX_VAutomationDelegate automation(host.Unknown());
  EXPECT_EQ(automation.RequestValue("5", 0.25), 0);
  EXPECT_EQ(host.requested, "5=0.250000");
  EXPECT_EQ(automation.NameChanged("12"), 0);
  ASSERT_EQ(host.notifications.size(), 1u);
  // The notification type is a fixed constant that the test checks as it stands.
  EXPECT_EQ(host.notifications[0].first, 0x4858706Eu);
  // "12" goes out as three bytes: the two characters and their NUL.
  EXPECT_EQ(host.notifications[0].second, std::string("12\0", 3));
  // Thirty-two characters and the empty string are refused, while thirty-one are accepted. So an
  // accepted ID has from 1 to 31 characters.
  const std::string tooLong(32, 'a');
  EXPECT_EQ(automation.NameChanged(tooLong.c_str()), HMX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(automation.NameChanged(""), HMX_ERROR_INVALID_PARAMETER_ID);
  // Refused IDs send nothing; only the first notification is recorded.
  EXPECT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(automation.NameChanged(std::string(31, 'b').c_str()), 0);

  FakeController oldHost(false);
  HMX_VAutomationDelegate oldAutomation(oldHost.Unknown());
  // `NameChanged` needs the version-two controller, which this host lacks.
  EXPECT_EQ(oldAutomation.NameChanged("1"), HMX_ERROR_UNIMPLEMENTED);
  HMX_VAutomationDelegate none(nullptr);
  EXPECT_EQ(none.RegisterParam("1"), HMX_ERROR_NULL_OBJECT);
}

TEST(HMX_VTransport, ForwardsToVersionOne) {
  FakeController host(true);
  HMX_VTransport transport(host.Unknown());
  double bpm = 0;
  EXPECT_EQ(transport.Tempo(&bpm), 0);
  EXPECT_EQ(bpm, 133.0);
  bool playing = true;
  EXPECT_EQ(transport.IsPlaying(&playing), HMX_ERROR_UNIMPLEMENTED); // the host's answer
  // Version six is offered by the host but still answers with the wrapper's default here.
  EXPECT_EQ(transport.V6Op4(nullptr), HMX_ERROR_UNIMPLEMENTED);
  HMX_VTransport none(nullptr);
  EXPECT_EQ(none.Tempo(&bpm), HMX_ERROR_NULL_OBJECT);
}

class FakeViewContainer : public FakeHostObject<HMX_IHCFViewContainer_V3> {
public:
  FakeViewContainer() {
    Offer(HMX_IID_ViewContainer_V1, static_cast<HMX_IHCFViewContainer*>(this));
    Offer(HMX_IID_ViewContainer_V3, static_cast<HMX_IHCFViewContainer_V3*>(this));
  }
  // Returns its own address so the test can compare the native view with the host object.
  void* NativeViewPtr() override { return this; }
  HMX_Result RequestViewSize(const HMX_ViewSize* size) override {
    requested = *size;
    return 0;
  }
  HMX_ViewSize requested{};
};

// The container wrapper takes references but never releases them. Its defaults on a null object
// vary from call to call.
TEST(HMX_VViewContainer, LetsGoWithoutReleasingAndDefaultsWithoutVersions) {
  FakeViewContainer host;
  {
    HMX_VViewContainer container(&host);
    EXPECT_EQ(container.NativeViewPtr(), &host);
    // In this aggregate the second member is the width, so 1180 is what `requested.width` must
    // read.
    const HMX_ViewSize size{760, 1180};
    EXPECT_EQ(container.RequestViewSize(&size), 0);
    EXPECT_EQ(host.requested.width, 1180);
    EXPECT_EQ(container.V2Op11(nullptr), HMX_ERROR_UNIMPLEMENTED);
  }
  // The count stays at two after the wrapper is gone, showing that its destructor released none of
  // what it obtained.
  EXPECT_EQ(host.refs, 2); // the host keeps the container's lifetime
  HMX_VViewContainer none(nullptr);
  EXPECT_EQ(none.NativeViewPtr(), nullptr);
  // With no container, `V1Op4` and `RequestViewSize` answer 0, but `V1Op6` answers unimplemented.
  EXPECT_EQ(none.V1Op4(nullptr), 0);
  EXPECT_EQ(none.RequestViewSize(nullptr), 0);
  EXPECT_EQ(none.V1Op6(nullptr), HMX_ERROR_UNIMPLEMENTED);
}

class FakeServices : public FakeHostObject<HMX_IHCFHostServices_V3> {
public:
  HMX_Result HandleTrace(int32_t priority, const char* message) override {
    // Each trace is stored as "priority message", so a test compares whole lines.
    log.push_back(std::to_string(priority) + " " + message);
    return 0;
  }
  HMX_Result HandleAssertion(const char* file, int32_t, const char* condition, int32_t flag) override {
    // Stores file, condition and flag; the line number is not kept.
    log.push_back(std::string(file) + " " + condition + " " + std::to_string(flag));
    return 0;
  }
  std::vector<std::string> log;
};

// A factory that hands out its one embedded services object for any of the three service versions.
// It adds one reference per hand-out, so the test can check that the wrapper gave them all back.
class FakeServicesHost : public FakeHostObject<IHCFClassFactory> {
public:
  FakeServicesHost() { Offer(HMX_IID_ClassFactory, static_cast<IHCFClassFactory*>(this)); }
  HMX_Result CreateInstance(const HMX_GUID& classID, IHCFUnknown*, const HMX_GUID& iid, void** out) override {
    *out = nullptr;
    if (!(classID == HMX_CLSID_HostServices))
      return HMX_HCF_E_NOINTERFACE;
    if (iid == HMX_IID_HostServices_V1 || iid == HMX_IID_HostServices_V2 || iid == HMX_IID_HostServices_V3) {
      *out = static_cast<HMX_IHCFHostServices_V3*>(&services);
      ++services.refs;
      return 0;
    }
    return HMX_HCF_E_NOINTERFACE;
  }
  FakeServices services;
};

TEST(HMX_VHostServices, ReportsAssertionsAndTracesThroughTheModulesInstance) {
  FakeServicesHost host;
  {
    HMX_VHostServices services(&host);
    // The module-wide instance set here is what `HostTrace` and `HostAssert` route through.
    HMX::SetHostServices(&services);
    // The format is expanded before it is sent, and the priority is recorded in decimal:
    // 0x08000000 appears as 134217728.
    HMX::HostTrace(0x08000000, "value %d", 7);
    // The assertion reaches the host with flag 1, as the second log line shows.
    HMX::HostAssert("HMX_CParameter", 1, "0 < numSteps");
    HMX::SetHostServices(nullptr);
    // With no instance installed the trace goes nowhere, so the log keeps only two entries.
    HMX::HostTrace(1, "dropped");
  }
  EXPECT_EQ(host.services.log,
            (std::vector<std::string>{"134217728 value 7", "HMX_CParameter 0 < numSteps 1"}));
  // Zero shows the wrapper released the reference that the factory added.
  EXPECT_EQ(host.services.refs, 0);
}

TEST(CHCFUnknown, QueriesCountsAndDeletesAtTheLastRelease) {
  struct Probe : CHCFUnknown {
    explicit Probe(bool* deleted) : mDeleted(deleted) {}
    ~Probe() override { *mDeleted = true; }
    bool* mDeleted;
  };
  bool deleted = false;
  // The live count is process-wide, so the test measures a change from this baseline rather than
  // an absolute value.
  const int32_t before = CHCFUnknown::LiveObjectCount();
  auto* probe = new Probe(&deleted);
  EXPECT_EQ(CHCFUnknown::LiveObjectCount(), before + 1);
  void* out = &deleted;
  // An unknown interface clears `out` and answers no-interface.
  EXPECT_EQ(probe->InnerQuery(HMX_IID_EffectGUI, &out), HMX_HCF_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Without an outer object, the unknown interface resolves to the inner one, and outer and inner
  // are the same pointer.
  ASSERT_EQ(probe->Inner()->QueryInterface(HMX_IID_Unknown, &out), 0);
  EXPECT_EQ(out, probe->Inner());
  EXPECT_EQ(probe->Outer(), probe->Inner());
  // A new object starts at one reference, so one `AddRef` gives 2.
  EXPECT_EQ(probe->Inner()->AddRef(), 2u);
  EXPECT_EQ(probe->Inner()->Release(), 1u);
  EXPECT_FALSE(deleted);
  // The release that reaches zero runs the destructor and lowers the live count.
  EXPECT_EQ(probe->Inner()->Release(), 0u);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(CHCFUnknown::LiveObjectCount(), before);
}

// The effect-parameters interface as far as the GUI uses it: a parameter count and IDs.
class FakeEffect : public FakeHostObject<HMX_IHCFEffectParameters> {
public:
  HMX_Result Initialize(IHCFUnknown*) override { return 0; }
  HMX_Result TeardownEffect() override { return 0; }
  HMX_Result OnHostNotification(uint32_t, const void*, uint32_t) override { return 0; }
  // The count follows `ids`, but the result can be forced so the refresh's failure path can be
  // reached.
  HMX_Result ParamCount(int32_t* out) override {
    *out = int32_t(ids.size());
    return countResult;
  }
  HMX_Result MasterBypassParamID(HMX_IString*) override { return 0; }
  HMX_Result ParamIsAutomatable(const char*, bool*) override { return 0; }
  HMX_Result ParamStepCount(const char*, int32_t*) override { return 0; }
  HMX_Result ParamName(const char*, HMX_IString*) override { return 0; }
  HMX_Result ParamNameFitting(const char*, HMX_IString*, int32_t) override { return 0; }
  HMX_Result ParamDefaultNormalized(const char*, double*) override { return 0; }
  HMX_Result SetParamDefaultNormalized(const char*, double) override { return 0; }
  HMX_Result ParamKind(const char*, int32_t*) override { return 0; }
  HMX_Result ParamOrientation(const char*, int32_t*) override { return 0; }
  HMX_Result FindParam(const char*, HMX_IParameter**) override { return 0; }
  HMX_Result ParamIndexOf(const char*, int32_t*) override { return 0; }
  HMX_Result ParamIDAt(int32_t index, HMX_IString* out) override {
    // Index 1 always fails. The refresh skips it, which is why "changed 1" never appears in the
    // log.
    if (index == 1)
      return HMX_ERROR_INVALID_PARAMETER_INDEX; // skipped by the refresh
    out->SetText(ids.at(size_t(index)).c_str());
    return 0;
  }
  HMX_Result ParamValueInfo(const char*, int32_t, int32_t*) override { return 0; }
  HMX_Result ParamNormalizedFromText(const char*, double*, const HMX_IString&) override { return 0; }
  HMX_Result ParamTextFromNormalized(const char*, double, HMX_IString*, int32_t) override { return 0; }
  HMX_Result ParamValueText(const char*, HMX_IString*, int32_t) override { return 0; }
  HMX_Result ParamNormalized(const char*, double*) override { return 0; }
  HMX_Result SetParamNormalized(const char*, double) override { return 0; }
  HMX_Result NudgeParamNormalized(const char*, double) override { return 0; }
  HMX_Result TouchParamByID(const char*) override { return 0; }
  HMX_Result ReleaseParamByID(const char*) override { return 0; }
  HMX_Result UpdateParamTouch(const char*, bool) override { return 0; }
  HMX_Result UpdateParamFromHost(const char*, double, int32_t) override { return 0; }
  HMX_Result UpdateParamRelative(const char*, double) override { return 0; }
  HMX_Result FlushParamUpdates() override { return 0; }
  HMX_Result InitFieldData(int32_t, void*, uint32_t) override { return 0; }
  HMX_Result ChunkCount(int32_t*) override { return 0; }
  HMX_Result ChunkIdAtIndex(int32_t, uint32_t*) override { return 0; }
  HMX_Result ChunkByteSize(uint32_t, uint32_t*) override { return 0; }
  HMX_Result FillChunk(uint32_t, PlugInChunk*) override { return 0; }
  HMX_Result SetChunk(uint32_t, const PlugInChunk*) override { return 0; }
  HMX_Result CompareActiveChunk(const PlugInChunk*, bool*) override { return 0; }
  HMX_Result ChangeCount(int32_t*) override { return 0; }
  HMX_Result IdleCleanup() override { return 0; }

  // ID 0 is empty, so its hook logs "changed " with nothing after it.
  std::vector<std::string> ids{"", "1", "2"};
  HMX_Result countResult = 0;
};

// The host's controller object as the GUI sees it: it also answers the effect's interface.
class FakeGUIController : public FakeHostObject<HMX_IHCFController> {
public:
  FakeGUIController() {
    Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
    Offer(HMX_IID_EffectParameters, static_cast<HMX_IHCFEffectParameters*>(&effect));
  }
  // A successful effect query adds its reference to the controller through `DoQuery`. Moving it to
  // the effect's count lets each object show separately whether its own reference was released.
  HMX_Result QueryInterface(const HMX_GUID& iid, void** out) override {
    const HMX_Result result = DoQuery(iid, out);
    if (result == 0 && iid == HMX_IID_EffectParameters) {
      --refs;
      ++effect.refs;
    }
    return result;
  }
  FakeEffect effect;
};

class TestGUI : public HMX_CEffectGUI {
public:
  HMX_Result AttachEffect() override {
    log.push_back("attach");
    return attachResult;
  }
  // Logs 1 when a native view is already set at the moment the view opens.
  void OpenHostView() override {
    if (throwOnOpen)
      throw std::runtime_error("no display");
    log.push_back("open " + std::to_string(NativeView() != nullptr));
  }
  void CloseHostView() override { log.push_back("close"); }
  HMX_Result ParamChangedHook(const char* id) override {
    log.push_back(std::string("changed ") + id);
    return 0;
  }
  std::vector<std::string> log;
  bool throwOnOpen = false;
  HMX_Result attachResult = HMX_SUCCESS;
};

TEST(HMX_CEffectGUI, OpensRefreshesReplacesAndClosesItsView) {
  FakeGUIController controller;
  FakeViewContainer first, second;
  auto* gui = new TestGUI;
  // The extra reference keeps the object alive until the two releases at the end.
  gui->AddRef();
  EXPECT_EQ(gui->InitializeGUI(&controller), 0);
  EXPECT_EQ(gui->Effect(), static_cast<HMX_IHCFEffectParameters*>(&controller.effect));
  // Setting a container opens the view and then refreshes every parameter, in that order.
  EXPECT_EQ(gui->SetViewContainer(&first), 0);
  EXPECT_EQ(gui->NativeView(), &first);
  // Replacing the container logs a second open and refresh, with no close in between.
  EXPECT_EQ(gui->SetViewContainer(&second), 0);
  EXPECT_EQ(gui->NativeView(), &second);
  EXPECT_EQ(gui->log, (std::vector<std::string>{"attach", "open 1", "changed ", "changed 2", "open 1",
                                                "changed ", "changed 2"}));
  gui->log.clear();
  // A failing count makes the refresh stop before any hook runs.
  controller.effect.countResult = -1;
  RecordingHostServices services;
  // With `services` alive, the failure is reported to it as a single trace.
  gui->UpdateAllParameters();
  EXPECT_TRUE(gui->log.empty());
  ASSERT_EQ(services.traces.size(), 1u);
  EXPECT_EQ(services.traces[0].second,
            "HMX_CEffectGUI::UpdateAllParameters - error getting the number of parameters");
  // Teardown closes the view and drops it, then gives back both references taken at
  // initialisation.
  EXPECT_EQ(gui->TeardownGUI(), 0);
  EXPECT_EQ(gui->log, (std::vector<std::string>{"close"}));
  EXPECT_EQ(gui->NativeView(), nullptr);
  EXPECT_EQ(controller.refs, 0);
  EXPECT_EQ(controller.effect.refs, 0);
  // Once unbound, the extension call finds no object.
  EXPECT_EQ(gui->GUIExtensionD(nullptr), HMX_ERROR_NULL_OBJECT);
  void* out = nullptr;
  ASSERT_EQ(gui->QueryInterface(HMX_IID_EffectGUI_V2, &out), 0);
  EXPECT_EQ(out, static_cast<HMX_IHCFEffectGUI_V2*>(gui));
  gui->Release();
  gui->Release(); // the last release deletes it
}

// A GUI is bound to one effect at a time: InitializeGUI while bound is refused and keeps the first
// controller and effect (a second binding would leave the first effect's editor holding this GUI's
// view); after TeardownGUI it may be bound again. An effect the derived class cannot serve is not
// bound: its answer is InitializeGUI's and nothing of the controller is kept.
TEST(HMX_CEffectGUI, BindsOneEffectAtATimeAndKeepsNothingOfOneItCannotServe) {
  FakeGUIController first, second;
  TestGUI gui;
  EXPECT_EQ(gui.InitializeGUI(&first), 0);
  // The second bind is refused, and none of its references are taken.
  EXPECT_EQ(gui.InitializeGUI(&second), HMX_ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(gui.Effect(), static_cast<HMX_IHCFEffectParameters*>(&first.effect));
  EXPECT_EQ(second.refs, 0);
  EXPECT_EQ(second.effect.refs, 0);
  EXPECT_EQ(gui.log, (std::vector<std::string>{"attach"}));
  EXPECT_EQ(gui.TeardownGUI(), 0);
  EXPECT_EQ(first.refs, 0);
  EXPECT_EQ(first.effect.refs, 0);

  // The derived class's attach result decides the outcome. On failure the controller and effect
  // are cleared again, and every reference is returned.
  gui.attachResult = HMX_ERROR_NOT_INITIALIZED;
  EXPECT_EQ(gui.InitializeGUI(&second), HMX_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(gui.Effect(), nullptr);
  EXPECT_EQ(gui.Controller(), nullptr);
  EXPECT_EQ(second.refs, 0);
  EXPECT_EQ(second.effect.refs, 0);
  gui.attachResult = HMX_SUCCESS;
  // Once a failed attach has left the GUI unbound, a successful one binds it again.
  EXPECT_EQ(gui.InitializeGUI(&second), 0) << "an unbound GUI may be bound";
  EXPECT_EQ(gui.TeardownGUI(), 0);
}

TEST(HMX_CEffectGUI, WithoutAControllerItIsNotInitialisedAndHookFailuresStayInside) {
  RecordingHostServices services;
  TestGUI gui;
  // A null controller leaves the GUI uninitialised, and no attach is logged.
  EXPECT_EQ(gui.InitializeGUI(nullptr), HMX_ERROR_NOT_INITIALIZED);
  FakeViewContainer container;
  gui.throwOnOpen = true;
  // An exception thrown by the open hook is caught and returned as unknown-exception. Its message
  // is traced with the method's name.
  EXPECT_EQ(gui.SetViewContainer(&container), HMX_ERROR_UNKNOWN_EXCEPTION);
  ASSERT_FALSE(services.traces.empty());
  EXPECT_EQ(services.traces.back().second, "HMX_CEffectGUI::SetViewContainer exception caught: no display");
  gui.UpdateAllParameters(); // no effect: nothing happens
  // A null container is accepted and answers 0.
  EXPECT_EQ(gui.SetViewContainer(nullptr), 0);
}

} // namespace
