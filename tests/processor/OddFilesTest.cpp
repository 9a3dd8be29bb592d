// Files the processor reads that are no regular file of a sane size (a FIFO, a link to a device, a huge
// file): each reader refuses it at once with a clear error, nothing of the user's changes, and the rest
// of the program goes on with its defaults.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "common/AppFolders.h"
#include "editor/EditorTestSupport.h"
#include "library/FileIO.h"
#include "library/PatchDocument.h"
#include "processor/editor/EditorTags.h"
#include "processor/librarian/VelmoraPresets.h"

namespace {

namespace fs = std::filesystem;
using namespace vlm;
using editortest::RecordingProcessor;
using nlohmann::json;

// Fresh per-user folders for the processor that the test makes.
const auto* const kFolders = ::testing::AddGlobalTestEnvironment(new editortest::FolderEnvironment);

std::string KindOf(const fs::path& path) {
  const fs::file_status s = fs::symlink_status(path);
  return fs::is_symlink(s) ? "link" : fs::is_fifo(s) ? "fifo" : fs::is_regular_file(s) ? "file" : "other";
}

TEST(OddFiles, EveryFileReaderRefusesAFifoOrADeviceAndTheProgramKeepsTheRest) {
  const fs::path settings = fs::path(GetAppDataFolder());
  const fs::path library = fs::path(GetUserDocumentsFolder());
  fs::create_directories(settings);
  fs::create_directories(library / "Mine");
  ASSERT_EQ(::mkfifo((settings / "preferences.json").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((settings / "default-midi-map.vmm").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((settings / "factory-presets.json").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", settings / "window-state.json");
  fs::create_symlink("/dev/zero", settings / "standalone-midi.json");
  ASSERT_EQ(::mkfifo((library / "Mine" / "Fifo.80p").c_str(), 0644), 0);
  std::ofstream(library / "Mine" / "Huge.80p", std::ios::binary)
      << "{\"format\":\"com.velmora.patch\",\"kind\":\"patch\",\"patch\":{}}"
      << std::string(kMaxJsonFileBytes, ' ');
  const std::string good = JsonFileText(ParseInitPatchDocument());
  std::ofstream(library / "Mine" / "Good.80p", std::ios::binary) << good;

  // Construction reads the preferences, the window state, the default MIDI map and the port names.
  const std::string logBefore = editortest::LogText();
  RecordingProcessor rec;
  const std::string log = editortest::LogSince(logBefore);
  EXPECT_NE(std::string::npos, log.find("UIPrefs: load failed (Not a regular file: ")) << log;
  EXPECT_NE(std::string::npos, log.find("WindowState: load failed/invalid (Not a regular file: ")) << log;
  EXPECT_NE(std::string::npos, log.find("MidiMap: default map load failed (Not a regular file: ")) << log;
  EXPECT_NE(std::string::npos, log.find("StandaloneMidi: load failed/invalid (Not a regular file: ")) << log;

  // Listing the library (with the factory sync and its record) works and shows the good patch.
  SendPresetLibrary(*rec.processor);
  const auto trees = rec.Tagged(MsgTag::kPresetLibrary);
  ASSERT_EQ(1u, trees.size());
  EXPECT_NE(std::string::npos, trees[0].payload.find("Mine/Good.80p"));

  const double before = rec.processor->GetParam(0)->Value();
  for (const char* name : {"Mine/Fifo.80p", "Mine/Huge.80p"}) {
    rec.Clear();
    HandlePresetAction(*rec.processor, json{{"operation", "loadPatch"}, {"path", name}}.dump(), {});
    const auto answers = rec.Tagged(MsgTag::kPresetActionResult);
    ASSERT_EQ(1u, answers.size()) << name;
    const json answer = json::parse(answers[0].payload);
    EXPECT_EQ("error", answer["status"]) << name;
    const std::string message = answer["message"].get<std::string>();
    EXPECT_TRUE(message.find("Not a regular file") != std::string::npos ||
                message.find("File is larger than 4 MB") != std::string::npos)
        << message;
  }
  EXPECT_EQ(before, rec.processor->GetParam(0)->Value());

  // Nothing of the user's was replaced; the good patch still loads.
  for (const char* name : {"preferences.json", "default-midi-map.vmm", "factory-presets.json"})
    EXPECT_EQ("fifo", KindOf(settings / name)) << name;
  for (const char* name : {"window-state.json", "standalone-midi.json"})
    EXPECT_EQ("link", KindOf(settings / name)) << name;
  EXPECT_EQ(good, editortest::ReadText(library / "Mine" / "Good.80p"));
  rec.Clear();
  HandlePresetAction(*rec.processor, json{{"operation", "loadPatch"}, {"path", "Mine/Good.80p"}}.dump(), {});
  ASSERT_EQ(1u, rec.Tagged(MsgTag::kPresetActionResult).size());
  EXPECT_EQ("ok", json::parse(rec.Tagged(MsgTag::kPresetActionResult)[0].payload)["status"]);
}

} // namespace
