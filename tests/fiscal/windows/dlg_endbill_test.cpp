// The end-of-bill window of a stored document and the receipt summary window, on real toolkit
// windows driven by the scripted cashier, over documents of the seeded database.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fiscal/windows/dlg_endbill.h"
#include "fiscal/windows/dlg_showtotal.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Tests load a document, queue the cashier's script, then call Run(). The window takes the
// document from the thread's buffer that Load() fills, so Load() has to come before Run().
class EndBillWindow : public testing::ReceiptTest {
 public:
  void SetUp() override {
    ReceiptTest::SetUp();
    session_.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
  }
  // Stores the document and fetches it into the thread's buffer, as the receipt has.
  void Load(const DocumentSpec& d) {
    AddDocument(d);
    ASSERT_TRUE(receipt::FetchDocument(static_cast<int32_t>(d.id)));
  }
  // What the call returned together with its three by-reference amounts as it left them.
  struct Outcome {
    uint8_t result;
    double due, paid, change;
  };
  // The amounts paid and change start at -1, a value no accepted payment here gives, so a test can
  // tell that the window wrote nothing back. The default due, 59.02, is the gross value of the
  // two-line document.
  Outcome Run(double due = 59.02, int32_t advanceMode = 0, int32_t givenDue = 0, int32_t invoiceMode = 0) {
    Outcome o{0, due, -1, -1};
    o.result = XDlgFPrnEndBill(o.due, o.paid, o.change, advanceMode, givenDue, invoiceMode);
    return o;
  }
  // The window as the cashier first saw it.
  std::string FirstShown() const { return shown_.empty() ? std::string() : shown_.front(); }

  std::vector<std::string> shown_;
};

// The caller passes 1.00 on purpose: for a document priced gross the window replaces it with the
// document's own 59.02 and writes that back. The change is 100 - 59.02 = 40.98.
TEST_F(EndBillWindow, CashPaidGivesTheChange) {
  Load(testing::TwoLineCashDocument());
  session_.Add(Script().Window(kEndBillTitle).Type("WPLATA", "100,00").Press("F10"));
  const Outcome o = Run(1.00);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.due, 59.02) << "the document's gross value";
  EXPECT_EQ(o.paid, 100);
  EXPECT_EQ(o.change, 40.98);
  EXPECT_TRUE(Contains(FirstShown(), "entry NALEZNOSC = \"59,02\" read-only"));
  EXPECT_TRUE(Contains(FirstShown(), "entry WPLATA = \"59,02\""));
  EXPECT_TRUE(Contains(FirstShown(), "button \"Zatwierdź paragon\" key F10"));
  EXPECT_TRUE(Contains(FirstShown(), "button \"Anuluj\" key Esc"));
  auto topics = session_.HelpTopics();
  ASSERT_GE(topics.size(), 2u);
  EXPECT_EQ(topics[0].topic, "adm_urzadzenia_druk_fisk.htm");
  EXPECT_EQ(topics[1].topic, "han_det.htm");
}

// One document and setting, with whether WPLATA can then be edited.
struct CashEntryCase {
  const char* name;
  const char* form;
  int dueDays;
  const char* rozDokGot;
  bool editable;
};

std::ostream& operator<<(std::ostream& os, const CashEntryCase& c) { return os << c.name; }

// The first case meets all three conditions for entering cash: a cash form, no days to pay and
// automatic settlement. Each of the others breaks exactly one of them, so a condition that stops
// being checked fails its own case.
const CashEntryCase kCashEntryCases[] = {
    {"CashOnTheSpot", "gotówka", 0, "automatycznie", true},
    {"Transfer", "przelew", 0, "automatycznie", false},
    {"CashDueLater", "gotówka", 7, "automatycznie", false},
    {"CashSettledByHand", "gotówka", 0, "ręcznie", false},
};

class CashEntry : public EndBillWindow, public ::testing::WithParamInterface<CashEntryCase> {};

// Nothing is typed, so the amount paid is the one the window filled in. It equals the due, with no
// change, even where the entry is disabled.
TEST_P(CashEntry, OnlyCashPaidOnTheSpotIsEntered) {
  const CashEntryCase& c = GetParam();
  SetParameter("RozDokGot", "s", c.rozDokGot);
  DocumentSpec d = testing::TwoLineCashDocument();
  d.paymentForm = c.form;
  d.dueDays = c.dueDays;
  Load(d);
  session_.Add(Script().Window(kEndBillTitle).Press("F10"));
  const Outcome o = Run();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.paid, 59.02) << "the due itself";
  EXPECT_EQ(o.change, 0);
  // Comparing the two flags checks both directions: the entry must be disabled in the three
  // refused cases and must not be in the first.
  EXPECT_EQ(Contains(FirstShown(), "entry WPLATA = \"59,02\" disabled"), !c.editable) << FirstShown();
}

INSTANTIATE_TEST_SUITE_P(Documents, CashEntry, ::testing::ValuesIn(kCashEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With net pricing the caller's 48 stays the due, both on the screen and in the check of the cash.
// The 50 typed would be refused against the gross 59.02, but here it leaves 50 - 48 = 2 as change.
TEST_F(EndBillWindow, ANetPricedDocumentShowsAndChecksTheCallersDue) {
  DocumentSpec d = testing::TwoLineCashDocument();
  d.pricingBasis = "Netto";
  Load(d);
  session_.Add(Script().Window(kEndBillTitle).Type("WPLATA", "50,00").Press("F10"));
  const Outcome o = Run(48.00);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.due, 48);
  EXPECT_EQ(o.paid, 50);
  EXPECT_EQ(o.change, 2);
  EXPECT_TRUE(session_.Boxes().empty()) << "50,00 is below the gross value, not below the due";
}

// The third argument, givenDue, keeps the caller's 57.50 although the document is priced gross and
// would otherwise give 59.02.
TEST_F(EndBillWindow, AGivenDueIsUsedAsItIs) {
  Load(testing::TwoLineCashDocument());
  session_.Add(Script().Window(kEndBillTitle).Press("F10"));
  const Outcome o = Run(57.50, 0, 1);
  EXPECT_EQ(o.due, 57.50);
  EXPECT_EQ(o.paid, 57.50);
}

// The document settles itself (50 is its own number), so its gross value is summed in the database
// and the advances are taken off: 59.02 - 20 = 39.02, and 40 leaves 0.98. The 40 typed is below
// the gross value, so a check against that would have warned.
TEST_F(EndBillWindow, ADocumentSettlingItsAdvancesIsCheckedAgainstTheDueItShows) {
  DocumentSpec d = testing::TwoLineCashDocument();
  d.advances = 20;
  d.settlement = 50;
  Load(d);
  session_.Add(Script().Window(kEndBillTitle).Type("WPLATA", "40,00").Press("F10"));
  Outcome o{};
  // Sent() hands back the statements sent while the lambda runs, so the outcome leaves through the
  // captured variable.
  const std::vector<std::string> sent = Sent([&] { o = Run(); });
  EXPECT_EQ(sent, (std::vector<std::string>{"Call WX_SumujDokumentHandlowy(50,'s','Brutto',1)"}));
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.due, 39.02) << "the gross value less the advances";
  EXPECT_EQ(o.paid, 40);
  EXPECT_EQ(o.change, 0.98);
  EXPECT_TRUE(session_.Boxes().empty()) << "the cash is above the due shown";
}

// The same document as in the settling test, but with advanceMode set: no statement is sent and
// the 20 of advances is not taken off, so the due is 59.02 and not 39.02.
TEST_F(EndBillWindow, InAdvanceModeTheDatabaseIsNotAsked) {
  DocumentSpec d = testing::TwoLineCashDocument();
  d.advances = 20;
  d.settlement = 50;
  Load(d);
  session_.Add(Script().Window(kEndBillTitle).Press("F10"));
  Outcome o{};
  EXPECT_TRUE(Sent([&] { o = Run(59.02, 1); }).empty());
  EXPECT_EQ(o.due, 59.02);
}

TEST_F(EndBillWindow, AFailedSumClosesTheWindowWithNothingAccepted) {
  DocumentSpec d = testing::TwoLineCashDocument();
  d.advances = 20;
  d.settlement = 50;
  Load(d);
  // Deleted after Load(), which needs the row to fetch it. The buffer still holds the document, so
  // the call gets as far as the sum and fails there.
  Exec("delete from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50");
  session_.Add(Script().Box("*").Answer("OK"));
  const Outcome o = Run(12.00);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.due, 12) << "nothing settled";
  EXPECT_EQ(o.paid, -1);
  ASSERT_EQ(session_.Boxes().size(), 1u);
  EXPECT_EQ(session_.Boxes()[0].icon, MsgIcon::Hand);
  EXPECT_EQ(shown_.size(), 1u) << "the cashier met the stop message only";
}

// Enter completes the entry and brings its warning. The F10 that follows finds the entry already
// completed, so only the button's warning appears. Once 60,00 is typed both checks pass, and the
// change is 60 - 59.02 = 0.98.
TEST_F(EndBillWindow, CashBelowTheDueIsRefusedWhereverItIsCompleted) {
  Load(testing::TwoLineCashDocument());
  session_.Add(Script()
                   .Window(kEndBillTitle).Type("WPLATA", "10,00").Press("Enter")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kEndBillTitle).Press("F10")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kEndBillTitle).Type("WPLATA", "60,00").Press("F10"));
  const Outcome o = Run();
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.change, 0.98);
  std::vector<std::string> texts;
  for (const auto& b : session_.Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{kEndBillAmountTooLow, kEndBillAmountTooLowOnAccept}));
  EXPECT_TRUE(session_.ScriptDone());
}

// The script has two boxes in a row with no window between them, so it fits only if both warnings
// come from the single F10. Esc afterwards leaves without a third warning, although the amount is
// still too low.
TEST_F(EndBillWindow, CashBelowTheDueCompletedByF10GetsBothWarnings) {
  // F10 pressed in WPLATA completes the entry, then presses the button: each refuses in turn.
  Load(testing::TwoLineCashDocument());
  session_.Add(Script()
                   .Window(kEndBillTitle).Type("WPLATA", "10,00").Press("F10")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kEndBillTitle).Press("Esc"));
  const Outcome o = Run();
  EXPECT_EQ(o.result, 0);
  std::vector<std::string> texts;
  for (const auto& b : session_.Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{kEndBillAmountTooLow, kEndBillAmountTooLowOnAccept}));
  EXPECT_TRUE(session_.ScriptDone());
}

// WPLATA holds what its DECIMAL(15,2) column holds: an amount beyond it is refused by the entry
// itself, so the window stays and nothing is accepted until the cashier types one that fits.
TEST_F(EndBillWindow, AnAmountBeyondTheColumnIsRefusedByTheEntry) {
  Load(testing::TwoLineCashDocument());
  Script script;
  // Each value is typed into the window that the previous refusal left open. The list covers both
  // signs, amounts just past the limit and far past it, and words that a number parser may accept
  // as nan or infinity.
  for (const char* huge : {"1e308", "99999999999999", "9999999999999,99", "-1e308", "nan", "inf"})
    script.Window(kEndBillTitle).Type("WPLATA", huge).Press("F10");
  script.Window(kEndBillTitle).Type("WPLATA", "9223372036854,77").Press("F10");
  session_.Add(script);
  const Outcome o = Run();
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.paid, 9223372036854.77) << "the largest amount the decimal holds";
  EXPECT_EQ(o.change, 9223372036854.77 - 59.02);
  // The entry refuses without a message, and -1e308 does not reach the check that warns of cash
  // below the due.
  EXPECT_TRUE(session_.Boxes().empty()) << ::testing::PrintToString(session_.Boxes().size());
}

// A due the decimal cannot hold is told, and no window opens.
TEST_F(EndBillWindow, ADueBeyondTheRangeIsRefused) {
  Load(testing::TwoLineCashDocument());
  // NaN has to be tried on its own, since each ordering comparison with it is false and a plain
  // test against an upper or lower limit would let it through.
  for (double due : {1e308, -1e308, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
    // The due is passed as given, because a document priced gross would otherwise replace it with
    // 59.02 and the bad value would not be used.
    const Outcome o = Run(due, 0, 1);
    EXPECT_EQ(o.result, 0) << due;
    EXPECT_EQ(o.paid, -1) << due;
  }
  // The session keeps its boxes across the four runs, so they are compared together after the
  // loop, one warning for each due.
  std::vector<std::string> texts;
  for (const auto& b : session_.Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<std::string>(4, receipt::kAmountOutOfRangeText));
  EXPECT_TRUE(WindowsOpened().empty()) << ::testing::PrintToString(WindowsOpened());
}

// The 100,00 typed would have given 40.98 as change, but the caller's variables are written on
// acceptance only, so both keep their -1.
TEST_F(EndBillWindow, CancelCopiesNothing) {
  Load(testing::TwoLineCashDocument());
  session_.Add(Script().Window(kEndBillTitle).Type("WPLATA", "100,00").Press("Esc"));
  const Outcome o = Run();
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.paid, -1);
  EXPECT_EQ(o.change, -1);
}

// The script waits for the invoice title and presses the button by its invoice caption, so a
// finished script shows that both have changed. WPLATA is still filled with the due.
TEST_F(EndBillWindow, InvoiceModeChangesTheTitleAndTheButton) {
  Load(testing::TwoLineCashDocument());
  session_.Add(Script().Window(kEndBillInvoiceTitle).Button("Zatwierdź fakturę"));
  EXPECT_EQ(Run(59.02, 0, 0, 1).result, 1);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_TRUE(Contains(FirstShown(), "entry WPLATA = \"59,02\""));
}

// ---- the summary window

struct SummaryCase {
  const char* name;
  const char* currency;
  double rate;
  double change, paid, due;
  const char* shownPaid;
  const char* shownChange;
  bool labels;
};

std::ostream& operator<<(std::ostream& os, const SummaryCase& c) { return os << c.name; }

// The amount paid is shown in the foreign currency, 100 / 4 = 25.00, while the change stays in the
// home one. Change is shown only above the worth of the smallest foreign coin: at a rate of 4 that
// is 0.01 × 4 = 0.04, so 0.02 becomes 0,00 and 0.05 stays. In the last case 0.01 equals the limit
// at a rate of 1 and drops to 0,00. That case also has a trailing blank after PLN, which must
// still count as the home currency.
const SummaryCase kSummaryCases[] = {
    {"ForeignChangeBelowItsSmallestCoin", "EUR", 4, 0.02, 100, 99.98, "25,00", "0,00", true},
    {"ForeignChangeAboveItsSmallestCoin", "EUR", 4, 0.05, 100, 99.95, "25,00", "0,05", true},
    {"HomeCurrency", "", 0, 0.02, 100, 99.98, "100,00", "0,02", false},
    {"HomeCurrencyWithARate", "PLN ", 1, 0.01, 100, 99.99, "100,00", "0,00", false},
};

// Takes the transcript from EndBillWindow; no document is loaded, as the summary works from its
// arguments alone.
class SummaryWindow : public EndBillWindow, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryWindow, ShowsTheAmountsInLargeType) {
  const SummaryCase& c = GetParam();
  // The close box does nothing; Esc ("Zamknij") closes.
  session_.Add(Script().Window(kShowTotalTitle).Close().Window(kShowTotalTitle).Press("Esc"));
  DlgFPrnXExtShowTotal(c.currency, c.rate, c.change, c.paid, c.due);
  EXPECT_TRUE(session_.ScriptDone());
  // One text for the window as opened and one for it after the close box. The second is checked,
  // so the amounts must still be there after the attempt to close.
  ASSERT_EQ(shown_.size(), 2u);
  const std::string& w = shown_[1];
  EXPECT_TRUE(Contains(w, std::string("entry WPLATA = \"") + c.shownPaid + "\"")) << w;
  EXPECT_TRUE(Contains(w, std::string("entry RESZTA = \"") + c.shownChange + "\"")) << w;
  EXPECT_TRUE(Contains(w, "style 700")) << "the amounts are bold";
  // Both symbols appear for a foreign payment and neither for a home one, even when the caller
  // passes PLN itself.
  EXPECT_EQ(Contains(w, "EUR"), c.labels) << w;
  EXPECT_EQ(Contains(w, "PLN"), c.labels) << w;
}

INSTANTIATE_TEST_SUITE_P(Payments, SummaryWindow, ::testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
