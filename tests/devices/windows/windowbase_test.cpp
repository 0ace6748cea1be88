// The window base: what every window does when it opens, runs and closes, on real toolkit
// windows with the host's error, settings and tooltip objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "common/toolkit_list.h"
#include "devices/windows/windowbase.h"
#include "platform/toolkit/session.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Script;
using tk::Window;

// Stands in for a concrete window on top of the real WindowBase. It adds two hooks: onInit lets a
// test look at or change the window while it is being opened, and accepted collects the control
// ids in the order the base hands them over. Both overrides answer Level::Benign, so a run goes on
// after them.
class TestWindow : public WindowBase {
 public:
  using WindowBase::WindowBase;
  std::function<void(Window&)> onInit;
  std::vector<int> accepted;
  Level OnInit(Window& w) override {
    if (onInit) onInit(w);
    return Level::Benign;
  }
  Level TakeAccepted(Window& w) override {
    accepted.push_back(w.Field());
    return Level::Benign;
  }
};

class Base : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure the session reports becomes a failure of the running test, so a script that does
    // not fit the windows cannot pass unnoticed.
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session.SetIdleLimit(std::chrono::milliseconds(2000));
    // CTest runs these side by side: each test keeps its own settings file.
    dir = ::testing::TempDir() + "/kvscan-windowbase-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    // A settings file left by an earlier run would bring stored positions with it, and the tests
    // that expect none would then depend on the order of runs.
    std::filesystem::remove(dir + "/korvel.ini");
    HostGlobals g;
    g.LOCALPATH = "/opt/korvel";
    g.PATH_INI = dir + "/korvel.ini";
    // Value 2 makes the window register with the tooltip object. One test below sets 1 and expects
    // no registration.
    g.TOOLTIPTYPE = 2;
    SetHostGlobals(g);
    ini.Init(g.PATH_INI);
  }
  // The theme, the host globals and the two requests live outside the fixture, so they are put
  // back here for the next test in the same process.
  void TearDown() override {
    tk::SetTheme({});
    SetHostGlobals({});
    GlobalRequest() = 0;
    VCRRequest() = 0;
  }
  // The options hold pointers to the fixture's error and settings objects, so a window built from
  // them must not outlive the test. The procedure name is also the key under which the position is
  // stored.
  WindowBaseOptions Options(std::string procedure = "DlgTest") {
    return {.procedure = std::move(procedure), .helpTopic = "adm_urzadzenia_druk_fisk.htm",
            .focusHelpTopic = "han_det.htm", .error = &error, .settings = &ini};
  }

  tk::Session session;
  std::string dir;
  ErrorClass error;
  IniClass ini;
};

TEST_F(Base, OpeningAndClosingFollowTheConventions) {
  // The stored rectangle differs from the one the window is built with (0, 0, 150, 80), so seeing
  // 10, 20, 200, 100 during the run proves that it was restored.
  ini.StorePosition("DlgTest", 10, 20, 200, 100);
  error.SetProcedureName("Poprzednia");
  // Both requests start non-zero. The window has to take the global one into its own Request() and
  // clear both before OnInit runs, which the values captured in the hook show.
  GlobalRequest() = kChangeRecord;
  VCRRequest() = 5;
  Window w("DlgTest", "Test", {0, 0, 150, 80});
  w.AddEntry({50, 4, 60, 10}, "A");
  TestWindow m(Options());
  std::string nameDuring;
  int requestDuring = -1, vcrDuring = -1;
  bool tooltipDuring = false;
  tk::Rect positionDuring;
  // These values exist only while the window is open, so they are captured in the hook and
  // compared after Run has returned.
  m.onInit = [&](Window& win) {
    nameDuring = error.ProcedureName();
    requestDuring = GlobalRequest();
    vcrDuring = VCRRequest();
    tooltipDuring = XTOOLTIP().IsRegistered(win.Handle());
    positionDuring = win.Position();
    win.SetPosition({30, 40, 210, 110});  // the user moved it
  };
  // The script is queued before Run, which plays it against the open window.
  session.Add(Script().Window("DlgTest").Close());
  w.Run(m);
  EXPECT_EQ(nameDuring, "DlgTest");
  EXPECT_EQ(error.ProcedureName(), "Poprzednia");
  EXPECT_EQ(m.Request(), kChangeRecord);
  EXPECT_EQ(requestDuring, 0);
  EXPECT_EQ(vcrDuring, 0);
  EXPECT_EQ(positionDuring, (tk::Rect{10, 20, 200, 100}));
  int x, y, width, height;
  // A second settings object reads the file by its path, so the check covers what was written to
  // disk and not what `ini` holds.
  IniClass reread;
  reread.Init(dir + "/korvel.ini");
  ASSERT_TRUE(reread.FetchPosition("DlgTest", x, y, width, height));
  EXPECT_EQ((tk::Rect{x, y, width, height}), (tk::Rect{30, 40, 210, 110}));
  EXPECT_TRUE(tooltipDuring);
  // Registration lasts only as long as the window: true in the hook, false once it has closed.
  EXPECT_FALSE(XTOOLTIP().IsRegistered(w.Handle()));
  auto topics = session.HelpTopics();
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].file, "/opt/korvel/krv2000.chm");
  EXPECT_EQ(topics[0].topic, "adm_urzadzenia_druk_fisk.htm");
  EXPECT_EQ(topics[1].topic, "han_det.htm");  // the window gained the focus
  EXPECT_EQ(m.Help().TopicsShown(), (std::vector<std::string>{"adm_urzadzenia_druk_fisk.htm", "han_det.htm"}));
  EXPECT_FALSE(m.Help().IsOpen());
  auto tips = session.Tooltips();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_TRUE(tips[0].registered);
  EXPECT_FALSE(tips[1].registered);
}

TEST_F(Base, WithoutTheTooltipStyleOrAStoredPositionNothingIsRegisteredOrMoved) {
  HostGlobals g = Glo();
  g.TOOLTIPTYPE = 1;
  SetHostGlobals(g);
  Window w("Bez", "Bez", {5, 6, 150, 80});
  TestWindow m(Options("Bez"));
  // Starts as true, so the false expected below can only come from the hook having run.
  bool registered = true;
  m.onInit = [&](Window& win) { registered = XTOOLTIP().IsRegistered(win.Handle()); };
  session.Add(Script().Window("Bez").Close());
  w.Run(m);
  EXPECT_FALSE(registered);
  EXPECT_TRUE(session.Tooltips().empty());
  EXPECT_EQ(w.Position(), (tk::Rect{5, 6, 150, 80}));
}

TEST_F(Base, TheHelpTopicIsSetAgainWhenTheWindowGainsTheFocus) {
  Window w("Outer", "Zewnętrzne");
  w.AddButton({4, 4, 40, 14}, "Otwórz");
  // Runs a second window from inside the outer one's TakeAccepted, so the outer window is still
  // open when the inner one takes the focus and gives it back.
  struct Opener : TestWindow {
    using TestWindow::TestWindow;
    std::function<void()> open;
    Level TakeAccepted(Window&) override {
      open();
      return Level::Benign;
    }
  } opener(Options("Outer"));
  opener.open = [&] {
    Window inner("Inner", "Wewnętrzne");
    // No focusHelpTopic is given here, so the inner window's helpTopic serves for the focus too.
    // That is why kar_fin_kas.htm appears twice in the expected list: once on opening, once on
    // focus. The last han_det.htm is the outer window getting the focus back.
    TestWindow im({.procedure = "Inner", .helpTopic = "kar_fin_kas.htm", .error = &error, .settings = &ini});
    inner.Run(im);
  };
  session.Add(Script().Window("Outer").Button("Otwórz").Window("Inner").Close().Window("Outer").Close());
  w.Run(opener);
  std::vector<std::string> topics;
  for (const auto& t : session.HelpTopics()) topics.push_back(t.topic);
  EXPECT_EQ(topics, (std::vector<std::string>{"adm_urzadzenia_druk_fisk.htm", "han_det.htm", "kar_fin_kas.htm",
                                              "kar_fin_kas.htm", "han_det.htm"}));
  // Each window puts back the procedure name it found, so after both have closed the initially
  // empty name is there again.
  EXPECT_EQ(error.ProcedureName(), "");
}

TEST_F(Base, AltAloneIsF10OnTheFirstThreadAndTheOtherKeysAreSwallowed) {
  auto run = [&](std::vector<std::string> keys) {
    Window w("Klawisze", "Klawisze");
    w.AddEntry({50, 4, 60, 10}, "A");
    // Each button has one of the tested keys as its hot key, so a key that gets through shows up
    // as an accepted button and a swallowed one leaves no trace.
    int ok = w.AddButton({4, 30, 50, 14}, "Zatwierdź", tk::kKeyF10);
    int menu = w.AddButton({60, 30, 50, 14}, "Menu", kKeyShiftF10);
    int other = w.AddButton({120, 30, 50, 14}, "Inne", kKeyCtrlShiftF10);
    TestWindow m(Options("Klawisze"));
    Script s;
    s.Window("Klawisze");
    for (auto& k : keys) s.Press(k);
    s.Close();
    session.Add(std::move(s));
    w.Run(m);
    std::vector<std::string> pressed;
    // Ids are turned into names because every run builds a new window. A "?" would mean that some
    // other control was accepted.
    for (int f : m.accepted) pressed.push_back(f == ok ? "ok" : f == menu ? "menu" : f == other ? "other" : "?");
    return pressed;
  };
  EXPECT_EQ(run({"Alt"}), std::vector<std::string>{"ok"});
  EXPECT_EQ(run({"Shift+F10", "Ctrl+Shift+F10"}), std::vector<std::string>{});
  std::vector<std::string> onOther;
  // The window is both built and run on the second thread. The join comes before onOther is read,
  // so the two threads do not touch it at the same time.
  std::thread([&] { onOther = run({"Alt"}); }).join();
  EXPECT_EQ(onOther, std::vector<std::string>{});
}

TEST_F(Base, TheThemeAndTheHelpersAreAppliedToTheWindow) {
  tk::SetTheme({.active = true, .windowColor = 0xE0E0E0});
  tk::Queue rows({"NAZWA"});
  rows.Append({"Jeden"});
  Window w("Motyw", "Motyw");
  int a = w.AddEntry({50, 4, 60, 10}, "A");
  int b = w.AddEntry({50, 16, 60, 10}, "B");
  int list = w.AddList({.rect = {4, 30, 100, 50}}, rows, {{.heading = "Nazwa", .width = 100, .field = "NAZWA"}});
  TestWindow m(Options("Motyw"));
  // Enter is pressed while the first entry has the focus and moves it to the second. The colour
  // checks need this step: b must have the focus colour and a must have lost it.
  session.Add(Script().Window("Motyw").Press("Enter").Close());
  w.Run(m);
  EXPECT_EQ(w.Background(), 0xE0E0E0);
  EXPECT_EQ(w.List(list).LineHeight(), 11);
  EXPECT_EQ(w.Color(list), 0xB5C7C6);
  EXPECT_EQ(w.Focus(), b);  // Enter moved on
  EXPECT_EQ(w.Color(b), 0xCCFFFF);
  EXPECT_EQ(w.Color(a), tk::kColorNone);
  ASSERT_EQ(w.Drawings().size(), 1u);
  // The single drawing starts at 42, which is 8 to the left of the entries' x of 50.
  EXPECT_EQ(w.Drawings()[0].rect.x, 42);
}

}  // namespace
}  // namespace kv::scan
