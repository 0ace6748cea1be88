// Browses over a seeded host database: filter, range, order changes, the locator, refreshes,
// marks, and the form round trip through the request and response words.
#include <gtest/gtest.h>

#include "common/toolkit_browse.h"
#include "tests/platform/toolkit/db_fixture.h"

namespace kv::tk::test {
namespace {

// The seed is chosen so that four of the six rows qualify: row 3 falls to the filter (type 1) and
// row 4 to the range (company 2). Ordered by name the browse then holds IDs 6, 2, 1, 5, and the
// row numbers used in the tests below rest on that order.
class BrowseTest : public DatabaseTest {
 protected:
  // The base SetUp has to come first, because it creates the database that the inserts below write
  // to.
  void SetUp() override {
    DatabaseTest::SetUp();
    struct Row {
      int id;
      const char* name;
      int type;
      int company;
    } rows[] = {
        {1, "Posnet Thermal", 201, 1}, {2, "Elzab Mera", 205, 1},        {3, "Kasa główna", 1, 1},
        {4, "Drukarka zapasowa", 202, 2}, {5, "Żółta drukarka", 203, 1}, {6, "drukarka biurowa", 210, 1},
    };
    for (const auto& r : rows)
      Exec("insert into ECR (ID_ECR, NAZWA, ID_TYPU, ID_MAGAZYNU) values (" + SqlLiteral(r.id) + ", " + SqlText(r.name) +
           ", " + SqlLiteral(r.type) + ", " + SqlLiteral(r.company) + ")");
    browse.AddColumn("a.NAZWA", "NAZWA");
    browse.AddColumn("a.ID_TYPU", "ID_TYPU", true);
    browse.SetFilter("(a.ID_TYPU > 199) AND (a.ID_TYPU < 300)");
    browse.SetRange("a.ID_MAGAZYNU", 1.0);
    browse.SetOrder("a.NAZWA", "NAZWA");
    // 1 and 2 are positions in the icon list given to SetIcons, unmarked and marked; 301 is the
    // uzycie value under which the marks are stored in zaznaczone.
    browse.SetMarks("MARK", 1, 2, 301);
    list = w.AddList({.rect = {4, 4, 200, 90}, .name = "LISTA"}, browse.Rows(),
                     {{.heading = "", .width = 12, .iconField = "MARK"},
                      {.heading = "Nazwa drukarki", .width = 120, .field = "NAZWA"},
                      {.heading = "Typ", .width = 30, .align = Align::Right, .field = "ID_TYPU"}});
    w.List(list).SetIcons({"~boxoff.ico", "~boxon.ico"});
    insert = w.AddButton({4, 100, 40, 14}, "Dodaj", kKeyIns);
    change = w.AddButton({50, 100, 40, 14}, "Popraw", kKeyF2);
    remove = w.AddButton({96, 100, 40, 14}, "Usuń", kKeyDel);
    w.Add({.type = kCtlButton, .rect = {150, 100, 40, 14}, .text = "Zamknij", .key = kKeyEsc, .closes = true});
    browse.Attach(w, list);
    browse.SetButtons(insert, change, remove);
    // An event the browse takes returns Notify, which makes Recording::TakeEvent stop before the
    // default dispatch; events it leaves alone go on as usual.
    m.onEvent = [this](Window& win) { return browse.TakeEvent(win) ? Level::Notify : Level::Benign; };
    // Rows are first read when the window opens, so a test that never calls w.Run has to call
    // Refresh itself.
    m.onInit = [this](Window&) {
      browse.Refresh();
      return Level::Benign;
    };
  }

  // Rows are numbered from 1, and the names come back in the order the browse holds them, so one
  // comparison checks both selection and order.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int r = 1; r <= browse.Rows().Records(); ++r) out.push_back(browse.Rows().Get(r, "NAZWA"));
    return out;
  }
  // Asks the database rather than the browse, so a test can tell a stored change from one that is
  // only displayed. The count comes back as text.
  std::string Count(const std::string& where) { return FUNCSQL("select count(*) from " + where); }

  Browse browse{"ECR", "a", "ID_ECR"};
  Window w{"FPrn_brw", "Lista drukarek fiskalnych"};
  int list = 0, insert = 0, change = 0, remove = 0;
  Recording m;
};

TEST_F(BrowseTest, FilterRangeAndOrderChooseTheRowsAndTheLocatorFindsOne) {
  std::vector<std::string> located;
  // Logs the key after each new selection on the list; a key press that moves nothing leaves no
  // entry, hence two entries for three locator keys.
  m.onField = [&](Window& win) {
    if (win.EventNo() == kEventNewSelection && win.Field() == list) located.push_back(browse.SelectedKey());
    return Level::Benign;
  };
  session.Add(Script().Window("FPrn_brw").Press("E").Press("Backspace").Press("Z").Press("Esc"));
  w.Run(m);
  // Only this company's printers, in the host's order of names (case and Polish letters).
  EXPECT_EQ(Names(), (std::vector<std::string>{"drukarka biurowa", "Elzab Mera", "Posnet Thermal", "Żółta drukarka"}));
  // "e" finds Elzab; rubbed out, nothing moves; "z" finds nothing starting so and stops at the
  // first row after it: Ż comes after z.
  EXPECT_EQ(located, (std::vector<std::string>{"2", "5"}));
  // Backspace took the "e" out of the locator, so the text is "z" and not "ez".
  EXPECT_EQ(browse.LocatorText(), "z");
}

TEST_F(BrowseTest, AnOrderReplacedAtRunTimeKeepsTheSelectedRow) {
  int sort = w.AddButton({4, 120, 40, 14}, "Sortuj", kKeyF5);
  m.onAccepted = [&](Window& win) {
    if (win.Field() == sort) {
      // Types descending are 210, 205, 203, 201, so Posnet (ID 1, type 201) moves from row 3 to
      // row 4. The Refresh after SetOrder reads the rows in the new order and has to find the
      // selection again by key, not by row number.
      browse.SetOrder("a.ID_TYPU desc", "ID_TYPU");
      browse.Refresh();
    }
    return Level::Benign;
  };
  session.Add(Script().Window("FPrn_brw").Choose("LISTA", "Posnet Thermal").Press("F5").Press("Esc"));
  w.Run(m);
  EXPECT_EQ(Names(), (std::vector<std::string>{"drukarka biurowa", "Elzab Mera", "Żółta drukarka", "Posnet Thermal"}));
  EXPECT_EQ(browse.SelectedKey(), "1");
  EXPECT_EQ(w.List(list).Selected(), 4);
}

// Runs without opening the window. ID 2 starts at row 2; once ID 6 is deleted it moves up to row 1
// and the selection follows it. Once ID 2 is deleted too, the selection stays at row 1, where ID 1
// now stands.
TEST_F(BrowseTest, ARefreshKeepsTheRowOrItsPlaceWhenTheRowIsGone) {
  browse.Refresh();
  ASSERT_TRUE(browse.SelectKey("2"));
  Exec("delete from ECR where ID_ECR = 6");
  ASSERT_TRUE(browse.Refresh());
  EXPECT_EQ(browse.SelectedKey(), "2");
  EXPECT_EQ(w.List(list).Selected(), 1);
  Exec("delete from ECR where ID_ECR = 2");
  ASSERT_TRUE(browse.Refresh());
  EXPECT_EQ(w.List(list).Selected(), 1);
  EXPECT_EQ(browse.SelectedKey(), "1");
}

TEST_F(BrowseTest, TheFormRunsThroughTheRequestAndResponseWords) {
  std::vector<int> requests;
  std::vector<std::string> keysLoaded;
  // Also runs for a deletion that never opens the form, so this list can grow longer than
  // requests.
  browse.OnBeforeForm([&](int) { keysLoaded.push_back(browse.SelectedKey()); });
  browse.SetForm([&] {
    // Request and key are read before the form opens and kept in locals, so the accept handler
    // uses the values the form was called with.
    int request = GlobalRequest();
    requests.push_back(request);
    std::string key = browse.SelectedKey();
    Window form("ECR_upd", request == kInsertRecord ? "Dodawanie drukarki" : "Zmiana drukarki");
    int name = form.AddEntry({50, 4, 100, 10}, "NAZWA");
    int save = form.Add({.type = kCtlButton, .rect = {4, 20, 40, 14}, .text = "Zapisz", .key = kKeyF10, .closes = true});
    form.Add({.type = kCtlButton, .rect = {50, 20, 40, 14}, .text = "Anuluj", .key = kKeyEsc, .closes = true});
    Recording fm;
    fm.onAccepted = [&](Window& f) {
      // Anuluj closes the window as well, but only the save button gets past this test to write
      // the row and set the response.
      if (f.Field() != save) return Level::Benign;
      // The new row gets type 204 and company 1 so that it passes the filter and the range and
      // shows up in the list. SqlText quotes the name, which matters for the apostrophe in "Nowa
      // O'Brien".
      std::string sql = request == kInsertRecord
                            ? "insert into ECR (ID_ECR, NAZWA, ID_TYPU, ID_MAGAZYNU) values (7, " + SqlText(f.Text(name)) + ", 204, 1)"
                            : "update ECR set NAZWA = " + SqlText(f.Text(name)) + " where ID_ECR = " + key;
      EXPECT_EQ(EXECSQL(sql), 0) << FileError();
      CLOSESQL();
      GlobalResponse() = kRequestCompleted;
      return Level::Benign;
    };
    // This loop runs nested inside w.Run and returns when the form closes, so the locals captured
    // by reference in fm stay alive as long as they are used.
    form.Run(fm);
  });
  // The second F2 comes without a Choose: it relies on the refill after the save keeping ID 2
  // selected although its name has changed.
  session.Add(Script()
                  .Window("FPrn_brw").Press("Ins")
                  .Window("ECR_upd").Type("NAZWA", "Nowa O'Brien").Press("F10")
                  .Window("FPrn_brw").Choose("LISTA", "Elzab Mera").Press("F2")
                  .Window("ECR_upd").Type("NAZWA", "Elzab Omega").Press("F10")
                  .Window("FPrn_brw").Press("F2")
                  .Window("ECR_upd").Press("Esc")  // cancelled: the response stays 0
                  .Window("FPrn_brw").Choose("LISTA", "Posnet Thermal").Press("Del")
                  .Box("Usuwanie wiersza").Answer("Nie")
                  .Window("FPrn_brw").Press("Del")
                  .Box("Usuwanie wiersza").Answer("Tak")
                  .Window("FPrn_brw").Press("Esc"));
  w.Run(m);
  EXPECT_EQ(requests, (std::vector<int>{kInsertRecord, kChangeRecord, kChangeRecord}));
  // "6" is the first row, selected when the window opens; "2" appears for the saved and for the
  // cancelled change. Two presses of Del give a single "1", since the one answered with Nie never
  // reaches the hook.
  EXPECT_EQ(keysLoaded, (std::vector<std::string>{"6", "2", "2", "1"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"drukarka biurowa", "Elzab Omega", "Nowa O'Brien", "Żółta drukarka"}));
  EXPECT_EQ(Count("ECR where ID_ECR = 1"), "0");
  // Proves that each scripted window and box really appeared; an unused step would otherwise pass
  // unnoticed.
  EXPECT_TRUE(session.ScriptDone());
}

// In this mode the browse leaves the question to the form: the script answers one box, the one
// from ConfirmDelete. The row deleted is ID 6, selected on opening, which leaves three of the
// four.
TEST_F(BrowseTest, ADeleteCanGoThroughTheForm) {
  browse.SetDeleteThroughForm(true);
  int asked = 0;
  browse.SetForm([&] {
    EXPECT_EQ(GlobalRequest(), kDeleteRecord);
    ++asked;
    if (ConfirmDelete()) {
      EXECSQL("delete from ECR where ID_ECR = " + browse.SelectedKey());
      CLOSESQL();
      GlobalResponse() = kRequestCompleted;
    }
  });
  session.Add(Script().Window("FPrn_brw").Press("Del").Box("Usuwanie wiersza").Answer("Tak").Window("FPrn_brw").Press("Esc"));
  w.Run(m);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Names().size(), 3u);
  EXPECT_EQ(Count("ECR where ID_ECR = 6"), "0");
}

TEST_F(BrowseTest, MarksAreTheHostsMarksAndShowInTheMarkColumn) {
  // Session 7 is the fixture's kUser, so this mark belongs to the browse under test.
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (7, 301, 5, 0)");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (8, 301, 2, 0)");  // another user's
  auto marked = [&] { return Count("zaznaczone where id_sesji = 7 and uzycie = 301"); };
  // Takes in the mark already stored for ID 5; the refill on opening the window must not lose it.
  browse.LoadMarks();
  m.onField = [&](Window& win) {
    // A click in the mark column toggles that row.
    if (win.EventNo() == kEventNewSelection && win.KeyCode() == kMouseLeft &&
        win.List(list).HitTest(win.MouseX(), win.MouseY()).column == 1)
      browse.ToggleMark(browse.SelectedKey());
    return Level::Benign;
  };
  // Click takes the row, then the column: row 2 is ID 2 in the mark column, row 3 is ID 1 in the
  // name column.
  session.Add(Script().Window("FPrn_brw").Click("LISTA", 2, 1).Click("LISTA", 3, 2).Press("Esc"));
  w.Run(m);
  EXPECT_TRUE(browse.IsMarked("5"));
  EXPECT_TRUE(browse.IsMarked("2"));   // clicked in the mark column
  EXPECT_FALSE(browse.IsMarked("1"));  // clicked elsewhere
  EXPECT_EQ(marked(), "2");
  ListView view = w.List(list);
  EXPECT_EQ(view.IconName(view.CellIcon(2, 1)), "~boxon.ico");
  EXPECT_EQ(view.IconName(view.CellIcon(3, 1)), "~boxoff.ico");
  // Inverts within the browse's own rows: {2, 5} out of {6, 2, 1, 5} becomes {1, 6}. IDs 3 and 4,
  // outside filter and range, stay unmarked.
  browse.InvertMarks();
  EXPECT_EQ(browse.Marks(), (std::set<std::string>{"1", "6"}));
  EXPECT_EQ(marked(), "2");
  browse.MarkAll();
  EXPECT_EQ(marked(), "4");
  browse.UnmarkAll();
  EXPECT_EQ(marked(), "0");
  EXPECT_EQ(Count("zaznaczone where id_sesji = 8"), "1");
  // No Refresh came in between, so changing the marks must update the icons of rows already
  // loaded.
  EXPECT_EQ(view.IconName(view.CellIcon(2, 1)), "~boxoff.ico");
}

TEST_F(BrowseTest, TheRowHookComputesWhatTheWindowShows) {
  browse.AddField("OPIS");
  int total = 0, refills = 0;
  // The hook sees each row once as it is loaded and may fill the added field. The types add up to
  // 819, which would differ if a row were skipped or loaded twice.
  browse.OnRowLoaded([&](Queue& rows, int row) {
    total += rows.GetLong(row, "ID_TYPU");
    rows.Set(row, "OPIS", "typ " + rows.Get(row, "ID_TYPU"));
  });
  browse.OnRefreshed([&] { ++refills; });
  ASSERT_TRUE(browse.Refresh());
  EXPECT_EQ(total, 201 + 205 + 203 + 210);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(browse.Rows().Get(2, "OPIS"), "typ 205");
}

TEST_F(BrowseTest, AFailingSelectionShowsTheDatabasesText) {
  browse.SetFilter("a.BRAK_KOLUMNY = 1");
  session.Add(Script().Box("Korvel: Ostrzeżenie").Answer("OK"));
  EXPECT_FALSE(browse.Refresh());
  // ASSERT rather than EXPECT, since the next lines index the first box.
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_NE(session.Boxes()[0].text.find("BRAK_KOLUMNY"), std::string::npos) << session.Boxes()[0].text;
  EXPECT_EQ(session.Boxes()[0].text, browse.Error());
}

// A browse over more rows than a refill reads: rows come as they are asked for, and what works
// over every row (sums, marks, the locator, keeping the selection) still does.
class LargeBrowseTest : public DatabaseTest {
 protected:
  static constexpr int kRows = 1000;

  void SetUp() override {
    DatabaseTest::SetUp();
    // In the database's own dialect: a thousand rows in one statement.
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kRows) +
        ") insert into ECR (ID_ECR, NAZWA, ID_TYPU, ID_MAGAZYNU) select i, printf('Kasa %04d', i), 200 + i % 7, "
        "1 from n;"));
    browse.AddColumn("a.NAZWA", "NAZWA");
    browse.AddColumn("a.ID_TYPU", "ID_TYPU", true);
    browse.SetOrder("a.NAZWA", "NAZWA");
    browse.SetMarks("MARK", 1, 2, 302);
    browse.OnRowLoaded([this](Queue&, int) { ++hookCalls; });
    list = w.AddList({.rect = {4, 4, 200, 90}, .name = "LISTA"}, browse.Rows(),
                     {{.heading = "", .width = 12, .iconField = "MARK"}, {.heading = "Nazwa", .width = 120, .field = "NAZWA"}});
    browse.Attach(w, list);
  }

  Browse browse{"ECR", "a", "ID_ECR"};
  Window w{"Kasy_brw", "Lista kas"};
  int list = 0;
  int hookCalls = 0;
};

TEST_F(LargeBrowseTest, ARefillReadsTheFirstPageAndTheRestOnDemand) {
  ASSERT_TRUE(browse.Refresh());
  EXPECT_EQ(browse.Rows().Records(), kRows);
  // Records already gives the full count while fewer rows are in memory, and the hook has run only
  // for those held.
  EXPECT_LT(browse.Rows().Held(), kRows);
  EXPECT_EQ(hookCalls, browse.Rows().Held());
  // Asking for row 700 reads up to that row and no further. A row past the end gives an empty
  // string and no extra hook call.
  EXPECT_EQ(browse.Rows().Get(700, "NAZWA"), "Kasa 0700");
  EXPECT_EQ(browse.Rows().Held(), 700);
  EXPECT_EQ(hookCalls, 700);
  EXPECT_EQ(browse.Rows().Get(kRows, "NAZWA"), "Kasa 1000");
  EXPECT_EQ(browse.Rows().Get(kRows + 1, "NAZWA"), "");
  EXPECT_EQ(hookCalls, kRows);
}

TEST_F(LargeBrowseTest, SumsCoverTheFilterWhetherRowsWereReadOrNot) {
  browse.SetFilter("a.ID_TYPU = 203");
  ASSERT_TRUE(browse.Refresh());
  // Type 203 belongs to numbers with remainder 3 modulo 7: 1000 / 7 gives 142 full groups, and the
  // remainder 6 adds one more, so 143 * 203 = 29029.
  const Decimal expected(static_cast<int64_t>(203) * (kRows / 7 + (kRows % 7 >= 3 ? 1 : 0)));
  EXPECT_EQ(browse.Sum("a.ID_TYPU").ToString(), expected.ToString());
  EXPECT_EQ(browse.Sum("a.ID_ECR * 0").ToString(), Decimal().ToString());
}

TEST_F(LargeBrowseTest, TheSelectionTheLocatorAndTheMarksReachRowsPastTheFirstPage) {
  ASSERT_TRUE(browse.Refresh());
  ASSERT_TRUE(browse.SelectKey("850"));
  ASSERT_TRUE(browse.Refresh());  // the selected row is found again in the new rows
  EXPECT_EQ(browse.SelectedKey(), "850");
  EXPECT_EQ(w.List(list).Selected(), 850);
  // The locator ignores case and stops at the first name starting with the text: "Kasa 0900", row
  // 900.
  browse.Locate("kasa 09");
  EXPECT_EQ(browse.SelectedKey(), "900");
  browse.MarkAll();
  EXPECT_EQ(browse.Marks().size(), static_cast<size_t>(kRows));
  EXPECT_EQ(FUNCSQL("select count(*) from zaznaczone where uzycie = 302"), std::to_string(kRows));
  ListView view = w.List(list);
  // Icon 2 is the marked icon from SetMarks; the last row shows that MarkAll reached the end of
  // the list.
  EXPECT_EQ(view.CellIcon(kRows, 1), 2);
  // A refill after the change shows the marks on rows read later.
  ASSERT_TRUE(browse.Refresh());
  EXPECT_EQ(view.CellIcon(990, 1), 2);
}

}  // namespace
}  // namespace kv::tk::test
