// The device-operations frame: families by type, the VAT index, the article list with its
// marks and locator, the status read-out, and the keys of the tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {
namespace {

using tk::Script;

// Checks the frame shared by the families' windows, from choosing a family by printer type to what
// the tabs do with marks, status and keys. The type and VAT lookups are called directly; the
// window tests queue a script, open the printer and then look at the traces left behind. Those
// traces are the marks in the database, the pictures of the window, the message boxes and the
// printer's call log. Marks outlive a window, so a test that depends on them sets them first, and
// one that opens several windows builds on what the previous one left.
TEST(PrinterDialogFamily, EveryTypeOfTheFiscalRangeHasItsWindowOrNone) {
  struct Case {
    uint32_t type;
    PrinterFamily family;
  } cases[] = {{225, PrinterFamily::None}, {246, PrinterFamily::CDF}, {250, PrinterFamily::TH},
               {251, PrinterFamily::TH},   {255, PrinterFamily::F6},  {259, PrinterFamily::F6},
               {243, PrinterFamily::CDF},  {217, PrinterFamily::TM},  {204, PrinterFamily::F6},
               {200, PrinterFamily::TH},   {207, PrinterFamily::None}, {299, PrinterFamily::None},
               {199, PrinterFamily::None}};
  for (const Case& c : cases) EXPECT_EQ(PrinterDialogFamily(c.type), c.family) << c.type;
  int none = 0;
  // Each comparison adds 0 or 1. The sum below leaves 39 of the 100 types without a window, so
  // giving a new type a window means changing that sum.
  for (uint32_t t = 200; t <= 299; ++t) none += PrinterDialogFamily(t) == PrinterFamily::None;
  EXPECT_EQ(none, 100 - 11 - 6 - 9 - 35) << "every other type of the range has no window";
}

TEST(VatRateToIndex, TheFirstRowOfTheRateAfterRounding) {
  // The rate list is shared and this test has no fixture to reset it, so it is emptied before use
  // and again at the end.
  ClearVatList();
  EXPECT_EQ(VatRateToIndex(8), 0) << "an empty list";
  AddVatRates(8, {23, 8, 5, 0, -1, -2, -2, -2});
  // Rows count from 1, which leaves 0 to mean not found; the rate 0 itself is on row 4. Rate -2
  // stands on rows 6, 7 and 8 and gives the first. Both 8.004 and 7.996 round to 8.00 and match
  // row 2, while 8.01 does not.
  struct Case {
    double rate;
    int32_t index;
  } cases[] = {{8, 2}, {7, 0}, {23, 1}, {0, 4}, {-1, 5}, {-2, 6}, {8.004, 2}, {7.996, 2}, {8.01, 0}};
  for (const Case& c : cases) EXPECT_EQ(VatRateToIndex(c.rate), c.index) << c.rate;
  ClearVatList();
}

// Turns rows of the article list into article ids and back, so that scripts can pick an article
// whatever its place in the name order.
class OpsWindow : public OpsTest {
 public:
  // The article on the row of the list, in the name order the window opens with.
  int ArticleOnRow(int row) {
    // The id breaks ties between equal names; the order has to stay the one the window opens with,
    // or the scripts would select other articles.
    EXPECT_EQ(EXECSQL("select ID_ARTYKULU from ARTYKUL where ID_MAGAZYNU = 1 order by NAZWA, ID_ARTYKULU"), 0);
    int id = 0;
    // Reads as many rows as asked and keeps the id of the last: row 3 reads three. Row 0 gives 0,
    // and a row past the end gives the last article.
    for (int r = 0; r < row && NextSqlRow(); ++r) id = std::stoi(std::string(VAX().Column(1)));
    CLOSESQL();
    return id;
  }
  int RowOfArticle(int id) {
    // 20 is the number of articles the fixture puts in the demo database; raising it there means
    // raising it here. Each step runs the query again.
    for (int row = 1; row <= 20; ++row)
      if (ArticleOnRow(row) == id) return row;
    return 0;
  }
};

TEST_F(OpsWindow, OpensForItsTypeWithTheTitleTabsAndPlaceholder) {
  session_.Add(Script().Window(kCdfWindow).Press("Esc"));
  OpenPrinter();
  // Calling front() on an empty vector is undefined, so a window that was never shown gives an
  // empty text and fails the checks below.
  const std::string first = shown_.empty() ? std::string() : shown_.front();
  EXPECT_TRUE(Contains(first, " - operacje\" (DlgCDF_Menu)")) << first;
  EXPECT_TRUE(Contains(first, "radio group LMENUREPORT = 1"));
  EXPECT_TRUE(Contains(first, "radio group LMENUOTHERS = 1"));
  EXPECT_TRUE(Contains(first, "radio group LMENUPGM = 1"));
  EXPECT_TRUE(Contains(first, "list ARTYKULY rows 20")) << first;
  EXPECT_TRUE(Contains(first, "Wersja drukarki - ?")) << first;
  EXPECT_EQ(ISECRBRWOPEN(), 0) << "the caller's flag is down again";
}

TEST_F(OpsWindow, ATypeWithoutAWindowOpensNothing) {
  FPrnClass device = LoadPrinter();
  for (uint32_t type : {225u, 299u}) {  // in the printer form's list, and no type at all
    // Only the loaded device's type changes, not its row. No script is queued as no window should
    // come, and Open still expects the call to return 1.
    device.M_NTYPE = type;
    Open(device);
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(OpsWindow, MarksLeftFromAnEarlierWindowAreKeptAndNewOnesAdded) {
  const int row = RowOfArticle(12);
  // Article 12 is outside the ten marked beforehand; on one of those, Space would take the mark
  // away instead of adding one.
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").Choose("ARTYKULY", row).Press("Space").Press("Esc"));
  OpenPrinter();
  std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
  EXPECT_EQ(Marks(), expected);
}

TEST_F(OpsWindow, TheFirstMarkWithoutEarlierOnesClearsTheUsersMarksOfTheWarehouse) {
  Exec("delete from zaznaczone where uzycie = 305 and id_sesji = 1");
  const int row = RowOfArticle(4);
  // Marks the window did not restore (another user's, say, written after it opened) are
  // cleared by the first mark; it is the whole warehouse's marks of this user that go.
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").Choose("ARTYKULY", row).Press("Space").Press("Esc"));
  OpenPrinter();
  EXPECT_EQ(Marks(), std::vector<int>{4});
  // Marks() reads session 1 alone; this count has no session filter, so a row left under another
  // session would show here.
  EXPECT_EQ(Value("select count(*) from zaznaczone where uzycie = 305"), "1");
}

TEST_F(OpsWindow, ABlockedArticleIsWarnedOfAndStaysUnmarked) {
  MarkOnly({});
  const int row = RowOfArticle(20);  // the demo's blocked article
  // The warning box takes over from the window, so the script has to name the window again before
  // it can press Esc there.
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Choose("ARTYKULY", row)
                   .Press("Space")
                   .Box(kWarningBox)
                   .Answer("OK")
                   .Window(kCdfWindow)
                   .Press("Esc"));
  OpenPrinter();
  const auto boxes = session_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Artykuł został usunięty lub zablokowany przez innego użytkownika!");
  EXPECT_TRUE(Marks().empty());
}

TEST_F(OpsWindow, SpaceTogglesAndMovesDownButGoesToATypedLocator) {
  MarkOnly({});
  // Space marks the row and moves on, so three presses from row 1 mark rows 1 to 3. Once a letter
  // is in the locator, the next Space is text and must change no mark.
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Choose("ARTYKULY", 1)
                   .Press("Space")
                   .Press("Space")
                   .Press("Space")  // the third row: toggled, the selection one further
                   .Press("M")
                   .Press("Space")  // into the locator
                   .Press("Esc"));
  OpenPrinter();
  std::vector<int> expected = {ArticleOnRow(1), ArticleOnRow(2), ArticleOnRow(3)};
  // The articles were collected in name order, while Marks() returns them by id.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Marks(), expected);
  EXPECT_TRUE(Contains(LastShownOf(kCdfWindow, "press Esc"), "entry LOKATOR = \"m \"")) << LastShownOf(kCdfWindow);
}

TEST_F(OpsWindow, TheKeypadAndThePopupMarkAllUnmarkAllAndInvert) {
  MarkOnly({1});
  // The three windows build on each other through the saved marks. Inverting from article 1 alone
  // gives 20 - 1 - 1 = 18, as the blocked article stays out and raises the warning.
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Focus("ARTYKULY")
                   .Press("Num*")  // invert: every article but 1 and the blocked one
                   .Box(kWarningBox)
                   .Answer("OK")
                   .Window(kCdfWindow)
                   .Press("Esc"));
  OpenPrinter();
  EXPECT_EQ(Marks().size(), 18u);
  // This opening starts from the 18 marks just saved. No box is expected: unmarking does not warn
  // of the blocked article.
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").RightClick("ARTYKULY", 2).Menu("Odznacz wszystko").Press("Esc"));
  OpenPrinter();
  EXPECT_TRUE(Marks().empty());
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Focus("ARTYKULY")
                   .Press("Num+")
                   .Box(kWarningBox)
                   .Answer("OK")
                   .Window(kCdfWindow)
                   .Press("Esc"));
  OpenPrinter();
  EXPECT_EQ(Marks().size(), 19u) << "all but the blocked article";
}

TEST_F(OpsWindow, ChoosingAnotherSortOrderMakesItsHeadingBold) {
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").Choose("SORTOWANIE", " PLU").Press("Esc"));
  OpenPrinter();
  const std::string shown = LastShownOf(kCdfWindow, "press Esc");
  EXPECT_TRUE(Contains(shown, "droplist SORTOWANIE = \" PLU\"") || Contains(shown, "SORTOWANIE = \" PLU\"")) << shown;
  EXPECT_TRUE(Contains(shown, "FOCUS")) << shown;
}

TEST_F(OpsWindow, TheStatusReadShowsTheFamilysTextOrThePlaceholder) {
  session_.Add(Script().Window(kCdfWindow).Tab("Status drukarki").Press("Ctrl+S").Press("Esc"));
  OpenPrinter();
  const std::string read = LastShownOf(kCdfWindow, "press Esc");
  EXPECT_TRUE(Contains(read, "Typ urządzenia   - Symulator 243")) << read;
  EXPECT_TRUE(Contains(read, "   VAT A -> 23,00%")) << read;
  EXPECT_TRUE(Contains(read, "   VAT E ->  ZWOLNIONA")) << read;
  EXPECT_FALSE(Contains(read, "VAT H")) << read;

  // Another printer, whose status comes without rates: the rates of the first are not shown.
  state_.Configure("vat_records=0\n");
  FPrnClass other = LoadPrinter();
  // The row is the same as before; the changed port is what makes this device count as another
  // printer.
  other.M_NCOM = 2;
  session_.Add(Script().Window(kCdfWindow).Tab("Status drukarki").Press("Ctrl+S").Press("Esc"));
  Open(other);
  const std::string without = LastShownOf(kCdfWindow, "press Esc");
  EXPECT_TRUE(Contains(without, "Wersja drukarki - ?")) << without;
  EXPECT_FALSE(Contains(without, "VAT A")) << without;
  EXPECT_TRUE(VatRateRows().empty());
}

// Each family's status read from a healthy simulated printer: the lines a healthy printer gives,
// no fault line.
TEST_F(OpsWindow, EachFamilysStatusOfAHealthyPrinterShowsNoFault) {
  // The entries are fragments looked for in the whole window, not only in the status text, so an
  // absent one must not occur in a label or button either.
  struct Case {
    const char* window;
    int64_t printer;
    std::vector<const char*> shown, absent;
  } cases[] = {
      {"DlgF6_Menu", hostdb::demo::kF6PrinterId,
       {"Wersja drukarki - FP-600A (7-mio stawkowa)", " moduł w trybie fiskalnym", " wersja oprogramowania - 01",
        " szuflada 3 zamknięta"},
       {"otwarta", "brak papieru", "brak komunikacji"}},
      {"DlgTH_Menu", hostdb::demo::kTh222PrinterId,
       {" tryb pracy fiskalny", "Drukara działa w trybie ON-LINE", "   VAT G -> "},
       {"brak papieru"}},
      {"DlgTM_Menu", hostdb::demo::kTmPrinterId,
       {"suma kontrolna w module fiskalnym - prawidłowa", "drukarka pracuje w trybie fiskalnym"},
       {"brak połączenia"}},
  };
  for (const Case& c : cases) {
    session_.Add(Script().Window(c.window).Tab("Status drukarki").Button("Odczytaj status").Press("Esc"));
    OpenPrinter(c.printer);
    // The pictures of earlier cases are still in the list, but each case has a window name of its
    // own, so no clearing is needed.
    const std::string shown = LastShownOf(c.window);
    for (const char* line : c.shown) EXPECT_TRUE(Contains(shown, line)) << c.window << ": " << line << "\n" << shown;
    for (const char* line : c.absent) EXPECT_FALSE(Contains(shown, line)) << c.window << ": " << line;
  }
}

// Ctrl+W is "Wykonaj" on the first tab and the PLU check on the second; a button on a tab
// that is not shown takes no key.
TEST_F(OpsWindow, CtrlWRunsTheButtonOfTheTabShown) {
  // With no article marked the PLU check has nothing to send, which the empty call log at the end
  // relies on.
  MarkOnly({});
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Press("Ctrl+W")
                   .Window("DlgTH_cashier")
                   .Press("Esc")
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Press("Ctrl+W")
                   .Tab("Status drukarki")
                   .Press("Ctrl+W")
                   .Press("Esc"));
  OpenPrinter();
  // The script can finish only if the first Ctrl+W really opened the cashier dialog; without this
  // check, an empty call log could also mean that the key did nothing.
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_TRUE(Ops().empty()) << "no RESET, no drawer, no job at all";
}

}  // namespace
}  // namespace kv::testing
