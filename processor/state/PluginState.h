// The processor's state chunk: the parameter value block, the page's bank state, the dedicated port names
// and the JSON extension, written and read with every length checked against the chunk.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "Keel/Core/ByteChunk.h"
#include "common/EParams.h"

namespace vlm {

// Values of parameters 0..180, then of their assignments 189..369; 181..188 and 370..377 ride in the
// extension.
constexpr int kStateValueCount = 362;
constexpr int kStateFirstOnlyInExtension = 181;
constexpr int kStateValueBlockBytes = kStateValueCount * 8;

// The parameter index of value k of the block.
constexpr int StateValueParam(int k) {
  return k < kStateFirstOnlyInExtension ? k : k + (kNumSoundParams - kStateFirstOnlyInExtension);
}
static_assert(StateValueParam(kStateValueCount - 1) == 369);

struct PluginState {
  std::array<double, kStateValueCount> values{};
  std::string bankState;
  std::string midiInName;
  std::string midiOutName;
  std::string extension;
};

// Appends the whole layout; false when the chunk could not grow (nothing after the value block is then
// written).
bool WritePluginState(keel::ByteChunk& chunk, const PluginState& state);

// What a chunk held, item by item; an item that is absent stays empty.
struct PluginStateRead {
  int valueCount = 0; // values read from the block (the rest was missing)
  std::array<double, kStateValueCount> values{};
  std::optional<std::string> bankState; // present when its length field was there
  std::optional<std::string> midiInName;
  std::optional<std::string> midiOutName;
  std::optional<std::string> extension;
  // The position after the last item read; -1 when the value block or the output port name was cut short,
  // or the chunk was truncated.
  int position = -1;
  // A string's length was negative or ran past the end: the chunk ended there.
  bool truncated = false;
  // The item the chunk ended inside (its length or its bytes cut off), or null.
  const char* cutAt = nullptr;
};

// Never reads outside the chunk: a string whose length is negative or runs past the end ends the chunk
// there (truncated, position -1), and neither it nor anything after it is read. A bank state keeps only the
// text before its first zero byte.
PluginStateRead ReadPluginState(const keel::ByteChunk& chunk, int startPos);

// Why a read did not take the chunk whole (cut inside an item, or bytes left after the last one), for the
// log; empty when it did.
std::string UnreadPartOfState(const PluginStateRead& read, const keel::ByteChunk& chunk);

} // namespace vlm
