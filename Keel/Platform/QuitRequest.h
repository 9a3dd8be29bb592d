// A quit asked for from outside the windows (a termination signal) while dialogs may be open: every open
// modal dialog ends with its close answer, later ones answer so at once, and the quit itself runs only once
// the stack has unwound to the main loop, so that nothing it deletes is still at work below a dialog.
#pragma once

#include <functional>

namespace keel {

// Threads: UI thread only.

// Ends every open modal dialog with its close answer; from now on RunModalDialog answers at once.
void RequestQuit();
bool QuitRequested();
// Runs a modal dialog (a GtkDialog*) to its answer; closeAnswer, as if it were closed by its window frame,
// when a quit is requested before or while it runs.
int RunModalDialog(void* dialog, int closeAnswer);
// Runs fn from the main loop's own level, with no callback and no dialog's loop on the stack: at once when
// called there, else soon after the stack unwinds to it. Never while the main loop does not run.
void RunWhenUnwound(std::function<void()> fn);

} // namespace keel
