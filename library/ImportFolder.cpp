// Opening an import's folder without following links, and creating files in it under free names.
#include "library/ImportFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "Keel/Platform/WriteAll.h"
#include "library/FileIO.h"

namespace vlm {

namespace fs = std::filesystem;

namespace {

// Far more copies of one name than an import makes; past it the name counts as unusable.
constexpr int kMaxNameNumber = 9999;

bool HasDotDot(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

// The folder's place below the library root, when it names one (the root itself gives "").
bool BelowLibrary(const fs::path& folder, const fs::path& root, fs::path& below) {
  const fs::path rel = folder.lexically_relative(root);
  if (rel.empty() || HasDotDot(rel))
    return false;
  below = rel == "." ? fs::path() : rel;
  return true;
}

enum class Walk { kOpened, kLink, kFailed };

// Opens base / below from "/" one component at a time, never following a link; the missing folders of
// below are created when asked.
Walk OpenWithoutLinks(const fs::path& base, const fs::path& below, bool createBelow, int& out) {
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Walk::kFailed;
  const auto step = [&fd](const fs::path& part, bool create) {
    if (part.empty() || part == "." || part == "/")
      return Walk::kOpened;
    int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create && ::mkdirat(fd, part.c_str(), 0755) == 0)
      next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

ImportFolder::~ImportFolder() {
  if (mFd >= 0)
    ::close(mFd);
}

bool ImportFolder::Open(const fs::path& folder, const fs::path& libraryRoot, const ChosenFolders& chosen,
                        std::string& error) {
  const fs::path named = ChosenFolders::Normal(folder);
  std::error_code ec;
  const fs::path realRoot = fs::canonical(libraryRoot, ec);
  fs::path base;
  fs::path below;
  bool inLibrary = false;
  if (named.is_absolute() && !ec) {
    inLibrary = BelowLibrary(named, ChosenFolders::Normal(libraryRoot), below) ||
                BelowLibrary(named, realRoot, below);
    base = realRoot;
  }
  if (!inLibrary) {
    base = chosen.RealPathOf(named);
    below.clear();
    if (base.empty()) {
      error = "Import folder was not chosen: " + PathToUtf8(folder);
      return false;
    }
  }
  int fd = -1;
  switch (OpenWithoutLinks(base, below, inLibrary, fd)) {
  case Walk::kOpened:
    break;
  case Walk::kLink:
    error = "Import folder is reached through a link: " + PathToUtf8(folder);
    return false;
  case Walk::kFailed:
    error = "Failed to open import folder: " + PathToUtf8(folder);
    return false;
  }
  if (mFd >= 0)
    ::close(mFd);
  mFd = fd;
  return true;
}

bool ImportFolder::CreateFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                              std::string& usedName) {
  if (mFd < 0)
    return false;
  // An unnamed file gets its name only once it is whole, and linking it never replaces an entry; without
  // unnamed files (or without /proc to link one by) each name is created exclusively instead.
  int unnamed = ::openat(mFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (unnamed >= 0 && !(keel::WriteAll(unnamed, bytes.data(), bytes.size()) && ::fsync(unnamed) == 0)) {
    ::close(unnamed);
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
  bool written = false;
  for (int number = 1; number <= kMaxNameNumber && !written; ++number) {
    const std::string name =
        number == 1 ? stem + extension : stem + " (" + std::to_string(number) + ")" + extension;
    if (unnamed >= 0) {
      if (::linkat(AT_FDCWD, self.c_str(), mFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        written = true;
      } else if (errno == ENOENT) {
        ::close(unnamed);
        unnamed = -1;
        --number; // the same name again, created exclusively
        continue;
      } else if (errno != EEXIST) {
        break;
      }
    } else {
      const int fd = ::openat(mFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno == EEXIST)
          continue;
        break;
      }
      const bool ok = keel::WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
      if (::close(fd) != 0 || !ok) {
        ::unlinkat(mFd, name.c_str(), 0);
        break;
      }
      written = true;
    }
    if (written)
      usedName = name;
  }
  if (unnamed >= 0)
    ::close(unnamed);
  return written;
}

} // namespace vlm
