// Closing the open modal dialogs for a quit, and running the quit once they have returned.
#include "Keel/Platform/QuitRequest.h"

#include <algorithm>
#include <vector>

#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>
#define KEEL_HAVE_GTK 1
#endif

namespace keel {
namespace {

bool gQuitRequested = false;

} // namespace

bool QuitRequested() {
  return gQuitRequested;
}

#ifdef KEEL_HAVE_GTK

namespace {

struct OpenDialog {
  GtkDialog* dialog;
  int closeAnswer;
};

// Innermost last.
std::vector<OpenDialog>& OpenDialogs() {
  static std::vector<OpenDialog> open;
  return open;
}

// A callback dispatched by gtk_main itself; a dialog's loop inside it would count one level deeper.
bool AtMainLoopTop() {
  return gtk_main_level() == 1 && g_main_depth() <= 1;
}

// Often enough that a quit feels immediate once the dialogs have closed.
constexpr unsigned kUnwindPollMs = 20;

} // namespace

void RequestQuit() {
  gQuitRequested = true;
  // Innermost first; a dialog's answer may open or close others, so the list is copied.
  const std::vector<OpenDialog> open = OpenDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    gtk_dialog_response(it->dialog, it->closeAnswer);
}

int RunModalDialog(void* dialog, int closeAnswer) {
  if (gQuitRequested || !dialog)
    return closeAnswer;
  GtkDialog* gtkDialog = GTK_DIALOG(dialog);
  std::vector<OpenDialog>& open = OpenDialogs();
  open.push_back({gtkDialog, closeAnswer});
  const int answer = gtk_dialog_run(gtkDialog);
  const auto mine =
      std::find_if(open.rbegin(), open.rend(), [&](const OpenDialog& o) { return o.dialog == gtkDialog; });
  if (mine != open.rend())
    open.erase(std::next(mine).base());
  return gQuitRequested ? closeAnswer : answer;
}

void RunWhenUnwound(std::function<void()> fn) {
  if (AtMainLoopTop()) {
    fn();
    return;
  }
  auto* heap = new std::function<void()>(std::move(fn));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kUnwindPollMs,
      [](gpointer data) -> gboolean {
        if (!AtMainLoopTop())
          return G_SOURCE_CONTINUE;
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          // Nothing unwinds into GLib.
        }
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

#else

void RequestQuit() {
  gQuitRequested = true;
}

int RunModalDialog(void*, int closeAnswer) {
  return closeAnswer;
}

void RunWhenUnwound(std::function<void()>) {}

#endif

} // namespace keel
