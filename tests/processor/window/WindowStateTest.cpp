// The remembered editor size: reading window-state.json (defaults and invalid files with their log lines),
// the save 400 ms after the last change with the file's exact text, and failed writes (retried, given up when
// the editor closes, logged at most 100 times).
#include <gtest/gtest.h>

#include <string>

#include "processor/window/WindowState.h"
#include "tests/processor/SettingsTestSupport.h"

namespace {

using namespace settingstest;
using vlm::EditorSize;
using vlm::WindowState;

// Binds the shared process folders once, during static initialization, so they exist before any
// test in this file runs.
const ProcessFolders& kFolders = Folders();

TEST(WindowState, AMissingFileKeepsTheDefaultSize) {
  const FreshUserFolders user;
  WindowState state;
  // With no file, Load returns an empty optional, and Saved still reports the built-in default of
  // 1180x760.
  EXPECT_FALSE(state.Load().has_value());
  EXPECT_EQ((EditorSize{1180, 760}), state.Saved());
  EXPECT_EQ(1, Count(LogText(), "WindowState: " + user.WindowStateFile().string() +
                                    " not found, using default editor size"));
}

TEST(WindowState, AStoredSizeIsClampedIntoTheLimitsAndSeedsTheEditor) {
  // In each case the width is clamped to at least 910 and the height to at most 100000, and
  // unknown keys such as "other" are ignored. A negative width and a height too large for an int
  // clamp to those same limits.
  const std::pair<const char*, EditorSize> cases[] = {
      {R"({"editorWidth": 1300, "editorHeight": 800})", {1300, 800}},
      {R"({"editorWidth": 100, "editorHeight": 200000, "other": true})", {910, 100000}},
      {R"({"editorWidth": -4000, "editorHeight": 99999999999})", {910, 100000}},
  };
  for (const auto& [text, expected] : cases) {
    const FreshUserFolders user;
    WriteText(user.WindowStateFile(), text);
    WindowState state;
    EXPECT_EQ(expected, state.Load()) << text;
    EXPECT_EQ(expected, state.Saved());
    // This uses EXPECT_LE because the log is shared by every iteration: the second and third cases
    // both log 910x100000, so by the third case that line appears twice.
    EXPECT_LE(1,
              Count(LogText(), "WindowState: seeded new-instance editor size " +
                                   std::to_string(expected.width) + "x" + std::to_string(expected.height)));
  }
}

TEST(WindowState, InvalidStoredSizesFallBackToTheDefaultWithTheirLogLine) {
  const std::string keysLine = "WindowState: missing/invalid size keys, using default";
  // A fractional height, a missing height, a width given as a string and a width written as 1300.0
  // are all rejected with the keys line. The count is taken before each case because the log
  // builds up across iterations.
  for (const char* text : {R"({"editorWidth": 1300, "editorHeight": 700.5})", R"({"editorWidth": 1300})",
                           R"({"editorWidth": "1300", "editorHeight": 800})",
                           R"({"editorWidth": 1300.0, "editorHeight": 800})"}) {
    const FreshUserFolders user;
    WriteText(user.WindowStateFile(), text);
    const int before = Count(LogText(), keysLine);
    WindowState state;
    EXPECT_FALSE(state.Load().has_value()) << text;
    EXPECT_EQ(before + 1, Count(LogText(), keysLine)) << text;
  }
  {
    const FreshUserFolders user;
    // A JSON array parses but is not an object, so the failure line has nothing between its
    // parentheses.
    WriteText(user.WindowStateFile(), "[1300, 800]");
    WindowState state;
    EXPECT_FALSE(state.Load().has_value());
    EXPECT_LE(1, Count(LogText(), "WindowState: load failed/invalid ()"));
  }
  {
    const FreshUserFolders user;
    // Truncated JSON fails to parse, and the parser's message names the file.
    WriteText(user.WindowStateFile(), "{\"editorWidth\": 1300,");
    WindowState state;
    EXPECT_FALSE(state.Load().has_value());
    EXPECT_EQ(1, Count(LogText(), "WindowState: load failed/invalid (Failed to parse JSON: " +
                                      user.WindowStateFile().string() + ")"));
  }
}

TEST(WindowState, ADragIsSavedOnce400MsAfterItStops) {
  const FreshUserFolders user;
  WindowState state;
  state.Load();
  // The first change at 1000 sets the deadline to 1400. The change at 1300 moves it to 1700, so
  // the save at 1699 is not yet due and the save at 1700 writes.
  state.Record(1200, 780, 1000);
  state.Record(1250, 790, 1300); // still moving: the deadline moves with it
  state.Save(false, 1699);
  EXPECT_FALSE(fs::exists(user.WindowStateFile()));
  EXPECT_TRUE(state.IsSavePending());
  state.Save(false, 1700);
  EXPECT_FALSE(state.IsSavePending());
  // The file holds its keys in alphabetical order, indented by two spaces, and ends with a
  // newline.
  EXPECT_EQ("{\n  \"editorHeight\": 790,\n  \"editorWidth\": 1250\n}\n", ReadText(user.WindowStateFile()));
  const std::string savedLine =
      "WindowState: saved editor size 1250x790 to " + user.WindowStateFile().string();
  EXPECT_EQ(1, Count(LogText(), savedLine));
  // With nothing pending, a save writes nothing and logs nothing, and recording the size that is
  // already saved schedules nothing.
  state.Save(false, 5000);
  state.Record(1250, 790, 5000); // the saved size again: nothing to do
  EXPECT_FALSE(state.IsSavePending());
  EXPECT_EQ(1, Count(LogText(), savedLine));
}

TEST(WindowState, SizesThatChangeNothingAreNotRecorded) {
  const FreshUserFolders user;
  WindowState state;
  state.Load();
  // The first size equals the saved default, and a zero width or a negative height is ignored, so
  // none of these sets a pending save.
  for (const EditorSize size : {EditorSize{1180, 760}, EditorSize{0, 700}, EditorSize{900, -1}})
    state.Record(size.width, size.height, 0);
  EXPECT_FALSE(state.IsSavePending());
  // Back to the saved size before the deadline: the pending mark is simply cleared.
  state.Record(1300, 800, 0);
  state.Record(1180, 760, 100);
  // The save comes at 1000, after the deadline that 1300x800 would have had, yet it writes no
  // file.
  state.Save(false, 1000);
  EXPECT_FALSE(state.IsSavePending());
  EXPECT_FALSE(fs::exists(user.WindowStateFile()));
}

TEST(WindowState, AForcedSaveWritesAtOnce) {
  const FreshUserFolders user;
  WindowState state;
  state.Load();
  state.Record(1400, 900, 0);
  // A forced save at 10 writes at once, although the 400 ms deadline from the change at 0 has not
  // yet come.
  state.Save(true, 10);
  EXPECT_EQ("{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1400\n}\n", ReadText(user.WindowStateFile()));
}

TEST(WindowState, FailedWritesAreRetriedEachSecondAndGivenUpWhenTheEditorCloses) {
  const FreshUserFolders user;
  // A regular file where the app-data folder should be makes creating the folder fail with "Not a
  // directory".
  WriteText(user.AppData(), "a file where the folder should be");
  const std::string failedLine =
      "WindowState: save failed (Failed to create destination folder: " + user.AppData().string() +
      " (Not a directory))";
  const int before = Count(LogText(), failedLine);
  WindowState state;
  state.Record(1300, 800, 0);
  state.Save(false, 400);
  EXPECT_TRUE(state.IsSavePending());
  // The change at 0 falls due at 400. The save fails there, and the next attempt is scheduled for
  // 400 + 1000 = 1400.
  EXPECT_EQ(1400, state.SaveDeadlineMs());
  state.Save(false, 1399); // not due again yet
  EXPECT_EQ(before + 1, Count(LogText(), failedLine));
  // A forced save tries again before the retry is due. It fails and logs a second line, then drops
  // the pending mark, so the later save at 100000 attempts nothing.
  state.Save(true, 1399); // the editor closes: one last attempt
  EXPECT_EQ(before + 2, Count(LogText(), failedLine));
  EXPECT_FALSE(state.IsSavePending());
  state.Save(false, 100000);
  EXPECT_EQ(before + 2, Count(LogText(), failedLine));
}

TEST(WindowState, RepeatedFailuresLogAtMost100Lines) {
  const FreshUserFolders user;
  WriteText(user.AppData(), "a file where the folder should be");
  const std::string failedLine =
      "WindowState: save failed (Failed to create destination folder: " + user.AppData().string() +
      " (Not a directory))";
  WindowState state;
  state.Record(1300, 800, 0);
  std::int64_t now = 400;
  // Each of the 150 saves comes exactly when the previous failure's retry falls due, so every one
  // attempts a write and fails. Only the first kMaxFailureLines of these failures are logged.
  for (int attempt = 0; attempt < 150; ++attempt, now += WindowState::kRetryDelayMs)
    state.Save(false, now);
  EXPECT_TRUE(state.IsSavePending());
  EXPECT_EQ(WindowState::kMaxFailureLines, Count(LogText(), failedLine));
  // Once writing works again the size is saved, and a later run of failures is reported afresh.
  fs::remove(user.AppData());
  state.Save(false, now);
  EXPECT_FALSE(state.IsSavePending());
  EXPECT_EQ("{\n  \"editorHeight\": 800,\n  \"editorWidth\": 1300\n}\n", ReadText(user.WindowStateFile()));
}

} // namespace
