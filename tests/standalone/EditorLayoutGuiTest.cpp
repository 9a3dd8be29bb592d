// The real editor in the program's main window under openbox, on a screen 1000 pixels high, looked at and
// played with real X input as a user does: the MKS-80 port selects show their names and open their lists
// where they can be seen whole, EXPAND keeps the window on the screen, and short names, titles and readouts
// are neither cut nor covered.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "common/EParams.h"
#include "processor/Velmora.h"
#include "processor/editor/EditorTags.h"
#include "standalone/ProgramWindowTestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace programwindowtest;
using keeltest::Pump;
using keeltest::PumpUntil;

// The screen first: GTK opens the display the environments leave behind.
const auto* const kScreen = ::testing::AddGlobalTestEnvironment(new OwnScreen(1280, 1000));
using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-layoutgui-", UseLatinFontsOnly));

Box BoxFrom(const nlohmann::json& b) {
  return {b[0], b[1], b[2], b[3]};
}

class EditorLayoutGui : public RealInputSuite<FolderEnvironment> {
protected:
  // The page's answer to a script that returns JSON text.
  static nlohmann::json Json(const std::string& script) {
    return nlohmann::json::parse(nlohmann::json::parse(Evaluate(script)).get<std::string>());
  }

  static void ClickAt(const Box& box) {
    PointAt(box.CentreX(), box.CentreY());
    ASSERT_TRUE(Xdotool("click 1"));
    Pump(300);
  }

  static void CloseMenus() {
    ASSERT_TRUE(Xdotool("key Escape"));
    Evaluate("(function(){var c=document.querySelector('.menu-catcher');if(c)c.click();return 1;})()");
    Pump(200);
  }

  // What the view shows, into "$VLM_GUI_SHOT.<name>.png" when that is set.
  static void KeepShot(const std::string& name) {
    const char* path = std::getenv("VLM_GUI_SHOT");
    GdkPixbuf* shot = path ? SnapshotOf(program->View()) : nullptr;
    if (!shot)
      return;
    gdk_pixbuf_save(shot, (std::string(path) + "." + name + ".png").c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
  }

  // Every text of the elements that match `selector` that runs past its element's content box, with the
  // element's text: what the element shows cut.
  static std::string CutTextsOf(const std::string& selector) {
    return nlohmann::json::parse(Evaluate(R"((function () {
      var out = [];
      document.querySelectorAll(')" + selector +
                                          R"(').forEach(function (e) {
        var walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
        for (var n = walker.nextNode(); n; n = walker.nextNode()) {
          if (!n.data.trim()) continue;
          var range = document.createRange();
          range.selectNodeContents(n);
          var text = range.getBoundingClientRect();
          var box = n.parentElement.getBoundingClientRect();
          var style = getComputedStyle(n.parentElement);
          var left = box.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
          var right = box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight);
          if (text.left < left - 0.5 || text.right > right + 0.5) out.push(e.textContent);
        }
      });
      return out.join('|');
    })())"))
        .get<std::string>();
  }

  // The MKS-80 port lists as the processor sends them, with `selected` open for input and output.
  static void SendPortLists(const std::vector<std::string>& names, const std::string& selected) {
    program->processor->SendJsonToUI(
        vlm::MsgTag::kMidiPortList,
        {{"inputs", names}, {"outputs", names}, {"selectedIn", selected}, {"selectedOut", selected}});
    Pump(300);
  }
};

// Whether the label of the select shows its whole text, and the text itself.
constexpr const char* kPortLabels =
    "(function(){return JSON.stringify(['in','out'].map(function(d){"
    "var l=document.querySelector('[data-testid=port-'+d+'] .dropdown-label');"
    "return l?[l.textContent,l.scrollWidth<=l.clientWidth]:['',false];}));})()";

// Each item of the open list: whether it shows at its centre with its whole text.
constexpr const char* kOpenListItems =
    "(function(){return JSON.stringify(Array.prototype.map.call(document.querySelectorAll("
    "'.dropdown-list [role=option]'),function(e){var r=e.getBoundingClientRect();"
    "var x=(r.left+r.right)/2,y=(r.top+r.bottom)/2;var at=document.elementFromPoint(x,y);"
    "return !!at&&e.contains(at)&&e.scrollHeight<=e.clientHeight+1;}));})()";

TEST_F(EditorLayoutGui, ThePortSelectsShowTheirNamesAndOpenTheirListsWhole) {
  ClickAt(BoxOf("[data-testid=sysex-btn]"));
  ASSERT_GT(BoxOf("[data-testid=sysex-panel]").bottom, 0);

  // Nothing open, then a short port name: both whole in the select.
  struct Shown {
    const char* what;
    std::vector<std::string> names;
    std::string selected, label;
  };
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back("system:midi_capture_" + std::to_string(i));
  for (const Shown& c : {Shown{"no port", {"MKS-80"}, "", "(none)"},
                         Shown{"a short port name", {"MKS-80", "Other"}, "MKS-80", "MKS-80"}}) {
    SCOPED_TRACE(c.what);
    SendPortLists(c.names, c.selected);
    const nlohmann::json labels = Json(kPortLabels);
    for (const auto& label : labels) {
      EXPECT_EQ(c.label, label[0].get<std::string>());
      EXPECT_TRUE(label[1].get<bool>()) << "the label is cut: " << label[0];
    }
  }

  // A long list opens where it can be seen: inside the window, each item shown, or scrolled by the wheel.
  SendPortLists(many, "");
  ClickAt(BoxOf("[data-testid=port-in] .dropdown-button"));
  ASSERT_TRUE(PumpUntil([] { return BoxOf(".dropdown-list").bottom > 0; }, 3000)) << "the list did not open";
  const Box list = BoxOf(".dropdown-list");
  KeepShot("port-list");
  const double width = std::stod(Evaluate("innerWidth")), height = std::stod(Evaluate("innerHeight"));
  EXPECT_GE(list.left, 0) << list;
  EXPECT_GE(list.top, 0) << list;
  EXPECT_LE(list.right, width) << list;
  EXPECT_LE(list.bottom, height) << list;
  const auto hidden = [&] {
    std::vector<int> out;
    const nlohmann::json items = Json(kOpenListItems);
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].get<bool>())
        out.push_back(int(i));
    return out;
  };
  const std::vector<int> first = hidden();
  if (!first.empty()) {
    // The list scrolls with the wheel to the items it hides.
    PointAt(list.CentreX(), list.CentreY());
    for (int i = 0; i < 40; ++i)
      ASSERT_TRUE(Xdotool("click 5"));
    Pump(500);
    const std::vector<int> after = hidden();
    EXPECT_TRUE(std::find(after.begin(), after.end(), first.back()) == after.end())
        << "the last item stays hidden after the wheel: " << ::testing::PrintToString(after);
  }
  CloseMenus();

  // A name longer than the panel is cut, and its whole text shows on hover.
  const std::string longName = "a port with a name far too long for any panel:midi_playback_1";
  SendPortLists({longName}, longName);
  ClickAt(BoxOf("[data-testid=sysex-btn]"));
  ASSERT_GT(BoxOf("[data-testid=sysex-panel]").bottom, 0);
  const Box select = BoxOf("[data-testid=port-in] .dropdown-button");
  EXPECT_LE(select.right, BoxOf("[data-testid=sysex-panel]").right);
  PointAt(select.CentreX(), select.CentreY());
  ASSERT_TRUE(PumpUntil([] { return BoxOf(".tooltip").bottom > 0; }, 3000));
  EXPECT_EQ(longName, nlohmann::json::parse(Evaluate("document.querySelector('.tooltip').textContent")));
  CloseMenus();
}

// The window's frame, the window manager's decoration included, and the work area of its monitor, in screen
// pixels.
struct OnScreen {
  GdkRectangle frame{}, workarea{};
};

OnScreen WhereTheWindowIs(GtkWindow* top) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
  OnScreen at;
  gdk_window_get_frame_extents(window, &at.frame);
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(window), window),
                           &at.workarea);
  return at;
}

std::ostream& operator<<(std::ostream& out, const OnScreen& at) {
  const auto put = [&](const GdkRectangle& r) -> std::ostream& {
    return out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
  };
  out << "frame ";
  put(at.frame) << ", work area ";
  return put(at.workarea);
}

TEST_F(EditorLayoutGui, ExpandKeepsTheWindowAndItsBottomRowOnTheScreen) {
  ASSERT_EQ(1000, WhereTheWindowIs(program->Top()).workarea.height) << "the suite's own screen is missing";
  Evaluate(SetKeyMode(1));
  Pump(300);
  ASSERT_EQ("\"false\"",
            Evaluate("String(document.querySelector('.expand-toggle').classList.contains('on'))"));
  const Size collapsed = program->AreaSize();
  ClickAt(BoxOf("[data-testid=expand-toggle]"));
  program->Settle(collapsed);
  ASSERT_TRUE(
      PumpUntil([] { return Evaluate("document.querySelectorAll('.tone-panel').length") == "2"; }, 3000));
  Pump(600);

  const OnScreen at = WhereTheWindowIs(program->Top());
  EXPECT_GE(at.frame.y, at.workarea.y) << at;
  EXPECT_LE(at.frame.y + at.frame.height, at.workarea.y + at.workarea.height) << at;
  EXPECT_GE(at.frame.x, at.workarea.x) << at;
  EXPECT_LE(at.frame.x + at.frame.width, at.workarea.x + at.workarea.width) << at;

  // The page fills the editor area, and the bottom row lies inside it, on the screen.
  const Size area = program->AreaSize();
  int originX = 0, originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(program->View()), &originX, &originY);
  EXPECT_EQ("\"" + std::to_string(area.width) + "x" + std::to_string(area.height) + "\"",
            Evaluate("[innerWidth, innerHeight].join('x')"));
  for (const char* selector :
       {"[data-testid=effect-chain]", ".module.volume", ".module.wheels", ".perf-row"}) {
    const Box box = BoxOf(selector);
    EXPECT_GT(box.bottom, box.top) << selector;
    EXPECT_LE(box.bottom, area.height) << selector << " " << box;
    EXPECT_LE(box.right, area.width) << selector << " " << box;
    EXPECT_LE(originY + box.bottom, at.workarea.y + at.workarea.height) << selector << " " << box;
  }

  KeepShot("expanded");
  const Size expanded = program->AreaSize();
  ClickAt(BoxOf("[data-testid=expand-toggle]"));
  program->Settle(expanded);
}

// The box of the module title's own text (its copy and paste left out), and the box of its copy and paste
// with their opacity, for the module that is `index`th among those that have them.
constexpr const char* kTitleAndClip = R"((function (index) {
  var clip = document.querySelectorAll('.module .module-clip')[index];
  if (!clip) return '[]';
  var title = clip.parentElement, name = '', l = 1e9, r = -1e9, t = 1e9, b = -1e9;
  var walker = document.createTreeWalker(title, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    if (clip.contains(n) || !n.data.trim()) continue;
    var range = document.createRange();
    range.selectNodeContents(n);
    var x = range.getBoundingClientRect();
    name += n.data; l = Math.min(l, x.left); r = Math.max(r, x.right); t = Math.min(t, x.top); b = Math.max(b, x.bottom);
  }
  var c = clip.getBoundingClientRect(), h = title.getBoundingClientRect();
  return JSON.stringify([name, [l, t, r, b], [c.left, c.top, c.right, c.bottom], getComputedStyle(clip).opacity,
                         [h.left, h.top, h.right, h.bottom]]);
}))";

// Pairs of value readouts side by side, the gap between their texts.
constexpr const char* kReadoutGaps = R"((function () {
  var values = Array.prototype.filter.call(document.querySelectorAll('.ctl-value'), function (e) {
    return e.textContent.trim() && e.getBoundingClientRect().width > 0;
  });
  var boxes = values.map(function (e) {
    var range = document.createRange();
    range.selectNodeContents(e);
    return range.getBoundingClientRect();
  });
  var out = [];
  for (var i = 0; i < values.length; ++i) {
    var a = boxes[i], next = null, at = 1e9;
    for (var j = 0; j < values.length; ++j) {
      var b = boxes[j];
      if (j === i || b.bottom <= a.top || a.bottom <= b.top || b.left < a.left) continue;
      if (b.left - a.right < at) { at = b.left - a.right; next = j; }
    }
    if (next !== null) out.push([values[i].textContent + ' | ' + values[next].textContent, at]);
  }
  return JSON.stringify(out);
})())";

TEST_F(EditorLayoutGui, ShortNamesAreWholeAndTitlesAndReadoutsStayClearOfEachOther) {
  // English, at the default size, in Dual (both tone menus in use).
  ASSERT_EQ("true",
            Evaluate("(function(){var b=Array.prototype.find.call(document.querySelectorAll('.lang-switch "
                     "button'),function(b){return b.textContent.trim()==='Eng';});if(!b)return false;"
                     "b.click();return true;})()"));
  Evaluate(SetKeyMode(1));
  program->window->ResizeToEditor(1180, 760);
  Pump(600);

  // A tone name is cut only when it does not fit.
  struct Name {
    const char* name;
    bool cut;
  };
  for (const Name& c : {Name{"Init", false}, Name{"Bass", false},
                        Name{"Resonant Pluck with a very long name that no menu holds", true}}) {
    SCOPED_TRACE(c.name);
    Evaluate(std::string("(function(){var n={name:'") + c.name + R"(',path:null};
      var s=JSON.stringify({patch:{name:'Init',path:null},upperTone:n,lowerTone:n,editTarget:'upperTone',
        linkEnabled:true,expandedTones:false,loadedPerfParams:{}});
      var b=btoa(unescape(encodeURIComponent(s)));SAMFD(201,s.length,b);return 1;})())");
    Pump(300);
    const std::string cut = CutTextsOf(".tone-menu .tone-name");
    EXPECT_EQ(c.cut, !cut.empty()) << cut;
  }

  // Each module's copy and paste, shown under the real pointer, leave its title's text clear.
  const int modules = std::stoi(Evaluate("document.querySelectorAll('.module .module-clip').length"));
  ASSERT_GT(modules, 10);
  for (int i = 0; i < modules; ++i) {
    const std::string script = std::string(kTitleAndClip) + "(" + std::to_string(i) + ")";
    const nlohmann::json at = Json(script);
    const Box title = BoxFrom(at[4]);
    if (title.bottom <= 0 || title.top < 0)
      continue; // a panel that is not shown
    SCOPED_TRACE(at[0].get<std::string>());
    PointAt(title.left + 4, title.CentreY());
    ASSERT_TRUE(PumpUntil([&] { return Json(script)[3] == "1"; }, 2000))
        << "copy and paste do not show on hover";
    const Box name = BoxFrom(at[1]), clip = BoxFrom(at[2]);
    EXPECT_FALSE(name.Overlaps(clip)) << "title " << name << " under copy and paste " << clip;
  }

  // Readouts side by side keep clearly more than one space of their 9 px type (5.4 px) between them.
  for (const auto& pair : Json(kReadoutGaps))
    EXPECT_GE(pair[1].get<double>(), 7.0) << pair[0].get<std::string>();
}

} // namespace
