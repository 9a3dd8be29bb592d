// The real editor in the program's main window under openbox, played with real X input (xdotool) as a user
// does: the mouse wheel steps sliders and knobs, the bars keep their place when the key mode changes, the
// page draws its own tooltips (in its own fonts, never over an open menu, gone when the pointer leaves or the
// window changes size), and at the default size the panels fill the window.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "common/EParams.h"
#include "processor/Velmora.h"
#include "standalone/ProgramWindowTestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace programwindowtest;
using keeltest::Pump;
using keeltest::PumpUntil;

using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-handgui-", UseLatinFontsOnly));

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  double CentreX() const { return (left + right) / 2; }
  double CentreY() const { return (top + bottom) / 2; }
  bool Overlaps(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << "]";
}

class EditorUnderHandGui : public ProgramWindowSuite<FolderEnvironment> {
protected:
  void SetUp() override {
    ProgramWindowSuite::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(Xdotool("version")) << "xdotool is missing";
    CloseMenus();
  }

  // The page box of the first element that matches `selector` (all zero when there is none).
  static Box BoxOf(const std::string& selector) {
    const std::string json = Evaluate("(function(){var e=document.querySelector('" + selector +
                                      "');if(!e)return '[0,0,0,0]';var r=e.getBoundingClientRect();"
                                      "return JSON.stringify([r.left,r.top,r.right,r.bottom]);})()");
    const auto box = nlohmann::json::parse(nlohmann::json::parse(json).get<std::string>());
    return {box[0], box[1], box[2], box[3]};
  }

  // Moves the real pointer to a point of the page.
  static void PointAt(double x, double y) {
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(program->View()), &originX, &originY);
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(originX + int(std::lround(x))) + " " +
                        std::to_string(originY + int(std::lround(y)))));
    Pump(150);
  }

  // Notches of the real mouse wheel where the pointer is: up for positive counts.
  static void TurnWheel(int notches, bool shift) {
    if (shift) {
      ASSERT_TRUE(Xdotool("keydown shift"));
    }
    for (int i = 0; i < std::abs(notches); ++i) {
      ASSERT_TRUE(Xdotool(notches > 0 ? "click 4" : "click 5"));
      Pump(120);
    }
    if (shift) {
      ASSERT_TRUE(Xdotool("keyup shift"));
    }
    Pump(300);
  }

  static void CloseMenus() {
    Evaluate("(function(){var c=document.querySelector('.menu-catcher');if(c)c.click();return 1;})()");
    Pump(100);
  }

  static double Normalized(int index) { return program->processor->GetParam(index)->GetNormalized(); }
};

TEST_F(EditorUnderHandGui, TheWheelStepsSlidersAndKnobsCoarseAndWithShiftFine) {
  struct Case {
    const char* what;
    std::string selector;
    int index;
    double coarse, fine;
  };
  const int cutoff = int(vlm::kUpperToneFirst) + int(vlm::kToneVcfCutoff);
  const auto* div = program->processor->GetParam(vlm::kUpperLfoSyncDiv);
  const double divisions = div->GetMax() - div->GetMin();
  const auto at = [](const char* kind, int index) {
    return std::string(kind) + "[data-param=\"" + std::to_string(index) + "\"]";
  };
  const std::vector<Case> cases = {
      {"the VCF cutoff slider", at(".slider", cutoff) + " .slider-body", cutoff, 0.02, 0.004},
      // One decibel, and a tenth of one, of the patch level's 24.
      {"the patch LEVEL knob", at(".knob", vlm::kPatchVolume), vlm::kPatchVolume, 1.0 / 24, 0.1 / 24},
      // One division either way: a select has no finer step.
      {"the LFO-1 DIV select", at(".select", vlm::kUpperLfoSyncDiv), vlm::kUpperLfoSyncDiv, 1.0 / divisions,
       1.0 / divisions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Box box = BoxOf(c.selector);
    ASSERT_GT(box.bottom, box.top);
    PointAt(box.CentreX(), box.CentreY());
    const double start = Normalized(c.index);
    TurnWheel(3, false);
    EXPECT_NEAR(start + 3 * c.coarse, Normalized(c.index), 1e-3);
    const double coarse = Normalized(c.index);
    TurnWheel(-3, true);
    EXPECT_NEAR(coarse - 3 * c.fine, Normalized(c.index), 1e-3);
  }
}

// Key mode as the processor sets it in the page: Whole, Dual, Split.
std::string SetKeyMode(int mode) {
  return "SPVFD(" + std::to_string(vlm::kKeyMode) + "," + std::to_string(mode / 3.0) + ");1";
}

TEST_F(EditorUnderHandGui, TheBarsKeepTheirPlaceWhateverTheKeyModeAndTheNames) {
  Evaluate(SetKeyMode(0));
  Pump(300);
  const Box start = BoxOf(".patch-bar");
  const Box panels = BoxOf(".tone-area");
  ASSERT_GT(start.bottom, start.top);
  struct Names {
    const char* what;
    const char* toneName; // none: the names the program starts with
  };
  for (const Names& names :
       {Names{"the names the program starts with", nullptr},
        Names{"long tone names", "Resonant Pluck with a very long name that no menu holds"}}) {
    SCOPED_TRACE(names.what);
    if (names.toneName) {
      // The tone name in each slot, as a loaded patch brings it (the bank state as the processor restores
      // it).
      Evaluate(std::string("(function(){var n={name:'") + names.toneName + R"(',path:null};
        var s=JSON.stringify({patch:{name:'Init',path:null},upperTone:n,lowerTone:n,editTarget:'upperTone',
          linkEnabled:true,expandedTones:false,loadedPerfParams:{}});
        var b=btoa(unescape(encodeURIComponent(s)));SAMFD(201,s.length,b);return 1;})())");
      Pump(300);
    }
    for (const int mode : {0, 1, 2, 0}) {
      SCOPED_TRACE("key mode " + std::to_string(mode));
      Evaluate(SetKeyMode(mode));
      Pump(300);
      const Box bar = BoxOf(".patch-bar");
      EXPECT_NEAR(start.top, bar.top, 2.0) << bar;
      EXPECT_NEAR(start.left, bar.left, 2.0) << bar;
      EXPECT_NEAR(panels.top, BoxOf(".tone-area").top, 2.0);
      const Box expand = BoxOf(".expand-toggle");
      EXPECT_LT(expand.bottom, panels.top) << "EXPAND " << expand;
      EXPECT_NEAR(start.CentreY(), expand.CentreY(), 3.0) << "EXPAND on the bars' line " << expand;
    }
  }
}

// Every element of the page that a browser engine would give a tooltip of its own.
constexpr const char* kTitledElements =
    "JSON.stringify(Array.prototype.map.call(document.querySelectorAll('[title]'),function(e){"
    "return e.className + ': ' + e.getAttribute('title');}))";

// The boxes of the tooltip's Japanese characters, one each, as [left, top, right, bottom].
constexpr const char* kJapaneseGlyphBoxes =
    "(function(){var w=document.createTreeWalker(document.querySelector('.tooltip'),NodeFilter.SHOW_TEXT);"
    "var o=[],n;while((n=w.nextNode()))for(var i=0;i<n.data.length;++i){"
    "if(n.data.charCodeAt(i)<0x3000)continue;"
    "var r=document.createRange();r.setStart(n,i);r.setEnd(n,i+1);var b=r.getBoundingClientRect();"
    "o.push([b.left,b.top,b.right,b.bottom]);}return JSON.stringify(o);})()";

TEST_F(EditorUnderHandGui, ThePageDrawsItsTooltipsInItsOwnFontsAndOutOfTheWay) {
  std::string family;
  ASSERT_FALSE(AnyJapaneseFont(family)) << family;
  ASSERT_EQ("true",
            Evaluate("(function(){var b=Array.prototype.find.call(document.querySelectorAll('.lang-switch "
                     "button'),function(b){return b.textContent.trim()==='Jp';});if(!b)return false;"
                     "b.click();return true;})()"));
  ASSERT_TRUE(
      PumpUntil([] { return Evaluate("document.body.innerText.includes('パッチ')") == "true"; }, 5000));
  EXPECT_EQ("\"[]\"", Evaluate(kTitledElements));

  // Under the pointer, a Japanese tooltip with ink.
  const Box browse = BoxOf("[data-testid=preset-browse]");
  PointAt(browse.CentreX(), browse.CentreY());
  ASSERT_TRUE(PumpUntil([] { return BoxOf(".tooltip").bottom > 0; }, 3000));
  Pump(200);
  const std::string text = nlohmann::json::parse(Evaluate("document.querySelector('.tooltip').textContent"));
  EXPECT_NE(std::string::npos, text.find("パッチ")) << text;
  const Box tip = BoxOf(".tooltip");
  GdkPixbuf* shot = SnapshotOf(program->View());
  ASSERT_NE(nullptr, shot);
  if (const char* path = std::getenv("VLM_GUI_SHOT"))
    gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
  // Drawn by the page, in the page's own font, and its text has ink.
  const int ink = InkIn(shot, int(tip.left), int(tip.top), int(tip.right), int(tip.bottom));
  EXPECT_GT(ink, 60) << tip;
  // Real glyphs, not what a font without them draws (one empty box for every character, or nothing): the
  // boxes all have one ink, while the Japanese glyphs differ (ッ is small, 選 dense).
  const uint32_t ground =
      CommonestColourIn(shot, ShotBox(shot, int(tip.left), int(tip.top), int(tip.right), int(tip.bottom)));
  std::vector<int> inks;
  for (const auto& glyph :
       nlohmann::json::parse(nlohmann::json::parse(Evaluate(kJapaneseGlyphBoxes)).get<std::string>()))
    inks.push_back(InkIn(shot,
                         ShotBox(shot, int(std::floor(double(glyph[0]))), int(std::floor(double(glyph[1]))),
                                 int(std::ceil(double(glyph[2]))), int(std::ceil(double(glyph[3])))),
                         ground));
  g_object_unref(shot);
  ASSERT_GE(inks.size(), 4u) << text;
  const auto [least, most] = std::minmax_element(inks.begin(), inks.end());
  EXPECT_GT(*most, 2 * *least) << "ink of the Japanese glyphs " << ::testing::PrintToString(inks);
  const std::string font =
      nlohmann::json::parse(Evaluate("getComputedStyle(document.querySelector('.tooltip')).fontFamily"));
  EXPECT_EQ(0u, font.find("\"Velmora")) << font;

  // Gone once the pointer leaves the page.
  ASSERT_TRUE(Xdotool("mousemove --sync 0 0"));
  EXPECT_TRUE(PumpUntil([] { return BoxOf(".tooltip").bottom == 0; }, 2000)) << "after the pointer left";

  // Never over an open menu: the tone menu's list, with the pointer still on the button that opened it and
  // on the buttons beside it.
  const Box name = BoxOf("[data-testid=tone-name-upper]");
  PointAt(name.CentreX(), name.CentreY());
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(PumpUntil([] { return BoxOf(".tone-list").bottom > 0; }, 3000));
  const Box list = BoxOf(".tone-list");
  for (const char* beside :
       {"[data-testid=tone-name-upper]", "[data-testid=tone-next-upper]", "[data-testid=tone-prev-upper]"}) {
    const Box button = BoxOf(beside);
    PointAt(button.CentreX(), button.CentreY());
    Pump(1200);
    const Box shown = BoxOf(".tooltip");
    EXPECT_FALSE(shown.bottom > 0 && shown.Overlaps(list))
        << beside << " tooltip " << shown << " menu " << list;
  }
  CloseMenus();

  // Gone once the window is maximised under a tooltip.
  const Box next = BoxOf("[data-testid=preset-next]");
  PointAt(next.CentreX(), next.CentreY());
  ASSERT_TRUE(PumpUntil([] { return BoxOf(".tooltip").bottom > 0; }, 3000));
  const Size before = program->AreaSize();
  gtk_window_maximize(program->Top());
  program->Settle(before);
  EXPECT_EQ(0, BoxOf(".tooltip").bottom) << "after maximise";
  const Size maximised = program->AreaSize();
  gtk_window_unmaximize(program->Top());
  program->Settle(maximised);
}

// The lowest edge of anything the page lays out, in the window.
constexpr const char* kPanelsBottom =
    "(function(){var b=0;document.querySelectorAll('.stage > *').forEach(function(e){"
    "b=Math.max(b,e.getBoundingClientRect().bottom);});return b;})()";

TEST_F(EditorUnderHandGui, ThePanelsFillTheWindowAtTheDefaultSizeAndBeyond) {
  ASSERT_EQ((Size{1180, 760}), program->AreaSize());
  struct Case {
    const char* what;
    Size size;
    bool expanded;
  };
  for (const Case& c :
       {Case{"the default size", {1180, 760}, false}, Case{"a larger window", {1400, 1000}, false},
        Case{"both tone panels", {1180, 1000}, true}}) {
    SCOPED_TRACE(c.what);
    if (c.expanded) {
      // The page asks for a taller window itself first.
      const Size collapsed = program->AreaSize();
      Evaluate("document.querySelector('.expand-toggle').click();1");
      program->Settle(collapsed);
    }
    const Size before = program->AreaSize();
    program->window->ResizeToEditor(c.size.width, c.size.height);
    if (!(before == c.size))
      program->Settle(before);
    ASSERT_TRUE(PumpUntil(
        [&] {
          return Evaluate("document.querySelectorAll('.tone-panel').length") == (c.expanded ? "2" : "1");
        },
        3000));
    Pump(600);
    const Size size = program->AreaSize();
    EXPECT_EQ(c.size, size);
    const double bottom = std::stod(Evaluate(kPanelsBottom));
    EXPECT_LE(size.height - bottom, 0.02 * size.height) << "panels end at " << bottom;
    EXPECT_LE(bottom, size.height) << "cut off";
    if (const char* path = std::getenv("VLM_GUI_SHOT")) {
      GdkPixbuf* shot = SnapshotOf(program->View());
      gdk_pixbuf_save(shot, (std::string(path) + "." + std::to_string(size.width) + ".png").c_str(), "png",
                      nullptr, nullptr);
      g_object_unref(shot);
    }
  }
}

} // namespace
