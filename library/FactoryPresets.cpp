// The factory preset sync: install missing bank rows whole, mend those cut short, and remember installs and
// deletions.
#include "library/FactoryPresets.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/AppFolders.h"
#include "common/Logger.h"
#include "library/FileIO.h"
#include "library/PatchDocument.h"

namespace vlm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kValidated = "validated";
constexpr const char* kRemoved = "removed";

nlohmann::json ReadRecord(const fs::path& recordPath) {
  std::error_code ec;
  nlohmann::json previous;
  std::string error;
  if (fs::exists(recordPath, ec) && ReadJsonFile(recordPath, previous, error) && previous.is_object())
    return previous;
  return nlohmann::json::object();
}

bool WasRecorded(const nlohmann::json& previous, const std::string& rel) {
  const auto it = previous.find(rel);
  return it != previous.end() && it->is_string() &&
         (it->get<std::string>() == kValidated || it->get<std::string>() == kRemoved);
}

// What stands at a preset's path, as the sync sees it.
enum class Standing {
  kNothing,       // also when asking fails: the write that follows says why
  kWholeDocument, // a patch document that reads whole: installed earlier, or the user's own
  kCutShort,      // a regular file that is no patch document: a write cut short by a crash
  kUsersEntry,    // a link (even a dangling one), a folder or any other entry: the user's
};

Standing WhatStandsAt(const fs::path& target, std::string_view shipped) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (ec || !fs::exists(status))
    return Standing::kNothing;
  if (!fs::is_regular_file(status))
    return Standing::kUsersEntry;
  // Most files are the shipped document as it was installed, which reads whole: comparing their bytes
  // spares parsing the whole library at every start.
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (ReadFileBytes(target, bytes, error, shipped.size()) &&
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == shipped)
    return Standing::kWholeDocument;
  nlohmann::json document;
  return ReadPatchDocument(target, document, error) ? Standing::kWholeDocument : Standing::kCutShort;
}

// The first reason a row could not be written, and how many could not.
struct WriteFailures {
  int count = 0;
  std::string first;
};

bool Install(const fs::path& target, const std::string& text, ExistingFile existing,
             WriteFailures& failures) {
  std::string error;
  if (WriteFileBytes(target, text.data(), text.size(), error, existing))
    return true;
  if (failures.count++ == 0)
    failures.first = error;
  return false;
}

} // namespace

FactoryPresetSyncCounts SyncFactoryPresets(const fs::path& root, const fs::path& recordPath,
                                           std::span<const FactoryPresetRow> bank) {
  const nlohmann::json previous = ReadRecord(recordPath);
  nlohmann::json next = nlohmann::json::object();
  FactoryPresetSyncCounts counts;
  WriteFailures failures;
  for (const FactoryPresetRow& row : bank) {
    const fs::path target = root / Utf8ToPath(row.relativePath);
    const Standing standing = WhatStandsAt(target, row.documentText);
    if (standing == Standing::kWholeDocument || standing == Standing::kUsersEntry) {
      next[row.relativePath] = kValidated;
      ++counts.kept;
    } else if (standing == Standing::kNothing && WasRecorded(previous, row.relativePath)) {
      next[row.relativePath] = kRemoved;
      ++counts.removed;
    } else {
      // A missing preset only takes a free name, so a file that appeared meanwhile stays as it is; one cut
      // short takes the place of the damaged file.
      const bool cutShort = standing == Standing::kCutShort;
      if (!Install(target, row.documentText, cutShort ? ExistingFile::kReplace : ExistingFile::kKeep,
                   failures))
        continue;
      if (cutShort)
        GetLogger().Log("FactoryPresets: %s did not read whole, written again", row.relativePath.c_str());
      next[row.relativePath] = kValidated;
      ++counts.copied;
    }
  }
  counts.notWritten = failures.count;
  if (failures.count > 0)
    GetLogger().Log("FactoryPresets: %d of %zu presets not written (%s)", failures.count, bank.size(),
                    failures.first.c_str());
  std::string error;
  if (!WriteJsonFile(recordPath, next, error))
    GetLogger().Log("FactoryPresets: state save failed (%s)", error.c_str());
  GetLogger().Log("FactoryPresets: synced (copied=%d kept=%d removed=%d) -> %s", counts.copied, counts.kept,
                  counts.removed, PathToUtf8(recordPath).c_str());
  return counts;
}

void FactoryPresets(const fs::path& root) {
  SyncFactoryPresets(root, Utf8ToPath(GetAppDataFolder()) / "factory-presets.json", FactoryPresetBank());
}

} // namespace vlm
