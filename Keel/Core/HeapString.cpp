// UTF-8 string operations; formatting goes through the C locale so numbers always use '.'.
#include "Keel/Core/HeapString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Keel/Core/CLocaleScope.h"

namespace keel {

HeapString::HeapString(const char* text, int maxLength) {
  if (text)
    Set(text, maxLength);
}

HeapString::HeapString(const HeapString& other) {
  Set(other.Get());
}

HeapString& HeapString::operator=(const HeapString& other) {
  if (this != &other)
    Set(other.Get());
  return *this;
}

const char* HeapString::Get() const {
  const char* data = static_cast<const char*>(mBuf.Get());
  return data ? data : "";
}

int HeapString::GetLength() const {
  const char* data = static_cast<const char*>(mBuf.Get());
  // strnlen is bounded by the buffer's size, so a buffer whose bytes hold no NUL still yields a
  // length no larger than the buffer.
  return data ? static_cast<int>(strnlen(data, static_cast<size_t>(mBuf.GetSize()))) : 0;
}

static int TextLength(const char* text, int maxLength) {
  if (!text)
    return 0;
  // A maxLength of 0 or below means no limit, so the whole C string is measured; with a limit, the
  // text still ends at its NUL. For example, "hello" with 3 gives 3, and "hi" with 10 gives 2.
  return static_cast<int>(maxLength > 0 ? strnlen(text, static_cast<size_t>(maxLength)) : strlen(text));
}

void HeapString::Set(const char* text, int maxLength) {
  // Position 0 and keep 0 drop all old content. Empty or null text goes to Insert's length-0
  // branch, which leaves a lone NUL.
  Insert(0, text, TextLength(text, maxLength), 0);
}

void HeapString::Append(const char* text, int maxLength) {
  const int length = TextLength(text, maxLength);
  if (length > 0)
    Insert(GetLength(), text, length, 0);
}

void HeapString::Insert(int position, const char* text, int length, int keep) {
  if (position < 0 || length < 0 || keep < 0)
    return;
  if (length == 0) {
    // The clear happens only if the one-byte resize succeeds; otherwise the old text stays.
    if (position == 0 && keep == 0 && mBuf.Resize(1, false))
      static_cast<char*>(mBuf.Get())[0] = 0;
    return;
  }
  if (!text)
    return;
  const int current = GetLength();
  // Clamping lets a position past the end append. For "abcdef", Insert(2, "XY", 2, 9) keeps 4
  // bytes, giving size 2+2+4+1 = 9 and "abXYcdef".
  position = std::min(position, current);
  keep = std::min(keep, current - position);
  const long long wanted = static_cast<long long>(position) + length + keep + 1;
  // The sum is taken in long long, so sizes that would overflow int are refused and the string is
  // left unchanged.
  if (wanted > INT_MAX)
    return;
  const int newSize = static_cast<int>(wanted);

  // The text may lie in our own buffer, which the resize or the move below can invalidate.
  std::string ownCopy;
  const char* data = static_cast<const char*>(mBuf.Get());
  if (data && text >= data && text < data + mBuf.GetSize()) {
    ownCopy.assign(text, static_cast<size_t>(length));
    text = ownCopy.data();
  }

  if (newSize > mBuf.GetSize()) {
    mBuf.Resize(newSize, false);
    // If the buffer did not reach the wanted size, nothing has been written yet, so the old
    // content survives the failed grow.
    if (mBuf.GetSize() != newSize)
      return;
  }
  char* buf = static_cast<char*>(mBuf.Get());
  // The kept bytes are moved before the text is copied, because the copy overwrites the place they
  // came from.
  std::memmove(buf + position + length, buf + position, static_cast<size_t>(keep));
  std::memcpy(buf + position, text, static_cast<size_t>(length));
  buf[newSize - 1] = 0;
  if (newSize < mBuf.GetSize())
    mBuf.Resize(newSize, true);
}

void HeapString::FormatAt(int start, int maxLength, const char* format, va_list args) {
  if (maxLength < 0 || !format)
    return;
  CLocaleScope cLocale;
  // Formatting into a separate buffer lets the arguments point into this string.
  va_list measure;
  va_copy(measure, args);
  // The size is measured on a copy, since vsnprintf consumes the va_list that the second call
  // still needs.
  const int needed = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  int length = 0;
  std::vector<char> text;
  if (needed > 0) {
    // A maxLength of 0 here means no room, not no limit, so the result is empty. Output longer
    // than maxLength is cut: with needed 10 and maxLength 4, the buffer holds 5 bytes, and
    // vsnprintf writes 4 characters and a NUL.
    length = std::min(needed, maxLength);
    text.resize(static_cast<size_t>(length) + 1);
    if (vsnprintf(text.data(), text.size(), format, args) < 0)
      length = 0;
  }
  // An empty or failed format clears the string only when setting; appending nothing leaves it as
  // it was.
  if (length > 0)
    Insert(start, text.data(), length, 0);
  else if (start == 0)
    Insert(0, "", 0, 0);
}

void HeapString::SetFormattedV(int maxLength, const char* format, va_list args) {
  FormatAt(0, maxLength, format, args);
}

void HeapString::AppendFormattedV(int maxLength, const char* format, va_list args) {
  FormatAt(GetLength(), maxLength, format, args);
}

void HeapString::SetFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SetFormattedV(maxLength, format, args);
  va_end(args);
}

void HeapString::AppendFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormattedV(maxLength, format, args);
  va_end(args);
}

} // namespace keel
