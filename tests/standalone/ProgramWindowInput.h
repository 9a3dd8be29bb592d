// Clicks and wheel turns of real X input into the program window, and the program's own GTK dialogs as a
// user meets them.
#pragma once

#include "standalone/ProgramWindowTestSupport.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace programwindowtest {

// A real left click in the middle of the first element that matches `selector`.
inline void ClickOn(const ProgramWindow& program, const std::string& selector) {
  const Box box = BoxIn(program, selector);
  ASSERT_TRUE(box.Shown()) << selector;
  PointAt(program, box.CentreX(), box.CentreY());
  ASSERT_TRUE(Xdotool("click 1"));
  keeltest::Pump(250);
}

// Notches of the real mouse wheel where the pointer is: up for positive counts.
inline void TurnWheel(int notches) {
  for (int i = 0; i < std::abs(notches); ++i) {
    ASSERT_TRUE(Xdotool(notches > 0 ? "click 4" : "click 5"));
    keeltest::Pump(120);
  }
  keeltest::Pump(300);
}

// Acts on a dialog of the program once it shows. The program runs its dialogs modally inside the page
// message that asked for them, so the test's step runs from the dialog's own main loop; a step returns false
// to be tried again on the next tick.
class WhenDialogShows {
public:
  WhenDialogShows(GType type, std::function<bool(GtkWidget*)> step) : mType(type), mStep(std::move(step)) {
    mSource = g_timeout_add(50, &WhenDialogShows::Tick, this);
  }
  ~WhenDialogShows() {
    if (mSource)
      g_source_remove(mSource);
  }
  WhenDialogShows(const WhenDialogShows&) = delete;
  WhenDialogShows& operator=(const WhenDialogShows&) = delete;

  bool Done() const { return mSource == 0; }

private:
  static gboolean Tick(gpointer self) {
    auto* watch = static_cast<WhenDialogShows*>(self);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w; w = w->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, watch->mType) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
        found = GTK_WIDGET(w->data);
    g_list_free(windows);
    if (!found || !watch->mStep(found))
      return G_SOURCE_CONTINUE;
    watch->mSource = 0;
    return G_SOURCE_REMOVE;
  }

  GType mType;
  std::function<bool(GtkWidget*)> mStep;
  guint mSource = 0;
};

// Presses a key in a dialog with real input once the window manager has given it the focus; false until then
// (a modal dialog takes the focus as it maps).
inline bool PressKeyIn(GtkWidget* dialog, const std::string& key) {
  if (!gtk_window_is_active(GTK_WINDOW(dialog)))
    return false;
  return Xdotool("key " + key);
}

} // namespace programwindowtest
