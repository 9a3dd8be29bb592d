// The real editor in the program's main window, managed by a real window manager (openbox): after every
// kind of resize (maximise, restore, the page's expand and collapse, a drag of the frame) the page's
// viewport is the editor area, with no blank band and nothing cut off, once the window has settled; and on
// a machine without a Japanese font, in Japanese, every label the page shows has ink.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "processor/Velmora.h"
#include "standalone/ProgramWindowTestSupport.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace programwindowtest;

using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-resizegui-", UseLatinFontsOnly));

class EditorResizeGui : public ProgramWindowSuite<FolderEnvironment> {
protected:
  static Size AreaSize() { return program->AreaSize(); }
  static void Settle(const Size& before) { program->Settle(before); }

  static Size Viewport() {
    const std::string json = Evaluate("[innerWidth, innerHeight].join('x')");
    Size s;
    std::sscanf(json.c_str(), "\"%dx%d\"", &s.width, &s.height);
    return s;
  }

  // The page's viewport and the browser widget both cover the whole editor area.
  static void ExpectPageFillsTheArea(const char* after) {
    const Size areaSize = AreaSize();
    EXPECT_EQ(areaSize, Viewport()) << "page viewport after " << after;
    GtkWidget* view = program->View();
    ASSERT_NE(nullptr, view);
    GtkAllocation a;
    gtk_widget_get_allocation(view, &a);
    EXPECT_EQ(areaSize, (Size{a.width, a.height})) << "browser widget after " << after;
  }
};

TEST_F(EditorResizeGui, ThePageFollowsEverySingleResizeOfTheWindow) {
  GtkWindow* top = program->Top();
  ExpectPageFillsTheArea("opening");

  Size before = AreaSize();
  gtk_window_maximize(top);
  Settle(before);
  ASSERT_GT(AreaSize().width, before.width);
  ExpectPageFillsTheArea("maximise");

  before = AreaSize();
  gtk_window_unmaximize(top);
  Settle(before);
  ASSERT_LT(AreaSize().width, before.width);
  ExpectPageFillsTheArea("restore");

  // A drag of the frame ends in one size the window manager gives.
  before = AreaSize();
  gtk_window_resize(top, before.width + 97, before.height + 53);
  Settle(before);
  ExpectPageFillsTheArea("a resize of the frame");

  // The page's own expand and collapse of the tone panels ask the window for a new height.
  for (const bool expand : {true, false}) {
    before = AreaSize();
    ASSERT_EQ("true", Evaluate("(function(){var b=document.querySelector('.expand-toggle');"
                               "if(!b)return false;b.click();return true;})()"));
    Settle(before);
    if (expand)
      ASSERT_GT(AreaSize().height, before.height);
    else
      ASSERT_LT(AreaSize().height, before.height);
    ExpectPageFillsTheArea(expand ? "expand" : "collapse");
  }
}

// The box of every text of the page that holds a character beyond ASCII (the Japanese ones).
constexpr const char* kJapaneseTextBoxes = R"((function () {
  var out = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var text = n.textContent.trim();
    if (!/[^\x00-\x7f]/.test(text) || getComputedStyle(n.parentElement).visibility === 'hidden') continue;
    var range = document.createRange();
    range.selectNodeContents(n);
    var r = range.getBoundingClientRect();
    if (r.width < 3 || r.height < 3 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) continue;
    out.push([text, Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right), Math.ceil(r.bottom)]);
  }
  return JSON.stringify(out);
})())";

TEST_F(EditorResizeGui, JapaneseLabelsShowWithoutAJapaneseSystemFont) {
  // The machine offers no Japanese font.
  std::string family;
  ASSERT_FALSE(AnyJapaneseFont(family)) << family;
  // The tone panels show again once an earlier collapse has run its course.
  EXPECT_TRUE(keeltest::PumpUntil(
      [] {
        return Evaluate("getComputedStyle(document.querySelector('.tone-slot')).visibility") == "\"visible\"";
      },
      5000));

  ASSERT_EQ("true",
            Evaluate("(function(){var b=Array.prototype.find.call(document.querySelectorAll('.lang-switch "
                     "button'),function(b){return b.textContent.trim()==='Jp';});if(!b)return false;"
                     "b.click();return true;})()"));
  ASSERT_TRUE(keeltest::PumpUntil(
      [] { return Evaluate("document.body.innerText.includes('パッチ')") == "true"; }, 5000));
  keeltest::PumpUntil([] { return false; }, 500);
  const nlohmann::json boxes =
      nlohmann::json::parse(nlohmann::json::parse(Evaluate(kJapaneseTextBoxes)).get<std::string>());
  ASSERT_GT(boxes.size(), 20u);

  // What the view shows, as the browser engine drew it.
  GtkWidget* view = program->View();
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(AreaSize(), (Size{gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)}));
  GdkPixbuf* shot = SnapshotOf(view);
  ASSERT_NE(nullptr, shot);
  if (const char* path = std::getenv("VLM_GUI_SHOT"))
    gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
  std::vector<std::string> blank;
  for (const auto& box : boxes) {
    const std::string text = box[0];
    if (InkIn(shot, box[1], box[2], box[3], box[4]) < 4)
      blank.push_back(text);
  }
  g_object_unref(shot);
  EXPECT_TRUE(blank.empty()) << nlohmann::json(blank).dump();
}

} // namespace
