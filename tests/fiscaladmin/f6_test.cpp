// The F6 family's operations by its three groups of types, the opening rules, and its status
// read-outs.
#include <gtest/gtest.h>

#include <string>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/f6_family.h"
#include "fiscaladmin/operations/status_text.h"
#include "tests/fiscaladmin/family_cases.h"

namespace kv::testing {
namespace {

using tk::Script;
namespace demo = hostdb::demo;
// Plays a scripted user through the F6 window and checks the records that reach the simulated
// printer, then checks the status texts by calling their functions directly. A table row gives the
// user's steps, the expected calls and a check of their records; RunCase adds the closing Esc,
// opens the printer and compares the log. Cases that need a changed database, the window as shown
// or the bind log have tests of their own on the same fixture. A script has to be queued before
// the printer is opened, and the order of steps matters, since a request can carry values left by
// an earlier one.
constexpr const char* kF6 = "DlgF6_Menu";

// Answers the amount dialog, so it has to follow directly on the Pick that opens it. The amount is
// typed with a decimal comma: "12,50" reaches the record as 12.5.
void Amount(Script& s, const char* amount) { s.Window("DlgTH_payOut").Type("NAMOUNT", amount).Press("F10"); }

// RunCase calls a row's check only when the number of logged calls equals the length of its list,
// so a check may index up to that length without testing the size. The item given to Pick is a
// place in the menu, not the kind sent: report item 2 sends kind 1, item 4 sends kind 8.
const FamilyCase kF6Cases[] = {
    // reports
    {"DailyOf204GoesAtOnce", demo::kF6PrinterId, [](Script& s) { Pick(s, kF6, "LMENUREPORT", 1); }, {"report"},
     [](const CallList& c) { EXPECT_EQ(ReportOf(c[0]).NTYPE, 0u); }},
    {"PeriodicAndSummaryAskTheirDates", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 2);
       s.Window("DlgF6_report").Type("DFROMDATE", "01.12.2026").Type("DTODATE", "17.12.2026").Press("F10");
       Pick(s, kF6, "LMENUREPORT", 3);
       // Nothing is typed here, so the dates of the second request come from what the first dialog
       // left. The record holds a two-digit year: 01.12.2026 arrives as 01.12.26.
       s.Window("DlgF6_report").Press("F10");
     },
     {"report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 1u);
       EXPECT_EQ(ReportOf(c[1]).NTYPE, 3u);
       EXPECT_EQ(GetCString(ReportOf(c[1]).CFROMDATE), "01.12.26") << "the dialog opens with the earlier dates";
     }},
    {"PrinterStateIsKind8AndBlockedNamesKind7", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 4);
       Pick(s, kF6, "LMENUREPORT", 5);
     },
     {"report", "report"},
     [](const CallList& c) {
       EXPECT_EQ(ReportOf(c[0]).NTYPE, 8u);
       EXPECT_EQ(ReportOf(c[1]).NTYPE, 7u);
     }},
    {"CashStateOf204AsksAnAmountAndPrintsKind0", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 6);
       Amount(s, "12,50");
     },
     {"print_nofisc"},
     [](const CallList& c) {
       // RecordOf returns an all-zero record when the logged data is too short, so kind 0 alone
       // would not prove that a record arrived; the amount below does. 12.5 is exact in binary, so
       // comparing doubles for equality is sound.
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 0u);
       EXPECT_EQ(AmountOf(c[0]), 12.5);
     }},
    {"CashStateOf231IsReport9", demo::kGiPrinterId, [](Script& s) { Pick(s, kF6, "LMENUREPORT", 6); }, {"report"},
     [](const CallList& c) { EXPECT_EQ(ReportOf(c[0]).NTYPE, 9u); }},
    {"CashStateOf255SendsNothing", demo::kUpPrinterId, [](Script& s) { Pick(s, kF6, "LMENUREPORT", 6); }, {}},
    // the amount asked goes into the printout
    {"CashReportsOf204CarryTheAmountAsked", demo::kF6PrinterId,
     [](Script& s) {
       // The two amounts differ on purpose: were the first one still in the record at the second
       // print, the last check would find 3.0 instead of 4.0.
       Pick(s, kF6, "LMENUREPORT", 9);
       Amount(s, "3,00");
       Pick(s, kF6, "LMENUREPORT", 10);
       Amount(s, "4,00");
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 3u);
       EXPECT_EQ(AmountOf(c[0]), 3.0);
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 4u);
       EXPECT_EQ(AmountOf(c[1]), 4.0);
     }},
    {"CashReportOfFamily240AsksAnAmountToo", demo::kF6FooterPrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 9);
       Amount(s, "5,00");
     },
     {"print_nofisc"}, [](const CallList& c) { EXPECT_EQ(AmountOf(c[0]), 5.0); }},
    {"MrXStaysForTheShiftReportOf255", demo::kUpPrinterId,
     [](Script& s) {
       // No amount step follows either pick: on this printer items 9 and 10 print at once, where
       // the 204 asks for an amount first.
       Pick(s, kF6, "LMENUREPORT", 9);
       Pick(s, kF6, "LMENUREPORT", 10);
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 3u);
       EXPECT_EQ(GetCString(PrintoutOf(c[0]).CCASHIER), "Mr.X");
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 4u);
       EXPECT_EQ(GetCString(PrintoutOf(c[1]).CCASHIER), "Mr.X") << "the printout record is never cleared";
     }},
    {"PayInAndPayOutAskTheirAmounts", demo::kGiPrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 7);
       Amount(s, "100,00");
       Pick(s, kF6, "LMENUREPORT", 8);
       Amount(s, "40,00");
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       // Both amounts go out positive; it is the kind, 1 or 2, that tells money paid in from money
       // paid out.
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 1u);
       EXPECT_EQ(AmountOf(c[0]), 100.0);
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 2u);
       EXPECT_EQ(AmountOf(c[1]), 40.0);
     }},
    {"ACancelledAmountSendsNothing", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUREPORT", 9);
       // The amount is typed before Esc, so the case shows that a filled dialog is dropped too,
       // not merely an empty one.
       s.Window("DlgTH_payOut").Type("NAMOUNT", "9,00").Press("Esc");
     },
     {}},
    // other operations
    {"DisplayReprintAndDrawer", demo::kF6PrinterId,
     [](Script& s) {
       for (int item : {3, 2, 1}) Pick(s, kF6, "LMENUOTHERS", item);
     },
     {"todo", "todo", "open_drawer"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=2");
       EXPECT_EQ(c[1].args, "count=0 arg=1");
     }},
    {"CashierStartAndEndOf255CopyTheShiftCutTo15", demo::kUpPrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUOTHERS", 4);
       s.Window("DlgTH_cashier").Type("CCASHIER", "Anna").Type("CCHANGE", "Z1").Press("F10");
       Pick(s, kF6, "LMENUOTHERS", 5);
       s.Window("DlgTH_cashier").Press("F10");
     },
     {"print_nofisc", "print_nofisc"},
     [](const CallList& c) {
       EXPECT_EQ(PrintoutOf(c[0]).NTYPE, 10u);
       // The shift typed into CCHANGE travels in the record's CNOECR; the printout has the cashier
       // in CCASHIER.
       EXPECT_EQ(GetCString(PrintoutOf(c[0]).CNOECR), "Z1");
       EXPECT_EQ(PrintoutOf(c[1]).NTYPE, 11u);
       EXPECT_EQ(GetCString(PrintoutOf(c[1]).CCASHIER), "Anna") << "the dialog opened filled";
     }},
    {"CashierProgrammingAndLogInOf231", demo::kGiPrinterId,
     [](Script& s) {
       // The three steps depend on their order. Programming types the password twice, the log-in
       // reuses the same dialog with a single password, and the line feed comes last to show what
       // the shared record still holds after both.
       Pick(s, kF6, "LMENUPGM", 5);
       s.Window("DlgGI_pgmCashier")
           .Type("CNAME", "Anna")
           .Type("NNOCASHIER", "2")
           .Type("CPASSWORD", "123")
           .Type("NCONFPASSWORD", "123")
           .Press("F10");
       Pick(s, kF6, "LMENUOTHERS", 4);
       s.Window("DlgGI_pgmCashier").Type("NNOCASHIER", "2").Type("CPASSWORD", "123").Press("F10");
       Pick(s, kF6, "LMENUPGM", 2);
       s.Window("DlgF6_pgmLF").Press("F10");
     },
     {"pgm", "pgm", "pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=4 password=1");
       // The cashier number typed into NNOCASHIER is carried in NNOECR, and the name in the first
       // header line. The log gives password=1, not the 123 that was typed.
       EXPECT_EQ(PgmOf(c[0]).NNOECR, 2u);
       EXPECT_EQ(GetCString(PgmOf(c[0]).CHEAD_LINE1), "Anna");
       EXPECT_EQ(c[1].args, "count=0 arg=5 password=1");
       EXPECT_EQ(GetCString(PgmOf(c[1]).CHEAD_LINE1), "") << "the log-in dialog has no name";
       EXPECT_EQ(c[2].args, "count=0 arg=6 password=1") << "the record keeps the password";
       // Nothing was typed into the line feed dialog, so 3 is its opening value sent unchanged.
       EXPECT_EQ(PgmOf(c[2]).NLINEFEED, 3u) << "the line feed opens at 3";
     }},
    // programming
    {"TillAndCashierOf255AndOf204", demo::kUpPrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUPGM", 5);
       s.Window("DlgUP_pgmCashier").Type("CNOECR", "K1").Type("CCASHIER", "Anna").Press("F10");
     },
     {"pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=4");
       // The fields cross over for this printer: the till text K1, typed into CNOECR, goes into
       // CID_CASHIER, and the cashier's name goes into the first header line.
       EXPECT_EQ(GetCString(PgmOf(c[0]).CID_CASHIER), "K1");
       EXPECT_EQ(GetCString(PgmOf(c[0]).CHEAD_LINE1), "Anna");
     }},
    {"TillAndCashierNumbersOf204", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUPGM", 5);
       s.Window("DlgF6_pgmCashier").Type("NNOECR", "3").Type("CNOCASHIER", "07").Press("F10");
     },
     {"pgm"},
     [](const CallList& c) {
       EXPECT_EQ(PgmOf(c[0]).NNOECR, 3u);
       // The cashier number stays text, so the leading zero of "07" survives, while the till
       // number beside it is sent as the integer 3.
       EXPECT_EQ(GetCString(PgmOf(c[0]).CID_CASHIER), "07");
     }},
    {"ClockLineFeedAndRounding", demo::kF6PrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUPGM", 1);
       // The clock correction is signed: a minus sign is accepted and has to reach the record as
       // -5.
       s.Window("DlgF6_pgmClock").Type("NMINUTES", "-5").Press("F10");
       Pick(s, kF6, "LMENUPGM", 2);
       s.Window("DlgF6_pgmLF").Type("NLINEFEED", "6").Press("F10");
       Pick(s, kF6, "LMENUPGM", 3);
       s.Window("DlgF6_pgmRound").Choose("NROUND", "jednostki złotych").Press("F10");
     },
     {"pgm", "pgm", "pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=1");
       EXPECT_EQ(PgmOf(c[0]).NMINUTES, -5);
       // The same request in the 231 case above ends in password=1; here no password was entered
       // before it, so the log has none.
       EXPECT_EQ(c[1].args, "count=0 arg=6");
       EXPECT_EQ(PgmOf(c[1]).NLINEFEED, 6u);
       EXPECT_EQ(c[2].args, "count=0 arg=7");
       EXPECT_EQ(PgmOf(c[2]).NROUND, 2u);
     }},
    {"FooterAndSignatureOf260", demo::kF6FooterPrinterId,
     [](Script& s) {
       Pick(s, kF6, "LMENUPGM", 6);
       s.Window("DlgCDF_pgmFoot").Type("CTMPLINE1", "Dziękujemy").Press("F10");
       Pick(s, kF6, "LMENUPGM", 7);
       s.Window("DlgF6_pgmInvoiceSignature").Choose("NROUND", "włączony").Press("F10");
     },
     {"pgm", "pgm"},
     [](const CallList& c) {
       EXPECT_EQ(c[0].args, "count=0 arg=10");
       EXPECT_EQ(GetCString(PgmOf(c[0]).CFOOT_LINE1), "Dziękujemy");
       EXPECT_EQ(c[1].args, "count=0 arg=11");
       // NROUND serves two requests: with arg 7 it holds the rounding choice, 2 for whole złoty,
       // and with arg 11 the signature switch, 1 for on. The arg has to be read first to know
       // which is meant.
       EXPECT_EQ(PgmOf(c[1]).NROUND, 1u);
     }},
};

// A class of its own gives this table its own test suite, so the other families' tables can derive
// from FamilyItem without sharing these cases.
class F6Item : public FamilyItem {};
TEST_P(F6Item, SendsItsRecord) { RunCase(kF6); }
// Row names become test names, so they must be unique within the table and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Items, F6Item, ::testing::ValuesIn(kF6Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The opening rules: what each group of types is offered.
TEST_F(OpsTest, F6ItemsShownEnabledAndRenamedByType) {
  // The strings are compared with what the state lambda builds: "" for an item shown and enabled,
  // "hidden disabled" for one that is both, with hidden first.
  const struct Case {
    int64_t printer;
    const char* start;     // "rozpoczęcie pracy kasjera"
    const char* end;       // "zakończenie pracy kasjera"
    const char* footer;    // "stopka paragonu"
    const char* cashier;   // the programming item's text
  } cases[] = {
      {demo::kGiPrinterId, "", "hidden disabled", "disabled", "numer kasjera i numer kasy"},
      {demo::kUpPrinterId, "", "", "disabled", "identyfikator kasjera i numer kasy"},
      {demo::kF6PrinterId, "hidden disabled", "hidden disabled", "disabled", "numer kasjera i numer kasy"},
      {demo::kF6FooterPrinterId, "hidden disabled", "hidden disabled", "", "numer kasjera i numer kasy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    // LastShownOf searches backwards through everything shown so far. Without this clearing, a
    // window that failed to open would be judged by the previous printer's picture.
    shown_.clear();
    session_.Add(Script().Window(kF6).Press("Esc"));
    OpenPrinter(c.printer);
    const std::string shown = LastShownOf(kF6);
    auto state = [&](const std::string& text) {
      const std::string line = RadioLine(shown, text);
      // A radio that is not found gives an empty line, which would otherwise turn into "" and pass
      // as shown and enabled.
      EXPECT_FALSE(line.empty()) << text << "\n" << shown;
      std::string s;
      if (Contains(line, " hidden")) s += "hidden";
      if (Contains(line, " disabled")) s += s.empty() ? "disabled" : " disabled";
      return s;
    };
    EXPECT_EQ(state("rozpoczęcie pracy kasjera"), c.start);
    EXPECT_EQ(state("zakończenie pracy kasjera"), c.end);
    EXPECT_EQ(state("stopka paragonu"), c.footer);
    // The invoice signature is offered under the same rule as the footer, so one expected value
    // covers both.
    EXPECT_EQ(state("podpis na fakturze"), c.footer);
    // The item is looked up by its text, so this checks the renaming as well as the state.
    EXPECT_EQ(state(c.cashier), "");
    EXPECT_EQ(state("stawki podatkowe"), "hidden disabled");
  }
}

// The mend: the card confirmation runs inside the window's own binding, so it prints.
TEST_F(OpsTest, F6CardConfirmationIsPrintedInsideTheWindowsBinding) {
  tk::Script s;
  Pick(s, kF6, "LMENUREPORT", 11);
  s.Window(kF6).Press("Esc");
  session_.Add(s);
  OpenPrinter(demo::kF6PrinterId);
  const auto calls = Calls("print_nofisc");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(PrintoutOf(calls[0]).NTYPE, FPrnPrintoutKind::kCardConfirmation);
  // A second bind inside the print job would leave a second entry in this log.
  EXPECT_EQ(printer::ReadBindLog(state_.Dir()).size(), 1u) << "bound once, by the window";
  // The call log shows that the request arrived; the journal shows that the text was really
  // printed.
  EXPECT_NE(state_.Journal("T204-C21").find("POTWIERDZENIE PŁATNOŚCI KARTĄ"), std::string::npos);
}

TEST_F(OpsTest, F6DailyOf237AsksItsDate) {
  // The type has to change before OpenPrinter, which loads the device from this row. SetUp creates
  // the database anew, so later tests do not see the change.
  Exec("update ECR set ID_TYPU = 237 where ID_ECR = " + std::to_string(demo::kUpPrinterId));
  tk::Script s;
  Pick(s, kF6, "LMENUREPORT", 1);
  s.Window("DlgTH_fiscalReport").Type("DDATE", "17.12.2026").Press("F10");
  s.Window(kF6).Press("Esc");
  session_.Add(s);
  OpenPrinter(demo::kUpPrinterId);
  const auto calls = Calls("report");
  ASSERT_EQ(calls.size(), 1u);
  // The single date typed fills both ends of the period.
  EXPECT_EQ(GetCString(ReportOf(calls[0]).CFROMDATE), "17.12.26");
  EXPECT_EQ(GetCString(ReportOf(calls[0]).CTODATE), "17.12.26");
}

// ---- status texts

const std::string kRule = "-----------------------------------\r\n";

// The whole text is compared exactly, so a change of wording, spacing or line ends has to be made
// here as well. The bill number is padded to four digits, 42 giving 0042, and rates are padded to
// align, as in " 8,00%".
TEST(F6StatusText, Of204WithItsModelAndRateELikeAnyOtherNegative) {
  FPRN_STATUS st{};
  st.NFPRNTYPE = 17;
  PutCString(st.CNOFPRN, "U1");
  PutCString(st.CDATE, "17.12.2026");
  PutCString(st.CTIME, "08:15");
  st.NNOBILL = 42;
  st.NSTATUS_0 = 0x1B;
  st.NSTATUS_1 = 4;
  st.NSTATUS_2 = 2;
  st.NSTATUS_3 = 2 | 8 | 32;
  const std::string expected =
      kRule + "Wersja drukarki - FP-600A (7-mio stawkowa)\r\nNumer unikatowy - U1\r\n\r\n" + kRule +
      "Bieżąca data i godzina - 17.12.2026  g.08:15\r\nBieżący numer paragonu - 0042\r\n\r\n" + kRule +
      "Stawki podatkowe :\r\n   VAT A -> 23,00%\r\n   VAT B ->  8,00%\r\n   VAT C ->  5,00%\r\n"
      "   VAT D ->  0,00%\r\n   VAT E ->  REZERWA\r\n   VAT F ->  REZERWA\r\n\r\n" +
      kRule + "Moduł fiskalny :\r\n dane o producencie - wpisane\r\n dane o użytkowniku - wpisane\r\n" +
      " moduł w trybie fiskalnym\r\n wersja oprogramowania - 01\r\n" +
      " w pamięci fiskalnej zostało miniej niż 30 rekordów do zapisania\r\n brak papieru\r\n" +
      " wyświetlacz klienta alfanumeryczny 2X20 znaków\r\n szuflada 1 zamknięta\r\n szuflada 2 otwarta\r\n" +
      " szuflada 3 zamknięta\r\n";
  // Rates are taken in order from A. The 0 is a real rate and prints as 0,00%, -1 and -2 both
  // print as REZERWA, and the last two values are not printed because this text stops at F.
  EXPECT_EQ(admin::F6StatusText(st, {23, 8, 5, 0, -1, -2, -2, -2}), expected);
}

TEST(F6StatusText, ModelsByNumber) {
  // These are model numbers reported by the device, not the printer types of the database: 204 is
  // an F6 type, yet as a model it is unknown and gives "?".
  const std::pair<uint32_t, const char*> cases[] = {{2, "FP-600A (5-cio stawkowa)"}, {17, "FP-600A (7-mio stawkowa)"},
                                                    {44, "OMEGA"}, {124, "MERA"}, {129, "MERA EFV"}, {204, "?"}};
  for (const auto& [model, name] : cases) {
    FPRN_STATUS st{};
    st.NFPRNTYPE = model;
    // The line end is part of the match; without it "MERA" would also be found in "MERA EFV".
    EXPECT_TRUE(Contains(admin::F6StatusText(st, {}), std::string("Wersja drukarki - ") + name + "\r\n")) << model;
  }
}

TEST(F6StatusText, EveryBitSetIsCutToTheWindowsText) {
  FPRN_STATUS st{};
  st.NSTATUS_0 = st.NSTATUS_1 = st.NSTATUS_2 = st.NSTATUS_3 = 255;
  PutCString(st.CNOFPRN, std::string(15, 'x'));
  const std::string text = admin::F6StatusText(st, {});
  EXPECT_LE(text.size(), admin::kStatusTextMax);
  // The fault line and the version have to survive the cut. The version reads 15, the largest
  // value four bits can hold.
  EXPECT_TRUE(Contains(text, " brak komunikacji z kontrolerem drukarki\r\n"));
  EXPECT_TRUE(Contains(text, " wersja oprogramowania - 15\r\n"));
}

// The family's general text prints -1 as REZERWA, but the text kept for type 237 prints it as
// ZWOLNIONA and goes on to rate G. The three rates are matched as one string, so their order and
// adjacency are checked too.
TEST(F6StatusText, Of237IsTheShortOneWithExemptRates) {
  FPRN_STATUS st{};
  PutCString(st.CFPRNDESC, "UPOS");
  const std::string text = admin::F6Family().typeStatusTexts.at(0).text(st, {23, 8, 5, 0, -1, -2, -2, -2});
  EXPECT_EQ(admin::F6Family().typeStatusTexts.at(0).types, std::vector<uint32_t>{237});
  EXPECT_TRUE(Contains(text, "Typ urządzenia   - UPOS\r\n")) << text;
  EXPECT_TRUE(Contains(text, "   VAT E ->  ZWOLNIONA\r\n   VAT F ->  REZERWA\r\n   VAT G ->  REZERWA\r\n")) << text;
}

}  // namespace
}  // namespace kv::testing
