// Where a bulk import may write: a folder of the preset library or one the user chose, opened without links.
#include "library/ImportFolder.h"

#include <algorithm>
#include <system_error>

#include "library/FileIO.h"

namespace vlm {

namespace fs = std::filesystem;

namespace {

// True when any element of the path is "..", which is how a lexically relative path shows that the
// folder climbs out of the root.
bool HasDotDot(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

// The folder's place below the library root, when it names one (the root itself gives "").
bool BelowLibrary(const fs::path& folder, const fs::path& root, fs::path& below) {
  // lexically_relative gives "" when no relative path can be formed, "." for the root itself, and
  // "../x" for a folder beside it: with root /lib, folder /lib/a gives "a", while /other gives
  // "../other" and is refused.
  const fs::path rel = folder.lexically_relative(root);
  if (rel.empty() || HasDotDot(rel))
    return false;
  below = rel == "." ? fs::path() : rel;
  return true;
}

} // namespace

bool ImportFolder::Open(const fs::path& folder, const fs::path& libraryRoot, const ChosenFolders& chosen,
                        std::string& error) {
  const fs::path named = ChosenFolders::Normal(folder);
  std::error_code ec;
  const fs::path realRoot = fs::canonical(libraryRoot, ec);
  fs::path base;
  fs::path below;
  bool inLibrary = false;
  // A folder in the library needs an absolute path and a root that canonical resolves. It is tried
  // against the root's normal spelling and then against its real path, so either form counts; the
  // base is always the real root.
  if (named.is_absolute() && !ec) {
    inLibrary = BelowLibrary(named, ChosenFolders::Normal(libraryRoot), below) ||
                BelowLibrary(named, realRoot, below);
    base = realRoot;
  }
  // Any other folder must be one the chosen set knows: an empty real path means it was never
  // chosen. That folder is itself the base, so nothing lies below it.
  if (!inLibrary) {
    base = chosen.RealPathOf(named);
    below.clear();
    if (base.empty()) {
      error = "Import folder was not chosen: " + PathToUtf8(folder);
      return false;
    }
  }
  // kFailed breaks out of the switch and gets the same error text as any result the switch does
  // not name.
  switch (mFolder.Open(base, below, inLibrary)) {
  case keel::LinkFreeFolder::OpenResult::kOpened:
    return true;
  case keel::LinkFreeFolder::OpenResult::kLink:
    error = "Import folder is reached through a link: " + PathToUtf8(folder);
    return false;
  case keel::LinkFreeFolder::OpenResult::kFailed:
    break;
  }
  error = "Failed to open import folder: " + PathToUtf8(folder);
  return false;
}

bool ImportFolder::CreateFile(const std::string& stem, const std::string& extension, const std::string& bytes,
                              std::string& usedName, std::string& reason) {
  return mFolder.CreateNewFile(stem, extension, bytes, usedName, reason);
}

} // namespace vlm
