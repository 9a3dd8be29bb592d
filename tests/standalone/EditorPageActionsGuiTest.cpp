// The editor page's actions in the program's main window under openbox, played with real X input (xdotool)
// as a new user does: a save dismissed in the file dialog changes nothing, the drop-downs open on every click
// and step down their list on wheel-down, and the manual menu says what it could not open.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "common/AppFolders.h"
#include "common/EParams.h"
#include "processor/Velmora.h"
#include "standalone/ProgramWindowInput.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace programwindowtest;
using keeltest::Pump;
using keeltest::PumpUntil;
namespace fs = std::filesystem;

// The system's shared data without its applications: no web browser and no PDF viewer can be found, so the
// manual menu meets the machine it must report on (and never starts a real browser).
void HideApplications(const fs::path& dir) {
  UseLatinFontsOnly(dir);
  const fs::path share = dir / "share";
  fs::create_directories(share);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/usr/share", ignored))
    if (entry.path().filename() != "applications")
      fs::create_directory_symlink(entry.path(), share / entry.path().filename(), ignored);
  ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
  ::unsetenv("BROWSER");
}

using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-actionsgui-", HideApplications));

class EditorPageActionsGui : public RealInputSuite<FolderEnvironment> {
protected:
  void SetUp() override {
    RealInputSuite::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // Whatever a test left open closes as a user closes it.
    Evaluate("(function(){var c=document.querySelector('.menu-catcher');if(c)c.click();return 1;})()");
    // The window has the focus and the pointer comes into it before the first click, as at a user's hand.
    gtk_window_present(program->Top());
    ASSERT_TRUE(PumpUntil([] { return gtk_window_is_active(program->Top()) != FALSE; }, 3000));
    const Box bar = BoxOf(".patch-bar");
    PointAt(bar.left + 4, bar.CentreY());
    Pump(300);
  }

  static void Click(const std::string& selector) { ClickOn(*program, selector); }
  static std::string Text(const std::string& selector) {
    return nlohmann::json::parse(Evaluate("(function(){var e=document.querySelector('" + selector +
                                          "');return e?e.textContent.trim():'';})()"));
  }
  static bool Shown(const std::string& selector) { return BoxOf(selector).Shown(); }
};

// Every file of that name anywhere below the test's folders.
std::vector<fs::path> FilesNamed(const std::string& name) {
  std::vector<fs::path> found;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(FolderEnvironment::Dir(), ignored), end; it != end;
       it.increment(ignored))
    if (it->path().filename() == name)
      found.push_back(it->path());
  return found;
}

TEST_F(EditorPageActionsGui, ASaveAsKeepsTheNameAndTheMarkUntilTheFileIsWritten) {
  struct Case {
    const char* name;
    const char* keyInFileDialog;
    bool saved;
  };
  for (const Case& c : {Case{"Cancelled Again", "Escape", false}, Case{"Saved At Last", "Return", true}}) {
    SCOPED_TRACE(c.keyInFileDialog);
    // A change under the hand: the patch shows as changed.
    const std::string cutoff = ".slider[data-param=\"" +
                               std::to_string(int(vlm::kUpperToneFirst) + int(vlm::kToneVcfCutoff)) + "\"]";
    const Box slider = BoxOf(cutoff + " .slider-body");
    PointAt(slider.CentreX(), slider.CentreY());
    // (The first notches may come before the page holds its baselines: the wheel turns until it shows.)
    for (int notch = 0; notch < 6 && !Shown("[data-testid=modified-mark]"); ++notch)
      TurnWheel(1);
    ASSERT_TRUE(Shown("[data-testid=modified-mark]"));
    const std::string before = Text("[data-testid=patch-name]");

    Click("[data-testid=preset-save-as]");
    ASSERT_TRUE(PumpUntil([] { return Shown("[data-testid=save-as] input"); }, 2000));
    ASSERT_TRUE(Xdotool("key ctrl+a"));
    ASSERT_TRUE(Xdotool(std::string("type --delay 20 '") + c.name + "'"));
    Pump(200);
    // The file dialog opens once the page has asked; it is answered as a user answers it, once it has its
    // folder (a name typed before that may not be taken).
    WhenDialogShows chooser(gtk_file_chooser_dialog_get_type(), [&](GtkWidget* dialog) {
      gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      g_free(path);
      return path && PressKeyIn(dialog, c.keyInFileDialog);
    });
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(PumpUntil([&] { return chooser.Done(); }, 15000)) << "no file dialog";
    // The answer reaches the page a moment after the dialog closed.
    Pump(800);

    const std::string file = std::string(c.name) + ".80p";
    if (c.saved) {
      EXPECT_TRUE(PumpUntil([&] { return Text("[data-testid=patch-name]") == c.name; }, 3000))
          << Text("[data-testid=patch-name]");
      EXPECT_FALSE(Shown("[data-testid=modified-mark]"));
      EXPECT_TRUE(fs::exists(fs::path(GetUserDocumentsFolder()) / file));
    } else {
      EXPECT_EQ(before, Text("[data-testid=patch-name]"));
      EXPECT_TRUE(Shown("[data-testid=modified-mark]"));
      EXPECT_TRUE(FilesNamed(file).empty());
    }
  }
}

TEST_F(EditorPageActionsGui, EverySelectOpensOnEveryClickAndStepsDownItsListOnWheelDown) {
  struct Case {
    const char* what;
    std::string select;
    int index; // its parameter when the wheel steps it, else -1
  };
  const auto param = [](int index) {
    return ".select[data-param=\"" + std::to_string(index) + "\"] .dropdown";
  };
  const std::vector<Case> cases = {
      {"the LFO-1 DIV select", param(vlm::kUpperLfoSyncDiv), vlm::kUpperLfoSyncDiv},
      {"the after-touch DIV select", param(vlm::kLfo2SyncDiv), vlm::kLfo2SyncDiv},
      {"the effect-type select", "[data-testid=fx-type]", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string button = c.select + " .dropdown-button";
    const std::string list = c.select + " .dropdown-list";
    const auto expectOpen = [&](bool open, const char* after) {
      EXPECT_TRUE(PumpUntil([&] { return Shown(list) == open; }, 1500))
          << (open ? "closed" : "still open") << " after " << after;
    };
    // Opened and closed by clicking it, twice over.
    for (int round = 0; round < 2; ++round) {
      Click(button);
      expectOpen(true, "a click on the closed select");
      Click(button);
      expectOpen(false, "a click on the open select");
    }
    if (c.index < 0)
      continue;
    // Wheel-down steps to the next division down the list, wheel-up back up; then it still opens.
    const auto* div = program->processor->GetParam(c.index);
    const double step = 1.0 / (div->GetMax() - div->GetMin());
    const double start = div->GetNormalized();
    const Box box = BoxOf(button);
    PointAt(box.CentreX(), box.CentreY());
    TurnWheel(-2);
    EXPECT_NEAR(start + 2 * step, div->GetNormalized(), 1e-3) << "wheel-down";
    TurnWheel(1);
    EXPECT_NEAR(start + step, div->GetNormalized(), 1e-3) << "wheel-up";
    // Over the open list the wheel is the list's: the division stays as it is.
    Click(button);
    expectOpen(true, "a wheel turn over the select");
    const Box open = BoxOf(list);
    // Over the list itself, near its left edge.
    PointAt(open.left + 8, open.CentreY());
    TurnWheel(-3);
    EXPECT_NEAR(start + step, div->GetNormalized(), 1e-3) << "wheel over the open list";
    Click(button);
    expectOpen(false, "a click on the button after a wheel turn over the list");
    Click(button);
    expectOpen(true, "a wheel turn over it");
    Click(button);
    expectOpen(false, "a click on the open select after a wheel turn");
  }
}

TEST_F(EditorPageActionsGui, TheManualMenuSaysWhatItCouldNotOpen) {
  const std::string pdf = (fs::path(GetDocumentsFolder()) / "Velmora" / "Velmora-Manual-en.pdf").string();
  struct Case {
    const char* what;
    const char* item; // the menu item, counted from 1
    bool pdfThere;
    std::string shown; // what the message must name
  };
  for (const Case& c :
       {Case{"no PDF manual", "2", false, pdf}, Case{"a PDF manual but no viewer", "2", true, pdf},
        Case{"no web browser", "1", false, "https://"}}) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(pdf, ignored);
    if (c.pdfThere) {
      fs::create_directories(fs::path(pdf).parent_path());
      std::ofstream(pdf) << "%PDF-1.4\n";
    }
    std::string text;
    GtkWindow* owner = nullptr;
    WhenDialogShows box(gtk_message_dialog_get_type(), [&](GtkWidget* dialog) {
      if (text.empty()) {
        gchar* primary = nullptr;
        gchar* secondary = nullptr;
        g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
        text = std::string(primary ? primary : "") + "\n" + (secondary ? secondary : "");
        g_free(primary);
        g_free(secondary);
        owner = gtk_window_get_transient_for(GTK_WINDOW(dialog));
      }
      return PressKeyIn(dialog, "Return");
    });
    Click("[data-testid=manual-btn]");
    Click(std::string("[data-testid=manual-menu] .menu-item:nth-child(") + c.item + ")");
    EXPECT_TRUE(PumpUntil([&] { return box.Done(); }, 5000)) << "no message box";
    EXPECT_NE(std::string::npos, text.find(c.shown)) << text;
    EXPECT_EQ(program->Top(), owner);
  }
}

} // namespace
