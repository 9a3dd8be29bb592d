// The real program killed halfway through writing a factory preset at its first start: no preset is left
// cut short, and the next start completes the library and its record.
#include "ProgramProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "library/FactoryPresetBank.h"
#include "library/FileIO.h"
#include "library/PatchDocument.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::ProgramProcess;
using programtest::Slurp;

// The preset the first start dies in: far enough in that whole presets stand before it.
constexpr int kKilledPreset = 40;

// The browser engine's own leaks would fail the exit code of a sanitizer build; its memory errors still do.
constexpr char kSanitizerOptions[] = "ASAN_OPTIONS=detect_leaks=0";

// Every file under the library by its path relative to it, and its bytes.
std::map<std::string, std::string> LibraryFiles(const fs::path& library) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(library))
    if (!entry.is_directory())
      files[fs::relative(entry.path(), library).generic_string()] = Slurp(entry.path());
  return files;
}

// The paths of the files that do not read as a patch document.
std::string Damaged(const fs::path& library, const std::map<std::string, std::string>& files) {
  std::string damaged;
  for (const auto& [path, bytes] : files) {
    nlohmann::json document;
    std::string error;
    if (!vlm::ReadPatchDocument(library / path, document, error))
      damaged += path + " (" + std::to_string(bytes.size()) + " bytes) ";
  }
  return damaged;
}

TEST(ProgramFactoryPresets, AStartKilledWhileWritingAPresetLeavesNoneCutShortAndTheNextCompletesThem) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "no display";
  const fs::path root = fs::temp_directory_path() / ("vlm-factory-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path library = root / "home" / "Documents" / "Velmora";
  const fs::path record = root / "config" / "Velmora" / "factory-presets.json";
  const fs::path shot = root / "shot.png";
  const auto bank = vlm::FactoryPresetBank();
  {
    ProgramProcess program(root);
    program.SetEnv(std::string("LD_PRELOAD=") + VLM_KILL_SHIM_PATH);
    program.SetEnv("VLM_KILL_LIBRARY=" + library.string());
    program.SetEnv("VLM_KILL_AT_OPEN=" + std::to_string(kKilledPreset));
    // A preloaded library comes before the sanitizer's runtime; that is meant here.
    program.SetEnv(std::string(kSanitizerOptions) + ":verify_asan_link_order=0");
    program.Start({"--screenshot", shot.string()});
    ASSERT_EQ(128 + SIGKILL, program.Wait(120s)) << "the first start was not killed while writing";
  }
  // Where the file system has no unnamed files, the killed writer's temporary file may stand beside the
  // presets until the next start removes it; it is no preset.
  auto afterKill = LibraryFiles(library);
  std::erase_if(afterKill, [](const auto& file) { return !file.first.ends_with(".80p"); });
  EXPECT_EQ("", Damaged(library, afterKill));
  EXPECT_EQ(size_t(kKilledPreset - 1), afterKill.size());

  {
    ProgramProcess program(root);
    program.SetEnv(kSanitizerOptions);
    program.Start({"--screenshot", shot.string()});
    ASSERT_EQ(0, program.Wait(120s));
    EXPECT_NE(std::string::npos, Slurp(program.LogPath()).find("synced (copied=259 kept=39 removed=0)"))
        << Slurp(program.LogPath());
  }
  const auto installed = LibraryFiles(library);
  EXPECT_EQ("", Damaged(library, installed));
  nlohmann::json expectedRecord = nlohmann::json::object();
  std::map<std::string, std::string> expectedFiles;
  for (const vlm::FactoryPresetRow& row : bank) {
    expectedFiles[row.relativePath] = row.documentText;
    expectedRecord[row.relativePath] = "validated";
  }
  EXPECT_TRUE(expectedFiles == installed) << installed.size() << " files";
  nlohmann::json recorded;
  std::string error;
  EXPECT_TRUE(vlm::ReadJsonFile(record, recorded, error)) << error;
  EXPECT_EQ(expectedRecord, recorded);
  fs::remove_all(root);
}

} // namespace
