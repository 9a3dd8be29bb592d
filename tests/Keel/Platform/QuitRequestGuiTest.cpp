// A termination signal while dialogs are open, on a real display: the dialogs close with their close
// answers, and the quit runs only after the code that opened them has returned to the main loop.
#include "Keel/Platform/AppWindow.h"
#include "Keel/Platform/FileDialogs.h"
#include "Keel/Platform/MessageBoxUTF8.h"
#include "Keel/Platform/QuitRequest.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gSteps;
int gBoxAnswer = -1, gLaterAnswer = -1;
bool gFileChosen = true;

} // namespace

TEST(QuitRequestGui, ASignalClosesTheOpenDialogsAndQuitsOnceTheirOpenerHasReturned) {
  if (!gtk_init_check(nullptr, nullptr))
    GTEST_SKIP() << "no display";
  keel::QuitOnTerminationSignals([] {
    gSteps.push_back("quit");
    keel::QuitMainLoop();
  });
  // From the main loop: a file dialog, a box over it, and the signal while both are open.
  keel::RunAfter(0, [] {
    keel::RunAfter(200, [] {
      keel::RunAfter(200, [] { std::raise(SIGTERM); });
      gBoxAnswer = keel::MessageBoxUTF8(nullptr, "Replace it?", "Velmora", keel::kMessageBoxYesNo);
      gSteps.push_back("box closed");
    });
    std::string path;
    gFileChosen = keel::ShowFileDialog(nullptr, {}, path);
    gSteps.push_back("file dialog closed");
    // Opened after the request: answers at once.
    gLaterAnswer = keel::MessageBoxUTF8(nullptr, "Later", "Velmora", keel::kMessageBoxOkCancel);
    gSteps.push_back("opener returned");
  });
  // A quit that never comes still ends the test: the dialogs left open close as a user would close them.
  const guint limit = g_timeout_add(
      10000,
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
          if (GTK_IS_DIALOG(w->data))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
        g_list_free(windows);
        gtk_main_quit();
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  keel::RunMainLoop();
  g_source_remove(limit);

  EXPECT_TRUE(keel::QuitRequested());
  EXPECT_EQ(gSteps,
            (std::vector<std::string>{"box closed", "file dialog closed", "opener returned", "quit"}));
  EXPECT_EQ(gBoxAnswer, keel::kMessageBoxResultNo);
  EXPECT_FALSE(gFileChosen);
  EXPECT_EQ(gLaterAnswer, keel::kMessageBoxResultCancel);
}
