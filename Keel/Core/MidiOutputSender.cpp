// The MIDI output sender thread.
#include "Keel/Core/MidiOutputSender.h"

namespace keel {

// Stop first joins any earlier thread before the output is replaced; the running flag is set
// before the thread exists, so early sends wait in the queues for Run.
void MidiOutputSender::Start(Output output) {
  Stop();
  mOutput = std::move(output);
  mQuit.store(false);
  mRunning.store(true, std::memory_order_release);
  mThread = std::thread([this] { Run(); });
}

void MidiOutputSender::Stop() {
  if (!mThread.joinable())
    return;
  // Clearing the running flag first refuses new sends; the release wakes Run, which sees the quit
  // flag and drains once more before returning.
  mRunning.store(false, std::memory_order_release);
  mQuit.store(true, std::memory_order_release);
  mWake.release();
  mThread.join();
  mOutput = nullptr;
}

bool MidiOutputSender::SendShort(uint8_t status, uint8_t data1, uint8_t data2) noexcept {
  if (!IsRunning())
    return false;
  // For example, status 0xC0 gives 2 bytes, while 0xF0 and data bytes give 0 and are refused.
  const int size = MidiMessageLength(status);
  if (size == 0)
    return false;
  if (!mShort.Push({{status, data1, data2}, uint8_t(size)}))
    return false;
  mWake.release();
  return true;
}

bool MidiOutputSender::SendLong(const uint8_t* bytes, size_t size) {
  if (!IsRunning() || !bytes || size == 0)
    return false;
  {
    std::lock_guard<std::mutex> lock(mLongLock);
    mLong.emplace_back(bytes, bytes + size);
  }
  mWake.release();
  return true;
}

void MidiOutputSender::Drain() {
  ShortMsg msg;
  while (mShort.Pop(msg)) {
    try {
      mOutput(msg.bytes, msg.size);
    } catch (...) {
    }
  }
  std::vector<std::vector<uint8_t>> pending;
  {
    std::lock_guard<std::mutex> lock(mLongLock);
    // Swapping under the lock lets the output be called without holding it.
    pending.swap(mLong);
  }
  for (const auto& m : pending) {
    try {
      mOutput(m.data(), m.size());
    } catch (...) {
    }
  }
}

void MidiOutputSender::Run() {
  while (!mQuit.load(std::memory_order_acquire)) {
    mWake.acquire();
    Drain();
  }
  Drain();
}

} // namespace keel
