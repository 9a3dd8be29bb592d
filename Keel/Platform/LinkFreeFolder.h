// A folder reached from "/" one component at a time without following a link, held open, and only ever
// given new files: nothing in it is replaced, and no link in or on the way to it is written through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace keel {

// Threads: any single thread.
class LinkFreeFolder {
public:
  enum class OpenResult { kOpened, kLink, kFailed };

  LinkFreeFolder() = default;
  ~LinkFreeFolder();
  LinkFreeFolder(const LinkFreeFolder&) = delete;
  LinkFreeFolder& operator=(const LinkFreeFolder&) = delete;

  // Opens base / below, where base is absolute; the missing folders of below are created when asked.
  // kLink when a component is a link.
  OpenResult Open(const std::filesystem::path& base, const std::filesystem::path& below, bool createBelow);
  // Creates "<stem><extension>", or "<stem> (2)<extension>" and so on when an entry of that name exists (a
  // file, a folder or a link, also one that leads nowhere), with the bytes; a stem too long for the name
  // with its number is cut to fit. Numbers go on from the last one this opened folder gave the name, so
  // many files of one name each cost one try. usedName gets the file name. False when the folder is not
  // open or no file could be written, with the system's reason; a file cut short is never left behind.
  bool CreateNewFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                     std::string& usedName, std::string& reason);

private:
  int mFd = -1;
  std::unordered_map<std::string, std::uint64_t> mLastNumber; // by stem and extension
};

} // namespace keel
