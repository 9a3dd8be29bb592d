// The page's file actions in the program's main window under openbox, with the real file choosers dismissed
// by a real Escape key (xdotool): a cancel writes no file, shows no error box and leaves the page as it was.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "common/AppFolders.h"
#include "processor/Velmora.h"
#include "standalone/ProgramWindowTestSupport.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace programwindowtest;
using keeltest::Pump;
using keeltest::PumpUntil;

using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-dialogcancel-", UseLatinFontsOnly));

GtkWindow* ShownChooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_WINDOW(w->data);
  g_list_free(windows);
  return found;
}

// Presses Escape in every file chooser the program shows, once it has the keyboard, as a user does.
struct ChooserDismisser {
  int dismissed = 0;
  guint source = 0;

  ChooserDismisser() { source = g_timeout_add(100, &ChooserDismisser::Tick, this); }
  ~ChooserDismisser() { g_source_remove(source); }
  ChooserDismisser(const ChooserDismisser&) = delete;
  ChooserDismisser& operator=(const ChooserDismisser&) = delete;

  static gboolean Tick(gpointer data) {
    auto* self = static_cast<ChooserDismisser*>(data);
    GtkWindow* chooser = ShownChooser();
    if (!chooser)
      return G_SOURCE_CONTINUE;
    const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(chooser))));
    if (!gtk_window_is_active(chooser)) {
      Xdotool("windowactivate " + id);
      return G_SOURCE_CONTINUE;
    }
    if (Xdotool("key --clearmodifiers Escape"))
      ++self->dismissed;
    return G_SOURCE_CONTINUE;
  }
};

// Every file under the user's documents folder, where the choosers start, so that a cancel can be seen to
// write none.
std::set<std::string> UserFiles() {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(GetUserDocumentsFolder(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file())
      files.insert(it->path().string());
  return files;
}

class EditorDialogCancelGui : public RealInputSuite<FolderEnvironment> {
protected:
  static bool Shows(const std::string& selector) {
    return Evaluate("!!document.querySelector('" + selector + "')") == "true";
  }
  static void Click(const std::string& selector) {
    ASSERT_TRUE(Shows(selector)) << selector;
    Evaluate("(function(){document.querySelector('" + selector + "').click();return 1;})()");
  }
  // Clicks what opens a file chooser and dismisses it (and any that follows) with Escape.
  static void ClickAndCancel(const std::string& selector) {
    ChooserDismisser dismisser;
    Click(selector);
    ASSERT_TRUE(PumpUntil([&] { return dismisser.dismissed > 0 && !ShownChooser(); }, 15000))
        << "no file chooser was shown and dismissed for " << selector;
    Pump(400); // the answer reaches the page
  }
  static void OpenSysexPanel() {
    if (!Shows("[data-testid=sysex-panel]"))
      Click("[data-testid=sysex-btn]");
  }
};

TEST_F(EditorDialogCancelGui, ACancelledFileDialogWritesNothingAndLeavesThePageAsItWas) {
  const std::set<std::string> filesBefore = UserFiles();
  const auto noErrorBox = [](const std::string& action) {
    EXPECT_FALSE(Shows("[data-testid=dialog]"))
        << action << ": " << Evaluate("document.querySelector('[data-testid=dialog]').innerText");
  };

  OpenSysexPanel();
  ClickAndCancel("[data-testid=sysex-export-patch]");
  noErrorBox("export of the current patch");

  OpenSysexPanel();
  ClickAndCancel("[data-testid=sysex-import-file]");
  noErrorBox("import of a dump file");

  OpenSysexPanel();
  Click("[data-testid=sysex-dump-mid]");
  ClickAndCancel("[data-testid=dialog] button"); // Continue, then the file chooser
  noErrorBox("a .mid file for the MKS-80");

  // The bank builder stays open with its slots until its file is saved.
  OpenSysexPanel();
  Click("[data-testid=sysex-export-bank]");
  ASSERT_TRUE(PumpUntil([] { return Shows("[data-testid=bank-builder]"); }, 5000));
  ClickAndCancel("[data-testid=bank-create]");
  noErrorBox("export of a bank");
  EXPECT_TRUE(Shows("[data-testid=bank-builder]")) << "the bank builder closed on a cancelled save";
  EXPECT_TRUE(Shows("[data-testid=bank-create]:not([disabled])"));
  Evaluate("(function(){document.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape'}));return 1;})()");

  // A cancelled MIDI map save or load says nothing and keeps the assignments.
  Click("[data-testid=learn-entry]");
  ASSERT_TRUE(PumpUntil([] { return Shows("[data-testid=learn-panel]"); }, 5000));
  program->processor->SetCcAssignment(29, 74);
  for (const char* button : {"Save", "Load"}) {
    ClickAndCancel("[data-testid=learn-panel] .learn-buttons button:nth-child(" +
                   std::string(button[0] == 'S' ? "1" : "2") + ")");
    EXPECT_FALSE(Shows("[data-testid=learn-result]")) << button;
    EXPECT_EQ(74, program->processor->GetCcAssignment(29)) << button;
  }
  Click("[data-testid=learn-close]");

  EXPECT_EQ(filesBefore, UserFiles());
}

} // namespace
