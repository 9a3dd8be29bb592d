// The plug-in's GUI object: the processor's editor in the host's view container.
#include "Keel/Core/HMX/HMX_CEffectGUI_KEEL.h"

#include "Keel/Core/HMX/IKeelHMX.h"

#include <cstdlib>

namespace keel {

HMX_Result HMX_CEffectGUI_KEEL::AttachEffect() {
  // The host hands the effect's interface; only our own effect objects can be bound.
  auto* parameters = dynamic_cast<HMX_CEffectParameters*>(static_cast<HMX_IHCFEffectParameters*>(Effect()));
  auto* processor = dynamic_cast<IKeelHMX*>(parameters);
  mProcessor = nullptr;
  if (!processor)
    return HMX_ERROR_NULL_OBJECT;
  if (processor->IsTornDown())
    return HMX_ERROR_NOT_INITIALIZED;
  mProcessor = processor;
  return HMX_SUCCESS;
}

HMX_Result HMX_CEffectGUI_KEEL::TeardownGUI() {
  // The base closes the view through the processor first, then releases the effect, which may be the
  // processor's last reference.
  const HMX_Result done = HMX_CEffectGUI::TeardownGUI();
  mProcessor = nullptr;
  return done;
}

void HMX_CEffectGUI_KEEL::OpenHostView() {
  void* window = NativeView();
  if (!window || !mProcessor)
    return;
  if (mProcessor->HasUI())
    mProcessor->OpenWindow(window);
  if (auto* view = static_cast<IKeelHMXView_Interface*>(mProcessor->GetHMXViewInterface()))
    view->SetViewContainer(ViewContainer());
}

void HMX_CEffectGUI_KEEL::CloseHostView() {
  if (!mProcessor)
    return;
  mProcessor->CloseWindow();
  if (auto* view = static_cast<IKeelHMXView_Interface*>(mProcessor->GetHMXViewInterface()))
    view->SetViewContainer(nullptr);
}

HMX_Result HMX_CEffectGUI_KEEL::ReportViewSize(HMX_ViewSize* out) {
  if (out && mProcessor && mProcessor->HasUI()) {
    out->height = float(mProcessor->GetEditorHeight());
    out->width = float(mProcessor->GetEditorWidth());
  }
  return HMX_SUCCESS;
}

HMX_Result HMX_CEffectGUI_KEEL::HighlightControl(const char* id, bool highlighted, int32_t colour) {
  auto* view = mProcessor ? static_cast<IKeelHMXView_Interface*>(mProcessor->GetHMXViewInterface()) : nullptr;
  if (!view)
    return HMX_ERROR_INVALID_PARAMETER_ID;
  const long number = id ? std::strtol(id, nullptr, 10) : 0;
  if (number != 0)
    view->HighlightControl(int(number - 1), highlighted, colour);
  return HMX_SUCCESS;
}

} // namespace keel
