// The folders the user chose in the program's folder dialogs during this run: besides the preset library,
// the only places a page message may name as the destination of a bulk import.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

namespace vlm {

// Threads: UI thread only (the dialogs and the page's messages both run there).
class ChosenFolders {
public:
  // Remembers the folder as the dialog named it, with its real path at this moment; a folder whose real
  // path cannot be found is not remembered.
  void Remember(const std::filesystem::path& folder);
  // The real path remembered for a folder named exactly so, or an empty path.
  std::filesystem::path RealPathOf(const std::filesystem::path& folder) const;
  // A folder's name as the two calls above compare it: lexically normal, without a final separator.
  static std::filesystem::path Normal(const std::filesystem::path& folder);

private:
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> mFolders; // as named, real path
};

} // namespace vlm
