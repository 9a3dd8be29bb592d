// Channel messages from the MIDI input that wait for their sample offset in the block.
#pragma once

#include "Keel/Core/MidiMsg.h"
#include "Keel/Core/OffsetOrderedQueue.h"

// A block acts on the messages that fall into it; the others are carried into the next block with their
// offsets rebased, so a host block that is rendered in slices hears each message in the slice it falls in.
// Room for the densest host block played by hand or by a sequencer (a 8192-frame block with a message
// every frame and then some), allocated with the processor; more only from storage made off the audio
// thread (InputQueueGrowth).
// Threads: the audio thread only.
using InputMessageQueue = keel::OffsetOrderedQueue<keel::MidiMsg>;
inline constexpr int kInputMessageCapacity = 16384;
