// The folders chosen in this run's folder dialogs.
#include "library/ChosenFolders.h"

#include <algorithm>
#include <system_error>

namespace vlm {

namespace fs = std::filesystem;

void ChosenFolders::Remember(const fs::path& folder) {
  std::error_code ec;
  // A folder that does not exist or cannot be resolved fails here and is not remembered.
  const fs::path real = fs::canonical(folder, ec);
  if (ec)
    return;
  const fs::path named = Normal(folder);
  // The entry is keyed by its normal name, so naming a folder again updates its real path instead
  // of adding a second entry.
  const auto it = std::find_if(mFolders.begin(), mFolders.end(),
                               [&named](const auto& entry) { return entry.first == named; });
  if (it != mFolders.end())
    it->second = real;
  else
    mFolders.emplace_back(named, real);
}

fs::path ChosenFolders::Normal(const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  // A final separator leaves an empty filename, so "/music/presets/" becomes "/music/presets"; the
  // root "/" is kept as it is.
  return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
}

fs::path ChosenFolders::RealPathOf(const fs::path& folder) const {
  const fs::path named = Normal(folder);
  const auto it = std::find_if(mFolders.begin(), mFolders.end(),
                               [&named](const auto& entry) { return entry.first == named; });
  // The lookup compares names only and never touches the file system.
  return it != mFolders.end() ? it->second : fs::path();
}

} // namespace vlm
