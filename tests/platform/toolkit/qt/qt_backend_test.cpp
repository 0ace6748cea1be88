// The windowed backend: every kind of control mirrored from its window's thread, the user's
// input through QTest arriving as the events a script's steps give, a box over a dialog, many
// changes from another thread, and the close box through the window's veto.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/toolkit_list.h"
#include "platform/toolkit/runtime.h"
#include "tests/platform/toolkit/qt/qt_fixture.h"

namespace kv::tk::test {
namespace {

// Sent by the tests to ask a window for a change. The handler for it runs on the window's own
// thread, so controls are changed there and not on the test's or the GUI's thread.
constexpr int kChange = kEventUser + 1;

template <typename T>
T* As(int32_t handle, int ctl) {
  // qobject_cast gives null both for a missing widget and for one of another class. The conditions
  // below test for that, so a wrong widget class makes a check fail instead of crashing it.
  return qobject_cast<T*>(qt::ControlWidget(handle, ctl));
}

std::string S(const QString& s) { return s.toStdString(); }

// ---------------------------------------------------------------------------------------------
// Every kind: created, changed on the window's thread, and the widget shows the change.

struct KindCase {
  // One kind of control as three steps: build adds it before the window runs, change alters it
  // inside the window's event handler, and shows looks at the Qt widget for the result. The number
  // build returns is what the other two work on.
  const char* name;
  std::function<int(Window&, Queue&)> build;  // the control checked
  std::function<void(Window&, int)> change;
  std::function<bool(int32_t, int)> shows;
};

class ControlKinds : public QtTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ControlKinds, AChangeOnTheWindowsThreadShowsInTheWidget) {
  const KindCase& k = GetParam();
  Queue rows({"NAZWA", "ILOSC"});
  Window w("KindsDlg", "Rodzaje kontrolek", {0, 0, 240, 160});
  const int ctl = k.build(w, rows);
  w.AddButton({180, 140, 50, 14}, "Zamknij", kKeyEsc);
  SharedLog m;
  m.onWindowEvent = [&](Window& win) {
    if (win.EventNo() == kChange) k.change(win, ctl);
    return Level::Benign;
  };
  m.onAccepted = [](Window& win) { return win.Text(win.Field()) == "Zamknij" ? Level::Fatal : Level::Benign; };
  // Declared after the window, the queue and the log, so it is destroyed before the objects its
  // lambda refers to.
  ProcedureThread procedure([&] { w.Run(m); });
  const int32_t handle = Shown("KindsDlg");
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(PostEvent(handle, kChange));
  // The change is made on one thread and mirrored on another, so the widget may lag behind the
  // post. The condition is therefore awaited and not tested once.
  EXPECT_TRUE(OnGuiUntil([&] { return k.shows(handle, ctl); })) << k.name;
  // The window is closed by posting, the same way as the change was sent, since no script runs
  // here to do it.
  ASSERT_TRUE(PostEvent(handle, kEventCloseWindow));
}

const KindCase kKinds[] = {
    {"NumberEntry", [](Window& w, Queue&) { return w.AddEntry({10, 10, 80, 10}, "KWOTA", Picture::Number(10, 2)); },
     [](Window& w, int c) { w.SetNumber(c, *Decimal::Parse("1234.5")); },
     [](int32_t h, int c) {
       auto* e = As<QLineEdit>(h, c);
       // The widget gets the text as the picture formats it: 1234.5 appears with a grouping space,
       // a comma and two decimals, aligned to the right.
       return e && S(e->text()) == "1 234,50" && (e->alignment() & Qt::AlignRight);
     }},
    {"DateEntry", [](Window& w, Queue&) { return w.AddEntry({10, 10, 80, 10}, "DATA", Picture::Date()); },
     [](Window& w, int c) { w.SetDate(c, *ParseDate("31.12.2024")); },
     [](int32_t h, int c) { return As<QLineEdit>(h, c) && S(As<QLineEdit>(h, c)->text()) == "31.12.2024"; }},
    {"TimeEntryReadOnly", [](Window& w, Queue&) { return w.AddEntry({10, 10, 80, 10}, "CZAS", Picture::Time()); },
     [](Window& w, int c) {
       w.SetTime(c, *ParseTime("08:30"));
       w.SetReadOnly(c, true);
     },
     [](int32_t h, int c) {
       auto* e = As<QLineEdit>(h, c);
       return e && S(e->text()) == "08:30" && e->isReadOnly();
     }},
    {"PasswordNeverShown",
     [](Window& w, Queue&) { return w.Add({.type = kCtlEntry, .rect = {10, 10, 80, 10}, .name = "HASLO", .password = true}); },
     [](Window& w, int c) { w.SetText(c, "tajne"); },
     [](int32_t h, int c) {
       auto* e = As<QLineEdit>(h, c);
       // The widget holds five asterisks for the five letters of "tajne", so the real text does
       // not get as far as Qt. The password echo mode is checked in addition to that.
       return e && e->echoMode() == QLineEdit::Password && S(e->text()) == "*****";
     }},
    {"ButtonDisabled", [](Window& w, Queue&) { return w.AddButton({10, 10, 50, 14}, "&Drukuj", kKeyF10); },
     [](Window& w, int c) { w.Disable(c); },
     [](int32_t h, int c) { return As<QPushButton>(h, c) && !As<QPushButton>(h, c)->isEnabled(); }},
    {"CheckBox", [](Window& w, Queue&) { return w.AddCheck({10, 10, 80, 10}, "Drukuj kopię", "KOPIA"); },
     [](Window& w, int c) { w.SetLong(c, 1); },
     [](int32_t h, int c) { return As<QCheckBox>(h, c) && As<QCheckBox>(h, c)->isChecked(); }},
    {"OptionGroup",
     [](Window& w, Queue&) {
       int option = w.AddOption({10, 10, 120, 40}, "Forma płatności", "FORMA");
       w.AddRadio(option, {14, 20, 50, 10}, "Gotówka", 1);
       w.AddRadio(option, {14, 30, 50, 10}, "Karta", 2);
       return option;
     },
     [](Window& w, int c) { w.SetLong(c, 2); },
     [](int32_t h, int c) {
       // Controls are numbered in the order they are added, so the radios that build adds right
       // after the group are c + 1 and c + 2. Adding another control between them would break
       // these lookups.
       auto* cash = As<QRadioButton>(h, c + 1);
       auto* card = As<QRadioButton>(h, c + 2);
       auto* group = As<QGroupBox>(h, c);
       return cash && card && group && !cash->isChecked() && card->isChecked() && S(group->title()) == "Forma płatności";
     }},
    {"DropList", [](Window& w, Queue&) { return w.AddDropList({10, 10, 80, 10}, "PLN|EUR|USD|", "WALUTA"); },
     [](Window& w, int c) { w.SetChoice(c, 2); },
     [](int32_t h, int c) {
       auto* box = As<QComboBox>(h, c);
       // Choices count from 1 and Qt's indexes from 0, so choice 2 is index 1. The bar at the end
       // of the item text must not produce a fourth item.
       return box && box->count() == 3 && box->currentIndex() == 1;
     }},
    {"ListRows",
     [](Window& w, Queue& rows) {
       return w.AddList({.rect = {10, 10, 200, 80}, .name = "LISTA"}, rows,
                        {{.heading = "Nazwa", .width = 100, .field = "NAZWA"},
                         {.heading = "Ilość", .width = 40, .align = Align::Right, .field = "ILOSC"}});
     },
     [](Window& w, int c) {
       ListView view = w.List(c);
       view.Rows().Append({"Ser żółty", "0,755"});
       view.Rows().Append({"Chleb", "1"});
       view.Rows().Append({"Masło", "2"});
       // The rows were appended straight to the queue, so the view is told about them here.
       // Selecting row 2 comes last, when that row exists.
       view.Refreshed();
       view.SetSelected(2);
     },
     [](int32_t h, int c) {
       auto* t = As<QTableView>(h, c);
       if (!t || t->model()->rowCount() != 3) return false;
       // Qt counts both columns and rows from 0: section 1 is the heading of the second column,
       // and current row 1 is the selected row 2.
       return S(t->model()->index(0, 0).data().toString()) == "Ser żółty" &&
              S(t->model()->headerData(1, Qt::Horizontal).toString()) == "Ilość" && t->currentIndex().row() == 1;
     }},
    {"Progress", [](Window& w, Queue&) { return w.AddProgress({10, 10, 100, 10}); },
     [](Window& w, int c) { w.SetLong(c, 40); },
     [](int32_t h, int c) { return As<QProgressBar>(h, c) && As<QProgressBar>(h, c)->value() == 40; }},
    {"Tabs",
     [](Window& w, Queue&) {
       int sheet = w.AddSheet({10, 10, 200, 80});
       w.AddTab(sheet, "Zadania");
       w.AddTab(sheet, "Błędy");
       // The sheet's number is returned, and its tabs follow it as c + 1 and c + 2. Selecting c +
       // 2 must thus show as index 1 in the tab bar.
       return sheet;
     },
     [](Window& w, int c) { w.SelectTab(c, c + 2); },
     [](int32_t h, int c) {
       auto* bar = As<QTabBar>(h, c);
       return bar && bar->count() == 2 && bar->currentIndex() == 1 && S(bar->tabText(1)) == "Błędy";
     }},
    {"TextWithDiacritics", [](Window& w, Queue&) { return w.AddString({10, 10, 150, 10}, ""); },
     [](Window& w, int c) { w.SetText(c, "Zażółć gęślą jaźń"); },
     [](int32_t h, int c) { return As<QLabel>(h, c) && S(As<QLabel>(h, c)->text()) == "Zażółć gęślą jaźń"; }},
    {"Hidden", [](Window& w, Queue&) { return w.AddString({10, 10, 150, 10}, "Proszę czekać"); },
     [](Window& w, int c) { w.Hide(c); },
     [](int32_t h, int c) { return As<QLabel>(h, c) && !As<QLabel>(h, c)->isVisible(); }},
    {"Image", [](Window& w, Queue&) { return w.Add({.type = kCtlImage, .rect = {4, 8, 16, 16}}); },
     [](Window& w, int c) { w.SetIcon(c, "exclamation"); },
     [](int32_t h, int c) { return As<QLabel>(h, c) && !As<QLabel>(h, c)->pixmap().isNull(); }},
    {"Focus",
     [](Window& w, Queue&) {
       // This entry comes first and takes the focus when the window opens. Finding the focus on
       // the second one proves that Select was mirrored.
       w.AddEntry({10, 10, 80, 10}, "PIERWSZE");
       return w.AddEntry({10, 24, 80, 10}, "DRUGIE");
     },
     [](Window& w, int c) { w.Select(c); },
     [](int32_t h, int c) { return QApplication::focusWidget() == qt::ControlWidget(h, c); }},
};

// The case name becomes part of the test's name, for which GoogleTest accepts only letters, digits
// and underscores. New cases need a unique name of that form.
INSTANTIATE_TEST_SUITE_P(Qt, ControlKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Input: what QTest does to the widgets reaches the window as the events of the script's steps.

struct InputCase {
  // The same input written twice, as script steps and as QTest calls. Both leave out the final
  // F10, which the test adds to each run to close the window.
  const char* name;
  Script script;                                  // the same input as the toolkit's steps
  std::function<void(int32_t handle)> qtInput;    // through the widgets
};

// The window both runs get: an amount, a check box, a button on F10, alerted Ctrl+A and Shift+F10.
struct InputWindow {
  Window w{"InputDlg", "Wejście"};
  SharedLog log;  // OK closes the window
  int amount = 0, name = 0, check = 0, ok = 0;
  void Run() { w.Run(log); }
  InputWindow() {
    // The button's number is read through this when an event arrives, so setting it further down
    // is early enough. The captured pointer also means that an InputWindow must stay where it was
    // built.
    log.onAccepted = [this](Window& win) { return win.Field() == ok ? Level::Fatal : Level::Benign; };
    // The order of these calls fixes the numbers: amount 1, name 2, check box 3, button 4. The
    // input cases below use 1 to 3 as literals, so a control added in front of them would shift
    // their targets.
    amount = w.AddEntry({10, 10, 80, 10}, "KWOTA", Picture::Number(10, 2));
    name = w.AddEntry({10, 24, 80, 10}, "NAZWA");
    check = w.AddCheck({10, 38, 80, 10}, "Kopia", "KOPIA");
    ok = w.AddButton({10, 60, 50, 14}, "OK", kKeyF10);
    w.Alert(CtrlKey('A'));
    w.Alert(kShift + kKeyF10);
  }
};

// The same input as steps of the agent, on the headless backend for the while.
std::vector<Logged> RunHeadless(Session& session, const Script& script, std::string& amount, std::string& name) {
  detail::Runtime& rt = detail::Runtime::Get();
  detail::Backend& windowed = rt.backend();
  // A null backend selects the headless one. The switch is made before the window is created and
  // undone after it has closed, so no window lives across a change of backend.
  rt.SetBackend(nullptr);
  session.Add(script);
  InputWindow iw;
  iw.Run();
  rt.SetBackend(&windowed);
  // Steps left over would mean that the script and the window do not match, and the expected log
  // would then be worthless for the comparison.
  EXPECT_TRUE(session.ScriptDone());
  amount = iw.w.Text(iw.amount);
  name = iw.w.Text(iw.name);
  return iw.log.log;
}

class Input : public QtTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Input, ArrivesAsTheEventsOfTheSameSteps) {
  const InputCase& c = GetParam();
  std::string amount, name;
  // The shared case is copied before F10 is added, so the parameter itself stays unchanged. This
  // run completes before the windowed one starts, because both use the same runtime and session.
  const std::vector<Logged> expected = RunHeadless(session, Script(c.script).Press("F10"), amount, name);

  InputWindow iw;
  ProcedureThread procedure([&] { iw.Run(); });
  const int32_t handle = Shown("InputDlg");
  ASSERT_NE(handle, 0);
  c.qtInput(handle);
  // F10 presses OK, whose handler returns Fatal and ends the loop. It matches the step added to
  // the script, so both logs end with the same events.
  OnGui([&] { QTest::keyClick(qt::WindowWidget(handle), Qt::Key_F10); });
  // The log and the texts belong to the procedure's thread while the window runs, so they are read
  // once that thread has finished.
  procedure.Join();
  EXPECT_EQ(iw.log.log, expected);
  EXPECT_EQ(iw.w.Text(iw.amount), amount);
  EXPECT_EQ(iw.w.Text(iw.name), name);
}

void Keys(int32_t handle, int ctl, const char* text) {
  // Qt widgets may be used on the GUI thread only, so the typing is handed over to it.
  OnGui([&] { QTest::keyClicks(qt::ControlWidget(handle, ctl), text); });
}

const InputCase kInputs[] = {
    {"TypedDigitsAndTab", Script().Window("InputDlg").Press(int{'1'}).Press(int{'2'}).Press(188).Press(int{'5'}).Press("Tab"),
     [](int32_t h) {
       // Each character matches one step of the script: 1, 2, the comma as key code 188, and 5.
       // The Tab that follows is sent separately because it is a key and not text.
       Keys(h, 1, "12,5");
       OnGui([&] { QTest::keyClick(qt::ControlWidget(h, 1), Qt::Key_Tab); });
     }},
    {"ShiftTabBack", Script().Window("InputDlg").Press("Tab").Press("Shift+Tab"),
     [](int32_t h) {
       OnGui([&] {
         QTest::keyClick(qt::WindowWidget(h), Qt::Key_Tab);
         // Qt reports Shift+Tab as a key of its own, Key_Backtab. The backend has to turn it back
         // into Tab with Shift for the log to equal the one from the script.
         QTest::keyClick(qt::WindowWidget(h), Qt::Key_Backtab, Qt::ShiftModifier);
       });
     }},
    {"AlertedKeysWithModifiers", Script().Window("InputDlg").Press("Ctrl+A").Press("Shift+F10"),
     [](int32_t h) {
       OnGui([&] {
         QTest::keyClick(qt::WindowWidget(h), Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(qt::WindowWidget(h), Qt::Key_F10, Qt::ShiftModifier);
       });
     }},
    {"ClickOnTheCheckBox", Script().Window("InputDlg").Click("KOPIA"),
     [](int32_t h) { OnGui([&] { QTest::mouseClick(qt::ControlWidget(h, 3), Qt::LeftButton); }); }},
    {"ClickIntoAnEntryAndUpperCase", Script().Window("InputDlg").Click("NAZWA").Press("Shift+K").Press("O"),
     [](int32_t h) {
       // The click has to select the entry before the letters are sent. Its selection events are
       // part of the comparison too.
       OnGui([&] { QTest::mouseClick(qt::ControlWidget(h, 2), Qt::LeftButton); });
       OnGui([&] {
         // Shift has to be carried along with the key: a lost modifier would change both the
         // logged key and the case of the letter in the entry.
         QTest::keyClick(qt::ControlWidget(h, 2), Qt::Key_K, Qt::ShiftModifier);
         QTest::keyClick(qt::ControlWidget(h, 2), Qt::Key_O);
       });
     }},
};

INSTANTIATE_TEST_SUITE_P(Qt, Input, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(QtTest, AltGrLettersReachTheEntryAsText) {
  InputWindow iw;
  ProcedureThread procedure([&] { iw.Run(); });
  const int32_t handle = Shown("InputDlg");
  ASSERT_NE(handle, 0);
  OnGui([&] {
    // The widget is fetched inside the GUI call and used nowhere else, so its pointer does not
    // reach the test's thread.
    QWidget* entry = qt::ControlWidget(handle, iw.name);
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClick(entry, Qt::Key_Z, Qt::ShiftModifier);
    // AltGr+a, AltGr+s as a Polish keyboard sends them: no key code of the toolkit's.
    QKeyEvent a(QEvent::KeyPress, 0x105, Qt::GroupSwitchModifier, QString::fromUtf8("ą"));
    // sendEvent handles the event before it returns and does not take ownership, so the event can
    // be a local.
    QApplication::sendEvent(entry, &a);
    QKeyEvent s(QEvent::KeyPress, 0x15b, Qt::GroupSwitchModifier, QString::fromUtf8("ś"));
    QApplication::sendEvent(entry, &s);
  });
  // The letters pass through the window's thread before the widget shows them, hence the wait. The
  // capital Z comes from a normal key and the other two from the text of their events, so both
  // routes must keep their order.
  EXPECT_TRUE(OnGuiUntil([&] { return S(As<QLineEdit>(handle, iw.name)->text()) == "Ząś"; }));
  OnGui([&] { QTest::keyClick(qt::WindowWidget(handle), Qt::Key_F10); });
  procedure.Join();
  EXPECT_EQ(iw.w.Text(iw.name), "Ząś");
}

TEST_F(QtTest, ABoxOverADialogIsAnsweredAndTheDialogGoesOn) {
  Window w("XDlgTest", "Zamknięcie rachunku");
  int print = w.AddButton({10, 10, 60, 14}, "Drukuj", kKeyF10);
  w.AddButton({80, 10, 60, 14}, "Anuluj", kKeyEsc);
  // Written on the procedure's thread and polled by the test, so it is atomic. The start value -1
  // means that no answer has come yet.
  std::atomic<int> answer{-1};
  SharedLog m;
  m.onAccepted = [&](Window& win) {
    if (win.Field() == print) {
      kv::MessageBoxSpec box{"Korvel: Pytanie", "Wydrukować paragon?|Drugi wiersz", MsgIcon::Question, 0, "Tak|Nie", 1};
      // This call blocks the dialog's handler until the box is answered, with the dialog's own
      // loop waiting further up the stack. The bar in the text separates the box's two lines, as
      // the one in the button list separates its buttons.
      answer = kv::ShowMessageBox(box);
      // Notify keeps the dialog open after the box. The other button gets Fatal below, which is
      // how Esc ends the test.
      return Level::Notify;
    }
    return Level::Fatal;
  };
  ProcedureThread procedure([&] { w.Run(m); });
  const int32_t dialog = Shown("XDlgTest");
  ASSERT_NE(dialog, 0);
  OnGui([&] { QTest::keyClick(qt::WindowWidget(dialog), Qt::Key_F10); });
  // The box is a window of its own with its own handle, so it is waited for by name like the
  // dialog.
  const int32_t box = Shown("MessageBox");
  ASSERT_NE(box, 0);
  ASSERT_NE(box, dialog);
  OnGui([&] {
    EXPECT_EQ(S(qt::WindowWidget(box)->windowTitle()), "Korvel: Pytanie");
    EXPECT_TRUE(qt::WindowWidget(dialog)->isVisible());  // under the box
    // The box's two lines and its buttons.
    QStringList texts;
    for (auto* label : qt::WindowWidget(box)->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Wydrukować paragon?"));
    EXPECT_TRUE(texts.contains("Drugi wiersz"));
    // The button is found by its caption among the box's children, since the test has no control
    // number for it.
    for (auto* b : qt::WindowWidget(box)->findChildren<QPushButton*>())
      if (b->text() == "Nie") QTest::mouseClick(b, Qt::LeftButton);
  });
  // The dialog being on top again shows that the box was closed on the GUI side.
  EXPECT_TRUE(OnGuiUntil([&] { return qt::TopWindowHandle() == dialog; }));
  // The GUI may show the dialog on top before the procedure's thread has taken the answer.
  for (int i = 0; i < 500 && answer.load() == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Buttons are numbered from 1 in the order of the list, so "Nie" in "Tak|Nie" is 2.
  EXPECT_EQ(answer.load(), 2);
  OnGui([&] { QTest::keyClick(qt::WindowWidget(dialog), Qt::Key_Escape); });
  procedure.Join();
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_EQ(session.Boxes()[0].answer, 2);
}

TEST_F(QtTest, TenThousandChangesFromAnotherThreadAreMirroredToTheLast) {
  constexpr int kChanges = 10000;
  Window w("CounterDlg", "Licznik");
  int label = w.AddString({10, 10, 100, 10}, "");
  int bar = w.AddProgress({10, 24, 100, 10});
  // A QProgressBar ignores values outside its range, so the range has to reach up to the last
  // value, 10000, for that value to show.
  w.SetRange(bar, 0, kChanges);
  std::atomic<int> seen{0};
  SharedLog m;
  m.onWindowEvent = [&](Window& win) {
    if (win.EventNo() != kChange) return Level::Benign;
    // The event's value carries the counter, so the label and the bar both show which post they
    // were last set by.
    win.SetText(label, std::to_string(win.Current().value));
    win.SetLong(bar, static_cast<int32_t>(win.Current().value));
    ++seen;
    return Level::Benign;
  };
  ProcedureThread procedure([&] { w.Run(m); });
  const int32_t handle = Shown("CounterDlg");
  ASSERT_NE(handle, 0);
  std::thread poster([&] {
    // The values run from 1 to 10000, so the last one equals the count. A failed assertion here
    // leaves the lambda and with it the posting, but not the test.
    for (int i = 1; i <= kChanges; ++i) ASSERT_TRUE(PostEvent(handle, kChange, 0, i));
  });
  poster.join();
  // Only the final state of the widgets is awaited: both must show the last value, with no demand
  // that every value in between was painted.
  EXPECT_TRUE(OnGuiUntil([&] {
    return S(As<QLabel>(handle, label)->text()) == std::to_string(kChanges) &&
           As<QProgressBar>(handle, bar)->value() == kChanges;
  }));
  EXPECT_EQ(seen.load(), kChanges);
  ASSERT_TRUE(PostEvent(handle, kEventCloseWindow));
  procedure.Join();
  // After the close the GUI side has to come to rest as well: no notice still queued and no window
  // left on top.
  EXPECT_TRUE(OnGuiUntil([] { return qt::PendingNotices() == 0 && qt::TopWindowHandle() == 0; }));
}

TEST_F(QtTest, TheCloseBoxGoesThroughTheWindowsVeto) {
  Window w("VetoDlg", "Weto");
  w.AddButton({10, 10, 50, 14}, "OK", kKeyF10);
  std::atomic<int> asked{0};
  SharedLog m;
  // The counter is raised on the window's thread and read by the test, so it is atomic. The first
  // request is refused with Notify, and the second is let through.
  m.onClose = [&](Window&) { return ++asked == 1 ? Level::Notify : Level::Benign; };
  ProcedureThread procedure([&] { w.Run(m); });
  const int32_t handle = Shown("VetoDlg");
  ASSERT_NE(handle, 0);
  // Closing the widget only asks: the request goes to the window's thread as a close event, and
  // its handler decides.
  OnGui([&] { qt::WindowWidget(handle)->close(); });
  // Waiting for the first request to be answered keeps the two apart, so the second close meets a
  // window that has already refused once.
  ASSERT_TRUE(OnGuiUntil([&] { return asked.load() == 1; }));
  OnGui([&] { EXPECT_TRUE(qt::WindowWidget(handle)->isVisible()); });  // vetoed: still there
  OnGui([&] { qt::WindowWidget(handle)->close(); });
  procedure.Join();
  EXPECT_EQ(asked.load(), 2);
  // The refused close is logged like the granted one, so both appear.
  EXPECT_EQ(m.Only(kEventCloseWindow).size(), 2u);
}

TEST_F(QtTest, AHiddenWindowIsNeverShown) {
  Window w("FXCancelDlg", "Proszę czekać");
  w.AddString({10, 10, 100, 10}, "Drukowanie");
  w.SetWindowHidden(true);
  SharedLog m;
  m.onInit = [](Window& win) {
    win.SetTimer(1);
    return Level::Benign;
  };
  std::atomic<int> ticks{0};
  m.onWindowEvent = [&](Window&) {
    // No user can end a window that is not shown, so it ends itself on its fifth timer event.
    // Reaching five also proves that its loop runs without a widget.
    if (m.log.back().event == kEventTimer && ++ticks == 5) return Level::Fatal;
    return Level::Benign;
  };
  ProcedureThread procedure([&] { w.Run(m); });
  procedure.Join();
  EXPECT_EQ(ticks.load(), 5);
  OnGui([&] { EXPECT_EQ(qt::WindowWidget(w.Handle()), nullptr); });
}

}  // namespace
}  // namespace kv::tk::test
