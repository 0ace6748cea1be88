// The printer list as the host opens it: through its exports, on the thread they start, driven
// by the scripted user over the seeded host database; and the libraries' stop with a list open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/kvscan.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/kvfprn.h"
#include "fiscaladmin/windows/printer_list.h"
#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {
namespace {

using tk::Script;
using namespace std::chrono_literals;

// Opens the printer list through its exports, FPRNSETUP for full use and FPRNUSERMODE for the
// reduced one, and plays a user in it from a script. The exports return while the list runs on a
// thread of its own, so the tests typically queue the script, open the list and wait for that
// thread to end before reading the database, the shown windows or the cached default printer.
// Helpers query ECR, ECRINI and the marks on the test's thread. The last test runs in a child
// process and stops the libraries while windows are open.
constexpr const char* kList = "FPrn_brw";
constexpr const char* kQuestionTitle = "Korvel: Pytanie";

// Polls on the calling thread every five milliseconds. The condition is tried before the clock, so
// it is checked at least once even with a bound of zero, and a steady clock keeps the bound
// independent of changes to the system time.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class PrinterList : public OpsTest {
 protected:
  void TearDown() override {
    // The list's thread works with the fixture's session and database, so it has to end before the
    // base class tears down. This covers a list left open by a failed test as well.
    EXPECT_TRUE(StopPrinterList(5s)) << "the list's thread ended";
    OpsTest::TearDown();
  }

  // Opens the list through the export and waits until its thread has ended.
  void RunList(const Script& script, bool userMode = false) {
    // Queued before the list opens, so its window finds the user's steps waiting. ASSERT_TRUE
    // below leaves just this helper on failure; the calling test goes on.
    session_.Add(script);
    if (userMode) FPRNUSERMODE();
    else FPRNSETUP();
    ASSERT_TRUE(WaitForPrinterList(30s)) << "the list closed";
    EXPECT_EQ(FPrnBrwOpen(), 0);
  }

  // The row the list shows the printer in (from 1), in the list's order.
  int RowOf(int64_t id) {
    // The sort order has to match the list's own, since the result is used as a row number in
    // Choose. Tests call this while building a script, before the list opens, so the number
    // describes the state at that time.
    EXPECT_EQ(EXECSQL("select a.ID_ECR from ECR a where " + FPrnListFilter(kOpsComputer, Glo().ID_FIRMY) +
                      " order by a.NAZWA, a.ID_ECR"),
              0);
    int row = 0, found = 0;
    while (NextSqlRow()) {
      ++row;
      if (std::stoll(std::string(VAX().Column(1))) == id) found = row;
    }
    CLOSESQL();
    EXPECT_GT(found, 0) << "printer " << id << " is listed";
    return found;
  }

  std::vector<int64_t> Listed(const std::string& computer) {
    std::vector<int64_t> ids;
    EXPECT_EQ(EXECSQL("select a.ID_ECR from ECR a where " + FPrnListFilter(computer, Glo().ID_FIRMY) +
                      " order by a.ID_ECR"),
              0);
    while (NextSqlRow()) ids.push_back(std::stoll(std::string(VAX().Column(1))));
    CLOSESQL();
    return ids;
  }

  // This computer's fiscal-printer bindings: "id:P2" each.
  std::string Bindings() {
    std::string out;
    // The type range 200 to 299 keeps bindings of other devices out. With printer 1 switched off
    // and nothing else bound the text is 1:0.
    EXPECT_EQ(EXECSQL("select i.ID_ECR, i.P2 from ECRINI i where i.NAZWA_KOMPUTERA = 'TESTPC' and i.ID_ECR in "
                      "(select ID_ECR from ECR where ID_TYPU > 199 and ID_TYPU < 300) order by i.ID_ECR"),
              0);
    while (NextSqlRow())
      out += (out.empty() ? "" : " ") + std::string(VAX().Column(1)) + ":" + std::string(VAX().Column(2));
    CLOSESQL();
    return out;
  }

  // What stood in the box of the title, the last one shown.
  std::string BoxText(const std::string& title) const {
    std::string text;
    for (const tk::BoxRecord& box : session_.Boxes())
      if (box.title == title) text = box.text;
    return text;
  }

  std::vector<int> Marks301() {
    std::vector<int> out;
    EXPECT_EQ(EXECSQL("select id from zaznaczone where id_sesji = 1 and uzycie = 301 order by id"), 0);
    while (NextSqlRow()) out.push_back(std::stoi(std::string(VAX().Column(1))));
    CLOSESQL();
    return out;
  }

  static Script List() { return std::move(Script().Window(kList)); }
};

// The column at which a text starts in the line of the rendered window that holds it.
int ColumnOf(const std::string& render, const std::string& text) {
  // The result is an offset in bytes from the last line break. In "ab\ncd<X>" the text <X> is
  // found at 5 and the break at 2, so the column is 2.
  const std::size_t at = render.find(text);
  if (at == std::string::npos) return -1;
  const std::size_t lineStart = render.rfind('\n', at);
  return static_cast<int>(at - (lineStart == std::string::npos ? 0 : lineStart + 1));
}

TEST_F(PrinterList, ASecondCallWhileOpenDoesNothingAndAfterClosingItOpensAgain) {
  FPRNSETUP();
  // FPRNSETUP can return before the window exists, so the window number is waited for. With no
  // script queued yet the list stays open during the calls that follow.
  ASSERT_TRUE(WaitFor([] { return PrinterListWindow() != 0; }));
  const int32_t first = PrinterListWindow();
  FPRNUSERMODE();
  FPRNSETUP();
  EXPECT_EQ(FPrnBrwUserMode(), 0) << "the second call left the running list alone";
  EXPECT_EQ(PrinterListWindow(), first);
  session_.Add(List().Press("Esc"));
  ASSERT_TRUE(WaitForPrinterList(30s));
  EXPECT_EQ(FPrnBrwOpen(), 0);

  RunList(List().Press("Esc"), true);
  EXPECT_EQ(FPrnBrwUserMode(), 1);
  EXPECT_TRUE(session_.ScriptDone());
}

TEST_F(PrinterList, TwoThreadsCallingAtOnceGiveOneList) {
  // Both threads spin on this flag until they exist, so the two FPRNSETUP calls come as close
  // together as possible.
  std::atomic<bool> go{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < 2; ++i)
    callers.emplace_back([&go] {
      while (!go.load()) std::this_thread::yield();
      FPRNSETUP();
    });
  go = true;
  for (std::thread& t : callers) t.join();
  ASSERT_TRUE(WaitFor([] { return PrinterListWindow() != 0; }));
  session_.Add(List().Press("Esc"));
  // A second list would still be waiting for its user.
  EXPECT_TRUE(WaitForPrinterList(5s));
  EXPECT_EQ(FPrnBrwOpen(), 0);
}

TEST_F(PrinterList, UserModeHidesTheEditingButtonsAndMovesTheOthersLeft) {
  const std::string printers = Value("select count(*) from ECR");
  RunList(List().Press("Esc"));
  const std::string admin = LastShownOf(kList);
  // Ins, F2 and Del reach no form: the form would wait for a user and fail the script.
  RunList(List().Press("Ins").Press("F2").Press("Del").Press("Esc"), true);
  const std::string user = LastShownOf(kList);
  ASSERT_FALSE(user.empty());
  // The drawn window shows a button as <text>; the control lines below it tell its state.
  for (const char* gone : {"Dodaj", "Popraw", "Usuń"}) {
    EXPECT_TRUE(Contains(admin, std::string("<") + gone + ">")) << gone;
    EXPECT_FALSE(Contains(user, std::string("<") + gone + ">")) << gone << "\n" << user;
    EXPECT_TRUE(Contains(user, std::string("\"") + gone + "\" key")) << gone;
  }
  for (const char* key : {"Ins hidden disabled", "F2 hidden disabled", "Del hidden disabled"})
    EXPECT_TRUE(Contains(user, key)) << key << "\n" << user;
  // The first remaining button and its key stand exactly where Dodaj and Ins stand in the full
  // list, so no gap is left by the hidden three.
  EXPECT_EQ(ColumnOf(user, "<Operacje...>"), ColumnOf(admin, "<Dodaj>")) << user;
  EXPECT_EQ(ColumnOf(user, "Ctrl+O"), ColumnOf(admin, "Ins")) << user;
  EXPECT_LT(ColumnOf(user, "<Ustaw jako domyślną>"), ColumnOf(admin, "<Ustaw jako domyślną>"));
  EXPECT_EQ(Value("select count(*) from ECR"), printers) << "nothing added or deleted";
}

// A printer is listed when its company matches and it either belongs to this computer or is shared
// with MODEM 2. The company holds for shared ones too: KASA9's shared printer appears for company
// 1 and not for company 2.
TEST_F(PrinterList, FilterListsThisComputersAndSharedPrintersOfTheCompany) {
  struct Case {
    const char* name;
    int modem;
    const char* computer;
    int64_t company;
    bool listed;
  };
  const Case cases[] = {
      {"Own", 0, kOpsComputer, 1, true},           {"OwnRemote", 1, kOpsComputer, 1, true},
      {"OtherLocal", 0, "KASA9", 1, false},        {"OtherRemote", 1, "KASA9", 1, false},
      {"OtherShared", 2, "KASA9", 1, true},        {"OtherCompanyOwn", 0, kOpsComputer, 2, false},
      {"OtherCompanyShared", 2, "KASA9", 2, false}, {"NoComputer", 0, "", 1, false},
  };
  for (const Case& c : cases) {
    Exec("update ECR set MODEM = " + std::to_string(c.modem) + ", NAZWA_KOMPUTERA = '" + c.computer +
         "', ID_MAGAZYNU = " + std::to_string(c.company) + " where ID_ECR = 21");
    const std::vector<int64_t> ids = Listed(kOpsComputer);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 21) != ids.end(), c.listed) << c.name;
  }
  // A quote in the computer's name stays inside its literal.
  Exec("update ECR set MODEM = 0, NAZWA_KOMPUTERA = 'O''KASA', ID_MAGAZYNU = 1 where ID_ECR = 21");
  // The doubled quote is SQL's way of writing one quote, so the stored name is O'KASA, and the
  // filter has to quote the plain name it is given in the same way.
  EXPECT_EQ(Listed("O'KASA"), std::vector<int64_t>{21});
  // Only fiscal printers: the scanner and the scale of this computer stay out.
  for (int64_t id : Listed(kOpsComputer)) {
    const int type = std::stoi(Value("select ID_TYPU from ECR where ID_ECR = " + std::to_string(id)));
    EXPECT_TRUE(type > 199 && type < 300) << id;
  }
}

TEST_F(PrinterList, AssignmentQuestionNamesThisComputer) {
  struct Case {
    const char* name;
    const char* computer;
    const char* answer;
    const char* stored;
  };
  const Case cases[] = {
      {"No", kOpsComputer, "No", ""},
      {"Yes", kOpsComputer, "Yes", kOpsComputer},
      {"Quote", "O'KASA", "Yes", "O'KASA"},
  };
  for (const Case& c : cases) {
    ::setenv("CLIENTNAME", c.computer, 1);
    // Both fields are emptied, but the answer decides about the computer alone: after No the name
    // stays empty while ID_MAGAZYNU still becomes the company's number.
    Exec("update ECR set NAZWA_KOMPUTERA = '', ID_MAGAZYNU = 0 where ID_ECR = 21");
    // BoxText looks for the last box with a title, so boxes of the previous case must be gone.
    session_.ClearRecords();
    RunList(Script().Box(kQuestionTitle).Answer(c.answer).Window(kList).Press("Esc"));
    EXPECT_EQ(BoxText(kQuestionTitle),
              std::string("Uwaga!|Program wykrył brak przypisania urządzenia do|komputera lokalnego <") + c.computer +
                  ">.|Czy chcesz dokonać teraz jego aktualizacji ?")
        << c.name;
    EXPECT_EQ(Value("select NAZWA_KOMPUTERA from ECR where ID_ECR = 21"), c.stored) << c.name;
    EXPECT_EQ(Value("select ID_MAGAZYNU from ECR where ID_ECR = 21"), std::to_string(Glo().ID_FIRMY)) << c.name;
    EXPECT_EQ(BoxText(kWarningBox), "") << c.name;
  }
  ::setenv("CLIENTNAME", kOpsComputer, 1);
  // Nothing left without a computer: no question.
  session_.ClearRecords();
  RunList(List().Press("Esc"));
  EXPECT_EQ(BoxText(kQuestionTitle), "");
}

TEST_F(PrinterList, FirstInsertBecomesTheDefaultAndAFurtherOneChangesNothing) {
  struct Case {
    const char* name;
    const char* tag;  // of the new printer's name
    const char* setup;
  };
  const Case cases[] = {
      {"NoBinding", "A", "delete from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR = 1"},
      {"SwitchedOff", "B", "update ECRINI set P2 = 0 where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR = 1"},
  };
  for (const Case& c : cases) {
    Exec(c.setup);
    RunList(List()
                .Press("Ins")
                .Window("FPrn_upd")
                .Type("ECR:NAZWA", std::string("Nowa ") + c.tag)
                .Press("F10")
                .Window(kList)
                .Press("Ins")
                .Window("FPrn_upd")
                .Type("ECR:NAZWA", "Druga")
                .Press("F10")
                .Window(kList)
                .Press("Esc"));
    const std::string id = Value(std::string("select ID_ECR from ECR where NAZWA = 'Nowa ") + c.tag + "'");
    ASSERT_FALSE(id.empty()) << c.name;
    // The whole text is compared, so two things follow: the later printer Druga got no binding,
    // and in the SwitchedOff case the old 1:0 is no longer there.
    EXPECT_EQ(Bindings(), id + ":1") << c.name;
    EXPECT_EQ(DefaultFPrnId(), std::stoi(id)) << c.name;
    EXPECT_EQ(DefaultFPrnFound(), 1) << c.name;
    EXPECT_EQ(DefaultFPrn().M_CNAME, std::string("Nowa ") + c.tag) << c.name;
    Exec("delete from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR = " + id);
    // Puts the starting binding back, so the SwitchedOff case has a row to switch off.
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', 1, 1)");
  }
}

TEST_F(PrinterList, SetAsDefaultSwitchesTheDefaultRowOffAndOnAndMovesToAnother) {
  struct Case {
    const char* name;
    int64_t row;
    int presses;
    const char* bindings;
    int32_t id, found;
    uint32_t type;
  };
  // F5 works as a switch on the default row: from 1:1 one press gives 1:0 and no default, a second
  // gives 1:1 again. On row 21 it sets 21:1, and the binding of printer 1 is gone.
  const Case cases[] = {
      {"DefaultOnce", 1, 1, "1:0", 0, 0, 0},
      {"DefaultTwice", 1, 2, "1:1", 1, 1, 243},
      {"AnotherRow", 21, 1, "21:1", 21, 1, 204},
  };
  for (const Case& c : cases) {
    Exec("delete from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR in (1, 21)");
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', 1, 1)");
    Script s = List();
    s.Choose("LISTA", RowOf(c.row));
    for (int i = 0; i < c.presses; ++i) s.Press("F5");
    s.Press("Esc");
    RunList(s);
    EXPECT_EQ(Bindings(), c.bindings) << c.name;
    EXPECT_EQ(DefaultFPrnId(), c.id) << c.name;
    EXPECT_EQ(DefaultFPrnFound(), c.found) << c.name;
    if (c.found == 1) {
      EXPECT_EQ(DefaultFPrn().M_NTYPE, c.type) << c.name;
    }
  }
}

TEST_F(PrinterList, ChangingTheDefaultRowReloadsTheCachedPrinterAndAnotherRowLeavesItAlone) {
  struct Case {
    const char* name;
    int64_t row;
    const char* typed;
    const char* cached;  // the default printer's name afterwards
  };
  // In order: the second change finds the configuration the first one cached.
  const Case cases[] = {{"DefaultRow", 1, "Zmieniona", "Zmieniona"}, {"AnotherRow", 21, "Inna", "Zmieniona"}};
  for (const Case& c : cases) {
    // The list is sorted by name and the first case renames printer 1, so the row has to be looked
    // up again in each pass.
    RunList(List()
                .Choose("LISTA", RowOf(c.row))
                .Press("F2")
                .Window("FPrn_upd")
                .Type("ECR:NAZWA", c.typed)
                .Press("F10")
                .Window(kList)
                .Press("Esc"));
    EXPECT_EQ(Value("select NAZWA from ECR where ID_ECR = " + std::to_string(c.row)), c.typed) << c.name;
    EXPECT_EQ(DefaultFPrnId(), 1) << c.name;
    EXPECT_EQ(DefaultFPrn().M_CNAME, c.cached) << c.name;
  }
}

TEST_F(PrinterList, DeletingTheDefaultLeavesABindingThatFindsNoPrinter) {
  RunList(List()
              .Choose("LISTA", RowOf(1))
              .Press("Del")
              .Box("Usuwanie wiersza")
              .Answer("Yes")
              .Window(kList)
              .Press("Esc"));
  EXPECT_EQ(Value("select count(*) from ECR where ID_ECR = 1"), "0");
  EXPECT_EQ(Value("select P2 from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR = 1"), "1")
      << "this computer's binding is not changed";
  // The binding points at a printer that no longer exists, so the lookup ends with 0 in the number
  // and the found flag, and FPrnGetDefault answers 0 as well.
  EXPECT_EQ(DefaultFPrnId(), 0);
  EXPECT_EQ(DefaultFPrnFound(), 0);
  FPrnClass device;
  EXPECT_EQ(FPrnGetDefault(0, device), 0);

  // The warning comes up inside XPOS_PRINTITEM, so its answer must be queued before the call.
  session_.Add(Script().Box(kWarningBox).Answer("OK"));
  BILL_ITEM item{};
  std::strcpy(item.CNAME, "Chleb");
  item.NVAT = 8;
  item.NPRICE = item.NBRUTTO = 3.5;
  item.NQUANTITY = 1;
  EXPECT_EQ(XPOS_PRINTITEM(0, &item, 1), 0);
  EXPECT_EQ(BoxText(kWarningBox), "Brak domyślnej drukarki fiskalnej!");
}

// Numbering from the highest existing number would fail here: once the top row is deleted its
// number would come out again. Since deleting a printer leaves its binding in ECRINI, a reused
// number would inherit that binding.
TEST_F(PrinterList, PrinterIdsAreNeverHandedOutAgain) {
  const std::string highest = Value("select max(ID_ECR) from ECR");
  Exec("delete from ECR where ID_ECR = " + highest);
  Exec("insert into ECR (ID_MAGAZYNU, NAZWA, ID_TYPU) values (1, 'Nowa', 204)");
  EXPECT_GT(std::stoll(Value("select ID_ECR from ECR where NAZWA = 'Nowa'")), std::stoll(highest));
}

TEST_F(PrinterList, TheFirstMarkClearsTheUsersEarlierDeviceMarks) {
  Exec("delete from zaznaczone where uzycie = 301");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 301, 999, 0)");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 301, 21, 0)");
  // Space on printer 1 first removes 999 and 21, both left from before, and then adds 1. In the
  // next run 21 removes that 1, and 20 joins 21 because it is the second mark of the same window.
  RunList(List().Choose("LISTA", RowOf(1)).Press("Space").Press("Esc"));
  EXPECT_EQ(Marks301(), std::vector<int>{1});
  // Marked again in a new window: the earlier mark goes once more, the new one stays.
  RunList(List().Choose("LISTA", RowOf(21)).Press("Space").Choose("LISTA", RowOf(20)).Press("Space").Press("Esc"));
  EXPECT_EQ(Marks301(), (std::vector<int>{20, 21}));
}

TEST_F(PrinterList, OperationsWhileAnotherOperationsWindowIsOpenOpenNothing) {
  // Sets the flag a running operations window would hold, so Ctrl+O brings a message instead of
  // the menu.
  ECRBRWOPEN();
  RunList(List().Choose("LISTA", RowOf(21)).Press("Ctrl+O").Box("Korvel:Status").Answer("OK").Window(kList).Press("Esc"));
  EXPECT_EQ(ISECRBRWOPEN(), 1) << "the other window's flag stays";
  // Released here, since the list did not take this flag and the second run needs it free.
  ECRBRWCLOSE();
  EXPECT_TRUE(Contains(BoxText("Korvel:Status"), "należy najpierw zamknąć okno operacji"));
  EXPECT_TRUE(LastShownOf("DlgF6_Menu").empty());

  RunList(List().Choose("LISTA", RowOf(21)).Press("Ctrl+O").Window("DlgF6_Menu").Press("Esc").Window(kList).Press("Esc"));
  EXPECT_FALSE(LastShownOf("DlgF6_Menu").empty());
  EXPECT_EQ(ISECRBRWOPEN(), 0) << "the flag was given back";
}

TEST_F(PrinterList, TheListsEcrViewClosesWithItsThread) {
  RunList(List().Press("Esc"));
  // The view of the list's thread is its own: this thread's is untouched and still closed.
  EXPECT_FALSE(ECR().IsOpen());
}

class PrinterListStop : public PrinterList {};

TEST_F(PrinterListStop, LibrariesStopClosesAnOpenListWithTheWindowsAboveIt) {
  // The threadsafe style starts the test program anew for the child instead of continuing a forked
  // copy, which matters because the test works with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 when the form had opened, the list's thread had ended and the open flag
  // was 0. The wait of 0 ms grants no extra time, so kvfprnKill must itself have waited for the
  // thread. _Exit ends the child without running TearDown or destructors.
  EXPECT_EXIT(
      {
        session_.SetIdleLimit(std::chrono::seconds(60));
        // The form is left open above the list, waiting for its user.
        session_.Add(List().Choose("LISTA", 1).Press("F2").Window("FPrn_upd").Press("Tab"));
        FPRNSETUP();
        const bool formOpen = WaitFor([this] { return !LastShownOf("FPrn_upd").empty(); });
        kvfprnKill();
        const bool ended = WaitForPrinterList(0ms);
        std::_Exit(formOpen && ended && FPrnBrwOpen() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv::testing
