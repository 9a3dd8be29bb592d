// The thread that lets go of the notes of inputs whose sources went away.
#include "standalone/devices/HeldInputRelease.h"

#include <algorithm>

namespace vlm {

std::shared_ptr<HeldInput> HeldInputRelease::Add(void* owner) {
  auto input = std::make_shared<HeldInput>();
  input->release = this;
  input->owner = owner;
  std::lock_guard<std::mutex> lock(mLock);
  mInputs.push_back(input);
  if (!mThread.joinable() && !mStopping.load(std::memory_order_acquire))
    mThread = std::thread([this] { Run(); });
  return input;
}

std::vector<std::shared_ptr<HeldInput>>::iterator HeldInputRelease::Find(const HeldInput* input) {
  return std::find_if(mInputs.begin(), mInputs.end(),
                      [input](const std::shared_ptr<HeldInput>& i) { return i.get() == input; });
}

void HeldInputRelease::Remove(const HeldInput* input) {
  std::lock_guard<std::mutex> lock(mLock);
  const auto it = Find(input);
  if (it == mInputs.end())
    return;
  // Closed while keys are down (another choice in Preferences): their note-offs will not come through it
  // either. Not once the program is stopping.
  if (!mStopping.load(std::memory_order_acquire))
    LetGo(**it);
  mInputs.erase(it);
}

void HeldInputRelease::LetGo(HeldInput& input) {
  std::vector<const HeldInputNotes*> all;
  for (const auto& each : mInputs)
    all.push_back(&each->notes);
  const std::vector<keel::MidiMsg> release = input.notes.Release(all);
  if (!release.empty() && mPush)
    mPush(release);
}

void HeldInputRelease::Abandon(const HeldInput* input) {
  std::lock_guard<std::mutex> lock(mLock);
  if (auto it = Find(input); it != mInputs.end()) {
    mAbandoned.push_back(std::move(*it));
    mInputs.erase(it);
  }
}

void HeldInputRelease::Stop() {
  mStopping.store(true, std::memory_order_release);
  Wake();
  if (mThread.joinable())
    mThread.join();
}

void HeldInputRelease::SourceGone(void* input) noexcept {
  auto* held = static_cast<HeldInput*>(input);
  held->sourceGone.store(true, std::memory_order_release);
  held->release->Wake();
}

void HeldInputRelease::Wake() noexcept {
  mWakes.fetch_add(1, std::memory_order_release);
  mWakes.notify_one();
}

void HeldInputRelease::Run() {
  uint32_t seen = 0;
  for (;;) {
    mWakes.wait(seen, std::memory_order_acquire);
    seen = mWakes.load(std::memory_order_acquire);
    if (mStopping.load(std::memory_order_acquire))
      return;
    try {
      ReleaseGone();
    } catch (...) {
      // Out of memory: the notes stay held, as they would without this thread.
    }
  }
}

void HeldInputRelease::ReleaseGone() {
  std::lock_guard<std::mutex> lock(mLock);
  for (const auto& input : mInputs)
    if (input->sourceGone.exchange(false, std::memory_order_acq_rel))
      LetGo(*input);
}

} // namespace vlm
