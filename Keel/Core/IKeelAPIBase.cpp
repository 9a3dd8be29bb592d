// Host API base: queues, UI timer and editor actions.
#include "Keel/Core/IKeelAPIBase.h"

#include "Keel/Core/HostId.h"

#include <algorithm>
#include <cmath>

namespace keel {

IKeelAPIBase::IKeelAPIBase(const PluginConfig& config, int apiKind)
    : IPluginBase(config.paramCount, config.presetCount) {
  SetAPIKind(apiKind);
  SetIdentity(config);
  SetEditorSize(config.editorWidth, config.editorHeight);
  // Each pair goes through min/max, so bounds given in the wrong order still give lower ≤ upper; a
  // minimum width of 800 with a maximum of 400 becomes 400..800.
  SetSizeConstraints(std::min(config.minEditorWidth, config.maxEditorWidth),
                     std::max(config.minEditorWidth, config.maxEditorWidth),
                     std::min(config.minEditorHeight, config.maxEditorHeight),
                     std::max(config.minEditorHeight, config.maxEditorHeight));
}

IKeelAPIBase::~IKeelAPIBase() {
  // The timer is stopped before it is released.
  if (mTimer)
    mTimer->Stop();
  mTimer.reset();
}

void IKeelAPIBase::CreateTimer() {
  // The new timer is built first; after the swap, the local pointer holds the previous timer,
  // which is destroyed when it goes out of scope.
  std::unique_ptr<Timer> timer(Timer::Create([this](Timer&) { OnTimer(); }, kTimerPeriodMs));
  mTimer.swap(timer);
}

void IKeelAPIBase::OnTimer() {
  ParamChange change;
  // Each queue is drained completely in one tick, in the order parameters, MIDI, then
  // system-exclusive, and only then OnIdle runs.
  while (mParamChangeToEditor.Pop(change))
    SendParameterValueFromDelegate(change.index, change.value, false);
  MidiMsg msg;
  while (mMidiFromProcessor.Pop(msg))
    SendMidiMsgFromDelegate(msg);
  while (mSysExFromProcessor.Pop(mSysExScratch))
    SendSysexMsgFromDelegate(mSysExScratch.AsMsg());
  OnIdle();
}

void IKeelAPIBase::SetHost(const char* hostName, int packedVersion) {
  const char* name = hostName ? hostName : "";
  const int id = LookUpHostId(name);
  SetHostInfo(name, id, packedVersion);
  // The packed version carries one byte per part below the major number, so 0x010203 traces as
  // v1.2.3; id 0 turns "known" into "unknown".
  TraceFormatted(0, "host_%sknown:%s:v%d.%d.%d", id == 0 ? "un" : "", name, packedVersion >> 16,
                 (packedVersion >> 8) & 255, packedVersion & 255);
  OnHostIdentified();
}

void IKeelAPIBase::InformHostOfAllParamValues() {
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
}

void IKeelAPIBase::SetParameterValue(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  // The parameter stores the constrained real value, while the host below is told the normalized
  // value exactly as it came in.
  param->Set(param->Constrain(param->FromNormalized(normalizedValue)));
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
}

void IKeelAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
  SetParameterValue(paramIdx, normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

bool IKeelAPIBase::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) {
  // When no platform resize is needed, nothing is resized and true is returned.
  if (needsPlatformResize)
    return EditorResize(viewWidth, viewHeight, needsPlatformResize);
  return true;
}

bool IKeelAPIBase::DeferSysexMsg(const SysExMsg& msg) {
  SysExRecord record;
  // A message the record cannot hold is refused with false, and nothing is queued.
  if (!record.Assign(msg))
    return false;
  return mSysExToProcessor.Push(record);
}

bool IKeelAPIBase::CompareState(const double* data, int dataCount, int startIdx) const {
  const int n = NParams();
  // With no parameters, any data matches, even null.
  if (n == 0)
    return true;
  // The bound is summed in 64 bits, so a startIdx near INT_MAX cannot wrap past dataCount.
  if (!data || startIdx < 0 || int64_t(startIdx) + n > dataCount)
    return false;
  for (int i = 0; i < n; ++i) {
    const float current = float(GetParam(i)->Value());
    const float stored = float(data[startIdx + i]);
    // The comparison is written negated, so a NaN on either side counts as a mismatch.
    if (!(std::fabs(current - stored) < 0.00001f))
      return false;
  }
  return true;
}

void IKeelAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized) {
  if (normalized) {
    IParam* param = GetParam(paramIdx);
    if (!param)
      return;
    value = param->FromNormalized(value);
  }
  // The editor receives the value in real units, whichever form the caller passed.
  mParamChangeToEditor.Push({paramIdx, value});
}

} // namespace keel
