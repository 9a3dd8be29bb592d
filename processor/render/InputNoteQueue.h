// Notes from the MIDI input that wait for their sample offset in the block.
#pragma once

#include "Keel/Core/OffsetOrderedQueue.h"
#include "engine/arp/NoteEvent.h"

// A block plays the notes that fall into it; the others are carried into the next block with their
// offsets rebased, so a host block that is rendered in slices plays each note in the slice it falls in.
// When the queue is full the caller plays the note at once rather than lose it.
// Threads: the audio thread only.
using InputNoteQueue = keel::OffsetOrderedQueue<vlm::dsp::NoteEvent, vlm::dsp::kNoteEventCapacity>;
