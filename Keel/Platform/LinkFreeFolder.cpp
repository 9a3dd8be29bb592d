// Opening a folder without following links, and creating files in it under free names.
#include "Keel/Platform/LinkFreeFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Keel/Platform/FileSystemUTF8.h"
#include "Keel/Platform/UTF8Text.h"
#include "Keel/Platform/WriteAll.h"

namespace keel {

namespace fs = std::filesystem;

namespace {

using Walk = LinkFreeFolder::OpenResult;

// Walks from "/" to base / below, creating the missing folders of below when asked. Each folder is opened
// as a place only (O_PATH): passing through one needs the right to enter it, not to list it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

LinkFreeFolder::OpenResult OpenWithoutLinks(const fs::path& base, const fs::path& below, bool createBelow,
                                            int& out) {
  int fd = ::open("/", kFolderFlags);
  if (fd < 0)
    return Walk::kFailed;
  const auto step = [&fd](const fs::path& part, bool create) {
    if (part.empty() || part == "." || part == "/")
      return Walk::kOpened;
    int next = ::openat(fd, part.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT && create && ::mkdirat(fd, part.c_str(), 0755) == 0)
      next = ::openat(fd, part.c_str(), kFolderFlags);
    if (next < 0) {
      struct stat st {};
      const bool link = ::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      return link ? Walk::kLink : Walk::kFailed;
    }
    ::close(fd);
    fd = next;
    return Walk::kOpened;
  };
  Walk walk = Walk::kOpened;
  for (const fs::path& part : base.relative_path()) {
    if ((walk = step(part, false)) != Walk::kOpened)
      break;
  }
  if (walk == Walk::kOpened) {
    for (const fs::path& part : below) {
      if ((walk = step(part, createBelow)) != Walk::kOpened)
        break;
    }
  }
  if (walk != Walk::kOpened) {
    ::close(fd);
    return walk;
  }
  out = fd;
  return Walk::kOpened;
}

} // namespace

LinkFreeFolder::~LinkFreeFolder() {
  if (mFd >= 0)
    ::close(mFd);
}

LinkFreeFolder::OpenResult LinkFreeFolder::Open(const fs::path& base, const fs::path& below,
                                                bool createBelow) {
  int fd = -1;
  const OpenResult result = OpenWithoutLinks(base, below, createBelow, fd);
  if (result != OpenResult::kOpened)
    return result;
  if (mFd >= 0)
    ::close(mFd);
  mFd = fd;
  mLastNumber.clear();
  return result;
}

bool LinkFreeFolder::CreateNewFile(const std::string& stem, const std::string& extension,
                                   const std::string& bytes, std::string& usedName, std::string& reason) {
  if (mFd < 0) {
    reason = std::strerror(EBADF);
    return false;
  }
  // An unnamed file gets its name only once it is whole, and linking it never replaces an entry; without
  // unnamed files (or without /proc to link one by) each name is created exclusively instead.
  int unnamed = ::openat(mFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (unnamed >= 0 && !(WriteAll(unnamed, bytes.data(), bytes.size()) && ::fsync(unnamed) == 0)) {
    reason = std::strerror(errno);
    ::close(unnamed);
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
  std::uint64_t& lastNumber = mLastNumber[stem + '\0' + extension];
  int error = 0;
  bool written = false;
  // Each number gives a different name, so a free one is always found unless the folder refuses.
  for (std::uint64_t number = lastNumber + 1; !written && error == 0; ++number) {
    // A long stem is cut (never inside a UTF-8 character) so that its number and extension still fit.
    const std::string tail = (number == 1 ? "" : " (" + std::to_string(number) + ")") + extension;
    const std::size_t room = kLongestFileName > tail.size() ? kLongestFileName - tail.size() : 0;
    const std::string name = stem.substr(0, UTF8PrefixLength(stem, room)) + tail;
    if (unnamed >= 0) {
      if (::linkat(AT_FDCWD, self.c_str(), mFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        written = true;
      } else if (errno == ENOENT) {
        ::close(unnamed);
        unnamed = -1;
        --number; // the same name again, created exclusively
      } else if (errno != EEXIST) {
        error = errno;
      }
    } else {
      const int fd = ::openat(mFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno != EEXIST)
          error = errno;
        continue;
      }
      if (!(WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0))
        error = errno;
      if (::close(fd) != 0 && error == 0)
        error = errno;
      if (error != 0)
        ::unlinkat(mFd, name.c_str(), 0); // cut short: not a file to keep
      written = error == 0;
    }
    if (written) {
      usedName = name;
      lastNumber = number;
    }
  }
  if (unnamed >= 0)
    ::close(unnamed);
  if (!written)
    reason = std::strerror(error);
  return written;
}

} // namespace keel
