// Writing and reading the processor's state chunk.
#include "processor/state/PluginState.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace vlm {

namespace {

long long Remaining(const keel::ByteChunk& chunk, int position) {
  return position < 0 ? 0 : static_cast<long long>(chunk.Size()) - position;
}

// A length-prefixed string at position, whose 4 length bytes the caller has checked. Returns the position
// after it, or -1 when the declared length is negative or runs past the end: the chunk ends there.
int ReadString(const keel::ByteChunk& chunk, int position, std::string& text) {
  std::int32_t length = 0;
  const int start = chunk.Get(&length, position);
  text.clear();
  if (length < 0 || static_cast<long long>(start) + length > chunk.Size())
    return -1;
  text.assign(reinterpret_cast<const char*>(chunk.GetData() + start), static_cast<std::size_t>(length));
  return start + length;
}

bool AppendString(keel::ByteChunk& chunk, const std::string& text) {
  const int before = chunk.Size();
  const auto length = static_cast<std::int32_t>(text.size());
  if (text.size() > static_cast<std::size_t>(INT32_MAX - 4) || chunk.Put(length) != before + 4)
    return false;
  return length == 0 || chunk.PutBytes(text.data(), length) == before + 4 + length;
}

} // namespace

bool WritePluginState(keel::ByteChunk& chunk, const PluginState& state) {
  for (const double value : state.values) {
    const int before = chunk.Size();
    if (chunk.Put(value) != before + 8)
      return false;
  }
  return AppendString(chunk, state.bankState) && AppendString(chunk, state.midiInName) &&
         AppendString(chunk, state.midiOutName) && AppendString(chunk, state.extension);
}

PluginStateRead ReadPluginState(const keel::ByteChunk& chunk, int startPos) {
  PluginStateRead read;
  int p = startPos;
  for (int k = 0; k < kStateValueCount; ++k) {
    if (Remaining(chunk, p) < 8) {
      read.position = -1;
      read.cutAt = "value block";
      return read;
    }
    p = chunk.Get(&read.values[static_cast<std::size_t>(k)], p);
    read.valueCount = k + 1;
  }
  read.position = p;
  // A chunk may end before any of the strings: older layouts stopped there. A length that does not fit
  // ends it where it stands, and nothing after it is read.
  const auto readString = [&chunk, &p, &read](std::optional<std::string>& item, const char* name) {
    if (const long long left = Remaining(chunk, p); left < 4) {
      if (left > 0)
        read.cutAt = name; // part of its length
      return false;
    }
    std::string text;
    const int next = ReadString(chunk, p, text);
    if (next < 0) {
      read.truncated = true;
      read.position = -1;
      read.cutAt = name;
      return false;
    }
    item = std::move(text);
    p = read.position = next;
    return true;
  };
  if (!readString(read.bankState, "bank state"))
    return read;
  read.bankState->resize(std::strlen(read.bankState->c_str())); // the page's text ends at a zero byte
  if (!readString(read.midiInName, "MIDI input name"))
    return read;
  if (!readString(read.midiOutName, "MIDI output name")) {
    read.position = -1; // an input name without an output name: a cut chunk
    read.cutAt = "MIDI output name";
    return read;
  }
  readString(read.extension, "extension");
  return read;
}

std::string UnreadPartOfState(const PluginStateRead& read, const keel::ByteChunk& chunk) {
  if (read.valueCount < kStateValueCount)
    return "it ends after " + std::to_string(read.valueCount) + " of " + std::to_string(kStateValueCount) +
           " values";
  if (read.cutAt)
    return std::string("it ends inside the ") + read.cutAt;
  if (read.position != chunk.Size())
    return std::to_string(chunk.Size() - read.position) + " bytes after the last item are not the state's";
  return {};
}

} // namespace vlm
