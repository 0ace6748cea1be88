// The CDF family's operations and the PLU check, as the simulated printer receives them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/cdf_family.h"
#include "fiscaladmin/operations/status_text.h"
#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {
namespace {

using tk::Script;

constexpr const char* kPlu = "Drukuj raport kontroli bazy towarowej";
constexpr const char* kCheckDlg = "DlgCheckFPLU";

// ---- the PLU check

class PluCheck : public OpsTest {
 public:
  // The window's second tab, the check button, the answers, then the window closed.
  void Check(const std::vector<std::string>& answers, int times = 1) {
    // This only queues the steps; they are played when OpenPrinter runs, so Check has to come
    // before it. Each answer is addressed to the check dialog anew, one per article asked about,
    // and with times above 1 the button is pressed again in the same window.
    Script s;
    s.Window(kCdfWindow).Tab("Korvel - asortyment");
    for (int t = 0; t < times; ++t) {
      s.Window(kCdfWindow).Button(kPlu);
      for (const std::string& a : answers) s.Window(kCheckDlg).Press(a);
    }
    s.Window(kCdfWindow).Press("Esc");
    session_.Add(s);
  }
  // One number for each check_plu call, giving the articles it carried: {1, 1, 1} is three jobs of
  // one article, {3} a single job of three.
  std::vector<size_t> Jobs() {
    std::vector<size_t> out;
    for (const auto& call : Calls("check_plu")) out.push_back(PluCount(call));
    return out;
  }
};

// With a single article there is nothing to move on to and no rest to check, so both of those
// buttons must be shown disabled.
TEST_F(PluCheck, OneArticleHasOnlyCheckAndStop) {
  MarkOnly({3});
  Check({"Ctrl+S"});
  OpenPrinter();
  EXPECT_EQ(Jobs(), std::vector<size_t>{1});
  // The dialog is closed by now; the captions and key names are looked for in the text recorded
  // when it was last shown.
  const std::string dlg = LastShownOf(kCheckDlg);
  EXPECT_TRUE(Contains(dlg, "window \"Czy sprawdzić w drukarce dane o towarze lub towarach ?\"")) << dlg;
  EXPECT_TRUE(Contains(dlg, "button \"Pomiń\" key Ctrl+O disabled")) << dlg;
  EXPECT_TRUE(Contains(dlg, "button \"Spawdź wszystkie\" key Ctrl+W disabled")) << dlg;
  EXPECT_TRUE(Contains(dlg, "button \"Sprawdź\" key Ctrl+S")) << dlg;
  EXPECT_TRUE(Contains(dlg, "Liczba pozycji pozostała do sprawdzenia       :")) << dlg;
}

// Three marked articles, answered in different ways. Ctrl+S sends the current article as its own
// job, Ctrl+O passes over it, Ctrl+W sends the current one and all after it in one job, Esc stops.
// So Ctrl+O then Ctrl+W gives {2}. In the case with three Ctrl+O the last one meets a disabled
// button on the third article, and Esc is needed to leave.
TEST_F(PluCheck, ByTheAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::vector<size_t> jobs;
  } cases[] = {
      {"CheckEachOfThree", {"Ctrl+S", "Ctrl+S", "Ctrl+S"}, {1, 1, 1}},
      {"CheckAllOnTheFirst", {"Ctrl+W"}, {3}},
      {"SkipThenCheckAllOfTheRest", {"Ctrl+O", "Ctrl+W"}, {2}},
      {"SkipSkipAndTheLastHasNoSkip", {"Ctrl+O", "Ctrl+O", "Ctrl+O", "Esc"}, {}},
      {"StopAtOnce", {"Esc"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one test object, so the printer's state directory is emptied before each;
    // otherwise jobs of an earlier case could be counted again. remove_all deletes the directory
    // itself too, hence the creation after it.
    std::filesystem::remove_all(state_.Dir());
    std::filesystem::create_directories(state_.Dir());
    MarkOnly({2, 3, 4});
    Check(c.answers);
    OpenPrinter();
    EXPECT_EQ(Jobs(), c.jobs);
    EXPECT_TRUE(session_.ScriptDone());
  }
}

TEST_F(PluCheck, APackagingArticleGoesUnderIndexOneAndARateUnderTheQueuesIndex) {
  MarkOnly({9, 4});  // a returnable bottle (NP) and an article of 5 %
  Check({"Ctrl+W"});
  OpenPrinter();
  const auto calls = Calls("check_plu");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(PluCount(calls[0]), 2u);
  // The loop goes by each record's name and not by its position, so the test does not depend on
  // the order in which the articles are sent.
  for (size_t i = 0; i < 2; ++i) {
    const FPRN_PLUITEM item = RecordOf<FPRN_PLUITEM>(calls[0], i);
    const std::string name = GetCString(item.CNAME);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The bottle must carry index 1; the other article must carry the index that VatRateToIndex
    // gives for the rate in its own record.
    if (name.rfind("Butelka", 0) == 0) EXPECT_EQ(item.NINDEXVAT, 1u) << name;
    else EXPECT_EQ(item.NINDEXVAT, static_cast<uint32_t>(VatRateToIndex(item.NVAT))) << name;
  }
}

// Two checks in the first window and one in the second make three jobs but a single read_vat: the
// rates outlive the window that read them.
TEST_F(PluCheck, ASecondCheckInThisOrAnotherWindowReadsNoRates) {
  MarkOnly({3});
  Check({"Ctrl+S"}, 2);
  OpenPrinter();
  Check({"Ctrl+S"});
  OpenPrinter();
  EXPECT_EQ(Calls("read_vat").size(), 1u);
  EXPECT_EQ(Jobs(), (std::vector<size_t>{1, 1, 1}));
}

TEST_F(PluCheck, WithoutRatesNothingIsSent) {
  MarkOnly({3});
  // Set before the window opens, so that the one read of the rates finds none. The script expects
  // no check dialog: after the button, Esc goes straight to the main window.
  state_.Configure("vat_records=0\n");
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").Button(kPlu).Press("Esc"));
  OpenPrinter();
  EXPECT_EQ(Calls("read_vat").size(), 1u);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(PluCheck, NoMarkedArticlesNothingHappens) {
  MarkOnly({});
  session_.Add(Script().Window(kCdfWindow).Tab("Korvel - asortyment").Button(kPlu).Press("Esc"));
  OpenPrinter();
  EXPECT_TRUE(Ops().empty());
}

// A statement of the thread while the first article is asked about replaces the selection:
// the further reads of "all the rest" fail, and nothing collected is sent.
TEST_F(PluCheck, AFailedReadDuringCheckAllSendsNothing) {
  MarkOnly({2, 3, 4});
  bool replaced = false;
  // The callback sees each text as it is shown. It acts on the first showing of the check dialog,
  // after the first article was read and before Ctrl+W is played. The flag keeps the statement
  // from running again, and the test checks it at the end, since without the replacement an empty
  // job list would prove nothing.
  session_.SetTranscript([&](const std::string& shown) {
    if (!replaced && Contains(shown, "(DlgCheckFPLU)")) {
      replaced = true;
      EXECSQL("select 1");
    }
  });
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Tab("Korvel - asortyment")
                   .Button(kPlu)
                   .Window(kCheckDlg)
                   .Press("Ctrl+W")
                   .Box(kWarningBox)  // the read that found no row says so
                   .Answer("OK")
                   .Window(kCdfWindow)
                   .Press("Esc"));
  OpenPrinter();
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(Jobs().empty());
}

// ---- the CDF items, as the printer receives them

struct ItemCase {
  // Also becomes the test's name, so it must be unique and made of letters and digits only, as
  // GoogleTest requires.
  const char* name;
  const char* group;  // the button
  const char* option;
  // The value chosen in the option group; for a disabled item it is also used to find its label
  // among the family's items.
  int item;
  std::function<void(Script&)> dialog;  // the parameter dialog's steps; null: none
  // The disabled path is taken only when both this and dialog are null. Items such as the drawer
  // have no dialog but still name a call.
  const char* op;                       // the call the printer gets; nullptr: none
  std::function<void(const printer::LoggedCall&)> check;
};

// GoogleTest prints a parameter through this operator, so a failure shows the item's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const ItemCase& c) { return os << c.name; }

// The checks in the table are plain lambdas outside any fixture object, so these helpers reach
// RecordOf through the class name.
FPRN_REPORT ReportOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_REPORT>(c); }
FPRN_PRINTOUT PrintoutOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_PRINTOUT>(c); }
FPRN_PGM PgmOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_PGM>(c); }

const ItemCase kItems[] = {
    {"DailyReportSendsOneDateTwice", "Drukuj", "LMENUREPORT", 1,
     [](Script& s) { s.Window("DlgTH_fiscalReport").Type("DDATE", "17.12.2026").Press("F10"); }, "report",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(ReportOf(c).NTYPE, 0u);
       // The dialog asks for one date, which goes out as both ends of the range. The year typed
       // with four digits arrives with two.
       EXPECT_EQ(GetCString(ReportOf(c).CFROMDATE), "17.12.26");
       EXPECT_EQ(GetCString(ReportOf(c).CTODATE), "17.12.26");
     }},
    {"PeriodicByDates", "Drukuj", "LMENUREPORT", 2,
     [](Script& s) {
       s.Window("DlgF6_report").Type("DFROMDATE", "01.12.2026").Type("DTODATE", "17.12.2026").Press("F10");
     },
     "report",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(ReportOf(c).NTYPE, 1u);
       EXPECT_EQ(GetCString(ReportOf(c).CFROMDATE), "01.12.26");
       EXPECT_EQ(GetCString(ReportOf(c).CTODATE), "17.12.26");
     }},
    {"PeriodicByNumbers", "Drukuj", "LMENUREPORT", 3,
     [](Script& s) { s.Window("DlgTM_reportN").Type("NFROMNOREPORT", "2").Type("NTONOREPORT", "5").Press("F10"); },
     "report",
     [](const printer::LoggedCall& c) {
       // A range by numbers uses the same call as one by dates; type 2 and the NFROM and NTO
       // fields distinguish it.
       EXPECT_EQ(ReportOf(c).NTYPE, 2u);
       EXPECT_EQ(ReportOf(c).NFROM, 2u);
       EXPECT_EQ(ReportOf(c).NTO, 5u);
     }},
    {"CashierShift", "Drukuj", "LMENUREPORT", 6,
     [](Script& s) { s.Window("DlgTH_cashier").Type("CCASHIER", "Anna").Type("CCHANGE", "Z1").Press("F10"); },
     "print_nofisc",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(PrintoutOf(c).NTYPE, 3u);
       EXPECT_EQ(GetCString(PrintoutOf(c).CCASHIER), "Anna");
       EXPECT_EQ(GetCString(PrintoutOf(c).CNOCHANGE), "Z1");
     }},
    {"PayIn", "Drukuj", "LMENUREPORT", 7,
     [](Script& s) { s.Window("DlgTH_payOut").Type("NAMOUNT", "1.250,50").Press("F10"); }, "print_nofisc",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(PrintoutOf(c).NTYPE, 1u);
       const double amount = PrintoutOf(c).NAMOUNT;
       // Typed in the Polish manner, with a dot between thousands and a comma before the decimals,
       // "1.250,50" becomes 1250.5. That value is exact in binary, so comparing for equality is
       // sound.
       EXPECT_EQ(amount, 1250.5);
     }},
    {"DepositRefundEmptiesTheDescription", "Drukuj", "LMENUREPORT", 9,
     [](Script& s) { s.Window("DlgTH_payOut").Type("NAMOUNT", "3,00").Press("F10"); }, "print_nofisc",
     [](const printer::LoggedCall& c) {
       // The dialog is the one used for the pay-in; only the type differs, 8 here against 1 there.
       EXPECT_EQ(PrintoutOf(c).NTYPE, 8u);
       EXPECT_EQ(GetCString(PrintoutOf(c).CDESC), "");
       const double amount = PrintoutOf(c).NAMOUNT;
       EXPECT_EQ(amount, 3);
     }},
    {"CashierStartsCopiesTheShiftIntoTheTill", "Wykonaj", "LMENUOTHERS", 1,
     [](Script& s) { s.Window("DlgTH_cashier").Type("CCASHIER", "Anna").Type("CCHANGE", "Z2").Press("F10"); },
     "print_nofisc",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(PrintoutOf(c).NTYPE, 10u);
       // The shift typed into CCHANGE must turn up in the till field, although the dialog has no
       // step for a till number.
       EXPECT_EQ(GetCString(PrintoutOf(c).CNOECR), "Z2");
     }},
    {"DisplayInClockMode", "Wykonaj", "LMENUOTHERS", 3, nullptr, "todo",
     [](const printer::LoggedCall& c) { EXPECT_EQ(c.args, "count=0 arg=1") << c.args; }},
    {"SoftwareReset", "Wykonaj", "LMENUOTHERS", 5, nullptr, "todo",
     [](const printer::LoggedCall& c) { EXPECT_EQ(c.args, "count=0 arg=2") << c.args; }},
    {"Drawer", "Wykonaj", "LMENUOTHERS", 6, nullptr, "open_drawer", [](const printer::LoggedCall&) {}},
    {"Clock", "Zaprogramuj", "LMENUPGM", 1,
     [](Script& s) { s.Window("DlgTH_pgmDate").Type("DDATE", "17.12.2026").Type("TTIME", "08:15").Press("F10"); },
     "pgm",
     [](const printer::LoggedCall& c) {
       // The date is shortened to a two-digit year, while the time goes out as typed.
       EXPECT_EQ(GetCString(PgmOf(c).CDATE), "17.12.26");
       EXPECT_EQ(GetCString(PgmOf(c).CTIME), "08:15");
       EXPECT_EQ(c.args, "count=0 arg=1") << c.args;
     }},
    {"LineFeed", "Zaprogramuj", "LMENUPGM", 2,
     [](Script& s) { s.Window("DlgF6_pgmLF").Type("NLINEFEED", "4").Press("F10"); }, "pgm",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(PgmOf(c).NLINEFEED, 4u);
       EXPECT_EQ(c.args, "count=0 arg=6") << c.args;
     }},
    {"RoundingGoesOutAsJob27", "Zaprogramuj", "LMENUPGM", 3,
     [](Script& s) { s.Window("DlgF6_pgmRound").Choose("NROUND", "dziesiątki groszy").Press("F10"); }, "pgm",
     [](const printer::LoggedCall& c) {
       // The chosen text reaches the record as the number 1.
       EXPECT_EQ(PgmOf(c).NROUND, 1u);
       EXPECT_EQ(c.args, "count=0 arg=7") << c.args;
     }},
    {"Footer", "Zaprogramuj", "LMENUPGM", 4,
     [](Script& s) { s.Window("DlgCDF_pgmFoot").Type("CTMPLINE1", "Dziękujemy").Press("F10"); }, "pgm",
     [](const printer::LoggedCall& c) {
       EXPECT_EQ(GetCString(PgmOf(c).CFOOT_LINE1), "Dziękujemy");
       // Header and footer lines share one record, so the header must stay empty when only the
       // footer is programmed.
       EXPECT_EQ(GetCString(PgmOf(c).CHEAD_LINE1), "");
       EXPECT_EQ(c.args, "count=0 arg=10") << c.args;
     }},
    {"CashierAndTillNumbersStandDisabled", "Zaprogramuj", "LMENUPGM", 5, nullptr, nullptr, nullptr},
    {"RatesStandDisabled", "Zaprogramuj", "LMENUPGM", 6, nullptr, nullptr, nullptr},
};

class CdfItem : public OpsTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(CdfItem, SendsItsRecord) {
  const ItemCase& c = GetParam();
  // For a disabled item nothing can be pressed, so the window is just opened and closed and its
  // recorded text examined.
  if (!c.op && !c.dialog) {  // an item that stands disabled
    session_.Add(Script().Window(kCdfWindow).Press("Esc"));
    OpenPrinter();
    const std::string shown = LastShownOf(kCdfWindow);
    // Starts as false, so an item missing from the group fails the test as well. Both disabled
    // rows belong to the programming options, which are group 2 counted from 0, and the label
    // searched for is the first of the item's lines.
    bool disabled = false;
    for (const admin::OpsItem& item : admin::CdfFamily().groups[2])
      if (item.value == c.item) disabled = Contains(shown, "radio \"" + item.lines.front() + "\" disabled");
    EXPECT_TRUE(disabled) << shown;
    return;
  }
  Script run;
  // The option has to be chosen before the button is pressed, because the button carries out
  // whatever is selected in its group.
  run.Window(kCdfWindow).Choose(c.option, c.item).Button(c.group);
  if (c.dialog) c.dialog(run);
  run.Window(kCdfWindow).Press("Esc");
  session_.Add(run);
  OpenPrinter();
  // Steps left over would mean that a dialog did not appear or did not close as the row describes.
  EXPECT_TRUE(session_.ScriptDone());
  const auto calls = Calls(c.op);
  // An assertion that ends the test here, since calls[0] below needs an element to exist.
  ASSERT_EQ(calls.size(), 1u) << c.op;
  c.check(calls[0]);
}

INSTANTIATE_TEST_SUITE_P(Items, CdfItem, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

// Three items run in one window on one device: two dialogs are filled in and left with Esc, then
// item 5 sends its report without a dialog. Anything the cancelled dialogs had written would show
// up in that last record.
TEST_F(OpsTest, ACancelledDialogSendsNothingAndCashStateKeepsTheRecordsFields) {
  FPrnClass device = LoadPrinter();
  session_.Add(Script()
                   .Window(kCdfWindow)
                   .Choose("LMENUREPORT", 3)
                   .Button("Drukuj")
                   .Window("DlgTM_reportN")
                   .Type("NFROMNOREPORT", "7")
                   .Type("NTONOREPORT", "9")
                   .Press("Esc")  // cancelled: nothing sent, the record untouched
                   .Window(kCdfWindow)
                   .Choose("LMENUREPORT", 2)
                   .Button("Drukuj")
                   .Window("DlgF6_report")
                   .Type("DFROMDATE", "01.12.2026")
                   .Type("DTODATE", "02.12.2026")
                   .Press("Esc")
                   .Window(kCdfWindow)
                   .Choose("LMENUREPORT", 5)
                   .Button("Drukuj")
                   .Press("Esc"));
  Open(device);
  EXPECT_EQ(Ops(), std::vector<std::string>{"report"});
  const FPRN_REPORT r = ReportOf(Calls("report").at(0));
  EXPECT_EQ(r.NTYPE, 9u);
  // The 7 typed into the first dialog must not appear here, nor may the 01.12.2026 of the second
  // appear in the date below.
  EXPECT_EQ(r.NFROM, 0u) << "the cancelled dialog wrote nothing";
  EXPECT_EQ(GetCString(r.CFROMDATE), "") << "no dates were ever set";
}

TEST(CdfStatusText, TheFamilysExample) {
  // Zeroed first, so the fields not filled below have a known value.
  FPRN_STATUS st{};
  PutCString(st.CFPRNDESC, "Drukarka CDF");
  PutCString(st.CNOFPRN, "ABC12345678");
  PutCString(st.CDATE, "17.12.2026");
  PutCString(st.CTIME, "08:15");
  st.NNOBILL = 42;
  // One value per rate, lettered from A. Zero is a real rate and prints as 0,00%, -1 prints as
  // exempt and -2 as reserved. Eight values go in but the text ends at G, so the eighth has no
  // line.
  const std::string text = admin::CdfStatusText(st, {23, 8, 5, 0, -1, -2, -2, -2});
  const std::string rule = "-----------------------------------\r\n";
  // The whole text is compared, so blanks, rules and the CR LF line ends count too. The bill
  // number 42 is expected as 0042, and 8 is padded to line up with 23,00.
  const std::string expected = rule + "Typ urządzenia   - Drukarka CDF\r\n" + "Numer  unikatowy - ABC12345678\r\n\r\n" + rule +
                               "Bieżąca data i godzina    - 17.12.2026  g.08:15\r\n" +
                               "Numer ostatniego paragonu - 0042\r\n\r\n" + rule + "Stawki podatkowe :\r\n" +
                               "   VAT A -> 23,00%\r\n" + "   VAT B ->  8,00%\r\n" + "   VAT C ->  5,00%\r\n" +
                               "   VAT D ->  0,00%\r\n" + "   VAT E ->  ZWOLNIONA\r\n" + "   VAT F ->  REZERWA\r\n" +
                               "   VAT G ->  REZERWA\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(admin::PlaceholderStatusText(),
            rule + "Wersja drukarki - ?\r\nNumer unikatowy - ?\r\n\r\n" + rule);
  // An overlong text is cut to exactly the limit.
  EXPECT_EQ(admin::CutStatusText(std::string(3000, 'x')).size(), admin::kStatusTextMax);
  // The width is a minimum: five digits in a width of four stay whole.
  EXPECT_EQ(admin::ZeroPadded(12345, 4), "12345");
}

}  // namespace
}  // namespace kv::testing
