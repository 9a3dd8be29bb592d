// The state chunk's layout: exact bytes, and cut or hostile chunks that must never be read past their end.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "processor/state/PluginState.h"

namespace {

using namespace vlm;

// These tests pin down the state chunk that WritePluginState produces and ReadPluginState reads.
// It starts with a 2896-byte block of kStateValueCount doubles. Four strings follow (bank text,
// MIDI input name, MIDI output name, extension), each written as a native 4-byte length and then
// its bytes. Sample gives every value a distinct known number; Chunk and Bytes convert between
// strings and chunks, and Int32 builds a raw length prefix. Every cut size and every out-of-range
// length must make the reader report a cut with position -1, never reading past the end.
PluginState Sample() {
  PluginState s;
  for (int k = 0; k < kStateValueCount; ++k)
    s.values[static_cast<size_t>(k)] = k * 0.5 - 3.0;
  s.bankState = R"({"expandedTones":true})";
  s.midiInName = "MKS-80 In";
  s.midiOutName = "MKS-80 Out";
  s.extension = R"({"params":{},"v":2})";
  return s;
}

keel::ByteChunk Chunk(const std::string& bytes) {
  keel::ByteChunk c;
  c.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return c;
}

std::string Bytes(const keel::ByteChunk& c) {
  return std::string(reinterpret_cast<const char*>(c.GetData()), static_cast<size_t>(c.Size()));
}

std::string Int32(std::int32_t v) {
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(PluginStateLayout, ValuesThenFourLengthPrefixedStrings) {
  keel::ByteChunk c;
  ASSERT_TRUE(WritePluginState(c, Sample()));
  const std::string bytes = Bytes(c);
  const PluginState s = Sample();
  // After the 2896-byte value block, each string adds 4 length bytes plus its text; 9 and 10 are
  // the lengths of the two port names.
  ASSERT_EQ(2896 + 4 + s.bankState.size() + 4 + 9 + 4 + 10 + 4 + s.extension.size(), bytes.size());
  double v1 = 0;
  // Value 1 sits at byte offset 8, and Sample gives it 1 * 0.5 - 3.0 = -2.5.
  std::memcpy(&v1, bytes.data() + 8, 8);
  EXPECT_EQ(-2.5, v1);
  EXPECT_EQ(Int32(static_cast<int>(s.bankState.size())) + s.bankState + Int32(9) + "MKS-80 In" + Int32(10) +
                "MKS-80 Out" + Int32(static_cast<int>(s.extension.size())) + s.extension,
            bytes.substr(2896));
  // Indices up to 180 map to the same parameter, and later ones skip eight parameters, so 181
  // gives 189 and 361 gives 369.
  EXPECT_EQ(369, StateValueParam(361));
  EXPECT_EQ(180, StateValueParam(180));
  EXPECT_EQ(189, StateValueParam(181));
}

TEST(PluginStateLayout, ReadsBackWhatWasWrittenFromAnyStartPosition) {
  keel::ByteChunk c;
  // Bytes already in the chunk must be skipped by starting the read at their end.
  c.PutStr("framework part");
  const int start = c.Size();
  ASSERT_TRUE(WritePluginState(c, Sample()));
  const PluginStateRead r = ReadPluginState(c, start);
  // The returned position is just past the extension, here the chunk's end.
  EXPECT_EQ(c.Size(), r.position);
  EXPECT_EQ(kStateValueCount, r.valueCount);
  EXPECT_EQ(Sample().values, r.values);
  EXPECT_EQ(Sample().bankState, r.bankState);
  EXPECT_EQ("MKS-80 In", r.midiInName);
  EXPECT_EQ("MKS-80 Out", r.midiOutName);
  EXPECT_EQ(Sample().extension, r.extension);
}

TEST(PluginStateLayout, EveryCutOfAChunkReadsOnlyWhatIsThere) {
  keel::ByteChunk full;
  ASSERT_TRUE(WritePluginState(full, Sample()));
  const std::string bytes = Bytes(full);
  const int bankEnd = 2896 + 4 + static_cast<int>(Sample().bankState.size());
  const int inEnd = bankEnd + 4 + 9;
  const int outEnd = inEnd + 4 + 10;
  for (int size = 0; size <= static_cast<int>(bytes.size()); ++size) {
    const PluginStateRead r = ReadPluginState(Chunk(bytes.substr(0, static_cast<size_t>(size))), 0);
    ASSERT_LE(r.position, size) << size;
    // Whole doubles are read even from a cut value block; for example, a 20-byte chunk still
    // yields 2 values.
    EXPECT_EQ(std::min(size / 8, kStateValueCount), r.valueCount) << size;
    if (size < 2896) {
      EXPECT_EQ(-1, r.position) << size;
      continue;
    }
    // A string is there only whole; a cut inside one ends the chunk before it.
    const int full = static_cast<int>(bytes.size());
    EXPECT_EQ(size >= bankEnd, r.bankState.has_value()) << size;
    EXPECT_EQ(size >= inEnd, r.midiInName.has_value()) << size;
    EXPECT_EQ(size >= outEnd, r.midiOutName.has_value()) << size;
    EXPECT_EQ(size == full, r.extension.has_value()) << size;
    // A cut inside a 4-byte length prefix is not marked truncated; only a complete prefix with too
    // few text bytes after it is.
    const bool insideAString = (size >= 2900 && size < bankEnd) || (size >= bankEnd + 4 && size < inEnd) ||
                               (size >= inEnd + 4 && size < outEnd) || (size >= outEnd + 4 && size < full);
    EXPECT_EQ(insideAString, r.truncated) << size;
    // A truncated chunk, and an input name without an output name, are cut chunks.
    if (insideAString || (size >= inEnd && size < outEnd)) {
      EXPECT_EQ(-1, r.position) << size;
    }
  }
}

TEST(PluginStateLayout, ALengthThatDoesNotFitEndsTheChunkWhereItStands) {
  const std::string values(2896, '\0');
  // Each length is negative, at an extreme of the prefix, or reaches past the three bytes that
  // follow. For example, -2896 would point back into the value block, and 4 is one byte too long.
  for (const std::int32_t length : {-1, -5, INT_MIN, INT_MAX, 1000, 1000000, -2896, 4}) {
    const keel::ByteChunk c = Chunk(values + Int32(length) + "abc");
    const PluginStateRead r = ReadPluginState(c, 0);
    EXPECT_EQ(kStateValueCount, r.valueCount) << length;
    EXPECT_FALSE(r.bankState.has_value()) << length;
    EXPECT_TRUE(r.truncated) << length;
    EXPECT_EQ(-1, r.position) << length;
  }
  // A length that reaches exactly the end fits.
  const PluginStateRead exact = ReadPluginState(Chunk(values + Int32(3) + "abc"), 0);
  EXPECT_EQ("abc", exact.bankState);
  EXPECT_FALSE(exact.truncated);
  // 2896 + 4 + 3 = 2903, the chunk's end.
  EXPECT_EQ(2896 + 4 + 3, exact.position);
  // Later in the chunk: what came before stays, nothing after is read.
  const std::string bank = Int32(2) + "{}";
  struct Case {
    std::string tail;
    bool in, out, extension;
  };
  // In each tail the first bad length sits at a later string; the strings before it must still be
  // read.
  const Case later[] = {
      {bank + Int32(-5) + Int32(3) + "out", false, false, false},
      {bank + Int32(2) + "in" + Int32(1000000) + "out", true, false, false},
      {bank + Int32(2) + "in" + Int32(3) + "out" + Int32(INT_MAX) + "{\"v\":2}", true, true, false}};
  for (const Case& l : later) {
    const PluginStateRead r = ReadPluginState(Chunk(values + l.tail), 0);
    EXPECT_EQ("{}", r.bankState);
    EXPECT_EQ(l.in, r.midiInName.has_value());
    EXPECT_EQ(l.out, r.midiOutName.has_value());
    EXPECT_EQ(l.extension, r.extension.has_value());
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(-1, r.position);
  }
  const keel::ByteChunk c = Chunk(values + bank);
  // Start positions outside the chunk read nothing.
  for (const int start : {-1, INT_MIN, c.Size(), INT_MAX}) {
    const PluginStateRead none = ReadPluginState(c, start);
    EXPECT_EQ(0, none.valueCount);
    EXPECT_EQ(-1, none.position);
  }
}

TEST(PluginStateLayout, TheBankTextEndsAtAZeroByte) {
  // The 12-byte text holds a zero byte after a 7-byte object. The read keeps only the part before
  // the zero but still moves past all 12 bytes.
  const std::string bank = std::string("{\"a\":1}\0junk", 12);
  const PluginStateRead r = ReadPluginState(Chunk(std::string(2896, '\0') + Int32(12) + bank), 0);
  EXPECT_EQ("{\"a\":1}", r.bankState);
  EXPECT_EQ(2896 + 4 + 12, r.position);
}

} // namespace
