// The preset library: page paths confined to the root, entries and their order, the tree message of a
// small fixture folder, and decoded patches written under safe names, also below a folder the user may
// enter but not list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "library/FileIO.h"
#include "library/PresetLibrary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets a fresh root under the temp folder, named by process id and test name so
// concurrent processes and sibling tests never share one; it is cleared before and after the test.
class PresetLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("velmora-presetlib-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything an earlier run with the same process id and test name left behind, so the
    // tree-listing tests see only what they write.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // Creates the missing parent folders first, then writes the text in binary mode, so the file
  // holds exactly the given bytes.
  void Write(const fs::path& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  fs::path root;
};

TEST_F(PresetLibrary, PagePathsResolveOnlyInsideTheRoot) {
  // Refused forms: empty text, climbs out of the root with slash or backslash, drive-letter and
  // absolute forms, and a double-slash host form.
  const char* refused[] = {"",        "..\\x.80p", "../x.80p",    "a/../../x.80p", "a/..",        "C:",
                           "C:x.80p", "C:\\x.80p", "/etc/passwd", "\\x.80p",       "//host/x.80p"};
  fs::path out;
  for (const char* text : refused)
    EXPECT_FALSE(vlm::ResolveLibraryPath(text, root, out)) << text;
  // The length 10 keeps the embedded NUL in the string, so the resolver sees the whole text and
  // must refuse it rather than read only the part before the NUL.
  EXPECT_FALSE(vlm::ResolveLibraryPath(std::string("a\0/../../x", 10), root, out));

  ASSERT_TRUE(vlm::ResolveLibraryPath("Factory/Bass.80p", root, out));
  EXPECT_EQ(root / "Factory" / "Bass.80p", out);
  // A leading "./" is accepted and dropped: the result is root/Bass.80p.
  ASSERT_TRUE(vlm::ResolveLibraryPath("./Bass.80p", root, out));
  EXPECT_EQ(root / "Bass.80p", out);
  // On Linux a backslash is part of the name.
  ASSERT_TRUE(vlm::ResolveLibraryPath("Pads\\Warm.80p", root, out));
  EXPECT_EQ(root / "Pads\\Warm.80p", out);
}

// The file link and the folder link lead outside the root and are refused; the alias lands inside
// the root and is accepted.
TEST_F(PresetLibrary, LinksInsideTheLibraryDoNotLeadOutOfIt) {
  const fs::path away = root.parent_path() / ("away-" + std::to_string(::getpid()));
  fs::create_directories(away);
  std::ofstream(away / "secret.80p") << "{}";
  fs::create_symlink(away / "secret.80p", root / "Evil.80p");
  fs::create_directory_symlink(away, root / "EvilDir");
  fs::create_directories(root / "Pads");
  std::ofstream(root / "Pads" / "Mine.80p") << "{}";
  fs::create_symlink(root / "Pads" / "Mine.80p", root / "Alias.80p"); // stays inside: allowed
  fs::path out;
  EXPECT_FALSE(vlm::ResolveLibraryPath("Evil.80p", root, out));
  EXPECT_FALSE(vlm::ResolveLibraryPath("EvilDir/secret.80p", root, out));
  // new.80p does not exist; the path is still refused because the folder it lies in resolves
  // outside the root.
  EXPECT_FALSE(vlm::ResolveLibraryPath("EvilDir/new.80p", root, out));
  EXPECT_TRUE(vlm::ResolveLibraryPath("Alias.80p", root, out));
  fs::remove_all(away);
}

TEST_F(PresetLibrary, TheTreeListsOnlyFilesItsPathsLoadAgain) {
  // In C++ "\\" is one backslash, so this is a single file whose name holds a backslash, not a
  // folder.
  Write("Pads\\Warm.80p", R"({"patch":{"params":{"patch.keyMode":0}}})");
  // The fixture names are a byte that is not valid UTF-8, a backslash climb and a drive prefix;
  // the expected tree leaves all of them out.
  Write("bad\xFF name.80p", "{}");
  Write("..\\up.80p", "{}");
  Write("C:drive.80p", "{}");
  const json patches = vlm::ScanPresetTree(root);
  EXPECT_EQ(json::parse(R"([{"name":"Pads\\Warm","path":"Pads\\Warm.80p","isWhole":true}])"), patches);
  // Each listed path must both resolve inside the root and read as JSON, so the tree offers
  // nothing the page could not load again.
  for (const json& entry : patches) {
    fs::path resolved;
    json document;
    std::string error;
    ASSERT_TRUE(vlm::ResolveLibraryPath(entry["path"], root, resolved));
    EXPECT_TRUE(vlm::ReadJsonFile(resolved, document, error)) << error;
  }
}

TEST_F(PresetLibrary, EntriesAreRootRelativeOrMarkedExternal) {
  EXPECT_EQ(json::parse(R"({"name":"Bass","path":"Factory/Bass.80p"})"),
            vlm::MakePresetEntry(root / "Factory" / "Bass.80p", root));
  const fs::path outside = root.parent_path() / "Elsewhere.80p";
  EXPECT_EQ((json{{"name", "Elsewhere"}, {"path", outside.string()}, {"isExternal", true}}),
            vlm::MakePresetEntry(outside, root));
  // A link inside the root that points out of it is outside.
  fs::create_directories(root.parent_path() / ("out-" + std::to_string(::getpid())));
  const fs::path away = root.parent_path() / ("out-" + std::to_string(::getpid()));
  fs::create_directory_symlink(away, root / "link");
  // x.80p need not exist; the link alone places the path outside the root.
  EXPECT_TRUE(vlm::MakePresetEntry(root / "link" / "x.80p", root).contains("isExternal"));
  fs::remove_all(away);

  EXPECT_EQ("Bass", vlm::PatchNameFromPath("Bass.80p"));
  // The stem of the file name ".80p" is the whole name, so it stays ".80p"; an empty file name
  // such as "Factory/" gives "Init".
  EXPECT_EQ(".80p", vlm::PatchNameFromPath(root / ".80p"));
  EXPECT_EQ("Init", vlm::PatchNameFromPath("Factory/"));
}

TEST_F(PresetLibrary, ToneReferencesNameTheirPatchAndSlot) {
  // The path is "embedded:" plus the source entry's path (builtin:init) or "scratch" for an empty
  // entry, then "#" and the slot; an empty name takes the slot's name.
  EXPECT_EQ(json::parse(R"({"name":"lower","path":"embedded:builtin:init#lower","isEmbedded":true})"),
            vlm::MakeToneReference("", vlm::MakeBuiltinInitEntry(), "lower"));
  EXPECT_EQ(json::parse(R"({"name":"Pad","path":"embedded:scratch#upper","isEmbedded":true})"),
            vlm::MakeToneReference("Pad", json::object(), "upper"));
}

TEST_F(PresetLibrary, TreeMessageOfAFixtureFolderIsExact) {
  // Expected below: only .80p and .VLMP files appear, the extension matched in any case; not the
  // .80t, the .json, the folder named like a document or the link to b.80p. Order is by path bytes
  // ('-' < 'O' < 'a', and '.' < '/' puts a.80p before a/z.80p), and Init comes last.
  Write("b.80p", R"({"patch":{"params":{"patch.keyMode":0.3333333333333333}}})");
  Write("a/z.80p", R"({"patch":{"params":{"patch.keyMode":0}}})");
  Write("a.80p", "not json");
  Write("Odd.VLMP", R"({"patch":{"params":{"patch.keyMode":0.1}}})");
  Write("tone.80t", "{}");
  Write("notes.json", "{}");
  Write("- Mine/Lead.80p", R"({"patch":{"params":{}}})");
  fs::create_directory(root / "folder.80p"); // a folder with a document's name is no document
  fs::create_symlink(root / "b.80p", root / "linked.80p");

  const json expected = {{"presetRoot", root.string()}, {"patches", json::parse(R"([
         {"name":"Lead","path":"- Mine/Lead.80p","isWhole":false},
         {"name":"Odd","path":"Odd.VLMP","isWhole":true},
         {"name":"a","path":"a.80p","isWhole":false},
         {"name":"z","path":"a/z.80p","isWhole":true},
         {"name":"b","path":"b.80p","isWhole":false},
         {"name":"Init","path":"builtin:init","isBuiltin":true}])")}};
  // The message is the scanned tree with the Init entry appended, plus presetRoot.
  const json message = vlm::BuildPresetTreeMessage(root);
  EXPECT_EQ(expected, message);
  // Compact, keys in byte order: what the page parses.
  EXPECT_EQ(0u, message.dump().find(
                    "{\"patches\":[{\"isWhole\":false,\"name\":\"Lead\",\"path\":\"- Mine/Lead.80p\"}"));

  // A root that cannot be walked, or an empty one, still gives the Init entry.
  EXPECT_EQ(json::array(), vlm::ScanPresetTree(root / "missing"));
  // A folder with no documents still yields a patches array holding only the Init entry.
  fs::create_directory(root / "empty");
  EXPECT_EQ(json::array({vlm::MakeBuiltinInitEntry()}),
            vlm::BuildPresetTreeMessage(root / "empty")["patches"]);
}

TEST_F(PresetLibrary, DecodedPatchesAreWrittenUnderSafeNamesInsideTheFolder) {
  // Sanitizing removes / : ? " * < > | and NUL but keeps dots, spaces and tabs, so "../../x"
  // becomes "....x".
  EXPECT_EQ("ABC", vlm::SanitizePatchName("A/B:C?"));
  EXPECT_EQ("....etcpasswd", vlm::SanitizePatchName("../../etc/passwd"));
  EXPECT_EQ(" a\tb ", vlm::SanitizePatchName(" a\tb \"*<>|"));
  EXPECT_EQ("ab", vlm::SanitizePatchName(std::string("a\0b", 3)));

  const json document = {{"kind", "patch"}};
  vlm::ImportFolder folder;
  std::string error;
  ASSERT_TRUE(folder.Open(root, root, vlm::ChosenFolders(), error)) << error;
  std::string used, reason;
  EXPECT_TRUE(vlm::WritePatchAsNewFile(folder, "A/B:C?", document, used, reason));
  EXPECT_EQ("ABC.80p", used);
  EXPECT_FALSE(vlm::WritePatchAsNewFile(folder, "??", document, used, reason));
  EXPECT_TRUE(vlm::WritePatchAsNewFile(folder, "../../x", document, used, reason));
  EXPECT_EQ("....x.80p", used);
  EXPECT_TRUE(fs::exists(root / "....x.80p"));
  // ABC.80p already exists, so the new file becomes "ABC (2).80p" and the earlier file keeps its
  // content, as the reads below confirm.
  EXPECT_TRUE(vlm::WritePatchAsNewFile(folder, "ABC", json::object(), used, reason)); // never replaces
  EXPECT_EQ("ABC (2).80p", used);
  json back;
  ASSERT_TRUE(vlm::ReadJsonFile(root / "ABC (2).80p", back, error));
  EXPECT_EQ(json::object(), back);
  ASSERT_TRUE(vlm::ReadJsonFile(root / "ABC.80p", back, error));
  EXPECT_EQ(document, back);
  vlm::ImportFolder notAFolder; // the folder is a file
  EXPECT_FALSE(notAFolder.Open(root / "ABC.80p", root, vlm::ChosenFolders(), error));
  EXPECT_EQ("Failed to open import folder: " + (root / "ABC.80p").string(), error);

  // An empty message leaves the message key out of the result.
  EXPECT_EQ(json::parse(R"({"operation":"x","status":"ok"})"), vlm::MakeOperationResult("x", "ok", ""));
  EXPECT_EQ(json::parse(R"({"operation":"x","status":"error","message":"m"})"),
            vlm::MakeOperationResult("x", "error", "m"));
}

// A folder the user owns may lie below one they may pass through but not list (a shared folder of mode
// 0711, say); the walk to it needs no more than passing through. Root may list anything, so as root the
// writing runs in a child process as "nobody".
TEST_F(PresetLibrary, PatchesAreWrittenBelowAFolderThatCannotBeListed) {
  const fs::path passage = root / "passage";
  const fs::path folder = passage / "mine";
  fs::create_directories(folder);
  const passwd* nobody = ::getpwnam("nobody");
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_NE(nobody, nullptr) << "no user 'nobody' to write as";
    // As root, every folder from the root up to just below "/" must let other users pass through,
    // or nobody cannot reach the folder and the test is skipped.
    for (fs::path above = root; above != above.root_path(); above = above.parent_path()) {
      if ((fs::status(above).permissions() & fs::perms::others_exec) == fs::perms::none)
        GTEST_SKIP() << above << " is closed to other users";
    }
    // The folder goes to nobody so that the child, once it is nobody, can write into it.
    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  // Mode 0111 lets everyone pass through the passage but no one list it.
  ASSERT_EQ(::chmod(passage.c_str(), 0111), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code (the meanings are listed below) and leaves by _exit,
  // so it never runs gtest's exit handlers or the fixture's teardown.
  if (child == 0) {
    // The group is set before the user: once setuid drops root, setgid would be refused.
    if (asRoot && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
      ::_exit(2);
    vlm::ImportFolder imports;
    std::string error, used;
    if (!imports.Open(folder, folder, vlm::ChosenFolders(), error))
      ::_exit(3);
    ::_exit(vlm::WritePatchAsNewFile(imports, "Shared", json{{"kind", "patch"}}, used, error) ? 0 : 4);
  }
  int status = 0;
  // The passage gets its mode 0755 back right after the wait, before any assertion that could end
  // the test, so TearDown can still list and remove it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(passage.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody, 3: not opened, 4: not written";
  EXPECT_TRUE(fs::exists(folder / "Shared.80p"));
}

} // namespace
