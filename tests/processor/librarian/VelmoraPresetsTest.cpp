// Preset actions from the page: exact answers, documents saved and loaded back through the thread-safe
// parameter path, loads that fail changing nothing, and page paths and names that never leave the library.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>

#include <nlohmann/json.hpp>

#include "common/AppFolders.h"
#include "common/EParams.h"
#include "library/FactoryPresetBank.h"
#include "library/FileIO.h"
#include "library/Mks80Messages.h"
#include "library/PatchDocument.h"
#include "processor/editor/EditorTags.h"
#include "processor/librarian/BulkDumpChoice.h"
#include "processor/librarian/VelmoraPresets.h"
#include "tests/processor/editor/EditorTestSupport.h"

namespace {

using namespace editortest;
namespace fs = std::filesystem;
using nlohmann::json;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FolderEnvironment);

// All parameters in index order, compared as a whole to show that a failed load changed nothing.
std::vector<double> AllNormalized(Velmora& p) {
  std::vector<double> values;
  for (int i = 0; i < vlm::kNumParams; ++i)
    values.push_back(p.GetParam(i)->GetNormalized());
  return values;
}

// A small tmpfs of its own at a folder, unmounted when the test ends however it ends. Mounting needs root
// (or a mount namespace); where it is refused the test that asks is skipped.
class ScratchMount {
public:
  // MS_NOSUID and MS_NODEV are always set, and flags can add MS_RDONLY. At 64k a few files fill
  // the disk. errno is read right after the call, so the skip message gives mount's own reason.
  ScratchMount(const fs::path& at, unsigned long flags) : mAt(at) {
    fs::create_directories(at);
    mMounted = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags, "size=64k,mode=0755") == 0;
    mError = mMounted ? "" : std::strerror(errno);
  }
  // MNT_DETACH unmounts even if a handle is still open. The folder is then removed, and any error
  // is ignored.
  ~ScratchMount() {
    if (mMounted)
      ::umount2(mAt.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(mAt, ignored);
  }
  // Copies are deleted, so one mount is never unmounted twice.
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool Mounted() const { return mMounted; }
  const std::string& Error() const { return mError; }

private:
  fs::path mAt;
  bool mMounted = false;
  std::string mError;
};

class VelmoraPresets : public ::testing::Test {
protected:
  // A single processor serves the whole executable. It is reset at 64 frames and 48 kHz so
  // ProcessBlock can run.
  static void SetUpTestSuite() {
    rec = new RecordingProcessor; // about 43 MB: one for the whole executable
    rec->processor->SetBlockSize(64);
    rec->processor->SetSampleRate(48000.0);
    rec->processor->OnReset();
  }
  static void TearDownTestSuite() {
    delete rec;
    rec = nullptr;
  }
  // Every parameter goes back to its default before each test. The fixture object is new for each
  // test, so the dialog logs and answers start empty.
  void SetUp() override {
    Velmora& p = *rec->processor;
    for (int i = 0; i < vlm::kNumParams; ++i)
      p.SetParameterValue(i, p.GetParam(i)->GetDefault(true));
    rec->Clear();
    root = Utf8ToPathRoot();
    // Records each dialog's kind, save flag, start folder and proposed name. Scripted answers are
    // used first, one per dialog. After that chosenFile answers every dialog, and an empty one
    // dismisses it.
    dialogs.chooseFile = [this](int kind, bool save, const fs::path& start, const std::string& name,
                                fs::path& path) {
      fileDialogs.push_back({{"kind", kind}, {"save", save}, {"start", start.string()}, {"name", name}});
      if (!answers.empty()) { // a scripted user: one answer per dialog, an empty path dismisses it
        path = answers.front();
        answers.erase(answers.begin());
        return !path.empty();
      }
      if (chosenFile.empty())
        return false;
      path = chosenFile;
      return true;
    };
    // Records the title. chosenFolder answers every folder dialog, and an empty one dismisses it.
    dialogs.chooseFolder = [this](const fs::path&, const std::string& title, fs::path& path) {
      folderTitles.push_back(title);
      if (chosenFolder.empty())
        return false;
      path = chosenFolder;
      return true;
    };
  }
  // The library root the tests expect: the user's documents folder.
  static fs::path Utf8ToPathRoot() { return fs::path(GetUserDocumentsFolder()); }

  // Runs one action and gives its single tag 203 answer.
  json Act(const json& request) { return ActText(request.dump()); }
  // Clears the recorder first, so only this action's messages are seen. If no answer comes, the
  // EXPECT fails and the null json returned makes the caller's comparison fail too.
  json ActText(const std::string& payload) {
    rec->Clear();
    vlm::HandlePresetAction(*rec->processor, payload, dialogs);
    const auto answers = rec->Tagged(vlm::MsgTag::kPresetActionResult);
    EXPECT_EQ(1u, answers.size()) << payload;
    return answers.empty() ? json() : json::parse(answers[0].payload);
  }
  // Creates missing folders. The stream is a temporary, so the file is flushed and closed at the
  // end of the statement.
  void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static inline RecordingProcessor* rec = nullptr;
  vlm::PresetDialogs dialogs;
  std::vector<json> fileDialogs;
  std::vector<std::string> folderTitles;
  fs::path chosenFile, chosenFolder;
  // Scripted dialog answers, used from the front.
  std::vector<fs::path> answers;
  fs::path root;
};

TEST_F(VelmoraPresets, MalformedAndUnknownRequestsAreAnsweredWithTheirOperation) {
  // A non-object, a broken document, a bare string and a comment inside the object all fail to
  // parse. An object without a string operation answers "unknown". Operations match case exactly,
  // so "LoadPatch" is echoed back as unsupported.
  const std::pair<std::string, json> cases[] = {
      {"[1,2]",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
      {"{",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
      {"\"loadPatch\"",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
      {R"({/*c*/"operation":"loadPatch"})",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
      {"{}", {{"operation", "unknown"}, {"status", "error"}, {"message", "Unsupported preset action"}}},
      {R"({"operation":5})",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Unsupported preset action"}}},
      {R"({"operation":"LoadPatch"})",
       {{"operation", "LoadPatch"}, {"status", "error"}, {"message", "Unsupported preset action"}}},
  };
  for (const auto& [payload, expected] : cases)
    EXPECT_EQ(expected, ActText(payload)) << payload;

  // The message path: an empty payload and a real request both reach an answer.
  rec->Clear();
  // Through the message path, an empty payload gets a message of its own. The answers are compared
  // as text, with keys in the sorted order nlohmann::json gives objects by default.
  ASSERT_TRUE(rec->Send(vlm::MsgTag::kPresetAction, ""));
  ASSERT_TRUE(rec->Send(vlm::MsgTag::kPresetAction, R"({"operation":"nope"})"));
  const auto sent = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(R"({"message":"Preset action payload is empty","operation":"unknown","status":"error"})",
            sent[0].payload);
  EXPECT_EQ(R"({"message":"Unsupported preset action","operation":"nope","status":"error"})",
            sent[1].payload);
}

TEST_F(VelmoraPresets, ASavedPatchIsTheExactDocumentAndLoadsBackThroughTheParameters) {
  Velmora& p = *rec->processor;
  p.SetParameterValue(vlm::kKeyMode, 1.0); // Dual
  p.SetParameterValue(17 + 12, 0.25);      // Upper vcf.cutoff
  p.SetParameterValue(66 + 12, 0.75);      // Lower vcf.cutoff
  p.SetParameterValue(118, 0.6);           // an effect value
  const std::vector<double> saved = AllNormalized(p);
  // The expected bytes are built from the processor's state before the save, so the file must
  // match them exactly.
  const std::string expectedText = vlm::JsonFileText(vlm::BuildPatchDocument(p));

  // The dialog answers with a .txt name. The save must write .80p instead and create no .txt file.
  chosenFile = root / "Mine" / "My Patch.txt";
  const json answer = Act({{"operation", "savePatch"}, {"defaultName", "My Patch"}});
  EXPECT_EQ(json::parse(R"({"operation":"savePatch","status":"ok",
                            "fileRef":{"name":"My Patch","path":"Mine/My Patch.80p"}})"),
            answer);
  ASSERT_EQ(1u, fileDialogs.size());
  // The dialog opened as kind 0 for saving, started at the library root and proposed the default
  // name.
  EXPECT_EQ((json{{"kind", 0}, {"save", true}, {"start", root.string()}, {"name", "My Patch"}}),
            fileDialogs[0]);
  EXPECT_EQ(expectedText, ReadText(root / "Mine" / "My Patch.80p"));
  EXPECT_FALSE(fs::exists(root / "Mine" / "My Patch.txt"));
  // The answer comes first, then the tree that now lists the new file.
  ASSERT_EQ(2u, rec->scripts.size());
  // The first script is the answer and the second the library tree; ParseSamfd splits each into
  // tag and payload.
  Samfd first, second;
  ASSERT_TRUE(ParseSamfd(rec->scripts[0], first) && ParseSamfd(rec->scripts[1], second));
  EXPECT_EQ(vlm::MsgTag::kPresetActionResult, first.tag);
  EXPECT_EQ(vlm::MsgTag::kPresetLibrary, second.tag);
  EXPECT_NE(std::string::npos,
            second.payload.find(R"({"isWhole":false,"name":"My Patch","path":"Mine/My Patch.80p"})"));

  // Back to the defaults, then the load restores every value the document names.
  for (int i = 0; i < vlm::kNumParams; ++i)
    p.SetParameterValue(i, p.GetParam(i)->GetDefault(true));
  // One block so the engine takes up the defaults; key mode reads 0 afterwards.
  double* outputs[2];
  std::vector<double> left(64), right(64);
  outputs[0] = left.data();
  outputs[1] = right.data();
  p.ProcessBlock(nullptr, outputs, 64);
  EXPECT_EQ(0, p.GetKeyMode());

  // The answer gives the file reference, tone references of the form embedded:<path>#upper or
  // #lower, and the values it set: 78 + 51 + 51 = 180.
  const json loaded = Act({{"operation", "loadPatch"}, {"path", "Mine/My Patch.80p"}});
  EXPECT_EQ("ok", loaded["status"]);
  EXPECT_FALSE(loaded.contains("message"));
  EXPECT_EQ(json::parse(R"({"name":"My Patch","path":"Mine/My Patch.80p"})"), loaded["fileRef"]);
  EXPECT_EQ(json::parse(R"({"name":"My Patch","path":"embedded:Mine/My Patch.80p#upper","isEmbedded":true})"),
            loaded["upperTone"]);
  EXPECT_EQ("embedded:Mine/My Patch.80p#lower", loaded["lowerTone"]["path"]);
  EXPECT_EQ(78u + 51u + 51u, loaded["values"].size());
  EXPECT_DOUBLE_EQ(0.25, loaded["values"]["29"].get<double>());
  // Every parameter, not only the four changed ones, matches the saved snapshot to within 1e-12.
  for (int i = 0; i < vlm::kNumParams; ++i)
    EXPECT_NEAR(saved[i], p.GetParam(i)->GetNormalized(), 1e-12) << i;
  // The engine hears of it only at the next block, behind the mute.
  EXPECT_TRUE(p.GetMuteRamp().Running());
  // Key mode still reads 0 until the next block has run.
  EXPECT_EQ(0, p.GetKeyMode());
  p.ProcessBlock(nullptr, outputs, 64);
  EXPECT_EQ(3, p.GetKeyMode());
}

TEST_F(VelmoraPresets, FailedLoadsAnswerAnErrorAndChangeNothing) {
  Velmora& p = *rec->processor;
  // tone.80p has the patch format but a different kind, broken.80p is not JSON, and x.80p is a
  // valid patch outside the root.
  WriteFile(root / "tone.80p",
            R"({"format":"com.velmora.patch","kind":"tone","patch":{"params":{"patch.tune":1}}})");
  WriteFile(root / "broken.80p", "{");
  fs::create_directories(root.parent_path() / "Outside");
  WriteFile(root.parent_path() / "Outside" / "x.80p", vlm::JsonFileText(vlm::ParseInitPatchDocument()));
  const std::vector<double> before = AllNormalized(p);
  // Paths are relative to the library root. Empty paths, climbing out with .. (also after a folder
  // or with backslashes), absolute paths and drive letters are all refused before any file is
  // opened.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Invalid patch path"},
      {"../Outside/x.80p", "Invalid patch path"},
      {"a/../../Outside/x.80p", "Invalid patch path"},
      {"..\\Outside\\x.80p", "Invalid patch path"},
      {(root.parent_path() / "Outside" / "x.80p").string(), "Invalid patch path"},
      {"C:\\x.80p", "Invalid patch path"},
      {"missing.80p", "Failed to open file: " + (root / "missing.80p").string()},
      {"broken.80p", "Failed to parse JSON: " + (root / "broken.80p").string()},
      {"tone.80p", "Not a Velmora patch file"},
  };
  for (const auto& [path, message] : cases) {
    // Both load operations refuse each path with the same message.
    for (const char* op : {"loadPatch", "loadTone"}) {
      EXPECT_EQ((json{{"operation", op}, {"status", "error"}, {"message", message}}),
                Act({{"operation", op}, {"path", path}}))
          << op << " " << path;
    }
  }
  // None of the failures above changed any parameter.
  EXPECT_EQ(before, AllNormalized(p));
  // Mistyped members read as their defaults: an empty path.
  EXPECT_EQ("Invalid patch path", Act({{"operation", "loadPatch"}, {"path", 7}})["message"]);
}

TEST_F(VelmoraPresets, BuiltinInitLoadsWithEmbeddedToneReferences) {
  const json answer = Act({{"operation", "loadPatch"}, {"path", "builtin:init"}});
  EXPECT_EQ(json::parse(R"({"name":"Init","path":"builtin:init","isBuiltin":true})"), answer["fileRef"]);
  EXPECT_EQ(json::parse(R"({"name":"Init","path":"embedded:builtin:init#upper","isEmbedded":true})"),
            answer["upperTone"]);
  EXPECT_EQ(json::parse(R"({"name":"Init","path":"embedded:builtin:init#lower","isEmbedded":true})"),
            answer["lowerTone"]);
  // The value of parameter 29 straight from the built-in Init document.
  EXPECT_DOUBLE_EQ(0.7215047647239513, rec->processor->GetParam(17 + 12)->GetNormalized());
}

// With the chain lock on, the load sets parameter 1 to 0.25 but leaves 118 at 0.1, and its answer
// names none of 117 to 161. With the lock off, the same file sets 118 to 0.9.
TEST_F(VelmoraPresets, TheEffectChainLockKeepsTheEffectSlots) {
  Velmora& p = *rec->processor;
  json document = vlm::ParseInitPatchDocument();
  document["patch"]["params"]["patch.fx1.p0"] = 0.9;
  document["patch"]["params"]["patch.tune"] = 0.25;
  WriteFile(root / "fx.80p", vlm::JsonFileText(document));
  p.SetParameterValue(vlm::kFxChainLock, 1.0);
  p.SetParameterValue(118, 0.1);
  const json answer = Act({{"operation", "loadPatch"}, {"path", "fx.80p"}});
  EXPECT_EQ("ok", answer["status"]);
  EXPECT_DOUBLE_EQ(0.1, p.GetParam(118)->GetNormalized());
  EXPECT_DOUBLE_EQ(0.25, p.GetParam(1)->GetNormalized());
  for (int i = 117; i <= 161; ++i)
    EXPECT_FALSE(answer["values"].contains(std::to_string(i))) << i;
  p.SetParameterValue(vlm::kFxChainLock, 0.0);
  Act({{"operation", "loadPatch"}, {"path", "fx.80p"}});
  EXPECT_DOUBLE_EQ(0.9, p.GetParam(118)->GetNormalized());
}

TEST_F(VelmoraPresets, AToneLoadsIntoTheChosenSlotOnly) {
  Velmora& p = *rec->processor;
  json document = vlm::ParseInitPatchDocument();
  document["patch"]["toneA"]["params"]["vcf.cutoff"] = 0.125;
  document["patch"]["toneA"]["params"].erase("lfo1.sync");
  document["patch"]["toneB"]["params"]["vcf.cutoff"] = 0.875;
  WriteFile(root / "Tones" / "Dark.80p", vlm::JsonFileText(document));
  p.SetParameterValue(17 + 12, 0.5);
  p.SetParameterValue(183, 1.0); // Lower lfo1.sync
  // Source upper takes the document's toneA, and slot lower writes it into the Lower parameters.
  const json answer =
      Act({{"operation", "loadTone"}, {"slot", "lower"}, {"source", "upper"}, {"path", "Tones/Dark.80p"}});
  EXPECT_EQ("lower", answer["slot"]);
  EXPECT_EQ(json::parse(R"({"name":"Dark","path":"embedded:Tones/Dark.80p#upper","isEmbedded":true})"),
            answer["fileRef"]);
  EXPECT_DOUBLE_EQ(0.125, p.GetParam(66 + 12)->GetNormalized());
  EXPECT_DOUBLE_EQ(0.5, p.GetParam(17 + 12)->GetNormalized()); // Upper untouched
  // 51 values: 66 to 114 is 49, plus 183 and 184.
  EXPECT_EQ(51u, answer["values"].size());
  EXPECT_TRUE(answer["values"].contains("183")); // a missing sync key is reset to its default
  EXPECT_DOUBLE_EQ(p.GetParam(183)->GetDefault(true), p.GetParam(183)->GetNormalized());
  for (const auto& [key, value] : answer["values"].items()) {
    const int index = std::stoi(key);
    EXPECT_TRUE((index >= 66 && index <= 114) || index == 183 || index == 184) << key;
  }
}

// Of five paths the number 5 is skipped, so four entries come back in order. Any.80p is returned
// as read although it is no patch. A path outside the root gives null.
TEST_F(VelmoraPresets, ReadingDocumentsGivesEachStringPathAnEntry) {
  WriteFile(root / "Any.80p", R"({"anything":true})");
  const json answer = Act({{"operation", "readPatchDocuments"},
                           {"paths", {"builtin:init", 5, "missing.80p", "Any.80p", "../Any.80p"}}});
  ASSERT_EQ(4u, answer["documents"].size());
  EXPECT_EQ(vlm::ParseInitPatchDocument(), answer["documents"][0]["document"]);
  EXPECT_EQ(json::parse(R"({"path":"missing.80p","document":null})"), answer["documents"][1]);
  EXPECT_EQ(json::parse(R"({"path":"Any.80p","document":{"anything":true}})"), answer["documents"][2]);
  EXPECT_EQ(json::parse(R"({"path":"../Any.80p","document":null})"), answer["documents"][3]);
  // paths that is not an array gives an empty list with status ok.
  EXPECT_EQ(json::parse(R"({"operation":"readPatchDocuments","status":"ok","documents":[]})"),
            Act({{"operation", "readPatchDocuments"}, {"paths", "x"}}));
}

TEST_F(VelmoraPresets, DecodedPatchesStayInTheirFolderUnderSafeNames) {
  const fs::path folder = root / "Imported";
  const json request = {{"operation", "bulkImportComplete"},
                        {"patchFolderPath", folder.string()},
                        {"patches",
                         {{{"name", "Brass"}, {"document", {{"a", 1}}}},
                          {{"name", "Brass"}, {"document", {{"a", 2}}}},
                          {{"name", "../../../escape"}, {"document", {{"a", 3}}}},
                          {{"name", "??"}, {"document", {{"a", 4}}}},
                          {{"name", "Bare"}},
                          7}}};
  rec->Clear();
  vlm::HandlePresetAction(*rec->processor, request.dump(), dialogs);
  const auto answers = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(
      (json{{"operation", "bulkImportComplete"},
            {"status", "ok"},
            {"patchesWritten", 6},
            {"patchDir", folder.string()},
            {"fileNames",
             {"Brass.80p", "Brass (2).80p", "......escape.80p", "Patch 4.80p", "Bare.80p", "Patch 6.80p"}},
            {"renamedFiles", {"Brass (2).80p"}}}),
      json::parse(answers[0].payload));
  // One library tree follows the import.
  EXPECT_EQ(1u, rec->Tagged(vlm::MsgTag::kPresetLibrary).size());
  // Two patches of one name: the second takes a free name beside the first.
  EXPECT_EQ("{\n  \"a\": 1\n}\n", ReadText(folder / "Brass.80p"));
  EXPECT_EQ("{\n  \"a\": 2\n}\n", ReadText(folder / "Brass (2).80p"));
  EXPECT_EQ("{}\n", ReadText(folder / "Bare.80p"));
  EXPECT_EQ("{}\n", ReadText(folder / "Patch 6.80p")); // an element that is no object: nameless and empty
  EXPECT_TRUE(fs::exists(folder / "......escape.80p"));
  EXPECT_FALSE(fs::exists(root.parent_path().parent_path() / "escape.80p"));
  // Exactly six files: nothing was written anywhere else.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
  // Without patchFolderPath the import is refused.
  EXPECT_EQ(
      json::parse(
          R"({"operation":"bulkImportComplete","status":"error","message":"patchFolderPath is empty"})"),
      Act({{"operation", "bulkImportComplete"}}));
}

// A bulk import names its folder in the page's message: it writes only into the library or a folder the
// user chose in a folder dialog of this run, opened by its real path, and never replaces a file or writes
// through a link.
TEST_F(VelmoraPresets, ABulkImportWritesOnlyNewFilesInTheLibraryOrAFolderTheUserChose) {
  const fs::path outside = root.parent_path() / "ImportOutside";
  const fs::path chosen = outside / "Chosen";
  const fs::path elsewhere = outside / "Elsewhere";
  const fs::path victim = elsewhere / "victim.txt";
  WriteFile(victim, "victim");
  WriteFile(outside / "dump.syx", "\xF0\x41\xF7");
  fs::create_directories(chosen);
  fs::create_directory_symlink(chosen, outside / "ChosenLink");
  // The user picks the destination in the import's folder dialog.
  chosenFile = outside / "dump.syx";
  // The folder dialog answers the chosen folder. That choice is what later lets bulkImportComplete
  // write there.
  chosenFolder = chosen;
  ASSERT_EQ("ok", Act({{"operation", "importMksDump"}})["status"]);
  // Cleared, so any later dialog is dismissed.
  chosenFile.clear();
  chosenFolder.clear();

  struct Case {
    const char* what;
    fs::path folder;
    std::vector<std::pair<std::string, std::string>> existing; // name, content ("->x": a link to x)
    std::string patch;
    std::string error;                  // empty: written
    std::vector<std::string> fileNames; // the names the answer reports
  };
  // A name of the longest length a file name takes ("é" is two bytes): its numbered form is cut to fit,
  // never inside a character.
  std::string longest = "a";
  // "a" plus 125 two-byte characters is 251 bytes; with ".80p" the file name is 255.
  for (int i = 0; i < 125; ++i)
    longest += "\xC3\xA9";
  // "a" plus 123 characters is 247 bytes; with " (2).80p" (8 bytes) it is 255 again, and the cut
  // falls between characters.
  const std::string longestCut = longest.substr(0, 1 + 2 * 123);
  const Case cases[] = {
      {"a free name in the library", root / "Imports", {}, "Pad", "", {"Pad.80p"}},
      {"a free name in the chosen folder", chosen, {}, "Lead", "", {"Lead.80p"}},
      {"the chosen folder with a final separator", chosen / "", {}, "Bass", "", {"Bass.80p"}},
      {"an existing file keeps its bytes", chosen, {{"11.80p", "keep me"}}, "11", "", {"11 (2).80p"}},
      {"the next free number",
       chosen,
       {{"11.80p", "keep me"}, {"11 (2).80p", "keep me too"}},
       "11",
       "",
       {"11 (3).80p"}},
      {"the longest name's number is made room for",
       chosen,
       {{longest + ".80p", "keep me"}},
       longest,
       "",
       {longestCut + " (2).80p"}},
      {"a link of that name is not written through",
       chosen,
       {{"linked.80p", "->" + victim.string()}},
       "linked",
       "",
       {"linked (2).80p"}},
      {"a dangling link is not written through",
       chosen,
       {{"dangling.80p", "->" + (elsewhere / "new.80p").string()}},
       "dangling",
       "",
       {"dangling (2).80p"}},
      {"a folder never chosen",
       elsewhere,
       {},
       "Away",
       "Import folder was not chosen: " + elsewhere.string(),
       {}},
      {"the chosen folder reached through a link",
       outside / "ChosenLink",
       {},
       "Away",
       "Import folder was not chosen: " + (outside / "ChosenLink").string(),
       {}},
      {"a link in the library leading out",
       root / "OutLink",
       {},
       "Away",
       "Import folder is reached through a link: " + (root / "OutLink").string(),
       {}},
  };
  // Made after the table: a link inside the library to elsewhere, which was never chosen.
  fs::create_directory_symlink(elsewhere, root / "OutLink");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, content] : c.existing) {
      if (content.rfind("->", 0) == 0)
        fs::create_symlink(content.substr(2), c.folder / name);
      else
        WriteFile(c.folder / name, content);
    }
    // One patch per case, whose document records its name.
    const json answer = Act({{"operation", "bulkImportComplete"},
                             {"patchFolderPath", c.folder.string()},
                             {"patches", {{{"name", c.patch}, {"document", {{"p", c.patch}}}}}}});
    if (c.error.empty()) {
      EXPECT_EQ((json{{"operation", "bulkImportComplete"},
                      {"status", "ok"},
                      {"patchesWritten", 1},
                      {"patchDir", c.folder.string()},
                      {"fileNames", c.fileNames},
                      {"renamedFiles", c.existing.empty() ? json::array() : json(c.fileNames)}}),
                answer);
      EXPECT_EQ(vlm::JsonFileText({{"p", c.patch}}), ReadText(c.folder / c.fileNames[0]));
    } else {
      EXPECT_EQ((json{{"operation", "bulkImportComplete"}, {"status", "error"}, {"message", c.error}}),
                answer);
    }
    // What existed keeps its bytes, and links stay links.
    for (const auto& [name, content] : c.existing) {
      if (content.rfind("->", 0) != 0)
        EXPECT_EQ(content, ReadText(c.folder / name)) << name;
      else
        EXPECT_TRUE(fs::is_symlink(c.folder / name)) << name;
    }
    // Each case cleans up, so the next case in the same folder finds only its own entries.
    for (const auto& [name, content] : c.existing)
      fs::remove(c.folder / name);
    for (const std::string& name : c.fileNames)
      fs::remove(c.folder / name);
    // After every case, the file behind the link and the never-chosen folder are untouched.
    EXPECT_EQ("victim", ReadText(victim));
    EXPECT_FALSE(fs::exists(elsewhere / "Away.80p"));
    EXPECT_FALSE(fs::exists(elsewhere / "new.80p"));
  }
  // A chosen folder put aside and replaced by a link to another folder: the real path no longer matches.
  fs::rename(chosen, outside / "Aside");
  // chosen now names a link to elsewhere. The choice was of the real folder, so the import refuses
  // the path as reached through a link.
  fs::create_directory_symlink(elsewhere, chosen);
  EXPECT_EQ((json{{"operation", "bulkImportComplete"},
                  {"status", "error"},
                  {"message", "Import folder is reached through a link: " + chosen.string()}}),
            Act({{"operation", "bulkImportComplete"},
                 {"patchFolderPath", chosen.string()},
                 {"patches", {{{"name", "Away"}, {"document", json::object()}}}}}));
  EXPECT_FALSE(fs::exists(elsewhere / "Away.80p"));
  fs::remove(root / "OutLink");
  fs::remove_all(root / "Imports");
  fs::remove_all(outside);
}

// An import that could not write every patch answers an error naming the patches left out and the system's
// reason, logs it, and keeps what it wrote: on a file system that fills up part way (where the patch being
// written when it fills must not stay behind cut short) and on one mounted read-only.
TEST_F(VelmoraPresets, AnImportThatCouldNotWriteEveryPatchSaysWhichAndWhy) {
  const fs::path full = root / "Full";
  const ScratchMount fullMount(full, 0);
  if (!fullMount.Mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here: " << fullMount.Error();
  WriteFile(full / "filler", std::string(40 * 1024, 'f')); // 24 KB of the 64 KB left
  ASSERT_EQ(40 * 1024, fs::file_size(full / "filler"));
  // Each of the 40 patches is a little over 5000 bytes. With 24 KB free, only a few fit, so the
  // import stops part way.
  json patches = json::array();
  for (int i = 1; i <= 40; ++i) // two pages each: the one being written when the space ends is cut short
    patches.push_back(
        {{"name", "P" + std::to_string(i)}, {"document", {{"n", i}, {"pad", std::string(5000, 'p')}}}});
  const std::string logBefore = LogText();
  rec->Clear();
  vlm::HandlePresetAction(
      *rec->processor,
      json{{"operation", "bulkImportComplete"}, {"patchFolderPath", full.string()}, {"patches", patches}}
          .dump(),
      dialogs);
  const auto answers = rec->Tagged(vlm::MsgTag::kPresetActionResult);
  ASSERT_EQ(1u, answers.size());
  const json answer = json::parse(answers[0].payload);
  EXPECT_EQ("error", answer["status"]);
  // A missing fileNames counts as none written and fails the next check.
  const json fileNames = answer.value("fileNames", json::array());
  const int written = static_cast<int>(fileNames.size());
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 40);
  EXPECT_EQ(written, answer["patchesWritten"]);
  const std::string message = answer.value("message", "");
  // The message starts with the count, the folder, the failures' count and reason, then the first
  // patch left out, numbered from 1: with 4 written it names #5 "P5".
  EXPECT_EQ(0u,
            message.find("Wrote " + std::to_string(written) + " of 40 patches to " + full.string() + "; " +
                         std::to_string(40 - written) + " not written (No space left on device): #" +
                         std::to_string(written + 1) + " \"P" + std::to_string(written + 1) + "\", "))
      << message;
  EXPECT_NE(std::string::npos, message.find(" more")) << message; // a long list is cut short
  // Each patch left out is listed with its number, name and reason; the last is number 40.
  ASSERT_EQ(40u - written, answer.value("notWritten", json::array()).size());
  EXPECT_EQ((json{{"patch", 40}, {"name", "P40"}, {"reason", "No space left on device"}}),
            answer["notWritten"].back());
  // The same message appears in the log written since the import began.
  EXPECT_NE(std::string::npos, LogSince(logBefore).find(message)) << LogSince(logBefore);
  EXPECT_EQ(1u, rec->Tagged(vlm::MsgTag::kPresetLibrary).size()); // the library shows what was written
  // The files written are whole; nothing else is left in the folder.
  for (int i = 1; i <= written; ++i)
    EXPECT_EQ(vlm::JsonFileText(patches[i - 1]["document"]),
              ReadText(full / ("P" + std::to_string(i) + ".80p")))
        << i;
  // The files written plus the filler; a patch file cut short would add one more.
  EXPECT_EQ(written + 1, std::distance(fs::directory_iterator(full), fs::directory_iterator()));

  const fs::path locked = root / "Locked";
  const ScratchMount lockedMount(locked, MS_RDONLY);
  // Asserted, not skipped: the first mount already showed that mounting works here.
  ASSERT_TRUE(lockedMount.Mounted()) << lockedMount.Error();
  // Nothing is written on a read-only disk. Both patches are listed, the second even without a
  // document.
  EXPECT_EQ((json{{"operation", "bulkImportComplete"},
                  {"status", "error"},
                  {"message", "Wrote 0 of 2 patches to " + locked.string() +
                                  "; 2 not written (Read-only file system): #1 \"A\", #2 \"B\""},
                  {"patchesWritten", 0},
                  {"patchDir", locked.string()},
                  {"fileNames", json::array()},
                  {"renamedFiles", json::array()},
                  {"notWritten",
                   {{{"patch", 1}, {"name", "A"}, {"reason", "Read-only file system"}},
                    {{"patch", 2}, {"name", "B"}, {"reason", "Read-only file system"}}}}}),
            Act({{"operation", "bulkImportComplete"},
                 {"patchFolderPath", locked.string()},
                 {"patches", {{{"name", "A"}, {"document", json::object()}}, {{"name", "B"}}}}}));
}

// A write the disk cannot take is told with the system's reason; the file it would have replaced stays
// whole and nothing cut short is left beside it. The export, the received dump's file and the MIDI map.
TEST_F(VelmoraPresets, AWriteToAFullDiskSaysWhyAndKeepsTheOldFile) {
  const fs::path full = root / "Full";
  const ScratchMount fullMount(full, 0);
  if (!fullMount.Mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here: " << fullMount.Error();
  for (const char* name : {"Old.mid", "Old.vmm", "Dump.mid"})
    WriteFile(full / name, "old");
  // The filler asks for the whole 64 KB, so the disk is full before any of the writes below.
  WriteFile(full / "filler", std::string(64 * 1024, 'f')); // cut short where the disk ends
  // The expected error: the path, then the system's reason in parentheses.
  const auto reasonFor = [&full](const char* name) {
    return "Failed to write file: " + (full / name).string() + " (No space left on device)";
  };
  const auto entries = [&full] {
    return std::distance(fs::directory_iterator(full), fs::directory_iterator());
  };
  const auto before = entries();

  // The export tries to replace Old.mid on the full disk.
  chosenFile = full / "Old.mid";
  EXPECT_EQ(
      (json{{"operation", "exportCurrentAsMid"}, {"status", "error"}, {"message", reasonFor("Old.mid")}}),
      Act({{"operation", "exportCurrentAsMid"}, {"data", Base64("\xF0\x41\xF7")}}));

  Velmora& p = *rec->processor;
  // The chooser points the map save at Old.vmm. It is removed right after, so later tests open no
  // file through it.
  p.SetMidiMapFileChooser([&full](bool, std::string& path) {
    path = (full / "Old.vmm").string();
    return true;
  });
  rec->Clear();
  ASSERT_TRUE(rec->Send(vlm::MsgTag::kMidiLearnRequest, R"({"op":"save"})"));
  p.SetMidiMapFileChooser(nullptr);
  const auto mapAnswers = rec->Tagged(vlm::MsgTag::kMidiLearnActionResult);
  ASSERT_EQ(1u, mapAnswers.size());
  EXPECT_EQ((json{{"op", "save"}, {"status", "error"}, {"message", reasonFor("Old.vmm")}}),
            json::parse(mapAnswers[0].payload));

  const std::array<std::uint8_t, vlm::kMksDatDataBytes> data{};
  std::vector<std::uint8_t> dump(vlm::kMksDatLength);
  dump.resize(vlm::BuildDatMessage(0, vlm::kMksFormatType, data, dump.data(), dump.size()));
  // A data message with zero data bytes, saved as a MIDI file through a dialog that answers
  // Dump.mid.
  const json dumpAnswer = vlm::DispatchMks80DumpAsMidiFile(
      dump, 1, [&full](int, bool, const fs::path&, const std::string&, fs::path& path) {
        path = full / "Dump.mid";
        return true;
      });
  EXPECT_EQ(reasonFor("Dump.mid"), dumpAnswer.value("message", "")) << dumpAnswer;

  // All three old files still read "old", and the entry count is unchanged, so no partial or
  // temporary file was left.
  for (const char* name : {"Old.mid", "Old.vmm", "Dump.mid"})
    EXPECT_EQ("old", ReadText(full / name)) << name;
  EXPECT_EQ(before, entries());
}

// A name with nothing left once cleaned is written under the patch's number, and a name taken many times
// over still finds its free number.
TEST_F(VelmoraPresets, APatchWhoseNameCleansToNothingOrIsTakenManyTimesIsStillWritten) {
  const fs::path folder = root / "Nameless";
  const std::string refusedOnly[] = {"*?<>|:\"", std::string(1, '\0'), "/\\", ""};
  json patches = json::array();
  json expected = json::array();
  for (const std::string& name : refusedOnly) {
    // The document is built before push_back runs, so n is the 0-based index while the file number
    // is 1-based: the first name gives n 0 and "Patch 1.80p".
    patches.push_back({{"name", name}, {"document", {{"n", patches.size()}}}});
    expected.push_back("Patch " + std::to_string(patches.size()) + ".80p");
  }
  // No name at all: n is 4 and the file is Patch 5.80p.
  patches.push_back({{"document", {{"n", patches.size()}}}}); // no name at all
  expected.push_back("Patch 5.80p");
  const json answer =
      Act({{"operation", "bulkImportComplete"}, {"patchFolderPath", folder.string()}, {"patches", patches}});
  EXPECT_EQ("ok", answer["status"]) << answer;
  EXPECT_EQ(expected, answer["fileNames"]);
  EXPECT_EQ(json::array(), answer["renamedFiles"]);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(vlm::JsonFileText(patches[i]["document"]), ReadText(folder / expected[i].get<std::string>()));

  // Taken.80p and Taken (2) through Taken (9999) exist, so the two new patches must get 10000 and
  // 10001.
  WriteFile(folder / "Taken.80p", "");
  for (int n = 2; n <= 9999; ++n)
    WriteFile(folder / ("Taken (" + std::to_string(n) + ").80p"), "");
  EXPECT_EQ((json{{"operation", "bulkImportComplete"},
                  {"status", "ok"},
                  {"patchesWritten", 2},
                  {"patchDir", folder.string()},
                  {"fileNames", {"Taken (10000).80p", "Taken (10001).80p"}},
                  {"renamedFiles", {"Taken (10000).80p", "Taken (10001).80p"}}}),
            Act({{"operation", "bulkImportComplete"},
                 {"patchFolderPath", folder.string()},
                 {"patches", {{{"name", "Taken"}}, {{"name", "Taken"}}}}}));
  fs::remove_all(folder);
}

TEST_F(VelmoraPresets, DumpFilesKeepADumpExtensionAndDialogsCanBeDismissed) {
  const std::string data = Base64("\xF0\x41\xF7");
  // .SYX keeps its upper case and .midi is kept. .txt is replaced by .mid, and a bare name gets
  // .mid.
  const std::pair<std::string, std::string> names[] = {
      {"dump.SYX", "dump.SYX"}, {"dump.midi", "dump.midi"}, {"dump.txt", "dump.mid"}, {"plain", "plain.mid"}};
  for (const auto& [chosen, written] : names) {
    chosenFile = root / "Dumps" / chosen;
    const json answer = Act({{"operation", "exportCurrentAsMid"}, {"data", data}, {"defaultName", "Bank"}});
    EXPECT_EQ((json{{"operation", "exportCurrentAsMid"},
                    {"status", "ok"},
                    {"filePath", (root / "Dumps" / written).string()}}),
              answer);
    EXPECT_EQ("\xF0\x41\xF7", ReadText(root / "Dumps" / written));
  }
  EXPECT_EQ("data is empty", Act({{"operation", "exportCurrentAsMid"}})["message"]);
  EXPECT_EQ("base64 decode failed", Act({{"operation", "exportCurrentAsMid"}, {"data", "!!"}})["message"]);

  // Reading a dump for sending, and for import with its destination folder.
  chosenFile = root / "Dumps" / "dump.SYX";
  // loadMksMidForDump returns the file's bytes in base64 with its name. importMksDump also asks
  // for a folder and gives the name without its extension.
  EXPECT_EQ((json{{"operation", "loadMksMidForDump"},
                  {"status", "ok"},
                  {"data", data},
                  {"sourceName", "dump.SYX"},
                  {"filePath", chosenFile.string()}}),
            Act({{"operation", "loadMksMidForDump"}}));
  chosenFolder = root / "Imported";
  EXPECT_EQ((json{{"operation", "importMksDump"},
                  {"status", "ok"},
                  {"data", data},
                  {"patchFolderPath", chosenFolder.string()},
                  {"sourceName", "dump"}}),
            Act({{"operation", "importMksDump"}}));
  // Only the import opened a folder dialog, with this title.
  EXPECT_EQ(std::vector<std::string>{"Choose destination folder for Patches (.80p)"}, folderTitles);

  // Dismissing the folder dialog cancels the import.
  chosenFolder.clear();
  EXPECT_EQ(json::parse(R"({"operation":"importMksDump","status":"cancelled"})"),
            Act({{"operation", "importMksDump"}}));
  // With no file chosen, every file dialog is dismissed and each action answers cancelled.
  chosenFile.clear();
  for (const char* op : {"savePatch", "importMksDump", "loadMksMidForDump"})
    EXPECT_EQ((json{{"operation", op}, {"status", "cancelled"}}), Act({{"operation", op}})) << op;
  EXPECT_EQ("cancelled", Act({{"operation", "exportCurrentAsMid"}, {"data", data}})["status"]);
  chosenFile = root / "Dumps" / "missing.syx";
  EXPECT_EQ("Failed to open file: " + chosenFile.string(),
            Act({{"operation", "loadMksMidForDump"}})["message"]);
}

TEST_F(VelmoraPresets, ANameRenamedAfterTheDialogNeverReplacesAFileUnasked) {
  // The dialog asked about "mine.txt"; the file written would be "mine.80p" (or "mine.mid"), which exists.
  struct Case {
    const char* operation;
    const char* typed;
    const char* renamed;
    int kind;
  };
  // The dialog kind is 0 for patches and 2 for dumps.
  const Case kinds[] = {{"savePatch", "mine.txt", "mine.80p", 0},
                        {"exportCurrentAsMid", "bank.txt", "bank.mid", 2}};
  for (const Case& c : kinds) {
    SCOPED_TRACE(c.operation);
    const fs::path folder = root / "Renamed";
    const fs::path typed = folder / c.typed;
    const fs::path renamed = folder / c.renamed;
    const json request = {{"operation", c.operation}, {"data", Base64("\xF0\x41\xF7")}};
    // The name the written file would take already exists.
    WriteFile(renamed, "keep me");

    // Asked again with the name that would be written; dismissing it writes nothing.
    fileDialogs.clear();
    // The first dialog answers the .txt name. Since the file written would replace an existing
    // one, a second dialog proposes that name, and the empty answer dismisses it.
    answers = {typed, fs::path()};
    EXPECT_EQ("cancelled", Act(request)["status"]);
    ASSERT_EQ(2u, fileDialogs.size());
    EXPECT_EQ((json{{"kind", c.kind}, {"save", true}, {"start", folder.string()}, {"name", c.renamed}}),
              fileDialogs[1]);
    EXPECT_EQ("keep me", ReadText(renamed));

    // The same renamed answer twice: refused with the reason, the file kept.
    answers = {typed, typed};
    // Answering the typed name a second time is refused with the reason.
    const json refused = Act(request);
    EXPECT_EQ("error", refused["status"]);
    EXPECT_EQ("File already exists: " + renamed.string() +
                  " (type the name with its extension to replace it, or choose another name)",
              refused["message"]);
    EXPECT_EQ("keep me", ReadText(renamed));
    EXPECT_FALSE(fs::exists(typed));

    // The name confirmed in the second dialog (which asked before replacing) is written.
    answers = {typed, renamed};
    // Answering with the renamed name confirms the replacement, and the file is written.
    EXPECT_EQ("ok", Act(request)["status"]);
    EXPECT_NE("keep me", ReadText(renamed));

    // A free name after the rule needs no second question.
    fileDialogs.clear();
    // A name whose renamed form is free needs only one dialog.
    answers = {folder / "fresh.txt"};
    EXPECT_EQ("ok", Act(request)["status"]);
    EXPECT_EQ(1u, fileDialogs.size());
  }
}

TEST_F(VelmoraPresets, ALinkOutOfTheLibraryIsRefusedByEveryOperation) {
  // A valid patch outside the library, reached through a file link and a folder link placed inside it.
  const fs::path away = root.parent_path() / "Away";
  WriteFile(away / "Secret.80p", vlm::JsonFileText(vlm::BuildPatchDocument(*rec->processor)));
  fs::create_symlink(away / "Secret.80p", root / "Secret.80p");
  fs::create_directory_symlink(away, root / "AwayLink");
  // Every operation treats both paths as outside: loads are refused, and reading gives a null
  // document.
  for (const char* path : {"Secret.80p", "AwayLink/Secret.80p"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ("Invalid patch path", Act({{"operation", "loadPatch"}, {"path", path}})["message"]);
    EXPECT_EQ("Invalid patch path", Act({{"operation", "loadTone"}, {"path", path}})["message"]);
    const json read = Act({{"operation", "readPatchDocuments"}, {"paths", {path}}});
    EXPECT_EQ((json{{{"path", path}, {"document", nullptr}}}), read["documents"]);
  }
  fs::remove(root / "Secret.80p");
  fs::remove(root / "AwayLink");
  fs::remove_all(away);
}

TEST_F(VelmoraPresets, RefreshSendsOnlyTheTreeWithTheFactoryPresetsInstalled) {
  rec->Clear();
  // A refresh answers only with the tree, not with an action result.
  vlm::HandlePresetAction(*rec->processor, R"({"operation":"refreshLibrary"})", dialogs);
  EXPECT_TRUE(rec->Tagged(vlm::MsgTag::kPresetActionResult).empty());
  const auto trees = rec->Tagged(vlm::MsgTag::kPresetLibrary);
  ASSERT_EQ(1u, trees.size());
  const json tree = json::parse(trees[0].payload);
  EXPECT_EQ(root.string(), tree["presetRoot"]);
  // The built-in Init is the last entry of the tree.
  EXPECT_EQ(json::parse(R"({"name":"Init","path":"builtin:init","isBuiltin":true})"), tree["patches"].back());
  for (const auto& row : vlm::FactoryPresetBank())
    EXPECT_TRUE(fs::exists(root / row.relativePath)) << row.relativePath;
  EXPECT_TRUE(fs::exists(fs::path(GetAppDataFolder()) / "factory-presets.json"));
}

TEST_F(VelmoraPresets, TransfersWithTheMks80GoToTheLibrarian) {
  // Transfer operations answer the way the librarian does: cancel and an empty start answer under
  // dumpMidFileStart.
  EXPECT_EQ(json::parse(R"({"operation":"dumpMidFileStart","status":"cancelled","datMessages":0})"),
            Act({{"operation", "dumpMidFileCancel"}}));
  EXPECT_EQ(json::parse(R"({"operation":"dumpMidFileStart","status":"error","message":"Empty payload"})"),
            Act({{"operation", "dumpMidFileStart"}}));
  rec->Clear();
  vlm::HandlePresetAction(*rec->processor, R"({"operation":"requestMksBulkDump"})", dialogs);
  // A bulk request gives no answer until the dump ends.
  EXPECT_TRUE(rec->Tagged(vlm::MsgTag::kPresetActionResult).empty()); // answered when the dump ends
}

} // namespace
