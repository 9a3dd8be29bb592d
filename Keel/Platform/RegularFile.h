// The one way the program reads a whole file from outside: opened without blocking, taken only when it is
// a regular file no larger than the caller's limit, so that a FIFO, a device or a huge file can neither
// hang nor exhaust the program.
#pragma once

#include <cstddef>
#include <string>

namespace keel {

enum class FileReadStatus {
  kRead,
  kMissing,        // nothing at the path (a dangling link included)
  kNotRegularFile, // a folder, FIFO, socket or device (a link to one included)
  kTooLarge,       // more bytes than the caller allows
  kFailed,         // could not be opened or read for another reason (errno says why)
};

// Reads the whole file into bytes (emptied first). Links are followed; the file's kind and size are
// taken from the open descriptor, and at most maxBytes + 1 bytes are ever read, so a file that grows
// while it is read is refused too. Leaves errno as the failing call set it for kMissing and kFailed.
FileReadStatus ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes);

// The refusal in words for a log line or a message: "is not a regular file", "is larger than 1 MB",
// "cannot be read (Permission denied)"; empty for kRead. Call right after the read (errno is used).
std::string DescribeFileReadStatus(FileReadStatus status, std::size_t maxBytes);

} // namespace keel
