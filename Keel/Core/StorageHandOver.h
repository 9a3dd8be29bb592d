// Larger storage for the audio thread, made and freed by another thread.
#pragma once

#include <atomic>
#include <new>

namespace keel {

// The audio thread asks for a capacity; another thread makes storage of that capacity and offers it; the
// audio thread takes it up at a point of its own choosing and gives back the storage it leaves, which the
// other thread frees. So the audio thread neither allocates nor frees. Nothing more is taken up until
// what was given back has been freed. Storage is made as `Storage(capacity)`.
// Threads: Ask and TakeUp on the audio thread; Serve on other threads, one at a time (a second caller
// meanwhile returns at once). The offer is made only by Serve and taken only by TakeUp; the same holds,
// reversed, for what is given back.
template <class Storage> class StorageHandOver {
public:
  // `capacity`: that of the storage the audio thread starts with; only larger storage is made.
  explicit StorageHandOver(int capacity) noexcept : mMadeCapacity(capacity) {}
  StorageHandOver(const StorageHandOver&) = delete;
  StorageHandOver& operator=(const StorageHandOver&) = delete;
  ~StorageHandOver() {
    delete mOffered.load(std::memory_order_acquire);
    delete mGivenBack.load(std::memory_order_acquire);
  }

  // Audio thread: storage of this capacity is wanted; the largest asked for stands.
  void Ask(int capacity) noexcept {
    if (capacity > mWanted.load(std::memory_order_relaxed))
      mWanted.store(capacity, std::memory_order_release);
  }

  // Audio thread: when storage is on offer, `moveIn(Storage* offered)` moves into it and answers the
  // storage to give back (the offered one itself when it is of no use).
  template <class MoveIn> void TakeUp(MoveIn moveIn) noexcept {
    if (mGivenBack.load(std::memory_order_acquire) != nullptr ||
        mOffered.load(std::memory_order_acquire) == nullptr)
      return;
    Storage* offered = mOffered.exchange(nullptr, std::memory_order_acq_rel);
    mGivenBack.store(moveIn(offered), std::memory_order_release);
  }

  // Off the audio thread: frees what was given back and offers the storage asked for.
  void Serve() noexcept {
    if (mServing.exchange(true, std::memory_order_acquire))
      return;
    delete mGivenBack.exchange(nullptr, std::memory_order_acq_rel);
    const int wanted = mWanted.load(std::memory_order_acquire);
    if (wanted > mMadeCapacity && mOffered.load(std::memory_order_acquire) == nullptr) {
      try {
        mOffered.store(new Storage(wanted), std::memory_order_release);
        mMadeCapacity = wanted;
      } catch (const std::bad_alloc&) {
        // The audio thread keeps the storage it has; a later call tries again.
      }
    }
    mServing.store(false, std::memory_order_release);
  }

private:
  std::atomic<int> mWanted{0};
  std::atomic<Storage*> mOffered{nullptr};
  std::atomic<Storage*> mGivenBack{nullptr};
  std::atomic<bool> mServing{false};
  int mMadeCapacity; // Serve only
};

} // namespace keel
