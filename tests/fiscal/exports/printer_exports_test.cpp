// The small exports of the default fiscal printer, called as the host calls them, on the demo
// database, the headless toolkit and the simulated printer: which window the printer server
// was bound with, what the printouts carried, the drawer beside a scanner on the printer's
// port, and what each does without a switched-on default printer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/receipt_stored.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::CallRecords;
using tk::Script;

// The scripts find a dialog by its exact title, so these texts must match what the exports show.
constexpr const char* kRefundTitle = "Drukarka fiskalna - zwrot kaucji";
constexpr const char* kDrawerTitle = "Drukarka fiskalna - otwórz szufladę";
constexpr const char* kBindFailed = "Błąd inicjacji urządzeń zewnętrznych!";
// The demo's second scanner: registered on the printer's port (COM1), bound to no computer.
constexpr int kScannerOnPrinterPort = 6;

// Adds to the receipt fixture the two values that outlive a single export call, the remembered
// window and the result of the last look-up, and readers for what the simulator logged.
class PrinterExports : public testing::ReceiptTest {
 protected:
  void SetUp() override {
    testing::ReceiptTest::SetUp();
    // Both values are global, so they are reset here; otherwise a window or look-up result from an
    // earlier test would decide this one's outcome.
    TELZORSETHWND(0);
    SetLastFPrnFound(0);
  }
  void TearDown() override {
    TELZORSETHWND(0);
    testing::ReceiptTest::TearDown();
  }

  std::vector<int32_t> BindWindows() const { return printer::ReadBindLog(state_.Dir()); }

  // The printout of the last non-fiscal call, as the server got it.
  FPRN_PRINTOUT LastPrintout() const {
    // Starts zeroed and is overwritten by each matching call, so the last one wins. If nothing was
    // printed, the result is the zeroed record.
    FPRN_PRINTOUT printout{};
    for (const printer::LoggedCall& call : Calls()) {
      if (call.op != "print_nofisc") continue;
      CallRecords records(call);
      // The records of a call are read in the order they were sent, so the connection record has
      // to be taken off before the printout.
      records.Next<FPRN_CONNECT>();
      printout = records.Next<FPRN_PRINTOUT>();
    }
    return printout;
  }

  // The value of on goes into P2: 1 makes the scanner active, 0 binds it switched off.
  void BindScannerOnPrinterPort(int on) {
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values (" + SqlText(testing::kReceiptComputer) + ", " +
         SqlLiteral(kScannerOnPrinterPort) + ", " + SqlLiteral(on) + ")");
  }
  // For tests that expect a warning box but have no script step to answer it.
  void AnswerWarnings() { session_.SetAnswersUnscriptedBoxes(true); }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    // Keeps only boxes with the warning title, so other boxes do not disturb the comparisons.
    for (const tk::BoxRecord& b : session_.Boxes())
      if (b.title == testing::kWarningTitle) out.push_back(b.text);
    return out;
  }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- the window the printer server is bound with

struct WindowCase {
  const char* name;
  int32_t (*call)(int32_t window, double amount);
  int32_t remembered;  // given to TELZORSETHWND first; 0 as when nothing was given
  int32_t given;
  // The window expected in the bind log: the given one if it is not 0, else the remembered one.
  // With 4711 remembered and 33 given, it is 33.
  int32_t bound;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const WindowCase kWindowCases[] = {
    {"RefundWithoutARememberedWindow", XPRINTFISCALPAYBACK, 0, 0, 0},
    {"RefundWithTheRememberedWindow", XPRINTFISCALPAYBACK, 4711, 0, 4711},
    {"RefundWithItsOwnWindow", XPRINTFISCALPAYBACK, 4711, 33, 33},
    {"CardWithTheRememberedWindow", AUTHORIZATIONCELTO, 4711, 0, 4711},
    {"CardWithItsOwnWindow", AUTHORIZATIONCELTO, 0, 33, 33},
};

class BindWindow : public PrinterExports, public ::testing::WithParamInterface<WindowCase> {};

// Checks the first bind in the log and leaves room for more, since the printout may bind again
// after the export has done so.
TEST_P(BindWindow, IsTheGivenOneOrElseTheRememberedOne) {
  const WindowCase& c = GetParam();
  TELZORSETHWND(c.remembered);
  EXPECT_EQ(c.call(c.given, 2.5), 1) << ::testing::PrintToString(Warnings());
  const std::vector<int32_t> windows = BindWindows();
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.front(), c.bound) << "the export's own bind comes first";
  EXPECT_EQ(LastFPrnFound(), 1);
}

INSTANTIATE_TEST_SUITE_P(Exports, BindWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the printouts as the printer got them

TEST_F(PrinterExports, RefundSendsOnlyItsKindAndAmountInTheSmallDialog) {
  // Added before the call, because the export returns only after its dialog has ended. A dialog
  // with another title would leave the script unfinished.
  session_.Add(Script().Window(kRefundTitle).Focus("Przerwij"));
  ASSERT_EQ(XPRINTFISCALPAYBACK(0, 2.5), 1);
  EXPECT_TRUE(session_.ScriptDone()) << "the refund's own small dialog";
  EXPECT_EQ(Ops(), (std::vector<std::string>{"print_nofisc"}));
  FPRN_PRINTOUT expected{};
  expected.NTYPE = FPrnPrintoutKind::kDepositRefund;
  expected.NAMOUNT = 2.5;
  const FPRN_PRINTOUT sent = LastPrintout();
  // Compares the whole record byte by byte, so text left behind a terminating zero would count as
  // a difference too.
  EXPECT_EQ(std::memcmp(&sent, &expected, sizeof sent), 0) << "every other field zero or empty";
  const std::string journal = Journal();
  EXPECT_TRUE(Contains(journal, "ZWROT KAUCJI")) << journal;
  EXPECT_TRUE(Contains(journal, "2,50")) << journal;
  EXPECT_TRUE(Warnings().empty());
}

struct CardCase {
  const char* name;
  const char* fault;
  double amount;
  int32_t answer;
  bool confirmationPrinted;
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

const CardCase kCardCases[] = {
    {"Authorized", "", 100, 1, true},
    {"AmountZeroIsStillSent", "", 0, 1, true},
    {"AmountRoundedToCents", "", 12.345, 1, true},
    {"Declined", "card=declined\n", 100, 0, false},
    {"TimedOut", "card=timeout\n", 100, 0, false},
};

class CardAuthorization : public PrinterExports, public ::testing::WithParamInterface<CardCase> {};

// The printout is sent in all five cases. The terminal's answer decides the return value, the
// confirmation in the journal and the dialog's error list.
TEST_P(CardAuthorization, AnswersWhatTheTerminalSaid) {
  const CardCase& c = GetParam();
  state_.Configure(c.fault);
  EXPECT_EQ(AUTHORIZATIONCELTO(0, c.amount), c.answer);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"print_nofisc"})) << "the export does not test the amount";
  const FPRN_PRINTOUT sent = LastPrintout();
  EXPECT_EQ(sent.NTYPE, FPrnPrintoutKind::kCardConfirmation);
  const double amount = sent.NAMOUNT;
  // For 12.345 this is round(1234.5) / 100 = 12.35, since std::round takes halves away from zero.
  EXPECT_EQ(amount, std::round(c.amount * 100) / 100);
  EXPECT_EQ(Contains(Journal(), "POTWIERDZENIE PŁATNOŚCI KARTĄ"), c.confirmationPrinted);
  EXPECT_EQ(WaitDlgDisplaySnapshot().errors.empty(), c.answer == 1) << "a refusal is in the dialog's error list";
  EXPECT_TRUE(Warnings().empty()) << "the dialog tells it, not a box";
}

INSTANTIATE_TEST_SUITE_P(Terminal, CardAuthorization, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterExports, RefundThroughTheRemoteServer) {
  testing::Daemon daemon(state_.Dir());
  // Changes the demo printer's own row, so the remote connection is reached through the normal
  // default look-up and the export is called as before.
  Exec("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon.Port() + " where ID_ECR = 1");
  ASSERT_EQ(XPRINTFISCALPAYBACK(0, 7.25), 1) << ::testing::PrintToString(Warnings());
  const double amount = LastPrintout().NAMOUNT;
  EXPECT_EQ(amount, 7.25);
  EXPECT_TRUE(Contains(Journal(), "ZWROT KAUCJI"));
}

// ---- failures of the printouts

struct PrintoutFailure {
  const char* name;
  int32_t (*call)(int32_t window, double amount);
  const char* fault;
  double amount;
  const char* warning;  // nullptr: none
};
void PrintTo(const PrintoutFailure& c, std::ostream* os) { *os << c.name; }

const PrintoutFailure kPrintoutFailures[] = {
    {"RefundBindFails", XPRINTFISCALPAYBACK, "bind_fail=1\n", 2.5, kBindFailed},
    {"CardBindFails", AUTHORIZATIONCELTO, "bind_fail=1\n", 100, kBindFailed},
    {"RefundOfNoNumber", XPRINTFISCALPAYBACK, "", std::numeric_limits<double>::quiet_NaN(), nullptr},
    {"CardOfAnEndlessAmount", AUTHORIZATIONCELTO, "", std::numeric_limits<double>::infinity(), nullptr},
};

class PrintoutFails : public PrinterExports, public ::testing::WithParamInterface<PrintoutFailure> {};

// All four cases find the printer and stop before anything is sent. The hold depth must be back at
// 0, or the printer would stay taken after the failed call.
TEST_P(PrintoutFails, AnswersZeroSendsNothingAndGivesThePrinterBack) {
  const PrintoutFailure& c = GetParam();
  state_.Configure(c.fault);
  AnswerWarnings();
  EXPECT_EQ(c.call(0, c.amount), 0);
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(Warnings(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  EXPECT_EQ(LastFPrnFound(), 1) << "the printer was found";
  EXPECT_EQ(FPrnHold::Depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Exports, PrintoutFails, ::testing::ValuesIn(kPrintoutFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterExports, APrintoutJobErrorAnswersZero) {
  // Here the bind succeeds and the job itself fails, so the error lands in the dialog's list and
  // the script still needs its window.
  state_.Configure("fail=print_nofisc:1\n");
  session_.Add(Script().Window(kRefundTitle).Focus("Przerwij"));
  EXPECT_EQ(XPRINTFISCALPAYBACK(0, 2.5), 0);
  EXPECT_FALSE(WaitDlgDisplaySnapshot().errors.empty());
  EXPECT_FALSE(Contains(Journal(), "ZWROT KAUCJI"));
}

// ---- the drawer

struct DrawerCase {
  const char* name;
  int scannerOnPrinterPort;  // its binding's P2; -1 not bound (the demo's scanner is on COM2)
  bool opened;
  bool warned;
};
void PrintTo(const DrawerCase& c, std::ostream* os) { *os << c.name; }

const DrawerCase kDrawerCases[] = {
    {"ScannerOnAnotherPort", -1, true, false},
    {"ScannerOnThePrintersPortSwitchedOff", 0, true, false},
    {"ScannerActiveOnThePrintersPort", 1, false, true},
};

class Drawer : public PrinterExports, public ::testing::WithParamInterface<DrawerCase> {};

TEST_P(Drawer, OpensUnlessAScannerHoldsThePrintersPort) {
  const DrawerCase& c = GetParam();
  // With -1 the scanner stays unbound, and the demo's other scanner, on COM2, does not get in the
  // way.
  if (c.scannerOnPrinterPort >= 0) BindScannerOnPrinterPort(c.scannerOnPrinterPort);
  AnswerWarnings();
  // A script is added only when a dialog is expected. In the blocked case a waiting script would
  // stay unfinished and fail the check below.
  if (c.opened) session_.Add(Script().Window(kDrawerTitle).Focus("Przerwij"));
  OPENDRAWER();
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(Ops(), c.opened ? std::vector<std::string>{"open_drawer"} : std::vector<std::string>{});
  EXPECT_EQ(Contains(Journal(), "[szuflada otwarta]"), c.opened);
  const std::vector<std::string> warnings = Warnings();
  // An ASSERT, because the text check below reads warnings[0] and must not run on an empty list.
  ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
  if (c.warned) {
    // The port in the warning is 1, the COM1 that the scanner shares with the printer.
    EXPECT_TRUE(Contains(warnings[0], "Na porcie szeregowym numer <1>")) << warnings[0];
  }
  EXPECT_EQ(LastFPrnFound(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ports, Drawer, ::testing::ValuesIn(kDrawerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- without a switched-on default printer

struct RegistryCase {
  const char* name;
  const char* statement;  // what becomes of the demo's binding of its printer
};
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

// P2 must be exactly 1, so 2 is as good as switched off. In the last case the binding stays, but
// the printer's row belongs to another company.
const RegistryCase kRegistryCases[] = {
    {"SwitchedOff", "update ECRINI set P2 = 0 where ID_ECR = 1"},
    {"SwitchedOnIsOneOnly", "update ECRINI set P2 = 2 where ID_ECR = 1"},
    {"NotBound", "delete from ECRINI where ID_ECR = 1"},
    {"OfAnotherCompany", "update ECR set ID_MAGAZYNU = 2 where ID_ECR = 1"},
};

class NoDefaultPrinter : public PrinterExports, public ::testing::WithParamInterface<RegistryCase> {};

// Each export is tried on its own after the found flag is set back to 1, so the 0 seen afterwards
// was written by that call and not by the one before.
TEST_P(NoDefaultPrinter, EveryExportAnswersZeroAndShowsNothing) {
  EXPECT_EQ(ISDEFAULTFPRN(), 1) << "the demo's printer, before the change";
  Exec(GetParam().statement);

  // Set to 1 while the answer will be 0: a question that wrote its result to the flag would be
  // noticed.
  SetLastFPrnFound(1);
  EXPECT_EQ(ISDEFAULTFPRN(), 0);
  EXPECT_EQ(LastFPrnFound(), 1) << "the question leaves the last look-up alone";

  EXPECT_EQ(XPRINTFISCALPAYBACK(0, 2.5), 0);
  EXPECT_EQ(LastFPrnFound(), 0);
  SetLastFPrnFound(1);
  EXPECT_EQ(AUTHORIZATIONCELTO(0, 100), 0);
  EXPECT_EQ(LastFPrnFound(), 0);
  SetLastFPrnFound(1);
  OPENDRAWER();
  EXPECT_EQ(LastFPrnFound(), 0);

  EXPECT_TRUE(session_.Boxes().empty());
  EXPECT_TRUE(Ops().empty());
  EXPECT_TRUE(BindWindows().empty()) << "nothing was bound";
}

INSTANTIATE_TEST_SUITE_P(Registry, NoDefaultPrinter, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The opposite case to the one above: the answer is 1 while the flag keeps the 0 from SetUp, so
// the question changes it in neither direction.
TEST_F(PrinterExports, TheDefaultPrinterQuestionBindsNothing) {
  EXPECT_EQ(ISDEFAULTFPRN(), 1);
  EXPECT_EQ(LastFPrnFound(), 0);
  EXPECT_TRUE(BindWindows().empty());
  EXPECT_TRUE(Ops().empty());
  EXPECT_TRUE(session_.Boxes().empty());
}

}  // namespace
}  // namespace kv
