// Base of the plug-in's GUI object.
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CEffectGUI.h"

#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CString.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_Exception.h"
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_HostReporting.h"

#include <exception>

namespace {
// Runs a host-facing operation so that no exception reaches the host.
template <class Body> HMX_Result Guarded(const char* operation, Body&& body) {
  // The body's own result is returned unchanged. The library's Exception::Any is caught first, so
  // its What() message reaches the trace; std::exception and unknown exceptions follow. Any
  // exception ends as HMX_ERROR_UNKNOWN_EXCEPTION.
  try {
    return body();
  } catch (const HMX::Exception::Any& e) {
    HMX::HostTrace(HMX::kTracePriorityException, "%s exception caught: %s", operation, e.What().c_str());
  } catch (const std::exception& e) {
    HMX::HostTrace(HMX::kTracePriorityException, "%s exception caught: %s", operation, e.what());
  } catch (...) {
    HMX::HostTrace(HMX::kTracePriorityException, "%s exception caught: unknown", operation);
  }
  return HMX_ERROR_UNKNOWN_EXCEPTION;
}
} // namespace

HMX_CEffectGUI::HMX_CEffectGUI(IHCFUnknown* outer) : CHCFUnknown(outer) {}

HMX_CEffectGUI::~HMX_CEffectGUI() = default;

// Both GUI interface IDs answer the same V2 pointer. The reference added here goes to the outer
// object, as AddRef forwards there. A null out or any other ID falls through to the base class.
HMX_Result HMX_CEffectGUI::InnerQuery(const HMX_GUID& iid, void** out) {
  if (out && (iid == HMX_IID_EffectGUI || iid == HMX_IID_EffectGUI_V2)) {
    *out = static_cast<HMX_IHCFEffectGUI_V2*>(this);
    AddRef();
    return HMX_SUCCESS;
  }
  return CHCFUnknown::InnerQuery(iid, out);
}

HMX_Result HMX_CEffectGUI::InitializeGUI(IHCFUnknown* controller) {
  return Guarded("HMX_CEffectGUI::InitializeGUI", [&] {
    // One effect at a time: binding another would leave the first one's editor holding this GUI's
    // view, which goes when the GUI closes it.
    if (mController)
      return HMX_ERROR_ALREADY_INITIALIZED;
    // The bound check comes first, so a second call answers HMX_ERROR_ALREADY_INITIALIZED even
    // when its controller is null.
    if (!controller)
      return HMX_ERROR_NOT_INITIALIZED;
    // All three wrappers exist before AttachEffect, since that hook reads Effect(). mEffect is
    // null when the controller does not answer the parameters interface.
    mController = std::make_unique<HMX_VController>(controller);
    mEffect = HMX_AskInterface<HMX_IHCFEffectParameters>(controller, HMX_IID_EffectParameters);
    mTransport = std::make_unique<HMX_VTransport>(controller);
    if (const HMX_Result attached = AttachEffect(); attached != HMX_SUCCESS) {
      // Dropping everything leaves mController empty, so a later InitializeGUI is not refused as
      // already initialised.
      ReleaseHostObjects();
      return attached;
    }
    return HMX_SUCCESS;
  });
}

void HMX_CEffectGUI::ReleaseHostObjects() {
  mEffect.Reset();
  mController.reset();
  mTransport.reset();
}

HMX_Result HMX_CEffectGUI::TeardownGUI() {
  return Guarded("HMX_CEffectGUI::TeardownGUI", [&] {
    // The view closes while the effect and the controller are still bound, and only then are they
    // released.
    if (mViewContainer)
      SetViewContainer(nullptr);
    ReleaseHostObjects();
    return HMX_SUCCESS;
  });
}

HMX_Result HMX_CEffectGUI::SetViewContainer(IHCFUnknown* viewContainer) {
  return Guarded("HMX_CEffectGUI::SetViewContainer", [&] {
    if (!viewContainer) {
      CloseHostView();
      mViewContainer.reset();
      return HMX_SUCCESS;
    }
    // A new container opens the view, and every parameter is then pushed through ParamChangedHook,
    // so the editor starts with the effect's current values.
    mViewContainer = std::make_unique<HMX_VViewContainer>(viewContainer);
    OpenHostView();
    UpdateAllParameters();
    return HMX_SUCCESS;
  });
}

void HMX_CEffectGUI::UpdateAllParameters() {
  if (!mEffect)
    return;
  int32_t count = 0;
  // When the count fails, nothing is pushed and the failure is only traced. An ID that cannot be
  // read is skipped below.
  if (mEffect->ParamCount(&count) != HMX_SUCCESS) {
    HMX::HostTrace(HMX::kTracePriorityParamCount,
                   "HMX_CEffectGUI::UpdateAllParameters - error getting the number of parameters");
    return;
  }
  for (int32_t index = 0; index < count; ++index) {
    HMX_CString id;
    if (mEffect->ParamIDAt(index, &id) == HMX_SUCCESS)
      ParamChangedHook(id.Text());
  }
}
