#pragma once
// The document being issued at the till, on the receipt's real layers: stored unapproved, then
// fetched into the calling thread's DOKUMENT_HANDLOWY buffer (with its type in the type
// buffer), as the host's sales window holds it when it calls the receipt.
#include <string>
#include <vector>

#include "fiscal/kvfprn.h"
#include "fiscal/receipts/approval.h"
#include "fiscal/receipts/document.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv::testing {

inline constexpr const char* kPaymentWindow = "Zatwierdzenie paragonu";
inline constexpr const char* kChangeWindow = "Paragon zatwierdzony";

class IssuedTest : public ReceiptTest {
 public:
  void SetUp() override {
    ReceiptTest::SetUp();
    receipt::SetLastApprovedDocId(0);  // each test's document is approved afresh
    SetParameter("FIFO_LIFO", "s", "FIFO");
    // A printer that does not answer is asked once: the tests need no second's wait.
    FPrnCurrentSettings()->Update("Fiscal", "FiscalStatusTries", "1");
  }

  // Stores the document unapproved and holds it in the thread's buffers.
  void Issue(const DocumentSpec& d) {
    AddDocument(d);
    Exec("update DOKUMENT_HANDLOWY set ZATWIERDZONY = 0, ID_PRACOWNIKA = 2, UWAGI = 'Na miejscu', ODEBRAL = "
         "'Jan O''Brien' where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(d.id));
    Hold(d.id);
  }
  void Hold(int64_t id) {
    ASSERT_TRUE(receipt::FetchDocument(static_cast<int32_t>(id)));
    TableFile& type = TYP_DOKUMENTU_HANDLOWEGO();
    ASSERT_TRUE(type.IsOpen() || type.Open());
    type.Record().SetLong("ID_TYPU", DOKUMENT_HANDLOWY().Record().GetLong("ID_TYPU"));
    ASSERT_TRUE(type.Fetch("TDH:PK_TYP_DOKUMENTU_HANDLOWEGO"));
  }
  // The printer of this computer with the payment terminal.
  void UseTerminalPrinter() { Exec("update ECR set OPCJE = 1 + 2 + 8 + 256 where ID_ECR = 1"); }

  std::string Document(const std::string& columns, int64_t id = 50) {
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  // The statements of the receipt itself: the default printer's look-up is the registry's.
  static std::vector<std::string> Own(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& s : sent)
      if (s.find("ECRINI") == std::string::npos && s.rfind("UPDATE ECR ", 0) != 0) out.push_back(s);
    return out;
  }
};

}  // namespace kv::testing
