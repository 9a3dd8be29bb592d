// Modal message box with UTF-8 texts (a GTK message dialog).
#include "Keel/Platform/MessageBoxUTF8.h"

#include "Keel/Platform/QuitRequest.h"
#include "Keel/Platform/UTF8Text.h"

#include <cstdio>

#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>
// Set only when the GTK header is available; it selects the dialog version of MessageBoxUTF8
// below, and without it the version that prints to stderr is built instead.
#define VLM_HAVE_GTK 1
#endif

namespace keel {

// A null text or caption is read as an empty view, so it never stops the pair from taking the
// plain path.
std::pair<std::string, std::string> MessageBoxDisplayTexts(const char* text, const char* caption) {
  const std::string_view t = text ? text : "";
  const std::string_view c = caption ? caption : "";
  if (CheckUTF8(t) == 0 && CheckUTF8(c) == 0)
    return {std::string(t), std::string(c)}; // plain ASCII
  // The reading is chosen for the pair, not for each text: if either one fails the UTF-8 test,
  // both are converted from legacy bytes, so the caption and the body never differ in encoding.
  if (LooksLikeUTF8(t) && LooksLikeUTF8(c))
    return {CleanUTF8(t), CleanUTF8(c)};
  return {UTF8FromLegacyBytes(t), UTF8FromLegacyBytes(c)};
}

#ifdef VLM_HAVE_GTK

int MessageBoxUTF8(void* owner, const char* text, const char* caption, unsigned type) {
  // GTK may not be initialised yet, so it is initialised only when no default display is open; if
  // that fails no box can appear, and the text goes to stderr with the None result.
  if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "MessageBox: no display: %s\n", text ? text : "");
    return kMessageBoxResultNone;
  }
  const auto [shownText, shownCaption] = MessageBoxDisplayTexts(text, caption);
  GtkMessageType icon = GTK_MESSAGE_OTHER;
  // The high nibble holds the icon and the low nibble the buttons; for example 0x34 (YesNo with
  // Warning) gives 0x30, a warning icon, here and 0x4, Yes/No buttons, below.
  switch (type & 0xF0u) {
  case kMessageBoxIconError:
    icon = GTK_MESSAGE_ERROR;
    break;
  case kMessageBoxIconQuestion:
    icon = GTK_MESSAGE_QUESTION;
    break;
  case kMessageBoxIconWarning:
    icon = GTK_MESSAGE_WARNING;
    break;
  case kMessageBoxIconInformation:
    icon = GTK_MESSAGE_INFO;
    break;
  default:
    break;
  }
  // Any widget may stand for its window (the editor's area in a host's window).
  GtkWidget* top = owner && GTK_IS_WIDGET(owner) ? gtk_widget_get_toplevel(GTK_WIDGET(owner)) : nullptr;
  // A widget that is not yet inside a window returns itself as its toplevel, so the window check
  // decides whether the dialog gets a parent or floats free.
  GtkWidget* dialog =
      gtk_message_dialog_new(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_DIALOG_MODAL, icon,
                             GTK_BUTTONS_NONE, "%s", shownText.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), shownCaption.c_str());
  // What closing by the frame, Escape or a quit request answers: Cancel unless the button set
  // below changes it.
  int closeAnswer = kMessageBoxResultCancel;
  switch (type & 0xFu) {
  case kMessageBoxOkCancel:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", kMessageBoxResultCancel, "_OK", kMessageBoxResultOk,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kMessageBoxResultOk);
    break;
  case kMessageBoxYesNoCancel:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", kMessageBoxResultCancel, "_No", kMessageBoxResultNo,
                           "_Yes", kMessageBoxResultYes, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kMessageBoxResultYes);
    break;
  case kMessageBoxYesNo:
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_No", kMessageBoxResultNo, "_Yes", kMessageBoxResultYes,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kMessageBoxResultYes);
    closeAnswer = kMessageBoxResultNo;
    break;
  default:
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", kMessageBoxResultOk);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kMessageBoxResultOk);
    closeAnswer = kMessageBoxResultOk;
    break;
  }
  // Returns closeAnswer without waiting when a quit has been requested.
  const int response = RunModalDialog(dialog, closeAnswer);
  gtk_widget_destroy(dialog);
  // GTK's own negative responses, such as the delete-event one, fall through to closeAnswer; only
  // the ids the buttons carry are passed on.
  if (response == kMessageBoxResultOk || response == kMessageBoxResultCancel ||
      response == kMessageBoxResultYes || response == kMessageBoxResultNo)
    return response;
  return closeAnswer;
}

#else

// Without GTK no box can be shown: the converted texts go to stderr and None is returned, whatever
// the owner and type.
int MessageBoxUTF8(void*, const char* text, const char* caption, unsigned) {
  const auto [shownText, shownCaption] = MessageBoxDisplayTexts(text, caption);
  std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
  return kMessageBoxResultNone;
}

#endif

} // namespace keel
