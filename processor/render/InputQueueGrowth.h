// Larger room for the MIDI input's queue, made off the audio thread and taken at a block start.
#pragma once

#include <algorithm>
#include <atomic>
#include <new>

#include "processor/render/InputMessageQueue.h"

// The audio thread asks when the queue overflows; the idle work makes storage twice as large and offers
// it; the next block moves the waiting messages into it and gives the old storage back, which the idle
// work frees. The audio thread neither allocates nor frees.
// Threads: Ask and Adopt on the audio thread; Serve on idle threads (a second caller meanwhile returns at
// once). The offer is made only by Serve and taken only by Adopt; the same holds, reversed, for what is
// given back.
class InputQueueGrowth {
public:
  using Storage = keel::HeapEventStorage<keel::MidiMsg>;
  static constexpr int kMaxCapacity = 1 << 20;

  InputQueueGrowth() = default;
  InputQueueGrowth(const InputQueueGrowth&) = delete;
  InputQueueGrowth& operator=(const InputQueueGrowth&) = delete;
  ~InputQueueGrowth() {
    delete mOffered.load(std::memory_order_acquire);
    delete mRetired.load(std::memory_order_acquire);
  }

  // Audio thread: a queue of this capacity was full.
  void Ask(int capacity) noexcept {
    const int wanted = std::min(2 * capacity, kMaxCapacity);
    if (wanted > mWanted.load(std::memory_order_relaxed))
      mWanted.store(wanted, std::memory_order_release);
  }

  // Idle work: frees what was given back and offers the storage asked for.
  void Serve() noexcept {
    if (mServing.exchange(true, std::memory_order_acquire))
      return;
    delete mRetired.exchange(nullptr, std::memory_order_acq_rel);
    const int wanted = mWanted.load(std::memory_order_acquire);
    if (wanted > mOfferedCapacity && mOffered.load(std::memory_order_acquire) == nullptr) {
      try {
        mOffered.store(new Storage(wanted), std::memory_order_release);
        mOfferedCapacity = wanted;
      } catch (const std::bad_alloc&) {
        // The queue keeps its room; a later idle step tries again.
      }
    }
    mServing.store(false, std::memory_order_release);
  }

  // Audio thread, at a block start: the queue moves into the storage on offer, if any.
  void Adopt(InputMessageQueue& queue) noexcept {
    if (mRetired.load(std::memory_order_acquire) != nullptr ||
        mOffered.load(std::memory_order_acquire) == nullptr)
      return;
    Storage* offered = mOffered.exchange(nullptr, std::memory_order_acq_rel);
    if (offered->Size() > queue.Capacity())
      *offered = queue.Exchange(std::move(*offered));
    mRetired.store(offered, std::memory_order_release);
  }

private:
  std::atomic<int> mWanted{0};
  std::atomic<Storage*> mOffered{nullptr};
  std::atomic<Storage*> mRetired{nullptr};
  std::atomic<bool> mServing{false};
  int mOfferedCapacity = 0; // Serve only
};
