// The end-of-bill payment dialog and the payment-terminal dialog on real toolkit windows driven by
// the scripted cashier, over documents of the seeded database, with the card authorized on the
// simulated printer's terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/due.h"
#include "fiscal/windows/currency_payments.h"
#include "fiscal/windows/dlg_celtoendbill.h"
#include "fiscal/windows/dlg_xextendbill.h"
#include "fiscal/windows/payment_dialog.h"
#include "tests/fiscal/windows/payment_fixture.h"

namespace kv {
namespace {

using testing::D;
using testing::DocumentSpec;
using tk::Script;

constexpr const char* kTerminalDialog = "Terminal płatniczy - operacja autoryzacji";

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Adds three things to the payment fixture: a default device record, a transcript of what the
// windows showed, and helpers that run one dialog over a fresh document of 100.00. A test queues
// its script first, then calls Extended() or Terminal(), which return once the scripted steps have
// closed the dialog.
class PaymentDialogs : public testing::PaymentTest {
 public:
  // The base SetUp runs first, since the session and the database that the rest relies on come
  // from there.
  void SetUp() override {
    PaymentTest::SetUp();
    // Snapshots are appended in the order they were shown, so index 0 is the window as it opened
    // and the later ones follow the scripted steps. Several tests rely on that order.
    session_.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
    ASSERT_EQ(FPrnGetDefault(0, device_), 1);
  }

  // The starting values are ones the dialogs are not expected to return: -1 for amounts and "?"
  // for the currency. A field still holding them shows that the dialog copied nothing, which a
  // zero or an empty string could not show, because both are real results.
  struct Outcome {
    uint8_t result = 0;
    double due = -1, paid = -1, change = -1, rate = -1, card = -1;
    std::string currency = "?";
  };

  // Runs the extended dialog and collects its out parameters. The document is loaded into the
  // thread's buffer before the dialog opens, because the dialog works on that buffer. The binding
  // is a local, so it lasts through the whole dialog. The checks here are EXPECT, since gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  Outcome Extended(const char* form = "gotówka", int64_t contractor = 1) {
    DocumentSpec d = testing::HundredDocument();
    d.paymentForm = form;
    d.contractor = contractor;
    Load(d);
    receipt::PrinterBinding binding(device_);
    EXPECT_TRUE(binding.Bind(0));
    Outcome o;
    o.result = DlgFPrnXExtEndBill(device_, o.due, o.paid, o.change, o.rate, o.currency, o.card);
    return o;
  }

  // The same sequence for the terminal's dialog. That one has no rate or currency parameters, so
  // o.rate and o.currency keep their starting values and say nothing about the payment.
  Outcome Terminal(const char* form = "karta kredytowa") {
    DocumentSpec d = testing::HundredDocument();
    d.paymentForm = form;
    Load(d);
    receipt::PrinterBinding binding(device_);
    EXPECT_TRUE(binding.Bind(0));
    Outcome o;
    o.result = DlgCELTOEndBill(device_, o.due, o.paid, o.change, o.card);
    return o;
  }

  // Returns an empty string when nothing was shown, so a Contains check fails with a message
  // instead of reading the front of an empty vector.
  std::string FirstShown() const { return shown_.empty() ? std::string() : shown_.front(); }
  // The last time the window showed, as the agent found it.
  std::string LastShown(const std::string& procedure) const {
    // Walks from the newest snapshot back. The parenthesised procedure name tells the payment
    // window from the currency list, the currency form and other windows in the same transcript.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
      if (Contains(*it, "(" + procedure + ")")) return *it;
    return {};
  }
  // Counts the printer operations an authorization leaves behind: each "print_nofisc" adds one,
  // the comparison's bool being summed as 0 or 1. The count is taken at the device, so a second
  // key press that is turned away inside the dialog does not raise it.
  int Authorizations() const {
    int n = 0;
    for (const std::string& op : Ops()) n += op == "print_nofisc";
    return n;
  }
  // Keeps the order in which the boxes appeared, so index 0 is the first question asked.
  std::vector<tk::BoxRecord> BoxesTitled(const std::string& title) const {
    std::vector<tk::BoxRecord> out;
    for (const tk::BoxRecord& b : session_.Boxes())
      if (b.title == title) out.push_back(b);
    return out;
  }

  FPrnClass device_;
  std::vector<std::string> shown_;
};

// The cashier's currency cash: "Inne - gotówka", a row in the currency chosen from the currency
// list (33.34 XTR proposed for 100.00), saved, and the list confirmed.
Script CurrencyCash(const char* currency = "XTR") {
  // No amount is typed: the saved row carries the amount the form proposes. The form is named
  // twice because the currency browser opens on top of it, and F10 has to go to the form once the
  // browser has closed.
  Script s;
  s.Window(kPaymentTitle).Button("Inne - gotówka");
  s.Window(kCurrencyListProcedure).Press("Ins");
  s.Window(kCurrencyFormProcedure).Button("WYBIERZ_WALUTE");
  s.Window("WALUTY_BRW").Choose("LISTA", currency).Button("Wybierz");
  s.Window(kCurrencyFormProcedure).Press("F10");
  s.Window(kCurrencyListProcedure).Press("F10");
  return s;
}

// An empty payment form is replaced by cash, and the replacement is written to the document buffer
// as well as shown. The card entry is disabled at zero, the cash entry holds the full due and has
// the focus, and no currency row is recorded for a payment in the home currency.
TEST_F(PaymentDialogs, ADocumentWithoutAFormOpensAsCashWithTheCardOff) {
  session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  const Outcome o = Extended("");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.due, 100);
  EXPECT_EQ(o.paid, 100);
  EXPECT_EQ(o.change, 0);
  EXPECT_EQ(o.currency, "");
  EXPECT_TRUE(Contains(FirstShown(), "entry KARTA = \"0,00\" disabled")) << FirstShown();
  EXPECT_TRUE(Contains(FirstShown(), "entry WPLATA = \"100,00\" FOCUS")) << FirstShown();
  EXPECT_TRUE(Contains(FirstShown(), "button \"Autoryzacja\" key Ctrl+A hidden disabled")) << FirstShown();
  EXPECT_EQ(Value("select count(*) from ZAPLATA_WIELO_WAL"), "0");
  EXPECT_EQ(DOKUMENT_HANDLOWY().Record().Get("FORMA_PLATNOSCI"), "gotówka");
  EXPECT_EQ(DOKUMENT_HANDLOWY().Record().GetReal("ZAPLACONO_GOTOWKA"), 100) << "cash on the spot";
  // The size is asserted before indexing, because a shorter list would make topics[1] an
  // out-of-range read.
  auto topics = session_.HelpTopics();
  ASSERT_GE(topics.size(), 2u);
  EXPECT_EQ(topics[0].topic, "adm_urzadzenia_druk_fisk.htm");
  EXPECT_EQ(topics[1].topic, "han_det.htm");
}

// Items are chosen by position to find the length of the list. Item 3 can be picked and item 4
// cannot, so exactly three forms are offered, and the buffer shows that the third is the
// document's own transfer.
TEST_F(PaymentDialogs, WithoutThePermissionANamedContractorsTransferOffersThreeForms) {
  // The permission is removed before the dialog opens, so the list is already restricted when the
  // window first shows.
  Exec("delete from UPRAWNIENIE_UZYTKOWNIKA where NAZWA = 'DokHandlFormaPlat'");
  std::vector<std::string> failures;
  // Collects script failures instead of letting them fail the test, because the failed choice of
  // item 4 is the expected outcome here. That failure also ends the dialog without acceptance,
  // hence the result of 0.
  session_.OnFailure([&](const std::string& m) { failures.push_back(m); });
  session_.Add(Script().Window(kPaymentTitle).Choose("DOKH:FORMA_PLATNOSCI", 3).Choose("DOKH:FORMA_PLATNOSCI", 4));
  const Outcome o = Extended("przelew", 2);
  EXPECT_EQ(o.result, 0);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(Contains(failures[0], "no item 4")) << failures[0];
  EXPECT_EQ(DOKUMENT_HANDLOWY().Record().Get("FORMA_PLATNOSCI"), "przelew") << "item 3";
}

// At 3 PLN for one XTR, 100 / 3 gives 33.33, which is worth only 99.99, so the proposal is raised
// to 33.34, worth 100.02. The surplus of 0.02 is less than one cent of XTR (0.03), so it is not
// given as change and the amount paid is reported as the due.
TEST_F(PaymentDialogs, ACurrencyProposesItsCashAndShowsTheConversion) {
  session_.Add(Script().Window(kPaymentTitle).Choose("WALUTA", "XTR").Press("F10"));
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.paid, 100) << "two cents of change are none";
  EXPECT_EQ(o.change, 0);
  EXPECT_EQ(o.currency, "XTR");
  EXPECT_EQ(o.rate, 3);
  // The window still shows the full converted sum of 100,02, although the accepted result reports
  // 100.
  const std::string shown = LastShown("DlgFPrnXExtEndBill");
  EXPECT_TRUE(Contains(shown, "entry WPLATA = \"33,34\"")) << shown;
  EXPECT_TRUE(Contains(shown, "Suma płatności po przeliczeniu : 100,02 PLN wg kursu : 3,0000")) << shown;
  ASSERT_EQ(CurrencyRows(), 1);
  // Both sides go through D so that amounts compare by value, whatever number of decimal places
  // the database returns.
  EXPECT_EQ(D(Value("select KWOTA_WAL from ZAPLATA_WIELO_WAL").c_str()), D("33.34"));
  EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL"), "XTR");
  EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL").c_str()), D("100")) << "the due: no change";
}

TEST_F(PaymentDialogs, TheTwoPlnLabelsShowOnlyWhileAnotherCurrencyIsChosen) {
  session_.Add(Script().Window(kPaymentTitle).Choose("WALUTA", "XTR").Choose("WALUTA", "PLN").Press("Esc"));
  Extended();
  // Three snapshots are needed: at opening, after choosing XTR and after returning to PLN.
  // Asserting the size keeps the indexes below in range.
  ASSERT_GE(shown_.size(), 3u);
  // "PLN" stands in the drop list, then in both labels and the conversion summary.
  auto pln = [](const std::string& s) {
    // Cuts the text at the first "\n  #" so that anything after it is not counted. When the marker
    // is missing, find returns npos and substr keeps the whole text.
    const std::string grid = s.substr(0, s.find("\n  #"));
    int n = 0;
    for (size_t at = grid.find("PLN"); at != std::string::npos; at = grid.find("PLN", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(pln(shown_[0]), 1) << shown_[0];
  // With XTR in the drop list, the three occurrences are the two labels and the conversion
  // summary.
  EXPECT_EQ(pln(shown_[1]), 3) << shown_[1];
  EXPECT_EQ(pln(shown_[2]), 1) << shown_[2];
}

// The refused choice does not end the dialog: after the warning the window is back on PLN, and F10
// accepts an ordinary payment of 100. An empty currency in the outcome stands for the home
// currency.
TEST_F(PaymentDialogs, ACurrencyWithoutARateIsRefusedAndPlnComesBack) {
  session_.Add(Script()
                   .Window(kPaymentTitle).Choose("WALUTA", "CZK")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kPaymentTitle).Press("F10"));
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.currency, "");
  EXPECT_EQ(o.paid, 100);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Brak kursu waluty CZK."}));
}

// Currency cash entered through the list stays only while it is what the window shows.
struct RowsCase {
  const char* name;
  bool switchBefore;  // to XTR and back to PLN before the currency cash
  bool switchAfter;   // ... after it
  const char* formAfter;  // chosen after it; empty: none
  // Counted after acceptance, so it shows what the document keeps and not what was recorded on the
  // way.
  int rowsLeft;
  double paid;
  double change;
  double card;
};

// gtest prints a parameter through this operator. Without it, a failing case would be reported as
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RowsCase& c) { return os << c.name; }

// A kept row of 33.34 XTR is worth 100.02, and here the 0.02 is reported as real change because
// the window itself stands in PLN. Once a later switch of currency or form discards the row, the
// payment falls back to the plain due: 100 in cash, or 100 on the card when a card form was
// chosen.
const RowsCase kRows[] = {
    {"CurrencyCashAccepted", false, false, "", 1, 100.02, 0.02, 0},
    {"SwitchedBeforeTheCashIsKept", true, false, "", 1, 100.02, 0.02, 0},
    {"SwitchedAfterTheCashGoes", false, true, "", 0, 100, 0, 0},
    {"ACardFormAfterTheCashGoes", false, false, "karta kredytowa", 0, 100, 0, 100},
};

// WithParamInterface is used instead of TestWithParam because PaymentDialogs already derives from
// gtest's Test. The leading :: is required: inside kv, a plain testing:: finds kv::testing first.
class CurrencyRowsKept : public PaymentDialogs, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(CurrencyRowsKept, TheRowsAndTheCashPaidAgree) {
  const RowsCase& c = GetParam();
  // Queued as a separate script ahead of the currency cash, since steps are consumed in the order
  // they were added.
  if (c.switchBefore) session_.Add(Script().Window(kPaymentTitle).Choose("WALUTA", "XTR").Choose("WALUTA", "PLN"));
  session_.Add(CurrencyCash());
  Script after;
  after.Window(kPaymentTitle);
  if (c.switchAfter) after.Choose("WALUTA", "XTR").Choose("WALUTA", "PLN");
  if (*c.formAfter) after.Choose("DOKH:FORMA_PLATNOSCI", c.formAfter);
  after.Press("F10");
  session_.Add(after);
  const Outcome o = Extended();
  // Without this check, a dialog that closed early with matching figures would pass although some
  // steps were never played.
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(CurrencyRows(), c.rowsLeft);
  EXPECT_EQ(o.paid, c.paid);
  EXPECT_EQ(o.change, c.change);
  EXPECT_EQ(o.card, c.card);
  // Empty in each case, since the window is back on PLN when F10 is pressed, even where cash in
  // XTR was recorded.
  EXPECT_EQ(o.currency, "");
}

// The case name becomes part of the test name, so gtest requires it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Orders, CurrencyRowsKept, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks through the snapshots for one that has the summary of the currency cash and its home value
// of 100,02 together. Found in two different snapshots, they would not prove that the window shows
// them at the same time.
TEST_F(PaymentDialogs, TheCurrencyCashShowsItsFirstRow) {
  session_.Add(CurrencyCash());
  session_.Add(Script().Window(kPaymentTitle).Press("Esc"));
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 0);
  bool seen = false;
  for (const std::string& s : shown_)
    seen |= Contains(s, "Inne waluty - gotówka : 33.34 XTR, ...") && Contains(s, "entry WPLATA = \"100,02\"");
  EXPECT_TRUE(seen) << LastShown("DlgFPrnXExtEndBill");
  EXPECT_EQ(CurrencyRows(), 0) << "a cancelled dialog takes back the currency cash it recorded";
}

// The row is saved in the form with F10 and the list is then left with Esc, so cancelling the list
// has to undo a row that was already stored. The cash typed afterwards is accepted as a plain 100
// PLN.
TEST_F(PaymentDialogs, ACancelledCurrencyListLeavesNoCashAndNoRows) {
  Script s;
  s.Window(kPaymentTitle).Button("Inne - gotówka");
  s.Window(kCurrencyListProcedure).Press("Ins");
  s.Window(kCurrencyFormProcedure).Type("ZWW:KWOTA_WAL", "10,00").Press("F10");
  s.Window(kCurrencyListProcedure).Press("Esc");
  s.Window(kPaymentTitle).Type("WPLATA", "100,00").Press("F10");
  session_.Add(s);
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(CurrencyRows(), 0);
  EXPECT_EQ(o.paid, 100);
}

// The first Ctrl+A authorizes and the second only brings up the box, so the device sees one
// operation. From then on the card amount and the payment form are disabled, because changing
// either would no longer match what the terminal authorized.
TEST_F(PaymentDialogs, AnAuthorizedCardLocksThePaymentAndIsAskedForOnce) {
  session_.Add(Script()
                   .Window(kPaymentTitle).Press("Ctrl+A").Press("Ctrl+A")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kPaymentTitle).Press("F10"));
  const Outcome o = Extended("karta kredytowa");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.card, 100);
  EXPECT_EQ(o.paid, 100);
  EXPECT_EQ(Authorizations(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{pay::kAlreadyAuthorized}));
  const std::string shown = LastShown("DlgFPrnXExtEndBill");
  EXPECT_TRUE(Contains(shown, "entry KARTA = \"100,00\" disabled")) << shown;
  EXPECT_TRUE(Contains(shown, "drop list DOKH:FORMA_PLATNOSCI = \"karta kredytowa\" disabled")) << shown;
}

TEST_F(PaymentDialogs, ACardInACurrencyIsAuthorizedInTheHomeCurrency) {
  session_.Add(Script().Window(kPaymentTitle).Choose("WALUTA", "XTR").Press("Ctrl+A").Press("F10"));
  const Outcome o = Extended("karta kredytowa");
  EXPECT_EQ(o.result, 1);
  // Asserted before the loop: with no authorization, the loop would skip every call and pass
  // without checking anything.
  ASSERT_EQ(Authorizations(), 1);
  for (const auto& call : Calls()) {
    if (call.op != "print_nofisc") continue;
    testing::CallRecords records(call);
    // Records are read in sequence, so the connection record has to be taken off before the
    // printout that follows it.
    records.Next<FPRN_CONNECT>();
    const FPRN_PRINTOUT p = records.Next<FPRN_PRINTOUT>();
    const uint32_t kind = p.NTYPE;
    EXPECT_EQ(kind, FPrnPrintoutKind::kCardConfirmation);
    const double amount = p.NAMOUNT;  // a packed REAL is read by value
    EXPECT_EQ(amount, 100.02) << "33.34 × 3";
  }
  EXPECT_EQ(o.card, 100) << "two cents below one cent of the currency";
  EXPECT_EQ(o.currency, "XTR");
}

struct DeclineCase {
  const char* name;
  const char* answer;
  // 2 when the card counts as authorized, which locks its entry, and 1 when the card form is
  // chosen but the card is still unauthorized.
  int cardState;
};

std::ostream& operator<<(std::ostream& os, const DeclineCase& c) { return os << c.name; }

const DeclineCase kDeclines[] = {{"Yes", "Yes", 2}, {"No", "No", 1}};

class Declined : public PaymentDialogs, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(Declined, TheCashierDecidesWhetherTheCardCountsAsAuthorized) {
  // The simulated terminal is told to decline before the dialog opens, so the Ctrl+A below already
  // meets the refusal.
  state_.Configure("card=declined\n");
  // Boxes that the script does not name are answered by the session, so the script has to name
  // only the question under test.
  session_.SetAnswersUnscriptedBoxes(true);
  session_.Add(Script().Window(kPaymentTitle).Press("Ctrl+A"));
  session_.Add(Script().Box(kPaymentQuestionTitle).Answer(GetParam().answer));
  session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  const Outcome o = Extended("karta kredytowa");
  EXPECT_EQ(o.result, 1) << "this dialog accepts a card that is not authorized";
  const auto questions = BoxesTitled(kPaymentQuestionTitle);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, pay::kAuthorizationFailed);
  EXPECT_EQ(questions[0].icon, MsgIcon::Exclamation);
  const std::string shown = LastShown("DlgFPrnXExtEndBill");
  // Compares two bools, so both directions are checked: after Yes the entry must be locked, and
  // after No it must not be.
  EXPECT_EQ(Contains(shown, "entry KARTA = \"100,00\" disabled"), GetParam().cardState == 2) << shown;
}

INSTANTIATE_TEST_SUITE_P(Answers, Declined, ::testing::ValuesIn(kDeclines),
                         [](const auto& info) { return std::string(info.param.name); });

// The close box and Esc lead to the same question. No keeps the window open, so the second attempt
// asks again, and Yes then closes it with result 0 and the out parameters untouched.
TEST_F(PaymentDialogs, CancellingAfterAnAuthorizationAsksEvenFromTheCloseBox) {
  session_.Add(Script().Window(kPaymentTitle).Press("Ctrl+A").Close());
  session_.Add(Script().Box(kPaymentQuestionTitle).Answer("No"));
  session_.Add(Script().Window(kPaymentTitle).Press("Esc"));
  session_.Add(Script().Box(kPaymentQuestionTitle).Answer("Yes"));
  const Outcome o = Extended("karta kredytowa");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.paid, -1) << "nothing copied";
  const auto questions = BoxesTitled(kPaymentQuestionTitle);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, pay::kCancelAuthorized);
  EXPECT_TRUE(session_.ScriptDone());
}

// The cash form leaves the authorization button disabled. Besides the count of zero, the empty
// list of boxes shows that the key press had no visible effect at all.
TEST_F(PaymentDialogs, CtrlAReachesTheHiddenButtonOnlyWhileItIsEnabled) {
  session_.Add(Script().Window(kPaymentTitle).Press("Ctrl+A").Press("F10"));
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(Authorizations(), 0) << "no card form: the button is disabled";
  EXPECT_TRUE(BoxTexts().empty());
}

// 9 000 000 000 × 1 000 000 is 9 × 10^15, more than the amount type can hold. The entry is refused
// with a warning, and the cash returns to the proposal: 100 / 1 000 000 rounds to 0.00, which
// covers nothing, so it was raised to 0.01.
TEST_F(PaymentDialogs, AnAmountBeyondRangeIsRefusedAndThePaymentStaysAsItWas) {
  AddCurrency("XBG", 1, "1000000");
  session_.Add(Script()
                   .Window(kPaymentTitle).Choose("WALUTA", "XBG").Type("WPLATA", "9 000 000 000,00").Press("Enter")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kPaymentTitle).Press("Esc"));
  const Outcome o = Extended();
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kAmountOutOfRangeText}));
  const std::string shown = LastShown("DlgFPrnXExtEndBill");
  EXPECT_TRUE(Contains(shown, "entry WPLATA = \"0,01\"")) << "the proposal: 0.01 × 1 000 000 covers 100\n" << shown;
}

// ---- the terminal's dialog ----

TEST_F(PaymentDialogs, TerminalAcceptingAnUnauthorizedCardAuthorizesIt) {
  // One F10 does both steps: it authorizes the unauthorized card and, when that succeeds, accepts
  // the payment without a box.
  session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  const Outcome o = Terminal();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(Authorizations(), 1);
  EXPECT_EQ(o.card, 100);
  EXPECT_EQ(o.paid, 100);
  EXPECT_EQ(o.change, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

// The box is informative: once it is answered, the dialog closes as accepted without a second
// authorization.
TEST_F(PaymentDialogs, TerminalAfterAnAuthorizationAcceptanceTellsAndCloses) {
  session_.Add(Script().Window(kPaymentTitle).Press("Ctrl+A").Press("F10").Box(testing::kWarningTitle).Answer("OK"));
  const Outcome o = Terminal();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(Authorizations(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{pay::kAlreadyAuthorized}));
}

// F10 starts the authorization, the terminal declines, and the answer No leaves the card
// unauthorized. Unlike the extended dialog, this one then refuses to accept. The window stays
// open, and the sale ends only after the form is changed to cash.
TEST_F(PaymentDialogs, TerminalADeclinedCardAnsweredNoIsNotAccepted) {
  state_.Configure("card=declined\n");
  session_.SetAnswersUnscriptedBoxes(true);
  session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  session_.Add(Script().Box(kPaymentQuestionTitle).Answer("No"));
  session_.Add(Script().Window(kPaymentTitle).Choose("DOKH:FORMA_PLATNOSCI", "gotówka").Press("F10"));
  const Outcome o = Terminal();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.card, 0) << "paid in cash in the end";
  // The refusal is answered by the session and not by the script, so it has to be looked up among
  // the recorded boxes.
  bool refused = false;
  for (const tk::BoxRecord& b : session_.Boxes()) refused |= b.text == pay::kNotAuthorized;
  EXPECT_TRUE(refused);
}

// The extended dialog treats this same form as a card, but the terminal's dialog does not. The
// card entry therefore opens disabled and F10 accepts without an authorization.
TEST_F(PaymentDialogs, TerminalAPaymentCardIsNoCardForm) {
  session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  const Outcome o = Terminal("karta płatnicza");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.card, 0);
  EXPECT_TRUE(Contains(FirstShown(), "entry KARTA = \"0,00\" disabled")) << FirstShown();
  EXPECT_EQ(Authorizations(), 0);
}

// The term is set on contractor 3, who becomes the payer. The payer and the due date are written
// to the buffer at opening, so they can be read there even though the dialog is left with Esc.
TEST_F(PaymentDialogs, TerminalARetailInstalmentSaleGetsItsPayerAndTermAtOpening) {
  Exec("update KONTRAHENT set TERMIN_ZOBOWIAZAN = 30 where ID_KONTRAHENTA = 3");
  session_.Add(Script().Window(kPaymentTitle).Press("Esc"));
  Terminal("sprzedaż ratalna");
  EXPECT_TRUE(Contains(FirstShown(), "entry TERMIN_PLATNOSCI = \"30\"")) << FirstShown();
  EXPECT_EQ(DOKUMENT_HANDLOWY().Record().GetReal("ID_PLATNIKA"), 3);
  const receipt::SalesDocument doc = receipt::CurrentDocument();
  EXPECT_EQ(doc.dueDate, doc.issueDate + 30);
}

// ---- the cancel guard of both dialogs ----

struct CancelCase {
  // Each case describes one attempt to leave the dialog: the two settings, the state of the card,
  // the way of closing, and what the guard must do about it.
  const char* name;
  const char* itemByItem;  // DetalPozPoPoz
  const char* blocked;     // BlokFuncHaslo
  const char* password;    // typed into the function password; nullptr: not asked
  bool authorized;
  bool closeBox;           // the close box instead of Esc
  // Whether this first attempt closes the dialog. If not, the test accepts the payment afterwards,
  // so the expected result is 1 instead of 0.
  bool closes;
  const char* box;         // the box shown; empty: none
};

std::ostream& operator<<(std::ostream& os, const CancelCase& c) { return os << c.name; }

// The password is asked for only when both settings are "Tak". A right one closes even over an
// authorized card, with no further question. With item-by-item "Tak" but no block, an authorized
// card can be left without a question too. With item-by-item "Nie", an authorized card brings up
// the question, whatever the block says.
const CancelCase kCancels[] = {
    {"Plain", "Nie", "Nie", nullptr, false, false, true, ""},
    {"PlainCloseBox", "Nie", "Nie", nullptr, false, true, true, ""},
    {"PasswordRight", "Tak", "Tak", "tajne", false, false, true, ""},
    {"PasswordWrong", "Tak", "Tak", "zle", false, false, false, pay::kCannotCancel},
    {"PasswordWrongCloseBox", "Tak", "Tak", "zle", false, true, false, pay::kCannotCancel},
    {"PasswordRightAuthorizedAsksNothing", "Tak", "Tak", "tajne", true, false, true, ""},
    {"ItemByItemUnblockedAuthorized", "Tak", "Nie", nullptr, true, false, true, ""},
    {"AuthorizedAsks", "Nie", "Nie", nullptr, true, false, false, pay::kCancelAuthorized},
    {"AuthorizedAsksFromTheCloseBox", "Nie", "Tak", nullptr, true, true, false, pay::kCancelAuthorized},
};

// Pairs each case with false for the extended dialog and true for the terminal's, so nine cases
// give eighteen tests and both dialogs are held to the same table.
class CancelGuard : public PaymentDialogs, public ::testing::WithParamInterface<std::tuple<CancelCase, bool>> {};

TEST_P(CancelGuard, OnlyWhatTheGuardAllowsCloses) {
  const auto& [c, terminal] = GetParam();
  SetParameter("DetalPozPoPoz", "u", c.itemByItem);
  SetParameter("BlokFuncHaslo", "s", c.blocked);
  // Stored in the cases without a prompt too. Whether the typed password is right or wrong depends
  // on this value, so a failure here stops the test.
  ASSERT_TRUE(SetFunctionPassword(pay::kCancelFunction, "tajne"));
  session_.SetAnswersUnscriptedBoxes(true);  // the warnings; the boxes shown are checked below
  Script s;
  s.Window(kPaymentTitle);
  if (c.authorized) s.Press("Ctrl+A");
  if (c.closeBox) s.Close();
  else s.Press("Esc");
  session_.Add(s);
  // Queued after the closing step, because the prompt appears in response to it. A null password
  // means that no prompt may appear.
  if (c.password) session_.Add(Script().Window("AskFunctionPassword").Type("HASLO", c.password).Press("Enter"));
  // A question is answered No; whatever stays open is then accepted.
  if (std::string(c.box) == pay::kCancelAuthorized) session_.Add(Script().Box(kPaymentQuestionTitle).Answer("No"));
  // A refused close leaves the dialog running, so this F10 is what ends it.
  if (!c.closes) session_.Add(Script().Window(kPaymentTitle).Press("F10"));
  const Outcome o = terminal ? Terminal() : Extended("karta kredytowa");
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(o.result, c.closes ? 0 : 1);
  std::vector<std::string> texts;
  for (const std::string& t : BoxTexts())
    if (t != pay::kAlreadyAuthorized) texts.push_back(t);
  EXPECT_EQ(texts, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Settings, CancelGuard, ::testing::Combine(::testing::ValuesIn(kCancels), ::testing::Bool()),
                         [](const auto& info) {
                           // Both dialogs run the same named cases, so the suffix is what keeps
                           // the test names unique.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Terminal" : "_Extended");
                         });

}  // namespace
}  // namespace kv
