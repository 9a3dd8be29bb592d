// Turns a list of named, typed values into the data part of a host chunk and back.
#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_CChunkDataParser.h"

#include "Keel/Dependencies/Core/HMX_SDK/Libs/HMXLibrary/source/HMX_HostReporting.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// The four bytes that open every data part. WriteEntries puts them first, and LoadChunk gives up
// at once on data that does not start with them.
constexpr uint8_t kMarker[4] = {1, 1, 1, 1};
constexpr uint32_t kMaxKeyBytes = 255; // a key and its NUL are read from at most this many bytes

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 0 → 0, 5 → 8, 8 → 8.
// Both keys and string values are padded to this boundary.
constexpr uint64_t RoundUp4(uint64_t n) {
  return (n + 3) & ~uint64_t(3);
}

// The two-character key prefix for each entry type. LoadChunk looks only at the first character.
// For a type without a prefix this answers null, and WriteEntries then leaves those two bytes at
// the zero that memset put there.
const char* Prefix(int32_t type) {
  switch (type) {
  case HMX_CChunkDataParser::kTypeFloat:
    return "f_";
  case HMX_CChunkDataParser::kTypeInt32:
    return "l_";
  case HMX_CChunkDataParser::kTypeDouble:
    return "d_";
  case HMX_CChunkDataParser::kTypeInt16:
    return "s_";
  case HMX_CChunkDataParser::kTypeString:
    return "r_";
  default:
    return nullptr;
  }
}

// Bytes a value takes after its key. A double takes 8. A string takes its length plus its NUL,
// rounded to 4 ("abc" → 4, "abcd" → 8). Every other type takes 4, including int16, which writes
// only the first 2 of them.
uint64_t ValueBytes(const HMX_CChunkDataParser::ChunkEntry& entry) {
  switch (entry.type) {
  case HMX_CChunkDataParser::kTypeDouble:
    return 8;
  case HMX_CChunkDataParser::kTypeString:
    return RoundUp4(uint64_t(entry.text.Length()) + 1);
  default:
    return 4;
  }
}

// Writes the low `bytes` bytes of value, most significant first. For example, 0x0102 with 2 bytes
// gives out[0] = 0x01 and out[1] = 0x02.
void WriteBigEndian(uint8_t* out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8)
    out[i] = uint8_t(value);
}

// The inverse of WriteBigEndian. Each byte shifts the total left by 8, so up to 8 bytes fit the
// result.
uint64_t ReadBigEndian(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value = (value << 8) | in[i];
  return value;
}

} // namespace

// The search cursor and the version are reset along with the entries, so a later FindEntry cannot
// start from an index taken from older entries.
void HMX_CChunkDataParser::Clear() {
  mEntries.clear();
  mLastFoundIndex = -1;
  mVersion = -1;
}

// Entries are appended in call order and duplicate names are kept; FindEntry answers the first
// match after its cursor.
void HMX_CChunkDataParser::AddInt32(const char* name, int32_t value) {
  ChunkEntry entry;
  entry.type = kTypeInt32;
  entry.name = name;
  entry.integer = value;
  mEntries.push_back(std::move(entry));
}

void HMX_CChunkDataParser::AddDouble(const char* name, double value) {
  ChunkEntry entry;
  entry.type = kTypeDouble;
  entry.name = name;
  entry.real = value;
  mEntries.push_back(std::move(entry));
}

void HMX_CChunkDataParser::AddString(const char* name, const HMX_IString& value) {
  ChunkEntry entry;
  entry.type = kTypeString;
  entry.name = name;
  entry.text = value;
  mEntries.push_back(std::move(entry));
}

// Each entry adds its key area, RoundUp4(name + 3) for the 2-byte prefix, the name and the NUL,
// plus its value bytes. For example, a double named "gain" adds RoundUp4(7) = 8 plus 8, which
// makes 20 with the marker. The sum is kept in 64 bits so an oversized total answers -1 rather
// than wrapping.
int32_t HMX_CChunkDataParser::ChunkDataSize() const {
  uint64_t size = sizeof kMarker;
  for (const ChunkEntry& entry : mEntries)
    size += RoundUp4(uint64_t(entry.name.Length()) + 3) + ValueBytes(entry);
  return size > uint64_t(std::numeric_limits<int32_t>::max()) ? -1 : int32_t(size);
}

void HMX_CChunkDataParser::WriteEntries(uint8_t* data, uint32_t size) const {
  // Zeroing first supplies every NUL and every padding byte that the copies below skip.
  std::memset(data, 0, size);
  std::memcpy(data, kMarker, sizeof kMarker);
  uint64_t position = sizeof kMarker;
  for (const ChunkEntry& entry : mEntries) {
    // The position is always a multiple of 4: it starts at 4 and only grows by multiples of 4. So
    // this equals position + RoundUp4(name + 3), the same key size that ChunkDataSize counted.
    const uint64_t keyEnd = RoundUp4(position + 2 + entry.name.Length() + 1);
    // The bounds check comes before any byte of the entry is written. The throw is caught in
    // GetChunkData.
    if (keyEnd + ValueBytes(entry) > size)
      throw std::out_of_range("aborting: chunk data will overflow buffer");
    if (const char* prefix = Prefix(entry.type))
      std::memcpy(data + position, prefix, 2);
    std::memcpy(data + position + 2, entry.name.Text(), entry.name.Length()); // the NUL is already there
    position = keyEnd;
    switch (entry.type) {
    case kTypeDouble: {
      // The double's bit pattern is written as a 64-bit integer, so LoadChunk can rebuild it
      // exactly.
      uint64_t bits;
      std::memcpy(&bits, &entry.real, sizeof bits);
      WriteBigEndian(data + position, bits, 8);
      break;
    }
    case kTypeInt16:
      // An int16 writes the low 16 bits of integer; the other 2 bytes of its 4-byte slot stay
      // zero.
      WriteBigEndian(data + position, uint64_t(entry.integer), 2);
      break;
    case kTypeString:
      std::memcpy(data + position, entry.text.Text(), entry.text.Length());
      break;
    default:
      // Float, int32 and kTypeNone entries all write the low 32 bits of integer.
      WriteBigEndian(data + position, uint64_t(entry.integer), 4);
      break;
    }
    position += ValueBytes(entry);
  }
}

// A size below the marker's 4 bytes can only be the -1 of an overflow. The caller's buffer must
// hold size bytes. A std::exception is traced; any other exception is answered with
// kErrorChunkData without a trace.
HMX_Result HMX_CChunkDataParser::GetChunkData(PlugInChunk& chunk) const {
  try {
    const int32_t size = ChunkDataSize();
    if (size < int32_t(sizeof kMarker))
      return kErrorChunkData;
    WriteEntries(chunk.Data(), uint32_t(size));
    // mSize is set only once writing has finished, so a throw leaves the chunk's size field as it
    // was.
    chunk.mSize = size;
    return HMX_SUCCESS;
  } catch (const std::exception& e) {
    HMX::HostTrace(HMX::kTracePriorityException, "HMX_CChunkDataParser::GetChunkData ERROR: %s", e.what());
  } catch (...) {
  }
  return kErrorChunkData;
}

bool HMX_CChunkDataParser::LoadChunk(const PlugInChunk& chunk) {
  // Clear runs before the version is taken, so a failed read still leaves this chunk's version and
  // the entries read up to the failure.
  Clear();
  mVersion = chunk.mVersion;
  const int64_t n = chunk.mSize;
  const uint8_t* data = chunk.Data();
  if (n < int64_t(sizeof kMarker) || std::memcmp(data, kMarker, sizeof kMarker) != 0)
    return false;
  int64_t position = sizeof kMarker;
  while (position < n) {
    // The key's NUL is searched for only within the remaining data, and never more than
    // kMaxKeyBytes ahead.
    const int64_t keyWindow = std::min<int64_t>(n - position, kMaxKeyBytes);
    const auto* keyStart = reinterpret_cast<const char*>(data + position);
    const void* nul = std::memchr(keyStart, 0, size_t(keyWindow));
    if (!nul)
      return false; // a key without its NUL inside the data or within 255 bytes
    const size_t keyLength = size_t(static_cast<const char*>(nul) - keyStart);
    ChunkEntry entry;
    // Dropping the two prefix characters leaves the name; a key of 2 characters or fewer, such as
    // "d_", gives an empty name.
    entry.name = keyLength > 2 ? std::string(keyStart + 2, keyLength - 2).c_str() : "";
    // Skips the key and its NUL, then pads to 4. For example, "d_gain" at position 4 gives
    // RoundUp4(4 + 6 + 1) = 12.
    position = int64_t(RoundUp4(uint64_t(position) + keyLength + 1));
    // The key may end on the last data byte, leaving the rounded position past the end.
    auto need = [&](int64_t bytes) { return position + bytes <= n; };
    // The first character of the key picks the type. An empty key, where the NUL comes first,
    // takes the default branch.
    switch (keyLength ? keyStart[0] : '\0') {
    case 'd': {
      if (!need(8))
        return false;
      const uint64_t bits = ReadBigEndian(data + position, 8);
      std::memcpy(&entry.real, &bits, sizeof bits);
      entry.type = kTypeDouble;
      position += 8;
      break;
    }
    case 'f':
    case 'l':
      if (!need(4))
        return false;
      entry.type = keyStart[0] == 'f' ? kTypeFloat : kTypeInt32;
      // A float keeps its raw 32 bits, unsigned, in integer. An int32 is sign-extended, so the
      // bytes FF FF FF FF read as -1.
      entry.integer = keyStart[0] == 'f' ? int64_t(ReadBigEndian(data + position, 4))
                                         : int64_t(int32_t(uint32_t(ReadBigEndian(data + position, 4))));
      position += 4;
      break;
    case 's':
      if (!need(2))
        return false;
      entry.type = kTypeInt16;
      // The int16 is sign-extended from 2 bytes, but the position moves past the whole 4-byte slot
      // that WriteEntries padded it to.
      entry.integer = int16_t(uint16_t(ReadBigEndian(data + position, 2)));
      position += 4;
      break;
    case 'r': {
      if (!need(1))
        return false; // no room for even the string's NUL
      const auto* text = reinterpret_cast<const char*>(data + position);
      // The search for the string's NUL is bounded by the bytes left in the data.
      const void* end = std::memchr(text, 0, size_t(n - position));
      if (!end)
        return false; // a string that runs past the data
      const size_t length = size_t(static_cast<const char*>(end) - text);
      entry.type = kTypeString;
      entry.text = std::string(text, length).c_str();
      position = int64_t(RoundUp4(uint64_t(position) + length + 1));
      break;
    }
    default:
      // A kTypeNone entry is never answered by FindInt32, FindDouble or FindString, because they
      // require a matching type.
      entry.type = kTypeNone;
      break; // unknown key: kept, no value read
    }
    // An entry is stored only after its value has been read whole; an entry cut short is dropped
    // by the early returns above.
    mEntries.push_back(std::move(entry));
  }
  return true;
}

// The cursor makes lookups in stored order cheap. With entries a, b, c and a hit on b (cursor 1),
// looking up c scans only index 2. A cursor on the last entry is reset to -1, so the next search
// scans everything from 0.
int32_t HMX_CChunkDataParser::FindEntry(const char* name) {
  if (!name)
    return -1;
  const int32_t count = int32_t(mEntries.size());
  if (mLastFoundIndex >= count - 1)
    mLastFoundIndex = -1;
  if (mLastFoundIndex < -1)
    return -1;
  for (int32_t i = mLastFoundIndex + 1; i < count; ++i)
    if (std::strcmp(mEntries[size_t(i)].name.Text(), name) == 0)
      return mLastFoundIndex = i;
  // A cursor of -1 means the first loop already covered every entry.
  if (mLastFoundIndex == -1)
    return -1;
  // The wrap-around search includes the cursor itself, so looking up the same name twice finds it
  // again.
  for (int32_t i = 0; i <= mLastFoundIndex; ++i)
    if (std::strcmp(mEntries[size_t(i)].name.Text(), name) == 0)
      return mLastFoundIndex = i;
  return -1;
}

// Both the name and the type must match. An "f_" entry is type float, so FindDouble never answers
// it even when the names are equal.
const HMX_CChunkDataParser::ChunkEntry* HMX_CChunkDataParser::Found(const char* name, int32_t type) {
  const int32_t index = FindEntry(name);
  if (index < 0 || mEntries[size_t(index)].type != type)
    return nullptr;
  return &mEntries[size_t(index)];
}

bool HMX_CChunkDataParser::FindInt32(const char* name, int32_t& out) {
  const ChunkEntry* entry = Found(name, kTypeInt32);
  if (!entry)
    return false;
  // Only int32 entries reach this point; int16 entries have their own type and are not answered
  // here.
  out = int32_t(entry->integer);
  return true;
}

bool HMX_CChunkDataParser::FindDouble(const char* name, double& out) {
  const ChunkEntry* entry = Found(name, kTypeDouble);
  if (!entry)
    return false;
  out = entry->real;
  return true;
}

bool HMX_CChunkDataParser::FindString(const char* name, HMX_IString* out) {
  // A null out answers false without searching, so the cursor is left unmoved.
  const ChunkEntry* entry = out ? Found(name, kTypeString) : nullptr;
  if (!entry)
    return false;
  out->SetText(entry->text.Text());
  return true;
}
