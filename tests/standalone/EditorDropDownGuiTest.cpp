// The real editor in the program's main window under openbox, played with real X input (xdotool) as a user
// does: every drop-down opens with its whole list inside the window, at the default size and at the
// smallest, and a list taller than the room scrolls under the wheel while its value stays.
#include <gtest/gtest.h>

// The processor's headers come before X11's, whose macros (None) clash with their names.
#include "common/EParams.h"
#include "processor/Velmora.h"
#include "processor/editor/EditorTags.h"
#include "standalone/ProgramWindowInput.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace programwindowtest;
using keeltest::Pump;
using keeltest::PumpUntil;

// A screen wider than the window: what a list reaches past the window's edge is the desktop's, not the
// page's.
const auto* const kScreen = ::testing::AddGlobalTestEnvironment(new OwnScreen(1280, 1000));
using FolderEnvironment = editorwindowtest::FreshFoldersEnvironment;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment("velmora-dropdowngui-", UseLatinFontsOnly));

class EditorDropDownGui : public RealInputSuite<FolderEnvironment> {
protected:
  void SetUp() override {
    RealInputSuite::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    CloseMenus();
    gtk_window_present(program->Top());
    ASSERT_TRUE(PumpUntil([] { return gtk_window_is_active(program->Top()) != FALSE; }, 3000));
  }

  // Closes whatever is open, a drop-down inside a panel and the panel too.
  static void CloseMenus() {
    for (int i = 0; i < 2; ++i) {
      Evaluate(
          "(function(){var c=document.querySelectorAll('.menu-catcher');if(c.length)c[c.length-1].click();"
          "return 1;})()");
      Pump(150);
    }
  }

  static std::string Attribute(const std::string& selector, const std::string& name) {
    return nlohmann::json::parse(Evaluate("(function(){var e=document.querySelector('" + selector +
                                          "');return e?String(e.getAttribute('" + name + "')):'';})()"))
        .get<std::string>();
  }

  static double Number(const std::string& script) { return std::stod(Evaluate(script)); }

  // Gives the editor area `size` and waits for the page to take it.
  static void ResizeTo(const Size& size) {
    const Size before = program->AreaSize();
    if (before == size)
      return;
    program->window->ResizeToEditor(size.width, size.height);
    program->Settle(before);
    Pump(300);
  }
};

TEST_F(EditorDropDownGui, EveryListOpensInsideTheWindowAndScrollsUnderTheWheel) {
  struct Select {
    const char* what;
    std::string dropdown;
    std::string panel = {}; // the button that shows the panel the select is in, if any
    bool tall = false;      // its list holds more than the window shows
  };
  const auto param = [](int index) {
    return ".select[data-param=\"" + std::to_string(index) + "\"] .dropdown";
  };
  const std::vector<Select> selects = {
      {"the LFO-1 DIV select", param(vlm::kUpperLfoSyncDiv)},
      {"the after-touch DIV select at the right edge", param(vlm::kLfo2SyncDiv)},
      {"the effect-type select in the bottom row", "[data-testid=fx-type]"},
      {"the MKS-80 input select with 40 ports", "[data-testid=port-in]", "[data-testid=sysex-btn]", true},
  };
  std::vector<std::string> ports;
  for (int i = 1; i <= 40; ++i)
    ports.push_back("system:midi_capture_" + std::to_string(i));
  program->processor->SendJsonToUI(
      vlm::MsgTag::kMidiPortList,
      {{"inputs", ports}, {"outputs", ports}, {"selectedIn", ""}, {"selectedOut", ""}});
  for (const Size& size : {Size{1180, 760}, Size{910, 650}}) {
    SCOPED_TRACE(::testing::PrintToString(size));
    ResizeTo(size);
    ASSERT_EQ(size, program->AreaSize());
    const double width = Number("innerWidth"), height = Number("innerHeight");
    for (const Select& s : selects) {
      SCOPED_TRACE(s.what);
      CloseMenus();
      const std::string list = s.dropdown + " .dropdown-list";
      if (!s.panel.empty())
        ClickOn(*program, s.panel);
      const std::string value = Attribute(s.dropdown, "data-value");
      ClickOn(*program, s.dropdown + " .dropdown-button");
      ASSERT_TRUE(PumpUntil([&] { return BoxOf(list).Shown(); }, 3000)) << "the list did not open";
      Pump(200);
      const Box open = BoxOf(list);
      EXPECT_GE(open.left, 0) << open;
      EXPECT_GE(open.top, 0) << open;
      EXPECT_LE(open.right, width) << open;
      EXPECT_LE(open.bottom, height) << open;

      // The wheel over the list's last visible part is the list's: it stays open with its value, and
      // scrolls when it holds more than it shows. (How far it is scrolled, and how far it can be.)
      const auto scrolled = [&] {
        return nlohmann::json::parse(
                   nlohmann::json::parse(Evaluate("(function(){var e=document.querySelector('" + list +
                                                  "');return JSON.stringify(e?[e.scrollTop,e.scrollHeight-"
                                                  "e.clientHeight]:[0,0]);})()"))
                       .get<std::string>())
            .get<std::vector<double>>();
      };
      const std::vector<double> before = scrolled();
      PointAt(open.left + 8, open.bottom - 8);
      TurnWheel(-3);
      EXPECT_TRUE(BoxOf(list).Shown()) << "the wheel closed the list";
      EXPECT_EQ(value, Attribute(s.dropdown, "data-value")) << "the wheel over the list changed the value";
      const std::vector<double> after = scrolled();
      EXPECT_TRUE(!s.tall || before[1] > 1) << "a list longer than the window is not cut to it";
      if (before[1] > 1) {
        EXPECT_GT(after[0], before[0]) << "the list does not scroll under the wheel";
      }
      CloseMenus();
    }
  }
  ResizeTo({1180, 760});
}

} // namespace
