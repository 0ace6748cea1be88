// Keyboard navigation and the focus highlight, on real toolkit windows driven by the headless
// agent: tables of key sequences with the focus and highlight they must leave.
#include <gtest/gtest.h>

#include <functional>

#include "common/toolkit_list.h"
#include "devices/windows/fieldhighlight.h"
#include "devices/windows/keynav.h"
#include "platform/toolkit/session.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Script;
using tk::Window;

// A window manager that uses both classes the way every window of the system does.
class NavManager : public tk::WindowManager {
 public:
  FieldHighlightClass highlight;
  KeyNavigationClass nav;
  std::function<void()> initHighlight;
  std::function<void(Window&)> peek;  // after the highlight has seen the event
  std::vector<int> accepted;

  Level Init(Window&) override {
    if (initHighlight) initHighlight();
    else highlight.InitStandard();
    nav.Init(0);
    return Level::Benign;
  }
  Level TakeEvent(Window& w) override {
    highlight.TakeEvent();
    if (peek) peek(w);
    if (nav.TakeEvent()) return Level::Notify;
    return WindowManager::TakeEvent(w);
  }
  Level TakeAccepted(Window& w) override {
    accepted.push_back(w.Field());
    return Level::Benign;
  }
};

// One control of each kind the classes treat differently.
struct NavWindow {
  NavWindow() {
    for (int i = 1; i <= 5; ++i) rows.Append({"Wiersz " + std::to_string(i)});
    w.AddPrompt({4, 4, 40, 8}, "Kwota");
    w.AddEntry({50, 4, 60, 10}, "A", tk::Picture::Number(15, 2));
    w.Add({.type = tk::kCtlEntry, .rect = {50, 16, 60, 10}, .name = "B", .required = true});
    w.Add({.type = tk::kCtlButton, .rect = {50, 30, 40, 14}, .text = "OK", .name = "OK"});
    int list = w.AddList({.rect = {50, 50, 100, 50}, .name = "LISTA"}, rows, {{.heading = "Nazwa", .width = 100, .field = "NAZWA"}});
    w.SetColor(list, 0xB5C7C6);
    w.AddSpin({50, 104, 40, 10}, 0, 10, "ILE");
    w.SetText(Ctl("ILE"), "5");
    w.AddText({50, 116, 100, 30}, "T");
    w.AddCheck({50, 150, 60, 10}, "Zaznacz", "C");
    int combo = w.Add({.type = tk::kCtlCombo, .rect = {50, 162, 60, 10}, .text = "a|b|c|", .name = "KOMBO"});
    w.SetListPartColor(combo, 0x00FF00, tk::kFontNormal);
    w.AddDropList({50, 174, 60, 10}, "x|y|z|", "D");
    w.SetChoice(Ctl("D"), 1);
    w.AddGroup({2, 190, 100, 20}, "Grupa");
    w.Add({.type = tk::kCtlButton, .rect = {50, 214, 40, 14}, .text = "Koniec", .name = "LAST"});
  }
  int Ctl(const char* name) const { return w.Find(name); }
  // The indicators drawn on the window: where they stand.
  std::vector<std::pair<int, int>> Indicators() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& d : w.Drawings())
      if (d.kind == Window::Drawing::Kind::Text) out.emplace_back(d.rect.x, d.rect.y);
    return out;
  }

  tk::Queue rows{{"NAZWA"}};
  Window w{"Nav", "Nawigacja"};
  NavManager m;
};

class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session.SetIdleLimit(std::chrono::milliseconds(2000));
  }
  // Focuses the start control, presses the keys, closes.
  void Run(NavWindow& nw, const std::string& start, const std::vector<std::string>& keys) {
    Script s;
    s.Window("Nav").Focus(start);
    for (const auto& k : keys) s.Press(k);
    s.Close();
    session.Add(std::move(s));
    nw.w.Run(nw.m);
  }

  tk::Session session;
};

TEST_F(Helpers, KeysMoveTheFocusAsTheirControlsTypeSays) {
  struct Case {
    const char* start;
    std::vector<std::string> keys;
    const char* focus;
    std::function<void(NavWindow&)> check = nullptr;
  };
  std::vector<Case> cases = {
      // Entries: Enter and Down move on, Up moves back.
      {"A", {"Enter"}, "B"},
      {"A", {"Down"}, "B"},
      {"B", {"Up"}, "A"},
      // Buttons: Enter is not alerted and presses the button; the arrows move.
      {"OK", {"Enter"}, "OK", [](NavWindow& n) { EXPECT_EQ(n.m.accepted, std::vector<int>{n.Ctl("OK")}); }},
      {"OK", {"Up"}, "B"},
      {"OK", {"Left"}, "B"},
      {"OK", {"Down"}, "LISTA"},
      {"OK", {"Right"}, "LISTA"},
      // Lists: Up and Down move the selection; Left, Right and Enter move the focus.
      {"LISTA", {"Down", "Down", "Up"}, "LISTA", [](NavWindow& n) { EXPECT_EQ(n.w.List(n.Ctl("LISTA")).Selected(), 2); }},
      {"LISTA", {"Right"}, "ILE"},
      {"LISTA", {"Left"}, "OK"},
      {"LISTA", {"Enter"}, "ILE"},
      // Spin boxes: Up and Down change the value, Enter moves on.
      {"ILE", {"Up", "Up", "Down"}, "ILE", [](NavWindow& n) { EXPECT_EQ(n.w.Long(n.Ctl("ILE")), 6); }},
      {"ILE", {"Enter"}, "T"},
      // Multi-line text: Enter becomes Shift+Enter and a Shift key: the line breaks, the focus stays.
      {"T", {"A", "Enter", "B"}, "T", [](NavWindow& n) { EXPECT_EQ(n.w.Text(n.Ctl("T")), "a\nb"); }},
      // Check boxes: Enter and the arrows move; Space still toggles.
      {"C", {"Enter"}, "KOMBO"},
      {"C", {"Up"}, "T"},
      {"C", {"Space"}, "C", [](NavWindow& n) { EXPECT_EQ(n.w.Long(n.Ctl("C")), 1); }},
      // Combos and drop lists: Enter moves on; Down in a drop list changes its choice.
      {"KOMBO", {"Enter"}, "D"},
      {"D", {"Down"}, "D", [](NavWindow& n) { EXPECT_EQ(n.w.Choice(n.Ctl("D")), 2); }},
      {"D", {"Enter"}, "LAST"},
      {"D", {"Left"}, "KOMBO"},
      // From the last control the focus goes round to the first.
      {"LAST", {"Right"}, "A"},
      // An edited entry left with Enter is completed on the way.
      {"A", {"Num1", "Num2", "Enter"}, "B", [](NavWindow& n) {
         EXPECT_EQ(n.w.Text(n.Ctl("A")), "12,00");
         EXPECT_EQ(n.m.accepted, std::vector<int>{n.Ctl("A")});
       }},
  };
  for (const auto& c : cases) {
    std::string trace = std::string(c.start);
    for (const auto& k : c.keys) trace += " " + k;
    SCOPED_TRACE(trace);
    NavWindow nw;
    Run(nw, c.start, c.keys);
    EXPECT_EQ(nw.w.Focus(), nw.Ctl(c.focus)) << tk::Render(nw.w);
    if (c.check) c.check(nw);
  }
}

TEST_F(Helpers, TheFocusedControlAloneIsHighlightedAndMarked) {
  constexpr int kYellow = 0xCCFFFF;
  struct Case {
    const char* focus;
    int color;         // the focused control's background afterwards
    bool indicator;    // the indicator stands 8 units left of it
  } cases[] = {
      {"A", kYellow, true},
      {"B", kYellow, true},            // required: the same light yellow in every window
      {"OK", tk::kColorNone, false},   // buttons get nothing
      {"LISTA", 0xB5C7C6, true},       // a list keeps its colours, gets the indicator
      {"KOMBO", kYellow, true},
      {"D", tk::kColorNone, true},     // drop lists keep their colours too
      {"ILE", kYellow, true},
      {"T", kYellow, true},
      {"C", kYellow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    // Come from A, so that what was highlighted before has to be given back.
    NavWindow again;
    Script s;
    s.Window("Nav").Focus("A").Focus(c.focus).Close();
    session.Add(std::move(s));
    again.w.Run(again.m);
    Window& w = again.w;
    int ctl = again.Ctl(c.focus);
    EXPECT_EQ(w.Color(ctl), c.color);
    if (ctl != again.Ctl("A")) {
      EXPECT_EQ(w.Color(again.Ctl("A")), tk::kColorNone);
    }
    auto marks = again.Indicators();
    if (c.indicator) {
      tk::Rect r = w.Position(ctl);
      EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{r.x - 8, r.y}}));
      EXPECT_EQ(again.m.highlight.SCFIELD, ctl);
    } else {
      EXPECT_TRUE(marks.empty());  // the previous control's indicator is erased
      EXPECT_EQ(again.m.highlight.SCFIELD, 0);
    }
  }
}

TEST_F(Helpers, AComboKeepsItsListPartAndTheRenderingShowsTheHighlight) {
  NavWindow nw;
  Script s;
  s.Window("Nav").Focus("KOMBO").Close();
  session.Add(std::move(s));
  nw.w.Run(nw.m);
  int combo = nw.Ctl("KOMBO");
  EXPECT_EQ(nw.w.Color(combo), 0xCCFFFF);
  EXPECT_EQ(nw.w.ListPartColor(combo), 0x00FF00);
  std::string r = tk::Render(nw.w);
  EXPECT_NE(r.find("»"), std::string::npos) << r;
  EXPECT_NE(r.find("combo KOMBO = \"\" FOCUS colour 0xCCFFFF"), std::string::npos) << r;
  EXPECT_NE(r.find("drawn: \"»\" at 42,162 colour 0x808080"), std::string::npos) << r;
}

TEST_F(Helpers, TheStandardArgumentsAreStored) {
  NavWindow nw;
  session.Add(Script().Window("Nav").Close());
  nw.w.Run(nw.m);
  const FieldHighlightClass& h = nw.m.highlight;
  EXPECT_EQ(h.CHANGECOLOR, 1);
  EXPECT_EQ(h.BACKGROUNDCOLOR, 0xCCFFFF);
  EXPECT_EQ(h.USEBOLDTEXT, 0);
  EXPECT_EQ(h.BACKGROUNDCOLORREQUIRED, 0xCCFFFF);
  EXPECT_EQ(h.DISPLAYBOX, 0);
  EXPECT_EQ(h.BOXFILLCOLOR, 0xFFFF);
  EXPECT_EQ(h.BOXSIZE, 2);
  EXPECT_EQ(h.DISPLAYINDICATOR, 1);
  EXPECT_EQ(h.INDICATORCOLOR, 0x808080);
  EXPECT_EQ(static_cast<unsigned char>(h.INDICATORCHARACTER[0]), 0xBB);  // one CP1250 character
  EXPECT_EQ(h.INDICATORCHARACTER[1], '\0');
  EXPECT_EQ(h.INDICATOROFFSET, 8);
  EXPECT_EQ(h.EXCLUDEDROPLIST, 0);
  std::vector<uint16_t> types;
  for (const auto& e : h.EXCLUDEDCONTROLTYPE) types.push_back(e.CT);
  EXPECT_EQ(types, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 10, 13, 18, 25, 32, 35, 270, 128, 19, 20, 22, 24, 37, 38, 39, 9}));
  EXPECT_EQ(nw.m.nav.INITED, 1);
  // The alert slots of an entry and a list.
  EXPECT_EQ(nw.w.Alert(nw.Ctl("A"), 253), tk::kKeyDown);
  EXPECT_EQ(nw.w.Alert(nw.Ctl("A"), 254), tk::kKeyEnter);
  EXPECT_EQ(nw.w.Alert(nw.Ctl("A"), 255), tk::kKeyUp);
  EXPECT_EQ(nw.w.Alert(nw.Ctl("LISTA"), 253), tk::kKeyEnter);
  EXPECT_EQ(nw.w.Alert(nw.Ctl("LISTA"), 254), tk::kKeyRight);
  EXPECT_EQ(nw.w.Alert(nw.Ctl("LAST"), 251), 0);
}

TEST_F(Helpers, OtherOptionsBoldTextABoxAndARequiredColour) {
  NavWindow nw;
  nw.m.initHighlight = [&] {
    nw.m.highlight.Init(1, 0xCCFFFF, 1, 0x0000FF, 1, 0xFFFF, 0, 2, 0xFFFF, 0, 1, 0x808080, "> ", 8);
  };
  int a = nw.Ctl("A"), b = nw.Ctl("B");
  int requiredColour = 0, requiredStyle = 0;
  nw.m.peek = [&](Window& w) {
    if (w.EventNo() == tk::kEventSelected && w.Focus() == b) {
      requiredColour = w.Color(b);
      requiredStyle = w.FontStyle(b);
    }
  };
  session.Add(Script().Window("Nav").Focus("B").Focus("A").Close());
  nw.w.Run(nw.m);
  EXPECT_EQ(requiredColour, 0x0000FF);
  EXPECT_EQ(requiredStyle, tk::kFontBold);
  EXPECT_EQ(nw.w.Color(a), 0xCCFFFF);
  EXPECT_EQ(nw.w.FontStyle(a), tk::kFontBold);
  EXPECT_EQ(nw.w.Color(b), tk::kColorNone);       // given back
  EXPECT_EQ(nw.w.FontStyle(b), tk::kFontNormal);  // given back
  auto drawings = nw.w.Drawings();
  ASSERT_EQ(drawings.size(), 2u);  // B's box and indicator were erased with it
  EXPECT_EQ(drawings[0].kind, Window::Drawing::Kind::Box);
  EXPECT_EQ(drawings[0].rect, (tk::Rect{48, 2, 64, 14}));
  EXPECT_EQ(drawings[1].text, ">");  // trailing blanks cut
}

TEST_F(Helpers, ARedrawDrawsTheIndicatorAgainOnTheSameControl) {
  NavWindow nw;
  nw.m.peek = [&](Window& w) {
    if (w.EventNo() == tk::kEventSelected && w.Focus() == nw.Ctl("ILE")) w.Redraw();
  };
  session.Add(Script().Window("Nav").Focus("ILE").Close());
  nw.w.Run(nw.m);
  tk::Rect r = nw.w.Position(nw.Ctl("ILE"));
  EXPECT_EQ(nw.Indicators(), (std::vector<std::pair<int, int>>{{r.x - 8, r.y}}));
}

TEST_F(Helpers, HiddenAndDisabledControlsAreNotEligible) {
  NavWindow nw;
  bool hiddenOk = true, disabledOk = true, shownOk = false;
  nw.m.peek = [&](Window& w) {
    if (w.EventNo() != tk::kEventOpenWindow) return;
    int a = nw.Ctl("A");
    w.Hide(a);
    hiddenOk = nw.m.highlight.IsEligible(a);
    w.Show(a);
    shownOk = nw.m.highlight.IsEligible(a);
    w.Disable(a);
    disabledOk = nw.m.highlight.IsEligible(a);
    w.Enable(a);
  };
  session.Add(Script().Window("Nav").Close());
  nw.w.Run(nw.m);
  EXPECT_FALSE(hiddenOk);
  EXPECT_FALSE(disabledOk);
  EXPECT_TRUE(shownOk);
  EXPECT_EQ(nw.m.highlight.IsEligible(0), 0);
  EXPECT_EQ(nw.m.highlight.IsEligible(1), 0);  // a prompt
}

TEST_F(Helpers, ExcludedControlsAndAnExplicitTabOrder) {
  NavWindow nw;
  nw.m.nav.EXCLUDEDCONTROL.push_back({static_cast<uint16_t>(nw.Ctl("A"))});
  nw.m.nav.NEXTTABSTOPCONTROLQ.push_back({nw.Ctl("B"), nw.Ctl("LAST")});
  Run(nw, "A", {"Enter"});  // A is excluded: Enter is its own (no default button), the focus stays
  EXPECT_EQ(nw.w.Focus(), nw.Ctl("A"));
  NavWindow tab;
  tab.m.nav.NEXTTABSTOPCONTROLQ.push_back({tab.Ctl("B"), tab.Ctl("LAST")});
  Run(tab, "B", {"Tab"});
  EXPECT_EQ(tab.w.Focus(), tab.Ctl("LAST"));
  NavWindow back;
  back.m.nav.NEXTTABSTOPCONTROLQ.push_back({back.Ctl("B"), back.Ctl("LAST")});
  Run(back, "LAST", {"Shift+Tab"});
  EXPECT_EQ(back.w.Focus(), back.Ctl("B"));
  EXPECT_EQ(back.w.Alert(back.Ctl("B"), 249), tk::kKeyTab);
  EXPECT_EQ(back.w.Alert(back.Ctl("LAST"), 250), tk::kKeyShiftTab);
}

TEST_F(Helpers, NothingHappensBeforeInit) {
  KeyNavigationClass nav;
  FieldHighlightClass highlight;
  EXPECT_FALSE(nav.TakeEvent());
  highlight.TakeEvent();
  highlight.Hide();
  EXPECT_EQ(highlight.IsEligible(1), 0);
}

}  // namespace
}  // namespace kv::scan
