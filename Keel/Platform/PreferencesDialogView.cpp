// GTK window of the Preferences dialog.
#include "Keel/Platform/PreferencesDialogView.h"

#include "Keel/Platform/MessageBoxUTF8.h"
#include "Keel/Platform/QuitRequest.h"
#include "Keel/Platform/UTF8Text.h"

#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace keel {
namespace {

// GTK calls these handlers from C code, so an exception must stop here; a failed change is dropped
// without a report.
template <typename F> void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    // Nothing unwinds into GTK.
  }
}

// Column indices of the MIDI input list store: the check box state, then the device name;
// kColumnCount sizes the store.
enum Column { kCheckedColumn, kNameColumn, kColumnCount };

constexpr int kComboCount = int(PrefsCombo::kCount);

} // namespace

// `shown` and `shownInputs` keep what was last put into the widgets, so Refresh rebuilds a list
// only when its items change. Each entry of `ids` is passed by address as the data of a combo's
// "changed" signal. The array lives as long as the view, so those addresses stay valid.
struct PreferencesDialogView::Impl {
  PreferencesDialogView* self = nullptr;
  std::array<GtkWidget*, kComboCount> combos{};
  std::array<ComboContent, kComboCount> shown{};
  std::array<PrefsCombo, kComboCount> ids{};
  GtkWidget* inputList = nullptr;
  GtkListStore* inputStore = nullptr;
  CheckListContent shownInputs;
  bool updating = false; // set while the window shows the model's state
};

PreferencesDialogView::PreferencesDialogView(IPreferencesDialogModel& model)
    : mModel(model), mImpl(new Impl) {
  mImpl->self = this;
  // Each slot holds its own index, so the signal handler learns which combo changed by
  // dereferencing its data pointer.
  for (int i = 0; i < kComboCount; ++i)
    mImpl->ids[size_t(i)] = PrefsCombo(i);
}

PreferencesDialogView::~PreferencesDialogView() {
  // Destroying the dialog also destroys its child widgets. The list store goes with the tree view,
  // which holds its last reference.
  if (mDialog)
    gtk_widget_destroy(GTK_WIDGET(mDialog));
  delete mImpl;
}

void* PreferencesDialogView::ComboWidget(PrefsCombo which) const {
  // Null for kCount, and also for any combo before Create has built it.
  return which == PrefsCombo::kCount ? nullptr : mImpl->combos[size_t(which)];
}

void* PreferencesDialogView::MidiInputList() const {
  return mImpl->inputList;
}

bool PreferencesDialogView::Create(void* owner) {
  // A second call keeps the existing window, and owner is ignored.
  if (mDialog)
    return true;
  if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr))
    return false;
  GtkWidget* dialog = gtk_dialog_new();
  mDialog = dialog;
  gtk_window_set_title(GTK_WINDOW(dialog), "Preferences");
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (owner)
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(owner));
  gtk_window_set_position(GTK_WINDOW(dialog), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

  // Each combo is recorded in `combos`. The view is found through the "vlm-view" object data, and
  // the combo's id arrives as signal data; the handler needs both.
  auto makeCombo = [this](PrefsCombo which, bool wide) {
    GtkWidget* combo = gtk_combo_box_text_new();
    if (wide) {
      // Long device names are cut at the end rather than widening the dialog.
      gtk_widget_set_size_request(combo, 260, -1);
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
      for (GList* c = cells; c; c = c->next)
        if (GTK_IS_CELL_RENDERER_TEXT(c->data))
          g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
      g_list_free(cells);
    }
    gtk_widget_set_hexpand(combo, TRUE);
    mImpl->combos[size_t(which)] = combo;
    g_signal_connect(combo, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer data) {
                       auto* id = static_cast<PrefsCombo*>(data);
                       Guarded([&] {
                         PreferencesDialogView* view = static_cast<PreferencesDialogView*>(
                             g_object_get_data(G_OBJECT(box), "vlm-view"));
                         // Refresh's own set_active calls emit "changed". Without this check, the
                         // model would be handed its own state back, and AfterUserChange would run
                         // Refresh again from inside Refresh.
                         if (!view || view->mImpl->updating)
                           return;
                         // The combo's active index is passed on unchanged, which is -1 when
                         // nothing is selected.
                         view->mModel.SelectCombo(*id, gtk_combo_box_get_active(box));
                         view->AfterUserChange();
                       });
                     }),
                     &mImpl->ids[size_t(which)]);
    g_object_set_data(G_OBJECT(combo), "vlm-view", this);
    return combo;
  };
  auto label = [](const char* text) {
    GtkWidget* l = gtk_label_new(text);
    gtk_widget_set_halign(l, GTK_ALIGN_START);
    return l;
  };
  auto grid = [] {
    GtkWidget* g = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(g), 6);
    gtk_grid_set_column_spacing(GTK_GRID(g), 8);
    gtk_container_set_border_width(GTK_CONTAINER(g), 8);
    return g;
  };

  // A label with its drop-down list to its right; a wide list spans the rest of the row.
  struct ComboRow {
    const char* text;
    PrefsCombo which;
    int column;
    int row;
    bool wide;
  };
  auto attachRows = [&](GtkWidget* g, std::initializer_list<ComboRow> rows) {
    for (const ComboRow& r : rows) {
      gtk_grid_attach(GTK_GRID(g), label(r.text), r.column, r.row, 1, 1);
      gtk_grid_attach(GTK_GRID(g), makeCombo(r.which, r.wide), r.column + 1, r.row, r.wide ? 3 : 1, 1);
    }
  };

  GtkWidget* audio = grid();
  attachRows(audio, {
                        {"Driver Type", PrefsCombo::kDriver, 0, 0, false},
                        {"Buffer Size", PrefsCombo::kBufferSize, 2, 0, false},
                        {"Input Device", PrefsCombo::kAudioInput, 0, 1, true},
                        {"Output Device", PrefsCombo::kAudioOutput, 0, 2, true},
                        {"Sampling Rate", PrefsCombo::kSampleRate, 0, 3, false},
                        {"Input 1 (L)", PrefsCombo::kInput1, 0, 4, false},
                        {"Input 2 (R)", PrefsCombo::kInput2, 2, 4, false},
                        {"Output 1 (L)", PrefsCombo::kOutput1, 0, 5, false},
                        {"Output 2 (R)", PrefsCombo::kOutput2, 2, 5, false},
                    });

  mImpl->inputStore = gtk_list_store_new(kColumnCount, G_TYPE_BOOLEAN, G_TYPE_STRING);
  mImpl->inputList = gtk_tree_view_new_with_model(GTK_TREE_MODEL(mImpl->inputStore));
  // Only the creator's reference is dropped. The tree view keeps the store alive, and inputStore
  // stays usable while the view exists.
  g_object_unref(mImpl->inputStore); // the tree view holds it
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(mImpl->inputList), FALSE);
  GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(mImpl->inputList), -1, "", toggle, "active",
                                              kCheckedColumn, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(mImpl->inputList), -1, "",
                                              gtk_cell_renderer_text_new(), "text", kNameColumn, nullptr);
  // The toggle renderer does not change the store by itself. The handler flips the model's value,
  // and the following Refresh redraws the check box.
  g_signal_connect(toggle, "toggled", G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, gpointer data) {
                     Guarded([&] {
                       auto* view = static_cast<PreferencesDialogView*>(data);
                       if (view->mImpl->updating)
                         return;
                       // The tree path of a flat list is the row number as text, so "3" gives row
                       // 3. The index is checked against the model's current list before use.
                       const int index = std::atoi(path);
                       const CheckListContent inputs = view->mModel.MidiInputs();
                       if (index < 0 || index >= int(inputs.checked.size()))
                         return;
                       view->mModel.SetMidiInputChecked(index, !inputs.checked[size_t(index)]);
                       view->AfterUserChange();
                     });
                   }),
                   this);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  // A fixed height of 120 pixels; a longer device list scrolls vertically, never horizontally.
  gtk_widget_set_size_request(scroller, -1, 120);
  gtk_container_add(GTK_CONTAINER(scroller), mImpl->inputList);

  GtkWidget* midi = grid();
  // The label and the list span four columns, the width of a label plus a wide combo.
  gtk_grid_attach(GTK_GRID(midi), label("Input Devices"), 0, 0, 4, 1);
  gtk_grid_attach(GTK_GRID(midi), scroller, 0, 1, 4, 1);
  attachRows(midi, {
                       {"Input Channel", PrefsCombo::kMidiInputChannel, 0, 2, false},
                       {"Output Device", PrefsCombo::kMidiOutput, 0, 3, true},
                       {"Output Channel", PrefsCombo::kMidiOutputChannel, 0, 4, false},
                   });

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_box_set_spacing(GTK_BOX(content), 8);
  gtk_container_set_border_width(GTK_CONTAINER(content), 8);
  GtkWidget* audioFrame = gtk_frame_new("Audio Device Settings");
  gtk_container_add(GTK_CONTAINER(audioFrame), audio);
  GtkWidget* midiFrame = gtk_frame_new("MIDI Device Settings");
  gtk_container_add(GTK_CONTAINER(midiFrame), midi);
  gtk_box_pack_start(GTK_BOX(content), audioFrame, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), midiFrame, TRUE, TRUE, 0);

  // Apply has its own large id, distinct from OK (1) and Cancel (2), so Run can tell it apart and
  // keep the dialog open.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Apply", kPreferencesApply);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", kPreferencesOk);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", kPreferencesCancel);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kPreferencesOk);
  // Return presses OK wherever the focus is, so that a focused drop-down list does not take it; a focused
  // button of the dialog presses itself. Escape cancels (the dialog's own close key).
  g_signal_connect(
      dialog, "key-press-event", G_CALLBACK(+[](GtkWidget* window, GdkEventKey* key, gpointer) -> gboolean {
        const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter ||
                           key->keyval == GDK_KEY_ISO_Enter;
        // Return held with a modifier, and every other key, takes GTK's normal handling.
        if (!enter || (key->state & gtk_accelerator_get_default_mod_mask()) != 0)
          return FALSE;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // A dialog button that has the focus keeps Return, so it presses itself rather than OK.
        if (focus && gtk_dialog_get_response_for_widget(GTK_DIALOG(window), focus) != GTK_RESPONSE_NONE)
          return FALSE;
        gtk_dialog_response(GTK_DIALOG(window), kPreferencesOk);
        return TRUE;
      }),
      nullptr);

  // mDialog must be set before this call, since Refresh returns early without it. The widgets show
  // the model's state before the window first appears.
  Refresh();
  // Only the content area is shown here; the dialog itself appears when Run starts its modal loop.
  gtk_widget_show_all(content);
  return true;
}

void PreferencesDialogView::Refresh() {
  if (!mDialog)
    return;
  // Set while the widgets are being filled, so the "changed" and "toggled" handlers ignore the
  // signals that filling emits.
  mImpl->updating = true;
  for (int i = 0; i < kComboCount; ++i) {
    GtkWidget* widget = mImpl->combos[size_t(i)];
    if (!widget)
      continue;
    const ComboContent content = mModel.Combo(PrefsCombo(i));
    ComboContent& shown = mImpl->shown[size_t(i)];
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget);
    // Clearing the combo also clears its selection, so the check below then restores the selected
    // index.
    if (content.items != shown.items) {
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& item : content.items)
        gtk_combo_box_text_append_text(combo, DisplayTextFromBytes(item).c_str());
    }
    // The index is set only when it differs, which avoids an extra "changed" emission for an
    // unchanged combo.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != content.selected)
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), content.selected);
    gtk_widget_set_sensitive(widget, content.enabled);
    shown = content;
  }
  const CheckListContent inputs = mModel.MidiInputs();
  // Rebuilt rows start unchecked; the loop below then sets every check box from the model.
  if (inputs.items != mImpl->shownInputs.items) {
    gtk_list_store_clear(mImpl->inputStore);
    for (const std::string& item : inputs.items) {
      GtkTreeIter iter;
      gtk_list_store_append(mImpl->inputStore, &iter);
      gtk_list_store_set(mImpl->inputStore, &iter, kCheckedColumn, FALSE, kNameColumn,
                         DisplayTextFromBytes(item).c_str(), -1);
    }
  }
  GtkTreeIter iter;
  gboolean more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(mImpl->inputStore), &iter);
  // Rows and flags are walked together and the walk stops at the shorter one. If the model has
  // fewer flags than names, the last rows keep their previous state.
  for (size_t i = 0; more && i < inputs.checked.size(); ++i) {
    gtk_list_store_set(mImpl->inputStore, &iter, kCheckedColumn, inputs.checked[i] ? TRUE : FALSE, -1);
    more = gtk_tree_model_iter_next(GTK_TREE_MODEL(mImpl->inputStore), &iter);
  }
  mImpl->shownInputs = inputs;
  mImpl->updating = false;
}

// The window first shows the model's reaction to the change, then any pending message from the
// model appears as a warning box over the dialog.
void PreferencesDialogView::AfterUserChange() {
  Refresh();
  if (std::optional<DialogMessage> message = mModel.TakeMessage())
    MessageBoxUTF8(mDialog, message->text.c_str(), message->caption.c_str(),
                   kMessageBoxOk | kMessageBoxIconWarning);
}

// Without a successful Create this returns Cancel at once, and the model is not told.
int PreferencesDialogView::Run() {
  if (!mDialog)
    return kPreferencesCancel;
  GtkDialog* dialog = GTK_DIALOG(mDialog);
  for (;;) {
    // A quit request ends the loop as Cancel, so the model's Cancel runs.
    const int response = RunModalDialog(dialog, kPreferencesCancel);
    // Apply hands the changes to the model and then re-enters the modal loop, leaving the dialog
    // open.
    if (response == kPreferencesApply) {
      mModel.Apply();
      AfterUserChange();
      continue;
    }
    if (response == kPreferencesOk) {
      mModel.Ok();
      gtk_widget_hide(GTK_WIDGET(dialog));
      return kPreferencesOk;
    }
    // Cancel, Escape and the close box.
    gtk_widget_hide(GTK_WIDGET(dialog));
    mModel.Cancel();
    return kPreferencesCancel;
  }
}

// Ends the running modal loop with this answer, as a button press would; kPreferencesApply applies
// and keeps the dialog running.
void PreferencesDialogView::Respond(int response) {
  if (mDialog)
    gtk_dialog_response(GTK_DIALOG(mDialog), response);
}

} // namespace keel
