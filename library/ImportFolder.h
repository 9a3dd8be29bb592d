// The folder a bulk import writes into: the preset library or a folder the user chose, reached from its
// real path without following a link, and only ever given new files.
#pragma once

#include <filesystem>
#include <string>

#include "Keel/Platform/LinkFreeFolder.h"
#include "library/ChosenFolders.h"

namespace vlm {

// Threads: UI thread (any single thread).
class ImportFolder {
public:
  // Opens the folder when it lies in the preset library (created there when missing) or is one the user
  // chose in a folder dialog; false with the page's error text otherwise, and when any part of its path is
  // a link.
  bool Open(const std::filesystem::path& folder, const std::filesystem::path& libraryRoot,
            const ChosenFolders& chosen, std::string& error);
  // Creates "<stem><extension>", or "<stem> (2)<extension>" and so on when an entry of that name exists (a
  // file, a folder or a link, also one that leads nowhere), with the bytes; nothing is ever replaced, and
  // the numbers of a name go on from the last one this import used. usedName gets the file name. False
  // when no file could be written, with the system's reason; nothing is left of that file.
  bool CreateFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                  std::string& usedName, std::string& reason);

private:
  keel::LinkFreeFolder mFolder;
};

} // namespace vlm
