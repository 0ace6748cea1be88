// The TM family's operations as the simulated printer receives them, and its status read-out.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/tm_family.h"
#include "fiscaladmin/operations/status_text.h"
#include "tests/fiscaladmin/family_cases.h"

namespace kv::testing {
namespace {

using tk::Script;
// Drives the window DlgTM_Menu with scripted user steps and checks the calls that come out of it.
// Each row of kTmCases pairs a script with the names of the expected calls and, where it has one,
// a check of the records those calls carried; TmItem runs the rows one by one as a parameterized
// test. A further test reads the text of the shown window itself. The last part fills an
// FPRN_STATUS by hand and compares the text made from it with a literal assembled here, so it
// needs no window and no script.
constexpr const char* kTm = "DlgTM_Menu";
constexpr int64_t kTmPrinter = hostdb::demo::kTmPrinterId;

// Gives local time as hours and minutes, for example "08:15": five characters and the terminator,
// which fit the buffer of 8. localtime_r writes into the caller's own tm, so nothing is shared
// between calls.
std::string ClockText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", &tm);
  return buf;
}

// A row's name becomes part of the gtest name, so it must be unique and hold letters, digits and
// underscores only. The checks index the calls directly, so a row must list at least as many
// expected calls as its check reads.
const FamilyCase kTmCases[] = {
    {"DailyGoesAtOnceWithTheRecordsDates", kTmPrinter, [](Script& s) { Pick(s, kTm, "LMENUREPORT", 1); }, {"report"},
     [](const CallList& c) {
       // For menu items 1 to 7 the record's NTYPE is the item number minus one: item 1 gives 0
       // here, and items 5, 6 and 7 give 4, 5 and 6 further down.
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 0u);
       EXPECT_EQ(GetCString(ReportOf(c[0]).CFROMDATE), "");
     }},
    {"PeriodicByNumbersKeepsTheDatesOfAnEarlierReport", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUREPORT", 2);
       // These dates matter for the second report, not only this one: the dialog by numbers is
       // given no dates, yet its record must still carry this period.
       s.Window("DlgTH_report").Type("DFROMDATE", "01.12.2026").Type("DTODATE", "17.12.2026").Press("F10");
       Pick(s, kTm, "LMENUREPORT", 3);
       s.Window("DlgTM_reportN").Type("NFROMNOREPORT", "2").Type("NTONOREPORT", "5").Press("F10");
     },
     {"report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 1u);
       const FPRN_REPORT r = ReportOf(c[1]);
       EXPECT_EQ(r.NTYPE, 2u);
       EXPECT_EQ(r.NFROM, 2u);
       EXPECT_EQ(r.NTO, 5u);
       // The year is typed with four digits and reaches the record with two: 01.12.2026 becomes
       // 01.12.26.
       EXPECT_EQ(GetCString(r.CFROMDATE), "01.12.26");
       EXPECT_EQ(GetCString(r.CTODATE), "17.12.26");
     }},
    {"SummaryByNumbers", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUREPORT", 4);
       s.Window("DlgTM_reportN").Type("NFROMNOREPORT", "1").Type("NTONOREPORT", "3").Press("F10");
     },
     {"report"}, [](const CallList& c) { EXPECT_EQ(ReportOf(c[0]).NTYPE, 3u); }},
    {"RatesRamAndArticleBaseReports", kTmPrinter,
     [](Script& s) {
       // No window step stands between the picks, so each of the three reports has to go without a
       // dialog.
       for (int item : {5, 6, 7}) Pick(s, kTm, "LMENUREPORT", item);
     },
     {"report", "report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 4u);
       EXPECT_EQ(ReportOf(c[1]).NTYPE, 5u);
       EXPECT_EQ(ReportOf(c[2]).NTYPE, 6u);
     }},
    {"PayInAndPayOutAtOnceForOneZlotyByDvok", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUREPORT", 8);
       Pick(s, kTm, "LMENUREPORT", 9);
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       // NTYPE counts from 1 for these printouts: item 8 gives kind 1 and item 9 kind 2, each with
       // its own description.
       const struct {
         uint32_t kind;
         const char* desc;
       } expected[] = {{1, "Wpłata"}, {2, "Wypłata"}};
       for (size_t i = 0; i < 2; ++i) {
         EXPECT_EQ(PrintoutOf(c[i]).NTYPE, expected[i].kind);
         EXPECT_EQ(GetCString(PrintoutOf(c[i]).CCASHIER), "Dvok");
         EXPECT_EQ(GetCString(PrintoutOf(c[i]).CDESC), expected[i].desc);
         EXPECT_EQ(AmountOf(c[i]), 1.00);
       }
     }},
    {"OtherOperationsAreTasksAndTheDrawer", kTmPrinter,
     [](Script& s) {
       // The task argument is not the item number: items 1, 2 and 3 give 1, 3 and 4. Item 4 makes
       // no task but opens the drawer, and only its place in the call list is checked.
       for (int item : {1, 2, 3, 4}) Pick(s, kTm, "LMENUOTHERS", item);
     },
     {"todo", "todo", "todo", "open_drawer"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=1");
       EXPECT_EQ(c[1].args, "count=0 arg=3");
       EXPECT_EQ(c[2].args, "count=0 arg=4");
     }},
    {"DateOfToday", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUPGM", 1);
       // Nothing is typed, so F10 accepts the date the dialog offers by itself.
       s.Window("DlgTM_pgmDate").Press("F10");
     },
     {"pgm"},
     [](const CallList& c) {
       // For pgm calls too the argument differs from the item: items 1, 2, 3, 4 and 6 give 3, 2,
       // 4, 5 and 9.
       EXPECT_EQ(c[0].args, "count=0 arg=3");
       const std::time_t now = std::time(nullptr);
       std::tm tm{};
       localtime_r(&now, &tm);
       // A date such as 17.12.26 takes eight characters, so nine is the exact size with the
       // terminator. A longer format would need a larger buffer, as strftime leaves its contents
       // unspecified when the text does not fit.
       char today[9];
       std::strftime(today, sizeof today, "%d.%m.%y", &tm);
       EXPECT_EQ(GetCString(PgmOf(c[0]).CDATE), today);
       EXPECT_EQ(GetCString(PgmOf(c[0]).CTIME), "") << "the date goes alone";
     }},
    {"TimeOfTheWindowsOpening", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUPGM", 2);
       s.Window("DlgTM_pgmClock").Press("F10");
     },
     {"pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=2");
       const std::time_t now = std::time(nullptr);
       const std::string sent = GetCString(PgmOf(c[0]).CTIME);
       // The minute can change between the window's opening and this check: opened at 08:14 and
       // checked at 08:15 is still right, so the minute before is accepted too.
       EXPECT_TRUE(sent == ClockText(now) || sent == ClockText(now - 60)) << sent;
     }},
    {"DeviceAndCashierNumbersAndCharacterCoding", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUPGM", 3);
       s.Window("DlgTM_pgmNoECR").Type("NNOECR", "12").Press("F10");
       Pick(s, kTm, "LMENUPGM", 4);
       s.Window("DlgTM_pgmCashier").Type("NNOCASHIER", "7").Press("F10");
       // Item 5 is passed over here because it sends no call of its own; the next case covers it.
       Pick(s, kTm, "LMENUPGM", 6);
       s.Window("DlgTM_pgmCharCode").Choose("NCHARCODE", " Latin II").Press("F10");
     },
     {"pgm", "pgm", "pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=4");
       EXPECT_EQ(PgmOf(c[0]).NNOECR, 12u);
       EXPECT_EQ(c[1].args, "count=0 arg=5");
       EXPECT_EQ(PgmOf(c[1]).NNOCASHIER, 7u);
       EXPECT_EQ(PgmOf(c[1]).NNOECR, 12u) << "the record keeps what the earlier item set";
       EXPECT_EQ(c[2].args, "count=0 arg=9");
       EXPECT_EQ(PgmOf(c[2]).NCHARCODE, 1u);
     }},
    {"HeaderAndFooterOnlyEmptiesTheLinesALaterJobCarries", kTmPrinter,
     [](Script& s) {
       // Two items are picked but one call is expected. Its argument 4 is that of item 3, which
       // shows that item 5 changed the record without sending it.
       Pick(s, kTm, "LMENUPGM", 5);
       Pick(s, kTm, "LMENUPGM", 3);
       s.Window("DlgTM_pgmNoECR").Press("F10");
     },
     {"pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=4");
       EXPECT_EQ(GetCString(PgmOf(c[0]).CHEAD_LINE1), "");
       EXPECT_EQ(GetCString(PgmOf(c[0]).CFOOT_LINE3), "");
     }},
    {"ACancelledDialogSendsNothing", kTmPrinter,
     [](Script& s) {
       Pick(s, kTm, "LMENUREPORT", 3);
       // A value is typed before Esc, so the case also shows that an entry already made is dropped
       // with the dialog.
       s.Window("DlgTM_reportN").Type("NFROMNOREPORT", "9").Press("Esc");
       Pick(s, kTm, "LMENUPGM", 1);
       s.Window("DlgTM_pgmDate").Press("Esc");
     },
     {}},
};

// A fixture name of its own gives this table its own parameterized suite; tests written on another
// fixture derived from FamilyItem do not run with these rows.
class TmItem : public FamilyItem {};
TEST_P(TmItem, SendsItsRecord) { RunCase(kTm); }
// The rows' names end the test names, as in Items/TmItem.SendsItsRecord/SummaryByNumbers.
INSTANTIATE_TEST_SUITE_P(Items, TmItem, ::testing::ValuesIn(kTmCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, TmRatesItemStandsDisabledAndTheWindowHasNoTypeRules) {
  session_.Add(Script().Window(kTm).Press("Esc"));
  OpenPrinter(kTmPrinter);
  const std::string shown = LastShownOf(kTm);
  EXPECT_TRUE(Contains(RadioLine(shown, "stawki podatkowe"), "disabled")) << shown;
  // An item that must stay enabled guards the check above: a window with the whole group disabled
  // would pass that one alone.
  EXPECT_FALSE(Contains(RadioLine(shown, "aktualną datę"), "disabled")) << shown;
  EXPECT_TRUE(Contains(shown, "[Raporty i wydruki oraz inne operacje]")) << shown;
}

// ---- the status read-out

FPRN_STATUS TmStatus(uint32_t module) {
  FPRN_STATUS st{};
  st.NVER = 3;
  PutCString(st.CNOPROD, "P123");
  PutCString(st.CNOFPRN, "U456");
  PutCString(st.CFISCDATE, "01.02.2020");
  PutCString(st.CDATE, "17.12.2026");
  PutCString(st.CTIME, "08:15");
  PutCString(st.CDAMAGETIME, "10:00");
  // The counters all differ, so a text that swaps two fields cannot match: 42 must appear as the
  // last receipt, 7 as the last daily report and 1500 as the free memory.
  st.NNOBILL = 42;
  st.NNOREPORT = 7;
  st.NCHANGEVAT = 2;
  st.NMEMORY = 1500;
  st.NNOFUNC = 8;
  st.NSTATUS_0 = 255;
  // The only field that varies between the cases; everything else in the expected text stays
  // fixed.
  st.NSTATUS_1 = module;
  st.NSTATUS_2 = 0;
  st.NSTATUS_3 = 4;
  return st;
}

const std::string kRule = "-----------------------------------\r\n";

// The module's lines go between the checksum line and the free memory line. Numbers are padded
// with zeros to fixed widths: 3 becomes 0003, 42 becomes 0042 and 1500 becomes 001500.
std::string TmText(const std::string& module) {
  return kRule + "Wersja oprogramowania - 0003\r\nNumer  fabryczny     - P123\r\nNumer  unikatowy     - U456\r\n" +
         "Data   fiskalizacji  - 01.02.2020\r\n\r\n" +
         "Nazwa  użytkownika - \r\nAdres  użytkownika - \r\nNIP    użytkownika - \r\n\r\n" + kRule +
         "Bieżąca data i godzina - 17.12.2026  g.08:15\r\n" + "Numer ostatniego paragonu         - 0042\r\n" +
         "Numer ostatniego raportu dobowego - 0007\r\n" +
         "Liczba wykonanych zmian wysokości stawek podatkowych - 0002\r\n\r\n" + kRule + "Stawki podatkowe :\r\n" +
         "   VAT A -> 23,00%\r\n   VAT B ->  8,00%\r\n   VAT C ->  5,00%\r\n   VAT D ->  0,00%\r\n" +
         "   VAT E ->  REZERWA\r\n   VAT F ->  REZERWA\r\n\r\n" + kRule + "Stan modułu fiskalnego :\r\n" +
         " suma kontrolna w module fiskalnym - prawidłowa\r\n" + module +
         " ilość wolnej pamięci w module fiskalnym - 001500\r\n\r\n" + kRule + "Stan mechanizmów drukujących :\r\n" +
         " gotowe\r\n\r\n" + kRule + "Numer ostatnio wykonywanej i zakończonej funkcji - 0008\r\n" +
         "Godzina ostatniej awarii zasilania -   g.10:00\r\n\r\n" + kRule +
         "Stan programu drukarki po awarii zasilania :\r\n aktualnie paragon jest rozpoczęty\r\n";
}

TEST(TmStatusText, EveryFaultAndNoFault) {
  // The rate 0 is a real rate and shows as 0,00%, while -1 and -2 show as REZERWA. Only the first
  // six entries, A to F, have a line in the expected text.
  const std::array<double, 8> rates = {23, 8, 5, 0, -1, -2, -2, -2};
  // With 0 the text has eight lines and with 255 just two. The fiscal mode and the read or write
  // mode are told in both cases, with opposite wording; the other six lines appear only for 0.
  const struct {
    uint32_t module;
    std::string lines;
  } cases[] = {
      {0,
       " brak połączenia z modułem fiskalnym\r\n drukarka pracuje w trybie niefiskalnym\r\n"
       " nie wpisano numeru fabrycznego drukarki\r\n tryb pracy modułu fiskalnego - tylko odczyt\r\n"
       " nie zaprogramowano wysokości podatku VAT\r\n nie wpisano żadnego bloku dobowego\r\n"
       " zmianę wysokości stawek podatkowych wykonano 30 razy\r\n zerowanie pamięci RAM wykonano 200 razy \r\n"},
      {255, " drukarka pracuje w trybie fiskalnym\r\n tryb pracy modułu fiskalnego - zapis/odczyt\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(admin::TmStatusText(TmStatus(c.module), rates), TmText(c.lines)) << c.module;
}

}  // namespace
}  // namespace kv::testing
