// Factory preset sync: first install, keeping what exists, remembering deletions, retrying what could not
// be written; and the shipped bank's form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/Logger.h"
#include "library/FactoryPresets.h"
#include "library/FileIO.h"
#include "library/PatchDocument.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path ProcessDir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("velmora-factory-" + std::to_string(::getpid()));
    fs::create_directories(d);
    ::setenv("TMPDIR", d.c_str(), 1); // the log goes here
    return d;
  }();
  return dir;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A complete patch document of the shipped bank: what the sync installs and a user saves alike.
std::string Document(size_t index) {
  return vlm::FactoryPresetBank()[index].documentText;
}

class FactoryPresets : public ::testing::Test {
protected:
  void SetUp() override {
    base = ProcessDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(base);
    root = base / "Velmora";
    record = base / "config" / "factory-presets.json";
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(base); }

  vlm::FactoryPresetSyncCounts Sync() { return vlm::SyncFactoryPresets(root, record, bank); }
  json Record() const {
    json value;
    std::string error;
    return vlm::ReadJsonFile(record, value, error) ? value : json();
  }
  static std::string LastLogLine() {
    const std::string log = ReadText(ProcessDir() / "velmora.log");
    const size_t end = log.rfind('\n');
    const size_t start = log.rfind('\n', end - 1);
    return log.substr(start + 1, end - start - 1);
  }

  std::vector<vlm::FactoryPresetRow> bank = {
      {"Bass/One.80p", Document(0)}, {"Bass/Two.80p", Document(1)}, {"- Mine/Three.80p", Document(2)}};
  fs::path base, root, record;
};

void ExpectCounts(const vlm::FactoryPresetSyncCounts& c, int copied, int kept, int removed) {
  EXPECT_EQ(copied, c.copied);
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(removed, c.removed);
}

TEST_F(FactoryPresets, FirstStartInstallsEverythingAndSecondKeepsIt) {
  ExpectCounts(Sync(), 3, 0, 0);
  EXPECT_EQ(Document(0), ReadText(root / "Bass" / "One.80p")); // byte for byte
  EXPECT_EQ(Document(2), ReadText(root / "- Mine" / "Three.80p"));
  EXPECT_EQ(json::parse(
                R"({"Bass/One.80p":"validated","Bass/Two.80p":"validated","- Mine/Three.80p":"validated"})"),
            Record());
  EXPECT_NE(std::string::npos,
            LastLogLine().find("] FactoryPresets: synced (copied=3 kept=0 removed=0) -> " + record.string()));

  // The user's edit of an installed preset survives the next start.
  std::ofstream(root / "Bass" / "Two.80p", std::ios::binary) << Document(7);
  ExpectCounts(Sync(), 0, 3, 0);
  EXPECT_EQ(Document(7), ReadText(root / "Bass" / "Two.80p"));
}

TEST_F(FactoryPresets, ADeletedPresetIsRememberedAndStaysDeleted) {
  Sync();
  fs::remove(root / "Bass" / "One.80p");
  for (int start = 0; start < 2; ++start) {
    ExpectCounts(Sync(), 0, 2, 1);
    EXPECT_FALSE(fs::exists(root / "Bass" / "One.80p"));
    EXPECT_EQ("removed", Record()["Bass/One.80p"]);
  }
  // A file at the path again makes the row validated again.
  std::ofstream(root / "Bass" / "One.80p") << Document(7);
  ExpectCounts(Sync(), 0, 3, 0);
  EXPECT_EQ("validated", Record()["Bass/One.80p"]);
  EXPECT_EQ(Document(7), ReadText(root / "Bass" / "One.80p"));
}

// What stands at a factory preset's path, before and after a sync.
enum class At { kNothing, kCutShort, kFactoryDocument, kUsersDocument, kUsersLink };

// What a sync decides for one row, by what stands at its path and what the record says of it.
struct RowDecision {
  const char* name;
  At before;
  const char* recorded; // the row's value in the record before the sync; "" for none
  At after;
  const char* recordedAfter;
  vlm::FactoryPresetSyncCounts counts;
};

TEST_F(FactoryPresets, EachRowIsInstalledKeptRemovedOrWrittenAgainByWhatStandsAtItsPath) {
  const std::string factory = Document(0), users = Document(7);
  const std::string cutShort = factory.substr(0, factory.size() / 2); // a start killed while writing it
  const RowDecision decisions[] = {
      {"missing, never installed", At::kNothing, "", At::kFactoryDocument, "validated", {1, 0, 0}},
      {"missing after an install", At::kNothing, "validated", At::kNothing, "removed", {0, 0, 1}},
      {"missing and removed before", At::kNothing, "removed", At::kNothing, "removed", {0, 0, 1}},
      {"cut short, not recorded yet", At::kCutShort, "", At::kFactoryDocument, "validated", {1, 0, 0}},
      {"cut short, recorded", At::kCutShort, "validated", At::kFactoryDocument, "validated", {1, 0, 0}},
      {"the user's whole document", At::kUsersDocument, "", At::kUsersDocument, "validated", {0, 1, 0}},
      {"the user's, once removed", At::kUsersDocument, "removed", At::kUsersDocument, "validated", {0, 1, 0}},
      {"the user's dangling link", At::kUsersLink, "", At::kUsersLink, "validated", {0, 1, 0}},
  };
  const fs::path target = root / "Bass" / "One.80p";
  const auto put = [&](At at) {
    fs::create_directories(target.parent_path());
    if (at == At::kUsersLink)
      fs::create_symlink(base / "nowhere", target);
    else if (at != At::kNothing)
      std::ofstream(target, std::ios::binary) << (at == At::kCutShort ? cutShort : users);
  };
  const auto what = [&] {
    if (fs::is_symlink(target)) // a write through it would have made "nowhere" a file
      return fs::exists(base / "nowhere") ? At::kFactoryDocument : At::kUsersLink;
    if (!fs::exists(target))
      return At::kNothing;
    const std::string bytes = ReadText(target);
    return bytes == factory ? At::kFactoryDocument : bytes == users ? At::kUsersDocument : At::kCutShort;
  };
  bank = {{"Bass/One.80p", factory}};
  for (const RowDecision& d : decisions) {
    SCOPED_TRACE(d.name);
    fs::remove_all(base);
    fs::create_directories(record.parent_path());
    std::ofstream(record) << (*d.recorded ? json{{"Bass/One.80p", d.recorded}} : json::object());
    put(d.before);
    ExpectCounts(Sync(), d.counts.copied, d.counts.kept, d.counts.removed);
    EXPECT_EQ(int(d.after), int(what()));
    const json recordedAfter = {{"Bass/One.80p", d.recordedAfter}};
    EXPECT_EQ(recordedAfter, Record());
  }
}

// Makes folder read-only for this process alone; answers the error a write into it then meets, or 0.
int MakeReadOnly(const fs::path& folder) {
  if (::geteuid() != 0)
    return ::chmod(folder.c_str(), 0555) == 0 ? EACCES : 0;
  // Root writes through permissions: a read-only mount of the folder that only this process sees.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return 0;
  return EROFS;
}

TEST_F(FactoryPresets, RowsThatCannotBeWrittenAreNotRecordedAndAreRetried) {
  // A root that cannot take files: nothing is installed, nothing recorded, and the next start tries again.
  fs::remove_all(root);
  std::ofstream(root) << "a file where the library folder should be";
  const vlm::FactoryPresetSyncCounts counts = Sync();
  ExpectCounts(counts, 0, 0, 0);
  EXPECT_EQ(3, counts.notWritten);
  EXPECT_EQ(json::object(), Record());
  EXPECT_NE(std::string::npos, LastLogLine().find("synced (copied=0 kept=0 removed=0)"));
  EXPECT_NE(std::string::npos, ReadText(ProcessDir() / "velmora.log")
                                   .find("FactoryPresets: 3 of 3 presets not written (Failed to create "
                                         "destination folder: " +
                                         (root / "Bass").string() + " (Not a directory))"));
  fs::remove(root);
  fs::create_directories(root);
  ExpectCounts(Sync(), 3, 0, 0);
}

TEST_F(FactoryPresets, OnAReadOnlyHomeTheLogSaysWhyNothingWasWritten) {
  fs::remove_all(root);                      // the documents folder could not be made either
  GetLogger().Log("test: a read-only home"); // the log is open before the child writes to it
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int reason = MakeReadOnly(base);
    if (reason == 0)
      ::_exit(0);
    Sync();
    ::_exit(reason);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(base.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 0)
    GTEST_SKIP() << "no way to make a folder read-only here";
  const std::string log = ReadText(ProcessDir() / "velmora.log");
  EXPECT_NE(std::string::npos,
            log.find("FactoryPresets: 3 of 3 presets not written (Failed to create destination folder: " +
                     (root / "Bass").string() + " (" + std::strerror(WEXITSTATUS(status)) + "))"))
      << log;
  EXPECT_NE(std::string::npos, log.rfind("synced (copied=0 kept=0 removed=0)"));
  ExpectCounts(Sync(), 3, 0, 0); // writable again: the next start installs them
}

TEST_F(FactoryPresets, AWriteCutShortLeavesNoFileAndNoRecordAndIsRetried) {
  // A file-size limit stands for a full disk: the large row cannot be written whole.
  json largeDocument = json::parse(Document(3));
  largeDocument["notes"] = std::string(64 * 1024, 'x');
  const std::string large = vlm::JsonFileText(largeDocument);
  bank = {{"Bass/One.80p", Document(0)}, {"Pads/Large.80p", large}, {"Pads/Two.80p", Document(1)}};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the process
    const rlimit limit{16 * 1024, 16 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const vlm::FactoryPresetSyncCounts c = Sync();
    ::_exit(c.copied == 2 && c.kept == 0 && c.removed == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "Pads" / "Large.80p")));
  EXPECT_EQ(json::parse(R"({"Bass/One.80p":"validated","Pads/Two.80p":"validated"})"), Record());
  // The next start, with room again, installs it whole.
  ExpectCounts(Sync(), 1, 2, 0);
  EXPECT_EQ(large, ReadText(root / "Pads" / "Large.80p"));
}

TEST_F(FactoryPresets, MalformedRecordsCountAsEmptyAndUnknownRowsAreDropped) {
  for (const char* text : {"not json", "[1,2]", R"({"Bass/One.80p": 5, "Gone/Old.80p": "validated"})"}) {
    fs::remove_all(root);
    fs::create_directories(record.parent_path());
    std::ofstream(record) << text;
    ExpectCounts(Sync(), 3, 0, 0);
    EXPECT_FALSE(Record().contains("Gone/Old.80p")) << text;
  }
  // A record that cannot be written is logged; the sync itself still ran.
  fs::remove_all(record.parent_path());
  std::ofstream(record.parent_path()) << "blocked";
  fs::remove_all(root);
  ExpectCounts(Sync(), 3, 0, 0);
  const std::string log = ReadText(ProcessDir() / "velmora.log");
  EXPECT_NE(std::string::npos,
            log.find("FactoryPresets: state save failed (Failed to create destination folder: "));
}

// The shipped bank's form: 298 rows in 10 folders of 6 to 110 presets, two of them "- " folders, ASCII
// paths one folder deep, every row a complete patch document as the program writes files.
TEST(FactoryPresetBank, HasTheShippedFormAndCompleteDocuments) {
  const auto bank = vlm::FactoryPresetBank();
  ASSERT_EQ(298u, bank.size());
  std::set<std::string> paths;
  std::map<std::string, int> folders;
  std::set<int> keyModes;
  for (const auto& row : bank) {
    EXPECT_TRUE(paths.insert(row.relativePath).second) << row.relativePath;
    const size_t slash = row.relativePath.find('/');
    ASSERT_NE(std::string::npos, slash) << row.relativePath;
    EXPECT_EQ(std::string::npos, row.relativePath.find('/', slash + 1)) << row.relativePath;
    EXPECT_TRUE(row.relativePath.ends_with(".80p")) << row.relativePath;
    for (const char c : row.relativePath)
      EXPECT_TRUE(c >= 0x20 && c < 0x7f && c != '\\' && c != ':') << row.relativePath;
    ++folders[row.relativePath.substr(0, slash)];

    const json document = json::parse(row.documentText, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << row.relativePath;
    EXPECT_TRUE(vlm::IsPatchDocument(document)) << row.relativePath;
    EXPECT_EQ(1, document["formatVersion"]);
    EXPECT_EQ("1.0.13", document["createdWith"]["version"]);
    EXPECT_FALSE(document.contains("metadata"));
    EXPECT_EQ(78u, document["patch"]["params"].size()) << row.relativePath;
    EXPECT_EQ(51u, document["patch"]["toneA"]["params"].size()) << row.relativePath;
    EXPECT_EQ(51u, document["patch"]["toneB"]["params"].size()) << row.relativePath;
    for (const auto* params : {&document["patch"]["params"], &document["patch"]["toneA"]["params"],
                               &document["patch"]["toneB"]["params"]})
      for (const auto& [key, value] : params->items())
        EXPECT_TRUE(value.is_number() && value >= 0.0 && value <= 1.0) << row.relativePath << " " << key;
    EXPECT_EQ(row.documentText, vlm::JsonFileText(document)); // written as the program writes files
    keyModes.insert(
        static_cast<int>(std::lround(document["patch"]["params"]["patch.keyMode"].get<double>() * 3)));
  }
  EXPECT_EQ(10u, folders.size());
  int dashFolders = 0;
  for (const auto& [folder, count] : folders) {
    EXPECT_TRUE(count >= 6 && count <= 110) << folder << ": " << count;
    dashFolders += folder.starts_with("- ") ? 1 : 0;
  }
  EXPECT_EQ(2, dashFolders);
  EXPECT_EQ((std::set<int>{0, 1, 2, 3}), keyModes); // Whole, both splits and Dual all appear
}

// What the binary carries is the documents of the source tree, byte for byte.
TEST(FactoryPresetBank, CarriesTheRepositoryDocumentsByteForByte) {
  const char* source = std::getenv("VLM_SOURCE_DIR");
  ASSERT_NE(nullptr, source);
  const fs::path folder = fs::path(source) / "resources" / "factory";
  std::set<std::string> onDisk;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".80p")
      onDisk.insert(fs::relative(entry.path(), folder).generic_string());
  std::set<std::string> embedded;
  for (const auto& row : vlm::FactoryPresetBank()) {
    embedded.insert(row.relativePath);
    EXPECT_EQ(ReadText(folder / row.relativePath), row.documentText) << row.relativePath;
  }
  EXPECT_EQ(onDisk, embedded);
}

} // namespace
