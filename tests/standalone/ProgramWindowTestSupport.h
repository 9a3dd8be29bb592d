// The program's main window with the real editor in it, managed by a real window manager (openbox), for the
// tests that look at the page as a user does: its sizes, its pixels, real X input through xdotool.
// Include after the processor's headers: X11's macros (None) clash with their names.
#pragma once

#include "Keel/Platform/AppWindow.h"
#include "Keel/Platform/WebKitView.h"
#include "processor/Velmora.h"
#include "standalone/EditorWindowTestSupport.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace programwindowtest {

// A fontconfig with the system's Latin fonts only (the window's menu needs one): no Japanese font, so
// whatever Japanese shows is drawn by the page's own fonts.
inline void UseLatinFontsOnly(const std::filesystem::path& dir) {
  const std::filesystem::path fonts = dir / "fonts.conf";
  std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
                       << "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>"
                       << (dir / "fontcache").string() << "</cachedir></fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
}

// Real X input: runs xdotool with the arguments; false when it failed or is missing.
inline bool Xdotool(const std::string& args) {
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool WindowManagerRuns() {
  GdkScreen* screen = gdk_screen_get_default();
  return GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

// Starts openbox on the display unless a window manager already runs there; stops only the one it started.
class WindowManager {
public:
  bool Start() {
    if (WindowManagerRuns())
      return true;
    mPid = ::fork();
    if (mPid == 0) {
      ::unsetenv("FONTCONFIG_FILE"); // the window manager draws its own titles with the system's fonts
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return mPid > 0 && keeltest::PumpUntil(WindowManagerRuns, 10000);
  }
  ~WindowManager() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
  }

private:
  pid_t mPid = -1;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << s.width << "x" << s.height;
}

// The processor's editor in the program's main window at the default size, with the program's UI tick.
class ProgramWindow {
public:
  // Opens the window and waits for the page to show its tone panels; `logPath` is the program log.
  explicit ProgramWindow(std::filesystem::path logPath) : mLogPath(std::move(logPath)) {
    managed = wm.Start();
    // As the program starts: the page process boots ahead, and the window paints its splash.
    keel::WebKitView::PrewarmWebProcess();
    processor = CreatePluginInstance({});
    keel::AppWindowCallbacks callbacks;
    callbacks.openEditor = [this](void* parent) {
      area = static_cast<GtkWidget*>(parent);
      processor->OpenWindow(parent);
    };
    callbacks.closeEditor = [this] { processor->CloseWindow(); };
    callbacks.editorAreaResized = [this](int width, int height) {
      processor->OnParentWindowResize(width, height);
    };
    window = new keel::AppWindow(std::move(callbacks));
    window->Create("Velmora", 1180, 760, {910, 650, 100000, 100000}, {"VELMORA", 0x606F77, 28, 8});
    idle = g_timeout_add(
        20,
        [](gpointer self) -> gboolean {
          static_cast<ProgramWindow*>(self)->processor->OnIdle();
          return G_SOURCE_CONTINUE;
        },
        this);
    loaded =
        keeltest::PumpUntil(
            [&] { return editorwindowtest::ReadText(mLogPath).find("] Viewport: ") != std::string::npos; },
            120000) &&
        keeltest::PumpUntil([&] { return Evaluate("!!document.querySelector('.tone-panel')") == "true"; },
                            60000);
  }
  ~ProgramWindow() {
    if (idle)
      g_source_remove(idle);
    delete window;
    delete processor;
  }
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  std::string Evaluate(const std::string& script) const {
    return editorwindowtest::EvaluateInPage(*processor, script);
  }
  std::string LogText() const { return editorwindowtest::ReadText(mLogPath); }
  GtkWindow* Top() const { return GTK_WINDOW(window->NativeWindow()); }
  GtkWidget* View() const { return keeltest::FindWidgetOfType(area, "WebKitWebView"); }
  Size AreaSize() const {
    return {gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area)};
  }

  // Waits for the window to take a size other than `before`, then for it to keep still a moment.
  void Settle(const Size& before) const {
    keeltest::PumpUntil([&] { return !(AreaSize() == before); }, 5000);
    Size last = AreaSize();
    auto stillSince = std::chrono::steady_clock::now();
    keeltest::PumpUntil(
        [&] {
          const Size now = AreaSize();
          if (!(now == last)) {
            last = now;
            stillSince = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds(700);
        },
        8000);
  }

  WindowManager wm;
  bool managed = false;
  Velmora* processor = nullptr;
  keel::AppWindow* window = nullptr;
  GtkWidget* area = nullptr;
  guint idle = 0;
  bool loaded = false;

private:
  std::filesystem::path mLogPath;
};

// What the view shows, as the browser engine drew it (nullptr when it could not be taken).
inline GdkPixbuf* SnapshotOf(GtkWidget* view) {
  struct Snapshot {
    cairo_surface_t* surface = nullptr;
    bool done = false;
  } snapshot;
  webkit_web_view_get_snapshot(
      WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<Snapshot*>(data);
        s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        s->done = true;
      },
      &snapshot);
  if (!keeltest::PumpUntil([&] { return snapshot.done; }, 10000) || !snapshot.surface)
    return nullptr;
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_surface(snapshot.surface, 0, 0, cairo_image_surface_get_width(snapshot.surface),
                                  cairo_image_surface_get_height(snapshot.surface));
  cairo_surface_destroy(snapshot.surface);
  return shot;
}

// The colour of a pixel of the shot, as 0xRRGGBB.
inline uint32_t PixelAt(GdkPixbuf* shot, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(shot) + size_t(y) * gdk_pixbuf_get_rowstride(shot) +
                    size_t(x) * gdk_pixbuf_get_n_channels(shot);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A box of the shot, cut to the shot's edges.
struct ShotBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  ShotBox(GdkPixbuf* shot, int l, int t, int r, int b)
      : left(std::max(l, 0)), top(std::max(t, 0)), right(std::min(r, gdk_pixbuf_get_width(shot))),
        bottom(std::min(b, gdk_pixbuf_get_height(shot))) {}
};

// The commonest colour in the box: its ground wherever ink is sparse.
inline uint32_t CommonestColourIn(GdkPixbuf* shot, const ShotBox& box) {
  std::map<uint32_t, int> counts;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      ++counts[PixelAt(shot, x, y)];
  if (counts.empty())
    return 0;
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
      ->first;
}

// Pixels in the box that stand out from the ground colour.
inline int InkIn(GdkPixbuf* shot, const ShotBox& box, uint32_t ground) {
  int ink = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const uint32_t c = PixelAt(shot, x, y);
      int distance = 0;
      for (int shift : {0, 8, 16})
        distance += std::abs(int((c >> shift) & 255) - int((ground >> shift) & 255));
      ink += distance > 90;
    }
  return ink;
}

// Pixels in the box that stand out from its commonest colour.
inline int InkIn(GdkPixbuf* shot, int left, int top, int right, int bottom) {
  const ShotBox box(shot, left, top, right, bottom);
  return InkIn(shot, box, CommonestColourIn(shot, box));
}

// Whether the machine offers a Japanese font (the first family's line in `line` when it does).
inline bool AnyJapaneseFont(std::string& line) {
  FILE* list = ::popen("fc-list :lang=ja family", "r");
  if (!list)
    return false;
  char text[256];
  const bool any = std::fgets(text, sizeof text, list) != nullptr;
  ::pclose(list);
  if (any)
    line = text;
  return any;
}

// One program window for a whole suite, where there is a display: each test skips without one, and fails
// without a window manager or without the page loaded. `Folders` is the suite's fresh-folders environment.
template <class Folders> class ProgramWindowSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (keel::WebKitView::CanOpenDisplay())
      program = new ProgramWindow(Folders::Dir() / "velmora.log");
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }
  void SetUp() override {
    if (!program)
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(program->managed) << "no window manager (openbox) on the display";
    ASSERT_TRUE(program->loaded) << program->LogText();
  }

  static std::string Evaluate(const std::string& script) { return program->Evaluate(script); }

  static inline ProgramWindow* program = nullptr;
};

} // namespace programwindowtest
