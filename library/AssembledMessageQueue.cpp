// Polled input messages by the common byte rule.
#include "library/AssembledMessageQueue.h"

namespace vlm {

// The assembler calls the first callback for each whole short message and the second for each
// whole system-exclusive one, so the queue only ever holds whole messages.
void AssembledMessageQueue::TakeEvent(std::span<const uint8_t> bytes) {
  mAssembler.TakeEvent(
      bytes,
      [this](const keel::MidiMsg& msg) {
        // Clock (0xF8), time code quarter frames (0xF1) and active sensing (0xFE) are dropped
        // here.
        if (msg.status == 0xF8 || msg.status == 0xF1 || msg.status == 0xFE)
          return;
        const uint8_t all[3] = {msg.status, msg.data1, msg.data2};
        // Only the message's own length of the three bytes is kept.
        mMessages.emplace_back(all, all + msg.Length());
      },
      [this](std::span<const uint8_t> sysex) { mMessages.emplace_back(sysex.begin(), sysex.end()); });
}

bool AssembledMessageQueue::Pop(std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (mMessages.empty())
    return false;
  // The swap hands the stored bytes over without copying them.
  bytes.swap(mMessages.front());
  mMessages.pop_front();
  return true;
}

void AssembledMessageQueue::Clear() {
  mMessages.clear();
  mAssembler.Reset();
}

} // namespace vlm
