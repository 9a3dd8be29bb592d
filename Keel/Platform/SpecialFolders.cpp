// Per-user special folders from the XDG base and user directories, and the temporary folder.
#include "Keel/Platform/SpecialFolders.h"

#include "Keel/Platform/FileSystemUTF8.h"
#include "Keel/Platform/RegularFile.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace keel {
namespace {

// user-dirs.dirs names eight folders in a few hundred bytes.
constexpr std::size_t kMaxUserDirsFileBytes = 64 * 1024;

// The XDG rules ignore a relative value in a base-directory variable.
std::string AbsoluteEnv(const char* name) {
  // GetEnvironmentText gives an empty string for an unset variable, so unset, empty and relative
  // values all come back empty here and the caller falls back to HOME.
  std::string v = GetEnvironmentText(name);
  return (!v.empty() && v[0] == '/') ? v : std::string();
}

// Takes the XDG variable when it holds an absolute path, else HOME joined with homeRelative, else
// empty. Example: XDG_CONFIG_HOME unset and HOME=/home/a give JoinPath("/home/a", ".config").
std::string BaseDir(const char* xdgName, const char* homeRelative) {
  std::string v = AbsoluteEnv(xdgName);
  if (!v.empty())
    return v;
  const std::string home = GetEnvironmentText("HOME");
  if (home.empty())
    return {};
  return JoinPath(home, homeRelative);
}

// The config base is found first because user-dirs.dirs lives there. Any read failure, a missing
// entry or a switched-off entry falls through to HOME/fallbackName, which is empty only without
// HOME.
std::string UserDir(const char* key, const char* fallbackName) {
  const std::string home = GetEnvironmentText("HOME");
  const std::string config = BaseDir("XDG_CONFIG_HOME", ".config");
  if (!config.empty()) {
    std::string text;
    // Reading through ReadRegularFile with a 64 KiB cap means a FIFO, device or oversized file in
    // place of user-dirs.dirs is refused instead of blocking or filling memory.
    if (ReadRegularFile(JoinPath(config, "user-dirs.dirs").c_str(), kMaxUserDirsFileBytes, text) ==
        FileReadStatus::kRead) {
      std::string v = ParseUserDirsEntry(text, key, home);
      if (!v.empty())
        return v;
    }
  }
  if (home.empty())
    return {};
  return JoinPath(home, fallbackName);
}

std::string Lookup(SpecialFolder folder) {
  switch (folder) {
  case SpecialFolder::RoamingAppData:
    return BaseDir("XDG_CONFIG_HOME", ".config");
  case SpecialFolder::LocalAppData:
    return BaseDir("XDG_DATA_HOME", ".local/share");
  case SpecialFolder::Documents:
    return UserDir("XDG_DOCUMENTS_DIR", "Documents");
  case SpecialFolder::Desktop:
    return UserDir("XDG_DESKTOP_DIR", "Desktop");
  }
  // Reached only for a value outside the enumerators, which has no folder.
  return {};
}

// TEMP, else TMP, else TMPDIR; empty when none is set.
std::string NamedTempFolder() {
  // The first non-empty variable wins, so an empty TEMP does not hide a set TMP.
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    std::string v = GetEnvironmentText(name);
    if (!v.empty())
      return v;
  }
  return {};
}

} // namespace

std::string GetEnvironmentText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string GetTempFolderPath() {
  std::string named = NamedTempFolder();
  return named.empty() ? "/tmp" : named;
}

std::string GetUserTempFolderPath() {
  std::string named = NamedTempFolder();
  if (!named.empty())
    return named;
  // The effective uid is checked against the folder's owner below, so the folder must belong to
  // whoever creates files here.
  const uid_t user = ::geteuid(); // the owner of the files this process creates
  std::string path = "/tmp/velmora-" + std::to_string(user);
  ::mkdir(path.c_str(), 0700); // a folder that is already there is checked like a new one
  struct stat folder {};
  // lstat rather than stat makes a symbolic link of that name fail S_ISDIR. A folder with mode
  // 0775 has S_IWGRP set and is also refused.
  if (::lstat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != user ||
      (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return {};
  return path;
}

std::string GetSpecialFolderPath(SpecialFolder folder, bool create) {
  std::string path = Lookup(folder);
  // Creation is attempted only when a path was found, and its outcome is not reported.
  if (!path.empty() && create)
    CreateDirectoryTreeUTF8(path);
  return path;
}

bool SHGetSpecialFolderPathUTF8(void* /*owner*/, char* out, int size, SpecialFolder folder, bool create) {
  if (!out || size <= 0)
    return false;
  out[0] = '\0';
  const std::string path = GetSpecialFolderPath(folder, create);
  // The path must fit with its terminator. With size 10, at most 9 characters are accepted.
  if (path.empty() || path.size() + 1 > static_cast<std::size_t>(size))
    return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// Scans the text line by line, and only the first line whose key matches decides. A matching line
// that is malformed returns empty rather than letting a later line answer.
std::string ParseUserDirsEntry(std::string_view text, std::string_view key, const std::string& home) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // When the last line has no newline, end equals the size, so pos becomes size + 1 and the loop
    // ends.
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.empty() || line.front() == '#')
      continue;
    // The key must be followed directly by '=', so a longer key that merely starts with it, such
    // as XDG_DESKTOP_DIRS=, is skipped.
    if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != '=')
      continue;
    std::string_view raw = line.substr(key.size() + 1);
    if (raw.empty() || raw.front() != '"')
      return {};
    raw.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A backslash makes the next character literal. A backslash that is the last character is
      // kept as it is.
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        value.push_back(raw[++i]);
      } else if (raw[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(raw[i]);
      }
    }
    if (!closed)
      return {};
    std::string resolved;
    // "$HOME" must stand alone or be followed by '/', so "$HOMEX" is refused. Example:
    // "$HOME/Docs" with home "/home/a" resolves to "/home/a/Docs".
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty())
        return {};
      resolved = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      resolved = value;
    } else {
      return {};
    }
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (resolved.size() > 1 && resolved.back() == '/')
      resolved.pop_back();
    std::string homeTrimmed = home;
    while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/')
      homeTrimmed.pop_back();
    // Both sides are trimmed, so "$HOME/" with home "/home/a/" still matches and the entry counts
    // as switched off.
    if (resolved == homeTrimmed)
      return {};
    return resolved;
  }
  return {};
}

} // namespace keel
