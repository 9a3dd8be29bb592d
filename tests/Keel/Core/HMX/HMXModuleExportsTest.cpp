// The module's exports start and stop the link to the host services, register the description,
// create the registered objects, follow the live objects for unloading, and answer every failure
// inside them with a result code instead of an exception.
#include "Keel/Core/HMX/HMXModuleExports.h"
#include "FakeDescriptionHost.h"
#include "Keel/Core/HMX/HMXModuleHooks.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CEffectGUI.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CEffectParameters.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_HostReporting.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using hmxtest::FakeDescriptionHost;

// Each test registers the three module hooks and starts the module against a FakeDescriptionHost
// in SetUp, then shuts the module down and clears the hooks in TearDown, so every test begins with
// the host services linked and ends with them unlinked. The tests call the exported HCF entry
// points and read back what the host recorded: reference counts, created service wrappers, traces,
// logged calls, and the create procedures the description registered. Objects made through those
// procedures are checked against the live count that HCFCanUnloadNow answers. Failures are
// injected through the host's plan or through a creator that throws.
void ProcessNothing(void*, void*) {}

// Stand-ins for the processor's binding: objects born with no reference, as the host expects.
class StubEffect : public HMX_CEffectParameters {};
class StubGUI : public HMX_CEffectGUI {
public:
  HMX_Result AttachEffect() override { return HMX_SUCCESS; }
  void OpenHostView() override {}
  void CloseHostView() override {}
};
// The cast through HMX_IHCFEffectParameters_V4 picks one base path to IHCFUnknown, since a class
// with several interface bases could make a direct conversion ambiguous.
IHCFUnknown* MakeEffect() {
  return static_cast<HMX_IHCFEffectParameters_V4*>(new StubEffect);
}
IHCFUnknown* MakeGUI() {
  return static_cast<HMX_IHCFEffectGUI_V2*>(new StubGUI);
}
// Throws instead of returning an object, so the test can check that NewEffectParameters catches
// the exception, answers null and traces it.
IHCFUnknown* FailToMake() {
  throw std::bad_alloc();
}

class ModuleExportsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hooks are given in the order effect creator, GUI creator, process procedure; the failure
    // test replaces the first and leaves the GUI creator null.
    keel::RegisterHMXModuleHooks({MakeEffect, MakeGUI, ProcessNothing});
    // An ASSERT in SetUp stops the test body if start-up fails, so no check runs against unlinked
    // host services.
    ASSERT_EQ(HCFStartup(host.Unknown()), HMX_SUCCESS);
  }
  void TearDown() override {
    // A repeated shut-down also answers success, so this still runs after a test has already shut
    // the module down; clearing the hooks afterwards keeps one test's creators from reaching the
    // next.
    HCFShutdown(nullptr);
    keel::RegisterHMXModuleHooks({});
  }
  FakeDescriptionHost host;
};

TEST_F(ModuleExportsTest, StartupLinksTheHostServicesOnceAndShutdownUnlinksThem) {
  ASSERT_NE(HMX::GetHostServices(), nullptr);
  // servicesCreated counts the host-service wrappers built so far; a second start-up must leave it
  // unchanged.
  const int created = host.state.servicesCreated;
  EXPECT_EQ(HCFStartup(host.Unknown()), HMX_SUCCESS);
  EXPECT_EQ(host.state.servicesCreated, created) << "a second start-up keeps the first wrapper";
  // One trace reaches the host while the services are linked, so the trace after shut-down must
  // not raise the count past 1.
  HMX::HostTrace(1, "while started");
  EXPECT_EQ(host.state.traces.size(), 1u);

  EXPECT_EQ(HCFShutdown(nullptr), HMX_SUCCESS);
  EXPECT_EQ(HMX::GetHostServices(), nullptr);
  EXPECT_EQ(host.refs, 0) << "every host interface is released";
  HMX::HostTrace(1, "after shut-down");
  EXPECT_EQ(host.state.traces.size(), 1u) << "traces are dropped without the host services";
  EXPECT_EQ(HCFShutdown(nullptr), HMX_SUCCESS) << "shut-down twice changes nothing";
  // Start-up with no host object still answers success but links no services.
  EXPECT_EQ(HCFStartup(nullptr), HMX_SUCCESS);
  EXPECT_EQ(HMX::GetHostServices(), nullptr);
}

TEST_F(ModuleExportsTest, RegistrationHandsBackTheCollectionAndReleasesTheRest) {
  // These are the host references held before registration; once the collection is released the
  // count must return to this value.
  const int hostRefs = host.refs;
  IHCFUnknown* collection = nullptr;
  ASSERT_EQ(HCFRegisterPlugin(host.Unknown(), &collection), HMX_SUCCESS);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(host.state.log.calls.back(), "version 65549");
  // Release answering 0 shows the collection held exactly the one reference handed out.
  EXPECT_EQ(collection->Release(), 0u) << "only the handed-out reference was left";
  EXPECT_EQ(host.refs, hostRefs) << "the wrappers released the host object";
}

TEST_F(ModuleExportsTest, CreateProceduresMakeTheRegisteredObjectsAndUnloadingWaitsForThem) {
  IHCFUnknown* collection = nullptr;
  ASSERT_EQ(HCFRegisterPlugin(host.Unknown(), &collection), HMX_SUCCESS);
  collection->Release();
  // No effect or GUI exists yet, so no live objects are reported.
  ASSERT_EQ(HCFCanUnloadNow(), 0);

  // The create procedures are stored in registration order: index 0 comes from MakeEffect and
  // index 1 from MakeGUI.
  IHCFUnknown* effect = host.state.createProcs.at(0)();
  IHCFUnknown* gui = host.state.createProcs.at(1)();
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(gui, nullptr);
  void* params = nullptr;
  ASSERT_EQ(effect->QueryInterface(HMX_IID_EffectParameters_V4, &params), HMX_SUCCESS);
  void* view = nullptr;
  ASSERT_EQ(gui->QueryInterface(HMX_IID_EffectGUI_V2, &view), HMX_SUCCESS);
  // The objects are born with no reference, so each QueryInterface gives them their first one; the
  // live count is 2 here and falls by one with each Release below.
  EXPECT_EQ(HCFCanUnloadNow(), 2);

  static_cast<HMX_IHCFEffectParameters_V4*>(params)->Release();
  EXPECT_EQ(HCFCanUnloadNow(), 1);
  static_cast<HMX_IHCFEffectGUI_V2*>(view)->Release();
  EXPECT_EQ(HCFCanUnloadNow(), 0);
}

TEST_F(ModuleExportsTest, AnExceptionInsideACreationIsAnsweredWithNullAndTraced) {
  // FailToMake throws in the effect slot and the GUI slot is null, which covers both a throwing
  // creator and an absent one.
  keel::RegisterHMXModuleHooks({FailToMake, nullptr, ProcessNothing});
  EXPECT_EQ(keel::NewEffectParameters(), nullptr);
  ASSERT_FALSE(host.state.traces.empty());
  EXPECT_EQ(host.state.traces.back().second, "NewEffectParameters exception caught: std::bad_alloc");
  EXPECT_EQ(keel::NewEffectGUI(), nullptr) << "no creator registered";
  // Neither failed creation left a live object behind.
  EXPECT_EQ(HCFCanUnloadNow(), 0);
}

TEST_F(ModuleExportsTest, AFailingDescriptionAnswersItsCodeAndTracesIt) {
  // The host's plan makes the "clock" step answer HMX_ERROR_NULL_COMPONENT partway through the
  // description.
  host.state.plan.failing["clock"] = HMX_ERROR_NULL_COMPONENT;
  const int hostRefs = host.refs;
  const int destroyed = host.state.log.destroyed;
  IHCFUnknown* collection = host.Unknown(); // a stale value the failure must not leave behind
  // The failure code is passed through unchanged, and the out pointer is reset to null.
  EXPECT_EQ(HCFRegisterPlugin(host.Unknown(), &collection), HMX_ERROR_NULL_COMPONENT);
  EXPECT_EQ(collection, nullptr);
  ASSERT_FALSE(host.state.traces.empty());
  EXPECT_EQ(host.state.traces.back().second,
            "HMXRegisterPlugin exception caught: HMX_ERROR_NULL_COMPONENT (-20015)");
  EXPECT_EQ(host.refs, hostRefs) << "the description objects are released on the failure path too";
  EXPECT_EQ(host.state.log.destroyed, destroyed + 3) << "collection, effect and component descriptors";
}

TEST_F(ModuleExportsTest, AHostThatBreaksTheObjectContractGivesTheUnknownExceptionCode) {
  // The host's factory answers success yet gives back no object; the module reports this with the
  // code for an exception that has no code of its own.
  host.state.plan.emptyFactoryAnswer = true;
  IHCFUnknown* collection = nullptr;
  EXPECT_EQ(HCFRegisterPlugin(host.Unknown(), &collection), HMX_ERROR_UNKNOWN_EXCEPTION);
  EXPECT_EQ(collection, nullptr);
  ASSERT_FALSE(host.state.traces.empty());
  // rfind at position 0 checks only the start of the trace, so the text after "host answered
  // success" is not compared.
  EXPECT_EQ(
      host.state.traces.back().second.rfind("HMXRegisterPlugin exception caught: host answered success", 0),
      0u);
}

TEST_F(ModuleExportsTest, RegistrationWithoutAnAnswerPlaceIsAFailure) {
  // A null place for the answer is refused before any description work.
  EXPECT_EQ(HCFRegisterPlugin(host.Unknown(), nullptr), HMX_ERROR_NULL_ARGUMENT);
}

TEST_F(ModuleExportsTest, ModuleQueriesAnswerTheirFixedValues) {
  // out starts by pointing at itself, so the test can see each call overwrite it with null.
  void* out = &out;
  EXPECT_EQ(HCFGetClassFactory(host.Unknown(), nullptr, nullptr, &out), HMX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(out, nullptr);
  out = &out;
  EXPECT_EQ(HCFRegisterComponent(host.Unknown(), nullptr, &out), HMX_SUCCESS);
  EXPECT_EQ(out, nullptr);
  uint64_t version = 0;
  EXPECT_EQ(HCFGetSDKVersion(&version), HMX_SUCCESS);
  // The SDK version is compared as one fixed 64-bit value.
  EXPECT_EQ(version, 0x0000020901345D68ull);
  EXPECT_EQ(HCFGetSDKVersion(nullptr), HMX_ERROR_NULL_ARGUMENT);
}

} // namespace
