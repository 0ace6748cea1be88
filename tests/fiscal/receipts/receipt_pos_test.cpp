// The item-by-item receipt of a point-of-sale window: XPOS_PRINTITEM, XPOS_ENDBILL and
// XPOS_CANCELBILL called in sequences as the host's window calls them, on the document being
// issued in the thread's buffer, the cashier scripted, the simulated printer logging its calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_issued.h"
#include "fiscal/receipts/receipt_pos.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fiscal/windows/payment_model.h"
#include "tests/fiscal/receipts/issued_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using testing::kChangeWindow;
using testing::kPaymentWindow;
using tk::Script;

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Takes the script so far, so that a payment can follow earlier steps.
Script Pays(Script s = Script()) { return s.Window(kPaymentWindow).Type("WPLATA", "100,00").Press("F10"); }
Script Warned(Script s = Script()) { return s.Box(testing::kWarningTitle).Answer("OK"); }
Script Change(Script s) { return s.Window(kChangeWindow).Press("Esc"); }

// One call of the point-of-sale window: a line (its position, 1-based; 0 a null line), the
// end or the cancel, with the answer it gets.
struct Call {
  // Line and FirstLine make the same call and differ only in its last argument: 1 opens a new
  // bill, 0 continues the open one.
  enum Kind { Line, FirstLine, End, Cancel } kind;
  int position = 0;
  // The return value expected from this one call, checked before the next is made.
  int32_t answer = 0;
};

struct Sequence {
  const char* name;
  int32_t lookUpBefore;  // LastFPrnFound before the first call (-1: as the first line leaves it)
  std::vector<Call> calls;
  Script script;
  std::vector<std::string> boxes;
  std::vector<std::string> ops;
  const char* fiscal;  // the document's FISKALNY_OK afterwards
  // Fault settings for the simulated printer; most rows leave them empty.
  const char* faults = "";
};

std::ostream& operator<<(std::ostream& os, const Sequence& s) { return os << s.name; }

// Unlike the receipt printed in one call, this one keeps an open bill and a held printer between
// calls. The fixture therefore has to clean up that state around each test.
class PosReceipt : public testing::IssuedTest {
 public:
  void SetUp() override {
    IssuedTest::SetUp();
    // The result of the look-up belongs to the process, not to the fixture, so a value left by one
    // test would steer the next.
    SetLastFPrnFound(0);  // no look-up of an earlier test
  }
  void TearDown() override {
    // Comes before the base class tears down, while the printer can still be reached. The test for
    // an open bill is needed because a cancel without one can raise a warning box that no script
    // answers.
    if (XPosBillOpen() == 1) XPOS_CANCELBILL(0, 0);  // a bill left open gives the printer back
    IssuedTest::TearDown();
  }

  // The document's lines as the receipt's own conversion makes them.
  std::vector<BILL_ITEM> Lines() {
    FPrnClass device;
    device.Construct();
    EXPECT_EQ(FPrnGetDefault(0, device), 1);
    FPrnBillClass bill;
    receipt::ItemsRead read;
    EXPECT_TRUE(receipt::ReadCountedItems(device, receipt::CurrentDocument(), bill, read));
    return std::vector<BILL_ITEM>(bill.M_NADDRESS(), bill.M_NADDRESS() + bill.M_NCNTITEMS());
  }

  int32_t Run(const Call& c, const std::vector<BILL_ITEM>& lines) {
    switch (c.kind) {
      case Call::Line:
      case Call::FirstLine:
        // Positions count from 1, so 1 is taken from index 0, and 0 stands for a null pointer.
        return XPOS_PRINTITEM(0, c.position == 0 ? nullptr : &lines[static_cast<std::size_t>(c.position - 1)],
                              c.kind == Call::FirstLine ? 1 : 0);
      case Call::End: return XPOS_ENDBILL(0, 0);
      case Call::Cancel: return XPOS_CANCELBILL(0, 0);
    }
    // Reached only by a kind outside the enumeration; no row expects -1, so it would show up as a
    // failure.
    return -1;
  }
};

// The detail after the bar is empty, leaving just the full stop; a real printer error puts its
// text there, as in "(krok 2).".
const std::string kNoBillText = std::string(receipt::kPrinterErrorText) + "|.";

// The look-up value decides how a call without an open bill ends. After 0 a further line reports
// that there is no default printer and a cancel is silent; after 1 both report a printer error;
// after 7 a line and an end answer 0 without a word.
std::vector<Sequence> Sequences() {
  using C = Call;
  const std::vector<std::string> cancelled = {"read_status", "open_bill", "cancel_bill"};
  // An end answers 0 when the payment is refused but 1 when the printer fails after approval, with
  // FISKALNY_OK left at 0. In that failing case the script has no change window, unlike the
  // receipt printed in one call.
  return {
      {"FurtherLineBeforeAnyLookUp", 0, {{C::Line, 1, 0}}, Warned(), {kNoDefaultPrinterText}, {}, "0"},
      {"FurtherLineWithoutAnOpenBill", 1, {{C::Line, 1, 0}}, Warned(), {receipt::kPrinterErrorText}, {}, "0"},
      {"LookUpOfNeitherAnswerIsSilent", 7, {{C::Line, 1, 0}, {C::End, 0, 0}}, Script(), {}, {}, "0"},
      {"NullLineIsRefused", 0, {{C::FirstLine, 0, 0}}, Warned(), {receipt::kNoPositionsText}, {}, "0"},
      {"FirstLinesAndTheEnd",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 1}},
       Change(Pays()),
       {},
       {"read_status", "open_bill", "print_item", "end_bill"},
       "1"},
      {"PaymentRefusedCancelsTheBill",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 0}},
       Script().Window(kPaymentWindow).Press("Esc"),
       {},
       {"read_status", "open_bill", "print_item", "cancel_bill"},
       "0"},
      {"CancelOfAnOpenBill", -1, {{C::FirstLine, 1, 1}, {C::Cancel, 0, 0}}, Script(), {}, cancelled, "0"},
      {"CancelWithoutAnOpenBill", 1, {{C::Cancel, 0, 0}}, Warned(), {kNoBillText}, {}, "0"},
      {"CancelBeforeAnyLookUpDoesNothing", 0, {{C::Cancel, 0, 0}}, Script(), {}, {}, "0"},
      {"LineAfterTheEndFindsNoBill",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 1}, {C::Line, 1, 0}},
       Warned(Change(Pays())),
       {receipt::kPrinterErrorText},
       {"read_status", "open_bill", "print_item", "end_bill"},
       "1"},
      {"CancelAfterTheEndCancelsNothing",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 1}, {C::Cancel, 0, 0}},
       Warned(Change(Pays())),
       {kNoBillText},
       {"read_status", "open_bill", "print_item", "end_bill"},
       "1"},
      {"FailedFirstLineCancelsItsBill",
       -1,
       {{C::FirstLine, 1, 0}, {C::Cancel, 0, 0}},
       Warned(Warned()),
       // the cancel finds no bill: the line's own cancel ended it
       {std::string(receipt::kPrinterErrorText) + "|Błąd mechanizmu drukującego (krok 2).", kNoBillText},
       cancelled,
       "0",
       "fail=open_bill:2\n"},
      {"EndFailingIsToldAndNotFiscal",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 1}},
       Warned(Pays()),
       {kNotFiscalizedText},
       {"read_status", "open_bill", "print_item", "end_bill", "read_status", "cancel_bill"},
       "0",
       "end_fail=1\n"},
      {"EndAnswerLostAfterPrintingCountsAsPrinted",
       -1,
       {{C::FirstLine, 1, 1}, {C::Line, 2, 1}, {C::End, 0, 1}},
       Change(Pays()),
       {},
       {"read_status", "open_bill", "print_item", "end_bill", "read_status", "cancel_bill"},
       "1",
       "fault=end:lost\n"},
  };
}

class PosSequence : public PosReceipt, public ::testing::WithParamInterface<Sequence> {};

TEST_P(PosSequence, AnswersAsTheHostExpects) {
  const Sequence& s = GetParam();
  Issue(testing::TwoLineCashDocument());
  const std::vector<BILL_ITEM> lines = Lines();
  // The rows refer to positions 1 and 2, so fewer lines would make Run index past the vector.
  ASSERT_EQ(lines.size(), 2u);
  // Set only after the lines are read, so that the faults meet the calls under test and not the
  // preparation.
  state_.Configure(s.faults);
  // Follows Lines, which looks the printer up itself; set earlier, the row's value might not be
  // the one the first call finds.
  if (s.lookUpBefore >= 0) SetLastFPrnFound(s.lookUpBefore);
  session_.Add(s.script);
  for (std::size_t i = 0; i < s.calls.size(); ++i) EXPECT_EQ(Run(s.calls[i], lines), s.calls[i].answer) << "call " << i;
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(BoxTexts(), s.boxes);
  EXPECT_EQ(Ops(), s.ops);
  EXPECT_EQ(Document("FISKALNY_OK"), s.fiscal);
  EXPECT_EQ(XPosBillOpen(), 0) << "no bill is left open after the end or the cancel";
  EXPECT_FALSE(Snapshot().billOpen);
}

INSTANTIATE_TEST_SUITE_P(Sequences, PosSequence, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosReceipt, TheEndApprovesTheDocumentAndKeepsTheFirstLinesCounter) {
  Issue(testing::TwoLineCashDocument());
  const std::vector<BILL_ITEM> lines = Lines();
  ASSERT_EQ(XPOS_PRINTITEM(0, &lines[0], 1), 1);
  // The bill stays open from the first line until the end or the cancel, and later calls rely on
  // this state.
  EXPECT_EQ(XPosBillOpen(), 1);
  ASSERT_EQ(XPOS_PRINTITEM(0, &lines[1], 0), 1);
  // The lines themselves show no windows, so the script is needed only from the end on.
  session_.Add(Change(Pays()));
  EXPECT_EQ(XPOS_ENDBILL(0, 0), 1);
  EXPECT_EQ(Document("ZATWIERDZONY || '|' || FISKALNY_OK || '|' || DOK_ZABLOKOWANY"), "1|1|1");
  EXPECT_EQ(Snapshot().receipts, 1);
  EXPECT_TRUE(Contains(Journal(), Document("NUMER_PARAGONU")));
  EXPECT_EQ(receipt::LastApprovedDocId(), 50);
  // The hold begun by the first line has to be released by the end; a leftover depth would keep
  // the printer occupied.
  EXPECT_EQ(FPrnHold::Depth(), 0) << "the end gave the printer back";
}

TEST_F(PosReceipt, ALineIsReadToItsCapacityNeverPast) {
  Issue(testing::TwoLineCashDocument());
  BILL_ITEM line = Lines()[0];
  // Both fields are filled to the last byte, so reading them as plain C strings would run on into
  // the neighbouring memory.
  std::memset(line.CNAME, 'A', sizeof line.CNAME);  // no terminating NUL
  std::memset(line.CUNIT, 'k', sizeof line.CUNIT);
  // The bill is deliberately left open here; TearDown cancels it.
  ASSERT_EQ(XPOS_PRINTITEM(0, &line, 1), 1);
  const auto calls = Calls();
  ASSERT_FALSE(calls.empty());
  BILL_ITEM sent{};
  // A first line makes open_bill the latest call, and its data holds the connection followed by
  // the line, so the line is found just past FPRN_CONNECT.
  std::memcpy(&sent, calls.back().data.data() + sizeof(FPRN_CONNECT), sizeof sent);
  // One character is given up for the terminator: a field of n bytes arrives as n - 1 letters.
  EXPECT_EQ(GetCString(sent.CNAME), std::string(sizeof line.CNAME - 1, 'A'));
  EXPECT_EQ(GetCString(sent.CUNIT), std::string(sizeof line.CUNIT - 1, 'k'));
}

// A card declined on the terminal at the end: the cashier is offered the whole receipt again.
class DeclinedCard : public PosReceipt, public ::testing::WithParamInterface<bool> {};

TEST_P(DeclinedCard, IsOfferedTheWholeReceiptAgain) {
  const bool yes = GetParam();
  UseTerminalPrinter();
  DocumentSpec doc = testing::TwoLineCashDocument();
  doc.paymentForm = "karta kredytowa";
  Issue(doc);
  const std::vector<BILL_ITEM> lines = Lines();
  state_.Configure("card=declined\n");
  // The card is accepted once the whole receipt is printed again.
  session_.SetTranscript([&](const std::string& shown) {
    // This window opens only when the whole receipt is printed again, because the first payment is
    // taken in the other window. With the answer "Nie" it never opens and the card stays declined.
    if (Contains(shown, "DlgCELTOEndBill")) state_.Configure("");
  });
  Script s = Script().Window(kPaymentWindow).Press("F10").Box("Korvel:Pytanie").Answer(yes ? "Tak" : "Nie");
  if (yes) s.Window(kPaymentWindow).Press("F10");
  session_.Add(s);
  ASSERT_EQ(XPOS_PRINTITEM(0, &lines[0], 1), 1);
  ASSERT_EQ(XPOS_PRINTITEM(0, &lines[1], 0), 1);
  // The answer is 1 with either reply: the document is approved, and only the fiscal flag tells
  // the two apart.
  EXPECT_EQ(XPOS_ENDBILL(0, 0), 1);
  EXPECT_TRUE(session_.ScriptDone());
  std::vector<std::string> expected = {"read_status", "open_bill", "print_item", "end_bill", "read_status",
                                       "cancel_bill"};
  // The declined bill is cancelled before anything is repeated, so the new receipt, sent as one
  // print_bill, cannot collide with an open one.
  if (yes) expected.insert(expected.end(), {"print_nofisc", "read_status", "print_bill"});
  EXPECT_EQ(Ops(), expected);
  EXPECT_EQ(Document("FISKALNY_OK"), yes ? "1" : "0");
  EXPECT_EQ(Snapshot().receipts, yes ? 1 : 0);
  EXPECT_FALSE(Snapshot().billOpen);
  bool asked = false;
  // The script matched the box by its title alone, so its text is checked here, among all the
  // boxes shown.
  for (const tk::BoxRecord& b : session_.Boxes()) asked |= b.text == pay::kAuthorizationFailed;
  EXPECT_TRUE(asked);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedCard, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

}  // namespace
}  // namespace kv
