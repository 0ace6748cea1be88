// Controls, focus and the default handling of keys and clicks, driven by the headless agent.
#include <gtest/gtest.h>

#include "common/toolkit_list.h"
#include "tests/platform/toolkit/helpers.h"

namespace kv::tk::test {
namespace {

using Model = ToolkitTest;

// Reduces a log to its control numbers in order of arrival, so a whole run can be compared with
// the numbers the Add calls returned. Usually it is given the entries of one event, filtered by
// Only.
std::vector<int> Fields(const std::vector<Logged>& log) {
  std::vector<int> out;
  for (const auto& l : log) out.push_back(l.field);
  return out;
}

TEST_F(Model, TabGoesThroughControlsInTheirOrderPastThoseThatCannotTakeTheFocus) {
  Window w("Dlg", "Okno");
  w.AddPrompt({4, 4, 40, 8}, "Kwota");
  int a = w.AddEntry({50, 4, 40, 10}, "A");
  int hidden = w.AddEntry({50, 16, 40, 10}, "B");
  int disabled = w.AddEntry({50, 28, 40, 10}, "C");
  int skipped = w.Add({.type = kCtlEntry, .rect = {50, 40, 40, 10}, .skip = true});
  int ok = w.AddButton({50, 52, 40, 14}, "&OK");
  w.Hide(hidden);
  w.Disable(disabled);
  // Opening selects the first entry. Tab passes the hidden, disabled and skipped entries to reach
  // the button, the next Tab wraps to the start, and Shift+Tab wraps back. The skip flag affects
  // tabbing alone: Focus still reaches that entry.
  session.Add(Script().Window("Dlg").Press("Tab").Press("Tab").Press("Shift+Tab").Focus(std::to_string(skipped)).Close());
  Recording m;
  w.Run(m);
  EXPECT_EQ(Fields(m.Only(kEventSelected)), (std::vector<int>{a, ok, a, ok, skipped}));
  EXPECT_EQ(Fields(m.Only(kEventSelecting)), (std::vector<int>{a, ok, a, ok, skipped}));
}

TEST_F(Model, AnEditedEntryIsCompletedWhenLeftAndAWrongOneIsRejected) {
  Window w("Dlg", "Okno");
  int amount = w.AddEntry({50, 4, 60, 10}, "KWOTA", Picture::Number(15, 2));
  int date = w.AddEntry({50, 16, 60, 10}, "DATA", Picture::Date());
  int other = w.AddEntry({50, 28, 60, 10}, "INNE");
  session.Add(Script()
                  .Window("Dlg")
                  .Type("KWOTA", "1234,5")
                  .Press("Tab")
                  .Type("DATA", "31.02.2024")  // no such day
                  .Press("Tab")
                  .Type("DATA", "29.02.2024")
                  .Press("Tab")
                  .Press("Tab")  // INNE was not edited: no acceptance
                  .Close());
  Recording m;
  w.Run(m);
  EXPECT_EQ(w.Text(amount), "1 234,50");
  // The decimal units are millionths: 1234.5 times 1,000,000 gives 1,234,500,000. The text was
  // reformatted by the picture when the entry was left, with a grouping space and two decimals.
  EXPECT_EQ(w.Number(amount), Decimal::FromUnits(1'234'500'000));
  EXPECT_EQ(w.Text(date), "29.02.2024");
  EXPECT_EQ(FormatDate(w.Date(date)), "29.02.2024");
  // An entry is accepted when it is left after an edit. The date was left twice, first rejected as
  // 31 February and then accepted, while INNE was passed unedited and appears in neither list.
  EXPECT_EQ(Fields(m.Only(kEventAccepted)), (std::vector<int>{amount, date}));
  // The rejection keeps the focus where it is, so the second Type step finds the date still
  // selected and causes no new selection event.
  EXPECT_EQ(Fields(m.Only(kEventRejected)), (std::vector<int>{date}));
  // The rejected date kept the focus; the accepted one gave it on.
  EXPECT_EQ(Fields(m.Only(kEventSelected)), (std::vector<int>{amount, date, other, amount}));
}

TEST_F(Model, AButtonsKeyFirstCompletesTheFocusedEntryAndReachesAHiddenButton) {
  Window w("Dlg", "Okno");
  int entry = w.AddEntry({50, 4, 60, 10}, "WPLATA", Picture::Number(15, 2));
  int hidden = w.Add({.type = kCtlButton, .rect = {4, 40, 40, 14}, .text = "Autoryzacja", .key = CtrlKey('A'), .hidden = true});
  int disabled = w.Add({.type = kCtlButton, .rect = {50, 40, 40, 14}, .text = "Usuń", .key = kKeyDel, .disabled = true});
  int ok = w.AddButton({100, 40, 40, 14}, "Zatwierdź", kKeyF10);
  // Ctrl+A first completes the edited entry and then presses the hidden button, which gives two
  // acceptances in that order. Del belongs to a disabled button and yields none. F10 repeats the
  // pair for the second amount.
  session.Add(Script().Window("Dlg").Type("WPLATA", "7").Press("Ctrl+A").Press("Del").Type("WPLATA", "8").Press("F10").Close());
  Recording m;
  w.Run(m);
  EXPECT_EQ(Fields(m.Only(kEventAccepted)), (std::vector<int>{entry, hidden, entry, ok}));
  // Index 1 is the hidden button's acceptance, after the entry's own. The event carries the key
  // that pressed the button.
  EXPECT_EQ(m.Only(kEventAccepted)[1].key, CtrlKey('A'));
  (void)disabled;
  EXPECT_EQ(w.Text(entry), "8,00");
  // A visible button takes the focus when pressed; the hidden one does not.
  EXPECT_EQ(Fields(m.Only(kEventSelected)), (std::vector<int>{entry, ok}));
}

TEST_F(Model, EnterInAnEntryPressesTheDefaultButtonAndClosingButtonsCloseTheWindow) {
  Window w("Dlg", "Okno");
  w.AddEntry({50, 4, 60, 10}, "A");
  int ok = w.Add({.type = kCtlButton, .rect = {10, 40, 40, 14}, .text = "OK", .isDefault = true});
  w.Add({.type = kCtlButton, .rect = {60, 40, 40, 14}, .text = "Anuluj", .key = kKeyEsc, .closes = true});
  session.Add(Script().Window("Dlg").Type("A", "x").Press("Enter").Press("Esc"));
  Recording m;
  w.Run(m);
  auto accepted = Fields(m.Only(kEventAccepted));
  // The three are the entry completed by Enter, the default button that Enter then presses, and
  // the closing button pressed by Esc. That order puts the default button at index 1.
  ASSERT_EQ(accepted.size(), 3u);
  EXPECT_EQ(accepted[1], ok);
  // A button with closes set goes through the normal close event after its acceptance, so a close
  // handler would be asked here as well.
  EXPECT_EQ(m.Only(kEventCloseWindow).size(), 1u);
  EXPECT_FALSE(w.IsOpen());
}

TEST_F(Model, AlertedKeysReachTheLogicInsteadOfTheirDefaultHandling) {
  Window w("Dlg", "Okno");
  int a = w.AddEntry({50, 4, 60, 10}, "A");
  int b = w.AddEntry({50, 16, 60, 10}, "B");
  // This alert belongs to one control, while those set with Alert below hold for the whole window.
  // Enter is therefore reported in the first entry but not in the second, and F5 is reported with
  // whichever control has the focus.
  w.SetAlert(a, 254, kKeyEnter);
  w.Alert(kKeyF5);
  w.Alert(kShift + kKeyF10);
  session.Add(Script().Window("Dlg").Press("Enter").Press("Tab").Press("Enter").Press("F5").Press("Shift+F10").Close());
  Recording m;
  w.Run(m);
  auto alerts = m.Only(kEventAlertKey);
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0], (Logged{kEventAlertKey, a, kKeyEnter}));
  EXPECT_EQ(alerts[1], (Logged{kEventAlertKey, b, kKeyF5}));
  // A modifier is added to the key code, so 377 is kShift + kKeyF10 in a single number.
  EXPECT_EQ(alerts[2], (Logged{kEventAlertKey, b, 377}));
  EXPECT_EQ(w.Alert(a, 254), kKeyEnter);
}

TEST_F(Model, DropListsTakeTheirItemsFromBarTextAndMayShowATextOfTheirOwn) {
  Window w("Dlg", "Okno");
  int cur = w.AddDropList({50, 4, 60, 10}, "PLN|EUR|", "WALUTA");
  // The bar at the end closes the last item and does not start an empty one.
  EXPECT_EQ(w.Items(cur), (std::vector<std::string>{"PLN", "EUR"}));
  // A text that is not among the items is shown all the same, and the choice becomes 0. Real
  // choices count from 1, so choice 1 is "PLN".
  w.SetText(cur, "USD");
  EXPECT_EQ(w.Choice(cur), 0);
  EXPECT_EQ(w.Text(cur), "USD");
  w.SetChoice(cur, 1);
  EXPECT_EQ(w.Text(cur), "PLN");
  session.Add(Script().Window("Dlg").Choose("WALUTA", "EUR").Press("Up").Press("Tab").Close());
  Recording m;
  w.Run(m);
  // Chosen from the list: accepted at once; stepped with a key: accepted when left.
  EXPECT_EQ(m.Only(kEventNewSelection).size(), 2u);
  EXPECT_EQ(m.Only(kEventAccepted).size(), 2u);
  EXPECT_EQ(w.Choice(cur), 1);
}

TEST_F(Model, SpinsStepWithinTheirRangeAndRadiosSetTheirGroupsValue) {
  Window w("Dlg", "Okno");
  int spin = w.AddSpin({50, 4, 40, 10}, 1, 3, "ILE");
  int option = w.AddOption({4, 20, 100, 40}, "Raporty", "LMENU");
  w.AddRadio(option, {8, 28, 80, 8}, "Dobowy", 1);
  int monthly = w.AddRadio(option, {8, 36, 80, 8}, "Miesięczny", 2);
  w.SetLong(option, 1);
  session.Add(Script().Window("Dlg").Press("Up").Press("Up").Press("Up").Press("Down").Click(std::to_string(monthly)).Close());
  Recording m;
  w.Run(m);
  // The Up steps cannot go beyond 3, and the Down that follows brings the value to 2.
  EXPECT_EQ(w.Long(spin), 2);
  EXPECT_EQ(w.Long(option), 2);
  // Clicking a radio button is reported as an acceptance of its group, and the group takes the
  // radio's value. Logic should watch the option control and not the single buttons.
  EXPECT_EQ(m.Only(kEventAccepted).back().field, option);
}

// What is typed into a spin box keeps to its range when the box is left, as its arrows do; a
// box of two digits with leading zeros shows what it was held to with its zeros.
TEST_F(Model, ASpinTypedIntoKeepsToItsRange) {
  struct Case {
    const char* control;
    Picture picture;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"ILE", Picture{}, "150", "30"}, {"ILE", Picture{}, "0", "1"}, {"ILE", Picture{}, "-5", "1"},
      {"ILE", Picture{}, "17", "17"},  {"LF", Picture::Digits(2), "45", "30"},
      {"LF", Picture::Digits(2), "0", "01"}, {"LF", Picture::Digits(2), "7", "07"},
  };
  // Each case opens a fresh window under the same name and adds its own scene, which the window
  // uses up before the next case begins.
  for (const Case& c : cases) {
    Window w("Dlg", "Okno");
    int spin = w.Add({.type = kCtlSpin, .rect = {50, 4, 40, 10}, .name = c.control, .picture = c.picture, .value = 1,
                      .low = 1, .high = 30});
    w.AddButton({10, 40, 40, 14}, "OK");
    session.Add(Script().Window("Dlg").Type(c.control, c.typed).Press("Tab").Close());
    Recording m;
    w.Run(m);
    // The limits are 1 and 30, so 150 becomes 30 while 0 and -5 become 1. The two-digit picture is
    // applied after that: 0 is raised to 1 and shown as "01", and 7, already in range, as "07".
    EXPECT_EQ(w.Text(spin), c.shown) << c.typed;
  }
}

TEST_F(Model, ControlsOnAnotherTabAreNotShownAndAHiddenTabGivesUpTheSelection) {
  Window w("Dlg", "Okno");
  int sheet = w.AddSheet({4, 4, 150, 80});
  int tasks = w.AddTab(sheet, "&Zadania");
  int errors = w.AddTab(sheet, "&Błędy");
  int first = w.AddEntry({10, 20, 60, 10}, "A", {}, tasks);
  int second = w.AddEntry({10, 20, 60, 10}, "B", {}, errors);
  int ok = w.AddButton({10, 90, 40, 14}, "OK");
  // The first tab added starts out selected, so its controls are visible and those of the second
  // are not, although both entries have the same rectangle.
  EXPECT_TRUE(w.IsVisible(first));
  EXPECT_FALSE(w.IsVisible(second));
  session.Add(Script().Window("Dlg").Press("Tab").Press("Tab").Tab("Błędy").Press("Tab").Close());
  Recording m;
  m.onWindowEvent = [&](Window& win) {
    // The errors tab is hidden while it is the selected one, which forces the sheet to fall back
    // to the tasks tab. That fallback raises no event: the one new selection in the log is the
    // script's own Tab step.
    if (win.EventNo() == kEventCloseWindow) win.Hide(errors);
    return Level::Benign;
  };
  w.Run(m);
  // Tabbing goes round the controls of the selected tab and those outside the sheet. Choosing the
  // second tab moves the focus to its entry, and the next Tab goes on to the button.
  EXPECT_EQ(Fields(m.Only(kEventSelected)), (std::vector<int>{first, ok, first, second, ok}));
  EXPECT_EQ(Fields(m.Only(kEventNewSelection)), (std::vector<int>{sheet}));
  EXPECT_EQ(w.SelectedTab(sheet), tasks);
}

TEST_F(Model, AltWithAMarkedLetterActsOnItsControl) {
  Window w("Dlg", "Okno");
  int sheet = w.AddSheet({4, 4, 150, 60});
  int tasks = w.AddTab(sheet, "&Zadania");
  int errors = w.AddTab(sheet, "&Błędy");
  w.AddPrompt({10, 20, 30, 8}, "&Kwota", tasks);
  int amount = w.AddEntry({50, 20, 60, 10}, "KWOTA", {}, tasks);
  int print = w.AddCheck({10, 34, 60, 8}, "&Drukuj", "DRUK", tasks);
  int save = w.AddButton({10, 70, 40, 14}, "Zapi&sz");
  // A doubled ampersand is a literal one and marks no letter. Alt+B therefore goes to the tab
  // "&Błędy" and this button is never pressed.
  int both = w.AddButton({60, 70, 40, 14}, "A && B");
  session.Add(Script().Window("Dlg").Press("Alt+D").Press("Alt+K").Press("Alt+S").Press("Alt+B").Press("Alt+Z").Close());
  Recording m;
  w.Run(m);
  EXPECT_EQ(w.Long(print), 1);
  auto accepted = Fields(m.Only(kEventAccepted));
  EXPECT_EQ(accepted, (std::vector<int>{print, save}));
  // Alt+B and Alt+Z each switch the tab, hence two new selections, ending on the tasks tab where
  // the sheet began.
  EXPECT_EQ(Fields(m.Only(kEventNewSelection)), (std::vector<int>{sheet, sheet}));
  EXPECT_EQ(w.SelectedTab(sheet), tasks);
  // A prompt cannot take the focus, so Alt+K passes it to the entry after it. Alt+D and Alt+S move
  // the focus to the control they act on, while the two tab switches leave it on the button.
  EXPECT_EQ(Fields(m.Only(kEventSelected)), (std::vector<int>{amount, print, amount, save}));
  (void)errors;
  (void)both;
}

TEST_F(Model, MultiLineTextTakesShiftEnterAsANewLine) {
  Window w("Dlg", "Okno");
  int text = w.AddText({4, 4, 100, 40}, "OPIS");
  // Shift+Enter inserts a line break instead of completing the control, and B without Shift types
  // a small letter. A press of Shift alone changes neither the text nor the focus.
  session.Add(Script().Window("Dlg").Type("OPIS", "a").Press("Shift+Enter").Press("B").Press("Shift+Shift").Close());
  Recording m;
  w.Run(m);
  EXPECT_EQ(w.Text(text), "a\nb");
  EXPECT_EQ(w.Focus(), text);
}

TEST_F(Model, PropertiesOfControlsCanBeReadBack) {
  Window w("Dlg", "Okno");
  int e = w.AddEntry({1, 2, 3, 4}, "A");
  w.Move(e, {10, 20, 30, 40});
  EXPECT_EQ(w.Position(e), (Rect{10, 20, 30, 40}));
  w.SetColor(e, 0xCCFFFF);
  w.SetFont(e, "Arial", 9, 0xFF, kFontBold);
  EXPECT_EQ(w.Color(e), 0xCCFFFF);
  EXPECT_EQ(w.FontStyle(e), kFontBold);
  EXPECT_EQ(w.FontFace(e), "Arial");
  int combo = w.Add({.type = kCtlCombo, .rect = {1, 1, 50, 10}, .text = "a|b|"});
  w.SetListPartColor(combo, 0x00FF00, kFontNormal);
  w.SetColor(combo, 0xCCFFFF);
  EXPECT_EQ(w.ListPartColor(combo), 0x00FF00);  // the drop-down part keeps its own
  // Names are found regardless of case: the entry was added as "A".
  EXPECT_EQ(w.Find("a"), e);
  EXPECT_EQ(w.Type(e), kCtlEntry);
  // A number that no control has gives type 0, so callers can probe it without an error.
  EXPECT_EQ(w.Type(99), 0);
}

// Twelve rows for the list tests. The queue is a member of the fixture, so it outlives the
// windows, which are locals of the tests.
class ListModel : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Odd rows get ICON "1" and even rows "0", which gives neighbouring rows different icons.
    for (int i = 1; i <= 12; ++i) rows.Append({std::to_string(i), "Urządzenie " + std::to_string(i), i % 2 ? "1" : "0"});
  }
  int AddList(Window& w) {
    int list = w.AddList({.rect = {4, 4, 160, 10 + 8 * 5}}, rows,
                         {{.heading = "A", .width = 20, .iconField = "ICON"},
                          {.heading = "Nazwa", .width = 80, .field = "NAZWA"},
                          {.heading = "Id", .width = 40, .align = Align::Right, .field = "ID"}});
    // ICON values count from 1 in this list: row 1 holds "1" and is expected to show the first
    // name, "~boxoff.ico".
    w.List(list).SetIcons({"~boxoff.ico", "~boxon.ico"});
    return list;
  }
  Queue rows{{"ID", "NAZWA", "ICON"}};
};

TEST_F(ListModel, ClicksAreHitTestedToARowAndAColumn) {
  Window w("Lista", "Lista");
  int list = AddList(w);
  session.Add(Script()
                  .Window("Lista")
                  .Click("1", 3, 1)
                  .DoubleClick("1", 4, 2)
                  .RightClick("1", 2, 3)
                  .Header("1", 2)
                  .Press("Down")
                  .Press("End")
                  .Close());
  Recording m;
  std::vector<std::pair<int, int>> hits;  // row, column of each new selection
  m.onEvent = [&](Window& win) {
    if (win.EventNo() == kEventNewSelection) {
      // The column comes from the mouse position of the event. For keys it is set to 0, because
      // the position says nothing about a selection moved by Down or End.
      auto hit = win.List(list).HitTest(win.MouseX(), win.MouseY());
      hits.emplace_back(win.List(list).Selected(), win.KeyCode() <= kMouseLeft2 ? hit.column : 0);
    }
    return Level::Benign;
  };
  w.Run(m);
  // The double click selects twice, once for each press, so {4, 2} appears two times. The heading
  // click adds nothing. Down then moves from row 2 to 3, and End goes to row 12.
  std::vector<std::pair<int, int>> expected{{3, 1}, {4, 2}, {4, 2}, {2, 3}, {3, 0}, {12, 0}};
  EXPECT_EQ(hits, expected);
  auto accepted = m.Only(kEventAccepted);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].key, kMouseLeft2);
  // The heading click selected nothing but came as a mouse event.
  auto downs = m.Only(kEventMouseDown);
  // One press for the click, two for the double click, one for the right click and one for the
  // heading make five.
  ASSERT_EQ(downs.size(), 5u);
  EXPECT_EQ(m.Only(kEventNewSelection)[3].key, kMouseRight);
  ListView view = w.List(list);
  EXPECT_EQ(view.CellText(2, 2), "Urządzenie 2");
  EXPECT_EQ(view.IconName(view.CellIcon(1, 1)), "~boxoff.ico");
  // If five rows fit, for example, the top row must be at least 8 for row 12 to be in view.
  EXPECT_GE(view.Top(), 12 - view.VisibleRows() + 1);  // the last row was scrolled into view
}

TEST_F(ListModel, AnAlertedClickReachesTheLogicOnlyAndSelectsNothing) {
  Window w("Lista", "Lista");
  int list = AddList(w);
  w.SetAlert(list, 1, kMouseLeft);
  w.SetAlert(list, 2, kShift + kMouseLeft);
  session.Add(Script().Window("Lista").Click("1", 5, 2).Click("1", 6, 2, kShift).Close());
  Recording m;
  w.Run(m);
  auto alerts = m.Only(kEventAlertKey);
  ASSERT_EQ(alerts.size(), 2u);
  // The modifier is added for mouse codes as well: 257 is kShift + kMouseLeft.
  EXPECT_EQ(alerts[1].key, 257);
  EXPECT_TRUE(m.Only(kEventNewSelection).empty());
  // Row 1 is where the selection started. Neither click on rows 5 and 6 moved it, since an alert
  // replaces the default handling of the click.
  EXPECT_EQ(w.List(list).Selected(), 1);
}

TEST_F(ListModel, ARowIsChosenByPositionOrByATextInIt) {
  Window w("Lista", "Lista");
  int list = AddList(w);
  session.Add(Script().Window("Lista").Choose("1", "Urządzenie 7").Close());
  Recording m;
  w.Run(m);
  // The text is looked up in the rows, and the one holding "Urządzenie 7" is the seventh.
  EXPECT_EQ(w.List(list).Selected(), 7);
}

}  // namespace
}  // namespace kv::tk::test
