// Whole-file reads guarded against FIFOs, devices and oversized files (see the header for why).
#include "Keel/Platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keel {
namespace {

// Closes the descriptor without letting close() change the errno that the caller reports.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
    }
  }
};

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t(1) << 20, kKiB = std::size_t(1) << 10;
  if (bytes >= kMiB && bytes % kMiB == 0)
    return std::to_string(bytes / kMiB) + " MB";
  if (bytes >= kKiB && bytes % kKiB == 0)
    return std::to_string(bytes / kKiB) + " KB";
  return std::to_string(bytes) + " bytes";
}

} // namespace

FileReadStatus ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (!path) {
    errno = ENOENT;
    return FileReadStatus::kMissing;
  }
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Descriptor file{::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0)
    return errno == ENOENT ? FileReadStatus::kMissing : FileReadStatus::kFailed;
  struct stat status {};
  if (::fstat(file.fd, &status) != 0)
    return FileReadStatus::kFailed;
  if (!S_ISREG(status.st_mode))
    return FileReadStatus::kNotRegularFile;
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
    return FileReadStatus::kTooLarge;
  // A regular file never waits anyway; reads go on as plain blocking reads.
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  const std::size_t readLimit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  // One byte past the limit tells a file that grew since fstat (or that reports no size) from one that fits.
  for (;;) {
    if (got == bytes.size()) {
      if (got >= readLimit) {
        bytes.clear();
        return FileReadStatus::kTooLarge;
      }
      bytes.resize(std::min(readLimit, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      bytes.clear();
      return FileReadStatus::kFailed;
    }
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return FileReadStatus::kRead;
}

std::string DescribeFileReadStatus(FileReadStatus status, std::size_t maxBytes) {
  switch (status) {
  case FileReadStatus::kRead:
    return {};
  case FileReadStatus::kMissing:
    return "does not exist";
  case FileReadStatus::kNotRegularFile:
    return "is not a regular file";
  case FileReadStatus::kTooLarge:
    return "is larger than " + SizeText(maxBytes);
  case FileReadStatus::kFailed:
    break;
  }
  return std::string("cannot be read (") + std::strerror(errno) + ")";
}

} // namespace keel
