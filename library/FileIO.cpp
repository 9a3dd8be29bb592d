// Whole-file reads and crash-safe writes of bytes and JSON.
#include "library/FileIO.h"
#include "Keel/Core/BoundedJson.h"
#include "Keel/Platform/FileSystemUTF8.h"
#include "Keel/Platform/RegularFile.h"
#include "Keel/Platform/StaleTemporaries.h"
#include "Keel/Platform/UTF8Text.h"
#include "Keel/Platform/WriteAll.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm {

namespace fs = std::filesystem;

namespace {

constexpr char kTemporaryMark[] = ".tmp-";

// A name beside the target that no other writer in this process or another one picks at the same time:
// "<target's name>.tmp-<pid>-<n>". The pid lets a later start tell a dead writer's leftover from a live
// one. The target's name is cut (never inside a UTF-8 character) so that a target of the longest name
// still gets a temporary one.
std::string TemporaryNameBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string tail =
      kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  std::string name = target.filename().string();
  name.resize(keel::UTF8PrefixLength(name, keel::kLongestFileName - tail.size()));
  return (target.parent_path() / (name + tail)).string();
}

// The file the data goes into before it takes the target's place. An unnamed file (O_TMPFILE) leaves
// nothing behind when the process dies while writing; it gets its name only just before the rename. A
// file system without unnamed files gets a named one at once.
struct TemporaryFile {
  int fd = -1;
  bool unnamed = false;
};

TemporaryFile OpenTemporary(const fs::path& target, const std::string& name) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  TemporaryFile file;
  file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  file.unnamed = file.fd >= 0;
  if (!file.unnamed)
    file.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  return file;
}

// Gives an unnamed file a name; fails (EEXIST) where something stands at that name already.
bool LinkUnnamed(int fd, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

bool NameTemporary(const TemporaryFile& file, const std::string& name) {
  return !file.unnamed || LinkUnnamed(file.fd, name.c_str());
}

// Moves a named file to a name where nothing stands; fails (EEXIST) where something does. A file system
// that cannot refuse in the rename itself (EINVAL) gets a hard link and the old name removed.
bool MoveToFreeName(const std::string& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL || ::link(from.c_str(), to.c_str()) != 0)
    return false;
  ::unlink(from.c_str());
  return true;
}

// The whole temporary file takes the target's place: renamed over whatever stands there, or given the
// target's name only where nothing does. Closes the file either way; step records the first failure.
bool PlaceTemporary(const TemporaryFile& file, const std::string& temporary, const fs::path& target,
                    ExistingFile existing, const auto& step) {
  if (existing == ExistingFile::kReplace) {
    bool ok = step(NameTemporary(file, temporary));
    ok = step(::close(file.fd) == 0) && ok;
    return ok && step(::rename(temporary.c_str(), target.c_str()) == 0);
  }
  const bool linked = !file.unnamed || step(LinkUnnamed(file.fd, target.c_str()));
  const bool closed = step(::close(file.fd) == 0);
  return linked && closed && (file.unnamed || step(MoveToFreeName(temporary, target)));
}

// " (No space left on device)": what the system said, for the end of an error text.
std::string SystemReason(int error) {
  return " (" + std::string(std::strerror(error)) + ")";
}

// The one guarded read behind both readers, with their error texts.
bool ReadWholeFile(const fs::path& path, std::size_t maxBytes, std::string& text, std::string& error) {
  switch (keel::ReadRegularFile(path.c_str(), maxBytes, text)) {
  case keel::FileReadStatus::kRead:
    return true;
  case keel::FileReadStatus::kNotRegularFile:
    error = "Not a regular file: " + PathToUtf8(path);
    return false;
  case keel::FileReadStatus::kTooLarge:
    error = "File " + keel::DescribeFileReadStatus(keel::FileReadStatus::kTooLarge, maxBytes) + ": " +
            PathToUtf8(path);
    return false;
  case keel::FileReadStatus::kMissing:
  case keel::FileReadStatus::kFailed:
    break;
  }
  error = "Failed to open file: " + PathToUtf8(path);
  return false;
}

} // namespace

std::filesystem::path Utf8ToPath(const std::string& text) {
  return fs::path(text);
}

std::string PathToUtf8(const std::filesystem::path& path) {
  return path.string();
}

bool ReadFileBytes(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes) {
  std::string text;
  if (!ReadWholeFile(path, maxBytes, text, error))
    return false;
  bytes.assign(text.begin(), text.end());
  return true;
}

bool ReadJsonFile(const fs::path& path, nlohmann::json& value, std::string& error, std::size_t maxBytes) {
  std::string text;
  if (!ReadWholeFile(path, maxBytes, text, error)) {
    value = nlohmann::json(nlohmann::json::value_t::discarded);
    return false;
  }
  const char* reason = keel::kJsonParseFailed;
  value = keel::ParseJsonBounded(text, &reason);
  if (value.is_discarded()) {
    error = std::string(reason) + ": " + PathToUtf8(path);
    return false;
  }
  return true;
}

bool WriteFileBytes(const fs::path& path, const void* data, std::size_t size, std::string& error,
                    ExistingFile existing) {
  const fs::path parent = path.parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::create_directories(parent, ec) && ec) {
    error = "Failed to create destination folder: " + PathToUtf8(parent) + SystemReason(ec.value());
    return false;
  }
  fs::path target = path;
  if (existing == ExistingFile::kReplace) {
    // The rename would replace a link, not the file it points to; write through to the file instead.
    if (fs::is_symlink(path, ec)) {
      const fs::path resolved = fs::weakly_canonical(path, ec);
      if (!ec)
        target = resolved;
    }
    if (fs::is_directory(target, ec)) {
      error = "Failed to open file for writing: " + PathToUtf8(path);
      return false;
    }
    // A FIFO or a device (as a link to one leads here) is not ours to replace with a file.
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
      error = "Not a regular file: " + PathToUtf8(path);
      return false;
    }
  }
  const std::string temporary = TemporaryNameBeside(target);
  const TemporaryFile file = OpenTemporary(target, temporary);
  if (file.fd < 0) {
    error = "Failed to open file for writing: " + PathToUtf8(path) + SystemReason(errno);
    return false;
  }
  // A replaced file keeps its permissions (a private file stays private).
  struct stat replaced {};
  if (existing == ExistingFile::kReplace && ::stat(target.c_str(), &replaced) == 0)
    ::fchmod(file.fd, replaced.st_mode & 07777);
  // The first step that fails names the reason (a full disk, a quota, a file system gone read-only).
  int failure = 0;
  const auto step = [&failure](bool done) {
    if (!done && failure == 0)
      failure = errno != 0 ? errno : EIO;
    return done;
  };
  errno = 0;
  bool ok = step(size == 0 || (data && keel::WriteAll(file.fd, static_cast<const char*>(data), size))) &&
            step(::fsync(file.fd) == 0);
  if (ok) {
    ok = PlaceTemporary(file, temporary, target, existing, step);
  } else {
    ::close(file.fd);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    error = "Failed to write file: " + PathToUtf8(path) + SystemReason(failure);
    return false;
  }
  return true;
}

int RemoveStaleTemporaryFiles(const fs::path& folder, bool recursive) {
  int removed = 0;
  std::error_code ec;
  const auto sweep = [&removed](const fs::directory_entry& entry) {
    std::error_code statusError;
    if (!fs::is_regular_file(entry.symlink_status(statusError)) || statusError)
      return;
    // A writer that still runs may be about to rename its file; only a dead writer's file is garbage.
    if (!keel::IsStaleTemporaryName(entry.path().filename().string()))
      return;
    std::error_code removeError;
    if (fs::remove(entry.path(), removeError))
      ++removed;
  };
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
      sweep(*it);
  } else {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
      sweep(*it);
  }
  return removed;
}

std::string JsonFileText(const nlohmann::json& value) {
  return value.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool WriteJsonFile(const fs::path& path, const nlohmann::json& value, std::string& error) {
  const std::string text = JsonFileText(value);
  return WriteFileBytes(path, text.data(), text.size(), error);
}

} // namespace vlm
