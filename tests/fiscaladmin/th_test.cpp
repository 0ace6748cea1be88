// The TH family's operations, its disabled programming, and its status read-outs.
#include <gtest/gtest.h>

#include <string>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/status_text.h"
#include "fiscaladmin/operations/th_family.h"
#include "tests/fiscaladmin/family_cases.h"

namespace kv::testing {
namespace {

using tk::Script;
namespace demo = hostdb::demo;
constexpr const char* kTh = "DlgTH_Menu";

// Each case names a printer, scripts the menu picks, lists the expected calls in order and then
// inspects their records. Menu positions are not the codes sent: report item 3 sends NTYPE 3, but
// item 6 sends 9.
const FamilyCase kThCases[] = {
    {"DailyOf221AsksItsDateAndSendsItTwice", demo::kThDatedPrinterId,
     [](Script& s) {
       // The date is typed once and fills both ends of the range, with the year cut to two digits:
       // 17.12.2026 is sent as 17.12.26.
       Pick(s, kTh, "LMENUREPORT", 1);
       s.Window("DlgTH_fiscalReport").Type("DDATE", "17.12.2026").Press("F10");
     },
     {"report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 0u);
       EXPECT_EQ(GetCString(ReportOf(c[0]).CFROMDATE), "17.12.26");
       EXPECT_EQ(GetCString(ReportOf(c[0]).CTODATE), "17.12.26");
     }},
    {"DailyOf200GoesAtOnceWithTheDatesOfTheWindowsLastReport", demo::kThPrinterId,
     [](Script& s) {
       // The three picks show where the dates live. The first daily report finds none, the report
       // of item 2 stores what is typed, and the last daily report sends those dates although it
       // opens no dialog.
       Pick(s, kTh, "LMENUREPORT", 1);
       Pick(s, kTh, "LMENUREPORT", 2);
       s.Window("DlgTH_report").Type("DFROMDATE", "01.12.2026").Type("DTODATE", "02.12.2026").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 1);
     },
     {"report", "report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(GetCString(ReportOf(c[0]).CFROMDATE), "") << "a fresh window";
       EXPECT_EQ(ReportOf(c[1]).NTYPE, 1u);
       EXPECT_EQ(ReportOf(c[2]).NTYPE, 0u);
       EXPECT_EQ(GetCString(ReportOf(c[2]).CFROMDATE), "01.12.26");
       EXPECT_EQ(GetCString(ReportOf(c[2]).CTODATE), "02.12.26");
     }},
    {"SalesSummaryAndCashState", demo::kThPrinterId,
     [](Script& s) {
       Pick(s, kTh, "LMENUREPORT", 3);
       s.Window("DlgTH_report").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 6);
     },
     {"report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 3u);
       EXPECT_EQ(ReportOf(c[1]).NTYPE, 9u);
     }},
    {"CashierStartThenTheTillReportOpensFilled", demo::kThPrinterId,
     [](Script& s) {
       // Cashier and change are typed in the first dialog only. The next two are confirmed as they
       // open, so the name and ZM2 in the second call must have been kept by the window.
       Pick(s, kTh, "LMENUOTHERS", 1);
       s.Window("DlgTH_cashier").Type("CCASHIER", "Anna Nowak").Type("CCHANGE", "ZM2").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 4);
       s.Window("DlgTH_cashier").Press("F10");
       Pick(s, kTh, "LMENUOTHERS", 2);
       s.Window("DlgTH_cashier").Press("F10");
     },
     {"print_nofisc", "print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 10u);
       EXPECT_EQ(GetCString(PrintoutOf(c[0]).CNOCHANGE), "ZM2");
       EXPECT_EQ(GetCString(PrintoutOf(c[0]).CNOECR), "ZM2");
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 3u);
       EXPECT_EQ(GetCString(PrintoutOf(c[1]).CCASHIER), "Anna Nowak");
       EXPECT_EQ(GetCString(PrintoutOf(c[1]).CNOCHANGE), "ZM2");
       EXPECT_EQ(PrintoutOf(c[2]).NTYPE, 11u);
     }},
    {"DepositRefundEmptiesTheDescriptionAndGoodsReturnLeavesIt", demo::kThPrinterId,
     [](Script& s) {
       Pick(s, kTh, "LMENUREPORT", 9);
       s.Window("DlgTH_payOut").Type("NAMOUNT", "0,50").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 10);
       s.Window("DlgTH_payOut").Type("NAMOUNT", "7,00").Press("F10");
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 8u);
       EXPECT_EQ(GetCString(PrintoutOf(c[0]).CDESC), "");
       // The amount is typed with a decimal comma, "0,50", and must arrive as the number 0.5. That
       // value is exact in binary, so a plain comparison holds.
       EXPECT_EQ(AmountOf(c[0]), 0.5);
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 9u);
       EXPECT_EQ(AmountOf(c[1]), 7.0);
     }},
    {"PayInPayOutAndCreditTransaction", demo::kTh222PrinterId,
     [](Script& s) {
       Pick(s, kTh, "LMENUREPORT", 7);
       s.Window("DlgTH_payOut").Type("NAMOUNT", "10,00").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 8);
       s.Window("DlgTH_payOut").Press("F10");
       Pick(s, kTh, "LMENUREPORT", 12);
     },
     {"print_nofisc", "print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 1u);
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 2u);
       EXPECT_EQ(AmountOf(c[1]), 10.0) << "the dialog opens with the window's amount";
       EXPECT_EQ(PrintoutOf(c[2]).NTYPE, 7u);
     }},
    {"OtherOperationsAreTasksAndTheDrawer", demo::kThPrinterId,
     [](Script& s) {
       for (int item : {3, 4, 5, 6}) Pick(s, kTh, "LMENUOTHERS", item);
     },
     {"todo", "todo", "todo", "open_drawer"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=1");
       EXPECT_EQ(c[1].args, "count=0 arg=5");
       EXPECT_EQ(c[2].args, "count=0 arg=4");
     }},
    {"ACancelledCashierDialogSendsNothing", demo::kThPrinterId,
     [](Script& s) {
       // Text is typed before Esc so that the dialog has something it could send; the empty call
       // list then requires that nothing goes out.
       Pick(s, kTh, "LMENUOTHERS", 1);
       s.Window("DlgTH_cashier").Type("CCASHIER", "X").Press("Esc");
     },
     {}},
};

class ThItem : public FamilyItem {};
TEST_P(ThItem, SendsItsRecord) { RunCase(kTh); }
INSTANTIATE_TEST_SUITE_P(Items, ThItem, ::testing::ValuesIn(kThCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked on three printers, since the disabling must not depend on which of them is open. Esc
// closes the menu at once, and the state is read from what the window last showed.
TEST_F(OpsTest, ThProgrammingItsButtonAndTheTillReportWithPaymentFormsStayDisabled) {
  for (int64_t printer : {demo::kThPrinterId, demo::kThDatedPrinterId, demo::kTh222PrinterId}) {
    SCOPED_TRACE(printer);
    session_.Add(Script().Window(kTh).Press("Esc"));
    OpenPrinter(printer);
    const std::string shown = LastShownOf(kTh);
    // The search is limited to the item's own line, because another disabled item elsewhere in the
    // window would otherwise satisfy it.
    for (const char* item : {"ilość linii do wysunięcia", "sposób obsługi błędów", "zegar w drukarce", "stawki podatkowe"})
      EXPECT_TRUE(Contains(RadioLine(shown, item), " disabled")) << item << "\n" << shown;
    EXPECT_TRUE(Contains(shown, "button \"Zaprogramuj\" key Ctrl+P disabled")) << shown;
    EXPECT_TRUE(Contains(shown, "[Raporty i wydruki, inne operacje]")) << shown;
    EXPECT_TRUE(Contains(shown, "radio \"kasy/zmiany\" disabled")) << "the one with payment forms";
  }
}

// The mend: the card confirmation runs inside the window's own binding, so it prints.
TEST_F(OpsTest, ThSaleConfirmationIsPrintedInsideTheWindowsBinding) {
  tk::Script s;
  Pick(s, kTh, "LMENUREPORT", 11);
  s.Window(kTh).Press("Esc");
  session_.Add(s);
  OpenPrinter(demo::kThPrinterId);
  const auto calls = Calls("print_nofisc");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(PrintoutOf(calls[0]).NTYPE, FPrnPrintoutKind::kCardConfirmation);
  // One entry means the printout used the binding the window already had and did not bind a second
  // time.
  EXPECT_EQ(printer::ReadBindLog(state_.Dir()).size(), 1u);
}

// ---- status texts

const std::string kRule = "-----------------------------------\r\n";

// Builds the expected text around the four parts that vary. Values the test leaves unset show as
// nothing after the dash or arrow, and the receipt number is padded to four digits, 42 becoming
// 0042.
std::string ThText(const std::string& rates, const std::string& module, const std::string& line,
                   const std::string& printing) {
  return kRule + "Typ urządzenia   - TH\r\nNumer  unikatowy - U9\r\n\r\n" + kRule +
         "Bieżąca data i godzina    - 17.12.2026  g.08:15\r\nNumer ostatniego paragonu - 0042\r\n\r\n" +
         "Liczba wykonanych zerowań pamięci RAM drukarki  - \r\nData i godzina ostatniego zapisu - \r\n\r\n" + kRule +
         "Stawki podatkowe :\r\n" + rates + "\r\n" + kRule + "Stan modułu fiskalnego :\r\n" + module + "\r\n" + kRule +
         "Stan totalizera kasy (kwoty BRUTTO) :\r\n   TOT A -> \r\n   TOT B -> \r\n   TOT C -> \r\n   TOT D -> \r\n" +
         "   TOT E -> \r\n   TOT F -> \r\n   TOT Z -> \r\n\r\n stan gotówki w kasie - \r\n\r\n" + kRule +
         "Kod błędu wykonania porzedniej sekwencji - \r\n" + line + "\r\n" + kRule + "Stan mechanizmów drukujących :\r\n" +
         printing;
}

TEST(ThStatusText, Of222AndOf200) {
  FPRN_STATUS st{};
  PutCString(st.CFPRNDESC, "TH");
  PutCString(st.CNOFPRN, "U9");
  PutCString(st.CDATE, "17.12.2026");
  PutCString(st.CTIME, "08:15");
  st.NNOBILL = 42;
  // Negative rates are markers, not percentages: the 222 text prints -1 as ZWOLNIONA and -2 as
  // REZERWA, while the other prints REZERWA for both. The 222 text lists seven rates, A to G, and
  // the other six, A to F, so the eighth value appears in neither.
  const std::array<double, 8> rates = {23, 8, 5, 0, -1, -2, -2, -2};
  // Holds the four lines both texts share. A rate below ten gets a leading space so that the
  // commas line up.
  const std::string six = "   VAT A -> 23,00%\r\n   VAT B ->  8,00%\r\n   VAT C ->  5,00%\r\n   VAT D ->  0,00%\r\n";
  st.NSTATUS_0 = 1 | 2;
  st.NSTATUS_1 = 1;
  EXPECT_EQ(admin::ThStatusText222(st, rates),
            ThText(six + "   VAT E ->  ZWOLNIONA\r\n   VAT F ->  REZERWA\r\n   VAT G ->  REZERWA\r\n",
                   " tryb pracy fiskalny\r\n tryb pracy transakcyjny\r\n stan znacznika TRF - 1\r\n",
                   "Drukara działa w trybie ON-LINE \r\n", ""));
  // The same record is reused, so both status fields are assigned afresh and no flag of the first
  // text carries over. The new values switch the module to training and the line to OFF-LINE, and
  // add two printing mechanism messages where the first text had none.
  st.NSTATUS_0 = 4;
  st.NSTATUS_1 = 2 | 4;
  EXPECT_EQ(admin::ThStatusText(st, rates),
            ThText(six + "   VAT E ->  REZERWA\r\n   VAT F ->  REZERWA\r\n",
                   " tryb pracy szkoleniowy\r\n stan znacznika TRF - 0\r\n", "Drukara działa w trybie OFF-LINE \r\n",
                   " brak papieru\r\n błąd mechanizmu/sterownika\r\n"));
}

}  // namespace
}  // namespace kv::testing
