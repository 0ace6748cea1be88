#pragma once
// The payment windows on the real layers: the receipt's fixture (demo database, library started,
// headless toolkit, simulated printer), with currencies of known rates and the document being
// issued in the thread's DOKUMENT_HANDLOWY buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "fiscal/receipts/document.h"
#include "fiscal/windows/payment_dialog.h"
#include "fiscal/windows/payment_model.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv::testing {

// A cash document of 100.00 for the retail contractor.
inline DocumentSpec HundredDocument() {
  DocumentSpec d;
  d.positions = {{6, 1, 100.00, "23", "szt."}};
  return d;
}

class PaymentTest : public ReceiptTest {
 public:
  void SetUp() override {
    ReceiptTest::SetUp();
    // Currencies of round rates besides the demo's: three for one, one of four places, a
    // rate for 100 units, and one that has never had a rate.
    AddCurrency("XTR", 1, "3");
    AddCurrency("XTQ", 1, "4.1234");
    AddCurrency("XHU", 100, "1.09");
    AddCurrency("XNR", 1, nullptr);
  }

  void AddCurrency(const std::string& symbol, int units, const char* average) {
    Exec("insert into WALUTY (SYM_WALUTY, NAZWA, MNOZNIK_WALUTY, NUMER) values (" + SqlText(symbol) + ", " +
         SqlText(symbol) + ", " + SqlLiteral(units) + ", 0)");
    if (average)
      Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values (" + SqlText(symbol) + ", " +
           SqlLiteral(hostdb::TodayDayNumber() - 1) + ", " + average + ")");
  }

  // Stores the document and fetches it into the thread's buffer, as the receipt has.
  void Load(const DocumentSpec& d) {
    AddDocument(d);
    ASSERT_TRUE(receipt::FetchDocument(static_cast<int32_t>(d.id)));
  }

  pay::DocumentFields Fields() const { return CurrentPaymentDocument(); }

  int CurrencyRows(int64_t document = 50) {
    return std::stoi(Value("select count(*) from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = " +
                           SqlLiteral(document)));
  }
  void AddCurrencyRow(const std::string& symbol, const char* amount, const char* rate, const char* home,
                      int64_t document = 50) {
    Exec("insert into ZAPLATA_WIELO_WAL (ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL, KWOTA) values (" +
         SqlLiteral(document) + ", " + amount + ", " + SqlText(symbol) + ", " + rate + ", " + home + ")");
  }
};

}  // namespace kv::testing
