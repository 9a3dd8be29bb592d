// GTK main window of the program.
#include "Keel/Platform/AppWindow.h"

#include "Keel/Platform/QuitRequest.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Encodes tightly packed pixel rows into a PNG held in a heap buffer; CaptureEditorToPng treats a
// null return as failure, takes the byte count from outLength and releases the buffer with
// std::free.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int strideBytes, int x, int y,
                                                int n, int* outLength);

namespace keel {

// Private state behind AppWindow. Destroy nulls the widget pointers; ApplyLimits and
// CaptureEditorToPng check editorArea before using it.
struct AppWindow::Impl {
  void ApplyLimits(GtkWindow* window);

  // The editor's own limits, set by Create and SetEditorLimits, measured for the area below the
  // menu bar.
  EditorSizeLimits limits;
  // What ApplyLimits last gave the window (the minimum after the screen's room), so that the window's
  // every move does not set its hints anew.
  EditorSizeLimits appliedLimits;
  // -1 marks that no hints have been set yet, so the first ApplyLimits compares unequal and sets
  // them.
  WindowSize appliedMinimum{-1, -1};
  GtkWidget* box = nullptr;
  GtkWidget* menuBar = nullptr;
  GtkWidget* editorArea = nullptr;
  GtkAccelGroup* accel = nullptr;
  // The last allocation passed to editorAreaResized; starting at -1 makes the first allocation
  // always reach the callback.
  int lastWidth = -1, lastHeight = -1;
  // True only while Destroy runs, so a Destroy reached again from the closeEditor callback returns
  // at once.
  bool destroying = false;
  // DrawSplash is connected with this member's address, so the handler reads whatever is stored
  // here at draw time.
  EditorSplash splash;
};

namespace {

// Marks an editor area with the AppWindow that holds it.
constexpr const char* kOwnerKey = "keel-app-window";

// Any exception from f is dropped, so a throwing callback just abandons the rest of its work and
// GTK carries on.
template <typename F> void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    // Nothing unwinds into GTK.
  }
}

// Paints the splash under the editor (the handler runs before the area draws its children).
gboolean DrawSplash(GtkWidget* area, cairo_t* cr, gpointer data) {
  // A return inside this lambda leaves only the lambda; DrawSplash still returns FALSE below.
  Guarded([&] {
    const EditorSplash& splash = *static_cast<const EditorSplash*>(data);
    // rgb holds red in bits 16–23, green in 8–15 and blue in 0–7: 0x336699 gives 0.2, 0.4, 0.6.
    cairo_set_source_rgb(cr, ((splash.rgb >> 16) & 0xFF) / 255.0, ((splash.rgb >> 8) & 0xFF) / 255.0,
                         (splash.rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    // Without text the splash is just the solid colour.
    if (splash.text.empty())
      return;
    PangoLayout* layout = gtk_widget_create_pango_layout(area, splash.text.c_str());
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // Pango sizes are in units of PANGO_SCALE (1024 per pixel), so 24 px becomes 24576.
    pango_font_description_set_absolute_size(font, splash.fontPx * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    PangoAttrList* attrs = pango_attr_list_new();
    // Letter spacing is in Pango units too, hence the same scaling as the font size.
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(splash.letterSpacingPx * PANGO_SCALE));
    pango_layout_set_attributes(layout, attrs);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    // Centres the text: an 800x600 area with 200x30 text starts drawing at (300, 285).
    cairo_move_to(cr, (gtk_widget_get_allocated_width(area) - width) / 2.0,
                  (gtk_widget_get_allocated_height(area) - height) / 2.0);
    pango_cairo_show_layout(cr, layout);
    // The layout keeps its own reference to the attributes and its own copy of the font
    // description, so both can go once it has been drawn.
    pango_attr_list_unref(attrs);
    pango_font_description_free(font);
    g_object_unref(layout);
  });
  // FALSE lets the area go on and draw its children over the splash.
  return FALSE;
}

// The work area of the monitor the window is on (of the primary monitor before it has a place), and the
// window manager's frame around it: what the window itself may fill is the work area less that frame.
struct ScreenRoom {
  GdkRectangle workarea{0, 0, 0, 0};
  int frameWidth = 0, frameHeight = 0; // the decoration around the window, both sides together
  // False when no monitor was found or its work area is empty; callers then leave sizes unclamped.
  bool known = false;
  // With a 1920x1050 work area and a 2x37 frame, the window itself may be 1918x1013.
  int Width() const { return workarea.width - frameWidth; }
  int Height() const { return workarea.height - frameHeight; }
};

ScreenRoom RoomOnScreen(GtkWindow* window) {
  ScreenRoom room;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the window is realized it has no GdkWindow, so the primary monitor is used.
  GdkMonitor* monitor = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
  if (!monitor)
    monitor = gdk_display_get_primary_monitor(display);
  // A display without a primary monitor falls back to its first one.
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return room;
  gdk_monitor_get_workarea(monitor, &room.workarea);
  room.known = room.workarea.width > 0 && room.workarea.height > 0;
  // Frame extents are read only once the window is mapped; before that the frame counts as zero
  // and the whole work area is room.
  if (own && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(own, &frame);
    // Frame extents less the client size give the decoration on both sides together; max(0, …)
    // keeps a negative difference out.
    room.frameWidth = std::max(0, frame.width - gdk_window_get_width(own));
    room.frameHeight = std::max(0, frame.height - gdk_window_get_height(own));
  }
  return room;
}

} // namespace

AppWindow::AppWindow(AppWindowCallbacks callbacks) : mImpl(new Impl), mCallbacks(std::move(callbacks)) {}

AppWindow::~AppWindow() {
  // Destroy first, while mImpl still exists, because it reads mImpl and runs the closeEditor and
  // destroyed callbacks.
  Destroy();
  delete mImpl;
}

// Builds window, vertical box, menu bar and editor area, and connects handlers that all carry this
// as user data; always returns true.
bool AppWindow::Create(const char* title, int editorWidth, int editorHeight, const EditorSizeLimits& limits,
                       const EditorSplash& splash) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  mWindow = window;
  gtk_window_set_title(GTK_WINDOW(window), title);
  mImpl->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), mImpl->box);

  mImpl->accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), mImpl->accel);
  mImpl->menuBar = gtk_menu_bar_new();
  GtkWidget* fileItem = gtk_menu_item_new_with_mnemonic("_File");
  GtkWidget* fileMenu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(fileItem), fileMenu);
  GtkWidget* prefs = gtk_menu_item_new_with_mnemonic("_Preferences...");
  // Ctrl+comma opens the preferences through the window's accelerator group.
  gtk_widget_add_accelerator(prefs, "activate", mImpl->accel, GDK_KEY_comma, GDK_CONTROL_MASK,
                             GTK_ACCEL_VISIBLE);
  GtkWidget* quit = gtk_menu_item_new_with_mnemonic("_Quit");
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), prefs);
  gtk_menu_shell_append(GTK_MENU_SHELL(fileMenu), quit);
  gtk_menu_shell_append(GTK_MENU_SHELL(mImpl->menuBar), fileItem);
  gtk_box_pack_start(GTK_BOX(mImpl->box), mImpl->menuBar, FALSE, FALSE, 0);

  mImpl->editorArea = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Tags the area so that ResizeEditorArea and SetEditorAreaLimits can find this AppWindow from
  // the bare pointer the editor gets.
  g_object_set_data(G_OBJECT(mImpl->editorArea), kOwnerKey, this);
  gtk_box_pack_start(GTK_BOX(mImpl->box), mImpl->editorArea, TRUE, TRUE, 0);
  mImpl->splash = splash;
  // The draw handler is connected only when there is text or a non-zero colour, so a black splash
  // without text is never painted.
  if (!splash.text.empty() || splash.rgb != 0)
    g_signal_connect(mImpl->editorArea, "draw", G_CALLBACK(DrawSplash), &mImpl->splash);

  // The unary plus turns the capture-less lambda into a plain function pointer that G_CALLBACK can
  // cast.
  g_signal_connect(prefs, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer self) {
                     Guarded([&] {
                       auto* w = static_cast<AppWindow*>(self);
                       if (w->mCallbacks.preferences)
                         w->mCallbacks.preferences();
                     });
                   }),
                   this);
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer self) {
                     Guarded([&] { static_cast<AppWindow*>(self)->Destroy(); });
                   }),
                   this);
  g_signal_connect(mImpl->editorArea, "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle* a, gpointer self) {
                     Guarded([&] {
                       auto* w = static_cast<AppWindow*>(self);
                       // size-allocate can repeat the same size; only real changes reach
                       // editorAreaResized.
                       if (a->width == w->mImpl->lastWidth && a->height == w->mImpl->lastHeight)
                         return;
                       w->mImpl->lastWidth = a->width;
                       w->mImpl->lastHeight = a->height;
                       if (w->mCallbacks.editorAreaResized)
                         w->mCallbacks.editorAreaResized(a->width, a->height);
                     });
                   }),
                   this);
  // A window that has moved to another monitor, or only now knows its frame, fits its minimum anew.
  g_signal_connect(window, "configure-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
                     Guarded([&] { static_cast<AppWindow*>(self)->mImpl->ApplyLimits(GTK_WINDOW(widget)); });
                     return FALSE;
                   }),
                   this);
  // Returning TRUE stops GTK's default destruction; Destroy runs closeEditor first and destroys
  // the window itself.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     Guarded([&] { static_cast<AppWindow*>(self)->Destroy(); });
                     return TRUE;
                   }),
                   this);

  gtk_widget_show_all(mImpl->box);
  mImpl->limits = limits;
  // The window is not realized yet, so the minimum is clamped to the primary monitor's work area
  // with no frame.
  mImpl->ApplyLimits(GTK_WINDOW(window));
  GtkRequisition menu;
  gtk_widget_get_preferred_size(mImpl->menuBar, &menu, nullptr);
  // The menu bar's height is the only addition around the editor area.
  WindowSize size = WindowSizeForEditorArea(editorWidth, editorHeight, 1.0, {0, menu.height});
  if (const ScreenRoom room = RoomOnScreen(GTK_WINDOW(window));
      room.known) // a size kept from a larger screen
    size = {std::min(size.width, room.Width()), std::min(size.height, room.Height())};
  // A default size rather than a resize, because the window has not been shown yet.
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

  // The editor gets its area before the window is shown, so whatever it adds is mapped by the
  // show_all below.
  if (mCallbacks.openEditor)
    mCallbacks.openEditor(mImpl->editorArea);
  gtk_widget_show_all(window);
  return true;
}

// Returns at once when there is no window or a Destroy is already under way; otherwise closes the
// editor while its widgets still exist, destroys the window, then reports destroyed.
void AppWindow::Destroy() {
  if (!mWindow || mImpl->destroying)
    return;
  mImpl->destroying = true;
  Guarded([&] {
    if (mCallbacks.closeEditor)
      mCallbacks.closeEditor();
  });
  GtkWidget* window = static_cast<GtkWidget*>(mWindow);
  // Cleared before gtk_widget_destroy, so any call reaching Destroy, ResizeToEditor or Present
  // during teardown returns early.
  mWindow = nullptr;
  gtk_widget_destroy(window);
  mImpl->box = mImpl->menuBar = mImpl->editorArea = nullptr;
  // Drops the reference taken by gtk_accel_group_new in Create.
  if (mImpl->accel)
    g_object_unref(mImpl->accel);
  mImpl->accel = nullptr;
  // Reset so that a later Create and Destroy pair works again.
  mImpl->destroying = false;
  Guarded([&] {
    if (mCallbacks.destroyed)
      mCallbacks.destroyed();
  });
}

// The menu bar counts in the window's limits; the editor's limits are for the area below it. GTK sizes are
// logical pixels already, so the scale is 1. A minimum larger than the screen's work area yields to it: the
// window never has to leave the screen, and the editor draws itself smaller instead.
void AppWindow::Impl::ApplyLimits(GtkWindow* window) {
  if (!editorArea)
    return;
  GtkRequisition menu{0, 0};
  if (menuBar)
    gtk_widget_get_preferred_size(menuBar, &menu, nullptr);
  const WindowSize frame{0, menu.height};
  WindowSize minimum = MinimumWindowSize(limits.minWidth, limits.minHeight, 1.0, frame);
  const ScreenRoom room = RoomOnScreen(window);
  if (room.known)
    minimum = {std::min(minimum.width, room.Width()), std::min(minimum.height, room.Height())};
  // configure-event fires on every move; the hints are set again only when the clamped minimum or
  // the limits have changed.
  if (minimum == appliedMinimum && limits == appliedLimits)
    return;
  appliedMinimum = minimum;
  appliedLimits = limits;
  // The area asks for the smaller of the editor's minimum and what the clamped window leaves below
  // the menu bar: minHeight 700 in a window clamped to 600 with a 25 px menu gives 575.
  gtk_widget_set_size_request(editorArea, std::min(limits.minWidth, minimum.width - frame.width),
                              std::min(limits.minHeight, minimum.height - frame.height));
  // The maximum is not clamped to the screen.
  const WindowSize maximum = WindowSizeForEditorArea(limits.maxWidth, limits.maxHeight, 1.0, frame);
  GdkGeometry geometry{};
  geometry.min_width = minimum.width;
  geometry.min_height = minimum.height;
  geometry.max_width = maximum.width;
  geometry.max_height = maximum.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void AppWindow::ResizeToEditor(int width, int height) {
  if (!mWindow)
    return;
  // The editor follows the area while the user drags the window: asking the window manager for the size it
  // has just given would only fight the drag.
  if (mImpl->editorArea && gtk_widget_get_realized(mImpl->editorArea) &&
      gtk_widget_get_allocated_width(mImpl->editorArea) == width &&
      gtk_widget_get_allocated_height(mImpl->editorArea) == height)
    return;
  GtkRequisition menu{0, 0};
  if (mImpl->menuBar)
    gtk_widget_get_preferred_size(mImpl->menuBar, &menu, nullptr);
  WindowSize size = WindowSizeForEditorArea(width, height, 1.0, {0, menu.height});
  // Never past the work area: a window that would grow off it is kept on it, and moved back onto it where
  // the window manager leaves it hanging over an edge.
  GtkWindow* window = GTK_WINDOW(mWindow);
  const ScreenRoom room = RoomOnScreen(window);
  if (room.known) {
    size = {std::min(size.width, room.Width()), std::min(size.height, room.Height())};
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
      int x = 0, y = 0;
      gtk_window_get_position(window, &x, &y); // the frame's corner under the default gravity
      // The largest x at which the frame still fits: work area from 0, 1920 wide, window 1000 with
      // a 2 px frame gives 918.
      const int right = room.workarea.x + room.workarea.width - (size.width + room.frameWidth);
      const int bottom = room.workarea.y + room.workarea.height - (size.height + room.frameHeight);
      // Since size was clamped to the room, right is never left of the work area, so the window is
      // pulled back inside on both sides.
      const int newX = std::max(room.workarea.x, std::min(x, right));
      const int newY = std::max(room.workarea.y, std::min(y, bottom));
      if (newX != x || newY != y)
        gtk_window_move(window, newX, newY);
    }
  }
  // Only a request; the new size comes back through size-allocate and editorAreaResized.
  gtk_window_resize(window, size.width, size.height);
}

void AppWindow::SetEditorLimits(const EditorSizeLimits& limits) {
  if (!mWindow || limits == mImpl->limits)
    return;
  mImpl->limits = limits;
  mImpl->ApplyLimits(GTK_WINDOW(mWindow));
}

namespace {

// Null for any area that Create did not tag.
AppWindow* OwnerOf(GtkWidget* editorArea) {
  return static_cast<AppWindow*>(g_object_get_data(G_OBJECT(editorArea), kOwnerKey));
}

// Null for a null pointer or an instance that is not a GtkWidget.
GtkWidget* AsWidget(void* editorArea) {
  return editorArea && GTK_IS_WIDGET(editorArea) ? GTK_WIDGET(editorArea) : nullptr;
}

} // namespace

bool GetEditorAreaSize(void* editorArea, int& width, int& height) {
  // Zeroed first, so a caller sees 0x0 whenever false is returned, including for a realized area
  // with no size yet.
  width = height = 0;
  GtkWidget* area = AsWidget(editorArea);
  if (!area || !gtk_widget_get_realized(area))
    return false;
  width = gtk_widget_get_allocated_width(area);
  height = gtk_widget_get_allocated_height(area);
  return width > 0 && height > 0;
}

void ResizeEditorArea(void* editorArea, int width, int height) {
  GtkWidget* area = AsWidget(editorArea);
  if (!area)
    return;
  if (AppWindow* owner = OwnerOf(area)) {
    owner->ResizeToEditor(width, height);
    return;
  }
  // Any other window: its frame is whatever surrounds the area now.
  GtkWidget* top = gtk_widget_get_toplevel(area);
  if (!GTK_IS_WINDOW(top) || !gtk_widget_get_realized(area))
    return;
  int windowWidth = 0, windowHeight = 0;
  gtk_window_get_size(GTK_WINDOW(top), &windowWidth, &windowHeight);
  // The frame is whatever the window holds besides the area: a 1000x700 window around a 1000x675
  // area gives {0, 25}.
  const WindowSize frame{std::max(0, windowWidth - gtk_widget_get_allocated_width(area)),
                         std::max(0, windowHeight - gtk_widget_get_allocated_height(area))};
  const WindowSize size = WindowSizeForEditorArea(width, height, 1.0, frame);
  gtk_window_resize(GTK_WINDOW(top), size.width, size.height);
}

void SetEditorAreaLimits(void* editorArea, const EditorSizeLimits& limits) {
  GtkWidget* area = AsWidget(editorArea);
  if (AppWindow* owner = area ? OwnerOf(area) : nullptr)
    owner->SetEditorLimits(limits);
}

void AppWindow::Present() {
  if (mWindow)
    gtk_window_present(GTK_WINDOW(mWindow));
}

// Each PNG is decoded on its own; one that fails to load is skipped and the others are still used.
void AppWindow::SetIconPngs(const std::vector<std::string_view>& pngs) {
  if (!mWindow)
    return;
  GList* icons = nullptr;
  for (std::string_view png : pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader)
      continue;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr); // always, so that the loader can go
    // The pixbuf belongs to the loader, so it is referenced before the loader is released.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf)
      icons = g_list_append(icons, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  if (!icons)
    return;
  gtk_window_set_icon_list(GTK_WINDOW(mWindow), icons);
  // Also the default list, so windows opened later get the same icons.
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

bool AppWindow::CaptureEditorToPng(const std::string& path) {
  if (!mWindow || path.empty() || !mImpl->editorArea)
    return false;
  GtkAllocation a;
  gtk_widget_get_allocation(mImpl->editorArea, &a);
  GdkWindow* gdkWindow = gtk_widget_get_window(mImpl->editorArea);
  if (!gdkWindow || a.width <= 0 || a.height <= 0)
    return false;
  // Read from the screen, so that the browser's own child windows are in the picture too.
  int originX = 0, originY = 0;
  gdk_window_get_origin(gdkWindow, &originX, &originY);
  // Screen coordinates of the area are its GdkWindow's origin plus its allocation offset.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + a.x, originY + a.y,
                                                 a.width, a.height);
  if (!pixbuf)
    pixbuf = gdk_pixbuf_get_from_window(gdkWindow, a.x, a.y, a.width, a.height);
  if (!pixbuf)
    return false;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_get_pixels(pixbuf);
  // Repacks into tight RGBA: the source rows may be padded (rowstride) and have 3 or 4 channels;
  // alpha is always written opaque.
  std::vector<unsigned char> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar* p = src + size_t(y) * stride + size_t(x) * channels;
      unsigned char* q = &rgba[(size_t(y) * w + x) * 4];
      q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
    }
  g_object_unref(pixbuf);
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &length);
  if (!png)
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = false;
  if (f) {
    ok = std::fwrite(png, 1, size_t(length), f) == size_t(length);
    // fclose can fail while flushing buffered data, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
  }
  std::free(png);
  return ok;
}

void RunAfter(unsigned delayMs, std::function<void()> fn) {
  // The heap copy belongs to the GLib source: the destroy notify deletes it after the single run
  // that G_SOURCE_REMOVE allows.
  auto* heap = new std::function<void()>(std::move(fn));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, delayMs,
      [](gpointer data) -> gboolean {
        Guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void QuitOnTerminationSignals(std::function<void()> onSignal) {
  // Shared by every registration: a later call replaces the handler that both signals run.
  static std::function<void()> handler;
  static bool pending = false;
  handler = std::move(onSignal);
  // Runs from the main loop, not in signal context, so it may call ordinary code.
  auto run = [](gpointer) -> gboolean {
    Guarded([] {
      // The dialogs close now; the quit waits until whatever opened them has returned.
      RequestQuit();
      // Repeated signals before the deferred run still request the quit but schedule the handler
      // only once.
      if (pending)
        return;
      pending = true;
      RunWhenUnwound([] {
        pending = false;
        if (handler)
          handler();
      });
    });
    // The source stays, so later signals are handled too.
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGTERM, run, nullptr);
  g_unix_signal_add(SIGINT, run, nullptr);
}

bool InitGtk(int* argc, char*** argv) {
  // Keeps GTK from calling setlocale, so the process locale stays as the program leaves it.
  gtk_disable_setlocale();
  // Returns false instead of exiting when GTK cannot start, for example without a display.
  return gtk_init_check(argc, argv) != FALSE;
}

void RunMainLoop() {
  gtk_main();
}
void QuitMainLoop() {
  // gtk_main_quit is only valid inside a running gtk_main, hence the level check.
  if (gtk_main_level() > 0)
    gtk_main_quit();
}

} // namespace keel
