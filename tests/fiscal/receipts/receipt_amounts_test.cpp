// A stored document the receipt cannot fiscalize because of its amounts or VAT codes: refused
// end to end before the printer is asked for anything, with the warning shown, the lock
// released and the document left unfiscalized.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal/receipts/due.h"
#include "fiscal/receipts/positions.h"
#include "fiscal/receipts/receipt_stored.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

// The positions are changed after the document was summed: the host's own sum refuses them too.
struct RefusedCase {
  const char* name;
  const char* change;  // SET clause on the document's positions (articles 4 and 6)
  const char* where;   // which of them
  std::string warning;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

const RefusedCase kRefusedCases[] = {
    {"VatCodeWithoutARate", "KOD_VAT = 'XX'", "ID_ARTYKULU = 6", receipt::UnknownVatRateText("XX")},
    {"VatCodeBlank", "KOD_VAT = ''", "ID_ARTYKULU = 6", receipt::UnknownVatRateText("")},
    {"PriceBeyondTheRange", "CENA_BRUTTO = 1e13", "ID_ARTYKULU = 4", receipt::kAmountOutOfRangeText},
    {"PriceOf1e308", "CENA_BRUTTO = 1e308", "ID_ARTYKULU = 4", receipt::kAmountOutOfRangeText},
    {"NegativePriceOf1e308", "CENA_BRUTTO = -1e308", "ID_ARTYKULU = 4", receipt::kAmountOutOfRangeText},
    {"QuantityBeyondTheRange", "ILOSC = 1e14", "ID_ARTYKULU = 4", receipt::kAmountOutOfRangeText},
    // each factor fits, their product does not
    {"LineValueBeyondTheRange", "ILOSC = 1e7, CENA_BRUTTO = 1e7", "ID_ARTYKULU = 4", receipt::kAmountOutOfRangeText},
    {"TwoLinesWhoseSumIsBeyondTheRange", "ILOSC = 1, RABAT = 0, CENA_BRUTTO = 5e12", "1 = 1",
     receipt::kAmountOutOfRangeText},
    {"NegativeLinesBeyondTheRange", "ILOSC = -1, RABAT = 0, CENA_BRUTTO = 5e12", "1 = 1",
     receipt::kAmountOutOfRangeText},
};

class RefusedReceipt : public testing::ReceiptTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedReceipt, NothingIsPrintedAndTheLockIsReleased) {
  const RefusedCase& c = GetParam();
  AddDocument(testing::TwoLineCashDocument());
  Exec(std::string("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ") + c.change + " where ID_DOK_HANDLOWEGO = 50 and " +
       c.where);
  session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
  EXPECT_EQ(XPRINTFISCALBILL(0, 50), 0);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.warning}));
  EXPECT_TRUE(Ops().empty()) << "the printer was not asked";
  EXPECT_EQ(Snapshot().receipts, 0);
  EXPECT_EQ(Value("select FISKALNY_OK || '|' || ifnull(SEMAFOR, 'NULL') || '|' || FLAGA_STANU from "
                  "DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"),
            "0|NULL|0");
}

INSTANTIATE_TEST_SUITE_P(Amounts, RefusedReceipt, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same document with rates that exist prints: the refusal is the code's, not the road's.
class KnownRates : public testing::ReceiptTest {};

TEST_F(KnownRates, AZeroRateIsARateAndPrints) {
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA, OPIS, AKTYWNA) values ('Z0', 0, 'zero', 1)");
  DocumentSpec doc = testing::TwoLineCashDocument();
  doc.positions[1].vat = "Z0";
  AddDocument(doc);
  SetParameter("OknoReszty", "u", "Nie");
  EXPECT_EQ(XPRINTFISCALBILL(0, 50), 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(Ops(), (std::vector<std::string>{"read_status", "open_bill", "end_bill"}));
}

// A stored value of the document itself beyond range (its gross value) is refused in the
// worker's own words: the binding and the lock are given back, nothing is printed.
TEST_F(KnownRates, AStoredGrossBeyondTheRangeIsRefusedAndUnlocked) {
  AddDocument(testing::TwoLineCashDocument());
  Exec("update DOKUMENT_HANDLOWY set WARTOSC_BRUTTO = 1e300 where ID_DOKUMENTU_HANDLOWEGO = 50");
  session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
  EXPECT_EQ(XPRINTFISCALBILL(0, 50), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{receipt::kAmountOutOfRangeText}));
  for (const std::string& op : Ops()) EXPECT_NE(op, "open_bill") << "nothing printed";
  EXPECT_EQ(Snapshot().receipts, 0);
  EXPECT_EQ(Value("select FISKALNY_OK || '|' || ifnull(SEMAFOR, 'NULL') || '|' || FLAGA_STANU from "
                  "DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"),
            "0|NULL|0");
}

// The document's number goes into the final update as a literal; a NUL byte in it would cut the
// statement short. The statement is not sent, and the cashier is told.
TEST_F(KnownRates, ANumberHoldingANulByteIsNeverWrittenCutShort) {
  AddDocument(testing::TwoLineCashDocument());
  Exec("update DOKUMENT_HANDLOWY set NUMER = 'PA/' || char(0) || '50' where ID_DOKUMENTU_HANDLOWEGO = 50");
  ASSERT_EQ(Value("select hex(NUMER) from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "50412F003530");
  SetParameter("OknoReszty", "u", "Nie");
  session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
  XPRINTFISCALBILL(0, 50);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find(kRefusedLiteralText), std::string::npos) << boxes[0];
  EXPECT_EQ(Value("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "0")
      << "nothing was written from a statement cut short";
}

}  // namespace
}  // namespace kv
