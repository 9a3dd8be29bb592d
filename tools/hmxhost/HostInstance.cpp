// The host program's effect instance: creation, real-time blocks and the state chunk.
#include "tools/hmxhost/HostInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hmxhost {

HostController::HostController(HostInstance& instance) : mInstance(instance) {
  // Offers this object under both controller versions, and the instance's transport and
  // automation; those members are declared before the controller, so they are already built here.
  Offer(HMX_IID_Controller_V1, static_cast<HMX_IHCFController*>(this));
  Offer(HMX_IID_Controller_V2, static_cast<HMX_IHCFController_V2*>(this));
  Offer(HMX_IID_Transport_V1, static_cast<HMX_IHCFTransport*>(&instance.mTransport));
  Offer(HMX_IID_Automation_V1, static_cast<HMX_IHCFAutomation*>(&instance.mAutomation));
}

HostAutomation::HostAutomation(HostInstance& instance) : mInstance(instance) {
  Offer(HMX_IID_Automation_V1, static_cast<HMX_IHCFAutomation*>(this));
}

// The requested value goes straight back to the effect; before Make, or after it fails, the answer
// is HMX_ERROR_NULL_OBJECT.
HMX_Result HostAutomation::RequestValue(const char* id, double normalized) {
  return mInstance.mEffect ? mInstance.mEffect->UpdateParamFromHost(id, normalized, 0)
                           : HMX_ERROR_NULL_OBJECT;
}

HMX_Result HostController::SampleRate(float* out) {
  return *out = mInstance.mSampleRate, HMX_SUCCESS;
}

HMX_Result HostController::PostFieldPacket(int32_t field, const void* data, uint32_t size) {
  // Only a state-number packet of exactly eight bytes is recorded; every other packet is ignored
  // yet answered with success.
  if (field == keel::kFieldStateNumber && data && size == sizeof(int64_t))
    std::memcpy(&mInstance.mStateNumber, data, sizeof(int64_t));
  return HMX_SUCCESS;
}

// The GUI asks its controller for the effect it belongs to.
HMX_Result HostController::QueryInterface(const HMX_GUID& iid, void** out) {
  // Only the effect-parameters interface is handed on to the effect; every other interface comes
  // from this controller's own offers.
  if (iid == HMX_IID_EffectParameters && mInstance.mEffect)
    return mInstance.mEffect->QueryInterface(iid, out);
  return HostObject::QueryInterface(iid, out);
}

HostInstance::HostInstance(HMX_CreateProc create, HMX_ProcessProc process, float sampleRate, int blockFrames)
    : mCreate(create), mProcess(process), mSampleRate(sampleRate), mFrames(blockFrames),
      mLeft(size_t(kMaxFrames)), mRight(size_t(kMaxFrames)) {
  // The buffers hold kMaxFrames samples, so any length SetFrames clamps to fits them.
  SetFrames(blockFrames);
  mOutputs[0] = mLeft.data();
  mOutputs[1] = mRight.data();
  mOutNode.hostData = this;
  mOutNode.post = &HostInstance::PostMidi;
  // The context holds pointers into this object, which is why copying is deleted.
  mContext.fields[keel::kFieldAudioOutput] = mOutputs;
  mContext.fields[keel::kFieldBufferLength] = &mFrames;
  mContext.fields[keel::kFieldInputMIDI] = &mInNode;
  mContext.fields[keel::kFieldOutputMIDI] = &mOutNode;
  mContext.fields[keel::kFieldTransport] = static_cast<HMX_IHCFTransport*>(&mTransport);
  mContext.fields[keel::kFieldPrivateData] = mPrivateData;
  mContext.fields[keel::kFieldStateNumber] = &mStateNumber;
  // The reserved capacity is a fixed limit: PostMidi appends only while there is room, so packets
  // beyond 4096 are dropped until ClearMidiOut.
  mMidiOut.reserve(4096);
}

HostInstance::~HostInstance() {
  if (mEffect) {
    // Teardown skips the effect's teardown when it already ran, so the effect is torn down at most
    // once before its release.
    Teardown();
    mEffect->Release();
  }
}

void HostInstance::SetFrames(int frames) {
  mFrames = std::clamp(frames, 1, kMaxFrames);
}

void HostInstance::SetMidiOutputNode(bool present) {
  mContext.fields[keel::kFieldOutputMIDI] = present ? &mOutNode : nullptr;
}

void HostInstance::SetAudioOutputField(bool present) {
  mContext.fields[keel::kFieldAudioOutput] = present ? mOutputs : nullptr;
}

void HostInstance::Teardown() {
  if (mEffect && !mTornDown)
    mEffect->TeardownEffect();
  // Set even without an effect, so an effect made later is not torn down here.
  mTornDown = true;
}

bool HostInstance::Create(std::string& error) {
  if (!Make(error))
    return false;
  if (const HMX_Result r = Initialize(); r != HMX_SUCCESS)
    return error = "Initialize answered " + std::to_string(r), false;
  return true;
}

bool HostInstance::Make(std::string& error) {
  IHCFUnknown* made = mCreate ? mCreate() : nullptr;
  if (!made)
    return error = "the effect's create procedure answered null", false;
  void* effect = nullptr;
  if (made->QueryInterface(HMX_IID_EffectParameters, &effect) != HMX_SUCCESS || !effect)
    return error = "the effect has no effect-parameters interface", false;
  mEffect = static_cast<HMX_IHCFEffectParameters*>(effect);
  // The effect learns where its eight bytes of private data live, the same bytes the context's
  // private-data field points at.
  mEffect->InitFieldData(keel::kFieldPrivateData, mPrivateData, sizeof mPrivateData);
  return true;
}

HMX_Result HostInstance::Initialize() {
  return mEffect ? mEffect->Initialize(mController.Unknown()) : HMX_ERROR_NULL_OBJECT;
}

float HostInstance::Render(const std::vector<keel::HMX_MIDIPacket>& midiIn) {
  // Each block starts from silent buffers, so what an effect leaves unwritten is silence.
  std::fill_n(mLeft.begin(), mFrames, 0.0f);
  std::fill_n(mRight.begin(), mFrames, 0.0f);
  // The input node points into the caller's vector only for this call and is cleared after it.
  mInNode.buffer = midiIn.data();
  mInNode.bufferCount = int32_t(midiIn.size());
  keel::HMX_InstanceContext* contexts[] = {&mContext};
  mProcess(contexts, contexts + 1);
  mInNode.buffer = nullptr;
  mInNode.bufferCount = 0;
  mTransport.samples += mFrames;
  // 120 bpm; a rate that is no rate (a test's odd host) keeps the song at its start.
  const bool timed = std::isfinite(mSampleRate) && mSampleRate > 0.0f;
  // 960000 ticks per beat at two beats a second: 48000 samples at 48 kHz give 1 s, so 1920000
  // ticks.
  mTransport.ticks = timed ? int64_t(double(mTransport.samples) / mSampleRate * 2.0 * 960000.0) : 0;
  float peak = 0.0f;
  for (int i = 0; i < mFrames; ++i)
    peak = std::max({peak, std::fabs(mLeft[size_t(i)]), std::fabs(mRight[size_t(i)])});
  return peak;
}

HMX_Result HostInstance::PostMidi(void* self, const keel::HMX_MIDIPacket& packet) {
  auto* instance = static_cast<HostInstance*>(self);
  // A check on capacity rather than a push that might allocate keeps the vector from reallocating.
  if (instance->mMidiOut.size() < instance->mMidiOut.capacity()) // never grows on the real-time thread
    instance->mMidiOut.push_back(packet);
  return HMX_SUCCESS;
}

std::vector<uint8_t> HostInstance::SaveState(std::string& error, const std::function<void()>& between) {
  constexpr size_t kGuardBytes = 256;
  constexpr uint8_t kGuard = 0xA5;
  uint32_t id = 0, size = 0;
  if (mEffect->ChunkIdAtIndex(0, &id) != HMX_SUCCESS)
    return error = "no chunk at index 0", std::vector<uint8_t>{};
  if (const HMX_Result r = mEffect->ChunkByteSize(id, &size); r != HMX_SUCCESS || size == 0)
    return error = "ChunkByteSize answered " + std::to_string(r), std::vector<uint8_t>{};
  // Runs once the size is known, so anything it changes in the effect must still fit the reported
  // size.
  if (between)
    between();
  const size_t sized = PlugInChunk::kDataOffset + size;
  // Every byte starts as the guard value, so a write into the 256 bytes after the reported record
  // shows in the check below.
  std::vector<uint8_t> storage(sized + kGuardBytes, kGuard);
  auto* chunk = reinterpret_cast<PlugInChunk*>(storage.data());
  chunk->mSize = int32_t(size);
  chunk->mChunkID = id;
  const HMX_Result filled = mEffect->FillChunk(id, chunk);
  // Overruns are checked before FillChunk's answer, so a write past the record is reported even
  // when the fill also failed.
  if (std::any_of(storage.begin() + std::ptrdiff_t(sized), storage.end(),
                  [](uint8_t b) { return b != kGuard; }))
    return error = "FillChunk wrote past the " + std::to_string(size) + " bytes it reported",
           std::vector<uint8_t>{};
  if (filled != HMX_SUCCESS)
    return error = "FillChunk answered " + std::to_string(filled), std::vector<uint8_t>{};
  // The effect may shrink the record but not grow it: if it reports 60 of 100 bytes, the storage
  // is cut to the header plus 60.
  if (chunk->mSize < 0 || uint32_t(chunk->mSize) > size)
    return error = "FillChunk reported " + std::to_string(chunk->mSize) + " bytes of " + std::to_string(size),
           std::vector<uint8_t>{};
  storage.resize(PlugInChunk::kDataOffset + size_t(chunk->mSize));
  return storage;
}

bool HostInstance::RestoreState(const std::vector<uint8_t>& storage, std::string& error) {
  // Only the header's length is checked here; the chunk ID and size inside it are passed to the
  // effect as they stand.
  if (storage.size() < PlugInChunk::kDataOffset)
    return error = "the chunk is shorter than its header", false;
  std::vector<uint8_t> copy(storage);
  const auto* chunk = reinterpret_cast<const PlugInChunk*>(copy.data());
  if (const HMX_Result r = mEffect->SetChunk(chunk->mChunkID, chunk); r != HMX_SUCCESS)
    return error = "SetChunk answered " + std::to_string(r), false;
  return true;
}

} // namespace hmxhost
