// Larger room for the MIDI input's queue, made off the audio thread and taken at a block start.
#pragma once

#include <algorithm>
#include <utility>

#include "Keel/Core/StorageHandOver.h"
#include "processor/render/InputMessageQueue.h"

// The audio thread asks for twice the room when the queue overflows; the idle work makes it; the next
// block moves the waiting messages into it and gives the old storage back to the idle work to free.
// Threads: Ask and Adopt on the audio thread; Serve on idle threads (a second caller meanwhile returns at
// once).
class InputQueueGrowth {
public:
  static constexpr int kMaxCapacity = 1 << 20;

  // Audio thread: a queue of this capacity was full.
  void Ask(int capacity) noexcept { mRoom.Ask(std::min(2 * capacity, kMaxCapacity)); }

  // Idle work: frees what was given back and makes the room asked for.
  void Serve() noexcept { mRoom.Serve(); }

  // Audio thread, at a block start: the queue moves into the room made, if any.
  void Adopt(InputMessageQueue& queue) noexcept {
    mRoom.TakeUp([&queue](Storage* offered) noexcept {
      if (offered->Size() > queue.Capacity())
        *offered = queue.Exchange(std::move(*offered));
      return offered;
    });
  }

private:
  using Storage = keel::HeapEventStorage<keel::MidiMsg>;
  keel::StorageHandOver<Storage> mRoom{kInputMessageCapacity};
};
