// Installs the factory bank into the preset library once, respecting what the user deleted or saved.
#pragma once

#include <filesystem>
#include <span>

#include "library/FactoryPresetBank.h"

namespace vlm {

struct FactoryPresetSyncCounts {
  int copied = 0;
  int kept = 0;
  int removed = 0;
  int notWritten = 0; // missing or cut short, and the write failed: tried again by the next process
};

// Threads: UI thread, once per process (the caller keeps the once).
// The sync against the record file {relative path: "validated" | "removed"}: a patch document that reads
// whole, or anything else that is not a regular file, is never touched; a regular file that is no patch
// document (one cut short by a crash) is written again; a preset that was installed and has gone stays
// gone; a preset that cannot be written is not recorded (so the next process tries again), and the log
// says how many and why. Each preset is written whole or not at all.
FactoryPresetSyncCounts SyncFactoryPresets(const std::filesystem::path& root,
                                           const std::filesystem::path& recordPath,
                                           std::span<const FactoryPresetRow> bank);
// The product's bank with the record factory-presets.json in the per-user settings folder.
void FactoryPresets(const std::filesystem::path& root);

} // namespace vlm
