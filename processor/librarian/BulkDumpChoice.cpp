// The two ways out for a received MKS-80 dump: a MIDI file on disk, or patches decoded by the page.
#include "processor/librarian/BulkDumpChoice.h"

#include <nlohmann/json.hpp>

#include "common/AppFolders.h"
#include "common/Logger.h"
#include "library/Base64Payload.h"
#include "library/BulkDumpFiles.h"
#include "library/FileDialogKinds.h"
#include "library/FileIO.h"
#include "library/PresetLibrary.h"
#include "library/SaveFileChoice.h"

namespace vlm {

namespace fs = std::filesystem;

// Builds the MIDI file before any dialog opens, so a dump that cannot be wrapped is reported
// without asking the user anything. Every outcome is a result under the format-choice operation. A
// dismissed dialog gives "cancelled" with an empty message.
nlohmann::json DispatchMks80DumpAsMidiFile(const std::vector<std::uint8_t>& dump, int datCount,
                                           const DumpFileChooser& chooseFile) {
  constexpr const char* kOperation = "mksBulkDumpFormatChoice";
  // Both a dump with no bytes and a count below one, such as 0, are refused here, so
  // BuildSysExDumpSmf only ever sees a dump that claims at least one DAT.
  if (dump.empty() || datCount < 1)
    return MakeOperationResult(kOperation, "error", "No dump data available");
  const std::vector<std::uint8_t> smf = BuildSysExDumpSmf(dump, datCount);
  if (smf.empty())
    return MakeOperationResult(kOperation, "error", "Failed to build SMF");
  fs::path path;
  std::string error;
  // The dialog opens in the user's documents folder with a backup-style default name. On kRefused
  // the chooser fills error, and that text becomes the message.
  switch (ChooseSaveFile(chooseFile, kMks80DumpFile, Utf8ToPath(GetUserDocumentsFolder()),
                         MakeBackupFileName(), ApplyDumpFileExtension, path, error)) {
  case SaveFileChoice::kCancelled:
    return MakeOperationResult(kOperation, "cancelled", "");
  case SaveFileChoice::kRefused:
    return MakeOperationResult(kOperation, "error", error);
  case SaveFileChoice::kChosen:
    break;
  }
  // The content follows the name: a ".syx" file holds the raw messages, a ".mid" file the MIDI file.
  const std::vector<std::uint8_t> file = DumpFileContent(path, smf);
  // A failed write is reported as an error; the format-choice caller then puts the dump back so
  // the user can try again.
  if (!WriteFileBytes(path, file.data(), file.size(), error))
    return MakeOperationResult(kOperation, "error", error);
  nlohmann::json result = MakeOperationResult(kOperation, "ok", "");
  result["filePath"] = PathToUtf8(path);
  result["datMessages"] = datCount;
  GetLogger().Log("DispatchMks80DumpAsMidiFile: wrote %zu bytes to %s", file.size(),
                  PathToUtf8(path).c_str());
  return result;
}

// Writes nothing itself: the raw dump goes to the page as base64 under "data", together with the
// chosen folder, and the page decodes and saves the patches there.
nlohmann::json ImportMksDump(const std::vector<std::uint8_t>& dump, int datCount,
                             const DumpFolderChooser& chooseFolder) {
  constexpr const char* kOperation = "importMksDump";
  fs::path folder;
  // A missing chooser is treated like a dismissed dialog, so the result is "cancelled" and not an
  // error.
  if (!chooseFolder || !chooseFolder(Utf8ToPath(GetUserDocumentsFolder()),
                                     "Choose destination folder for received MKS-80 Patches (.80p)", folder))
    return MakeOperationResult(kOperation, "cancelled", "");
  nlohmann::json result = MakeOperationResult(kOperation, "ok", "");
  result["data"] = EncodeBase64(dump.data(), dump.size());
  result["patchFolderPath"] = PathToUtf8(folder);
  result["sourceName"] = "MKS-80 MIDI dump";
  result["datMessages"] = datCount;
  return result;
}

} // namespace vlm
