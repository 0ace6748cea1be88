// The fiscal invoice of a stored document on the seeded database, the headless toolkit and the
// simulated printer: which printers print it, the buyer's lines, the invoice fields and the
// payment term as the server gets them, the questions, and every way it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

// The value of ID_TYPU that turns the cash document of the shared fixture into an invoice;
// Invoice() puts it in place of that document's own type.
constexpr int64_t kInvoiceType = 2;  // "FV"
constexpr int64_t kWholesaler = 2;   // Hurtownia Ziarenko, with a tax number
constexpr const char* kInvoiceWindow = "Zatwierdzenie wydruku faktury";
// Bits of ECR.OPCJE, so they are added together. The last two make 1024 + 2048 = 3072, which is
// 0xC00, the mask that the tests put on NFLAGS.
constexpr uint32_t kOptionInvoice = 16, kOptionInfo = 1024, kOptionSignature = 2048;

// Scripts the confirmation window: the amount goes into WPLATA with a decimal comma and F10
// accepts it. The default 100,00 is above the 59.02 that payment_test.cpp gets as the due of the
// same two-line document.
Script Pays(const char* amount = "100,00") { return Script().Window(kInvoiceWindow).Type("WPLATA", amount).Press("F10"); }
// Appends one warning box, closed with OK, to the steps passed in, so it can follow a window or
// stand alone.
Script Warned(Script s = Script()) { return s.Box(testing::kWarningTitle).Answer("OK"); }

// Shared ground for the tests below: they choose the printer, store the document, queue the
// answers to the windows, call the print function, and only then read the document and the decoded
// printer calls.
class FiscalInvoice : public testing::ReceiptTest {
 public:
  // The default printer of the test computer as a printer of the type with the options.
  void UsePrinter(uint32_t type, uint32_t options = kOptionInvoice) {
    // Rewrites the row of printer 1 in place, so it has to run before the call that looks the
    // printer up.
    Exec("update ECR set ID_TYPU = " + SqlLiteral(static_cast<int64_t>(type)) +
         ", OPCJE = " + SqlLiteral(static_cast<int64_t>(options)) + " where ID_ECR = 1");
    // The key has to change together with the type in the table; type 232 gives "T232-C1".
    printerKey_ = "T" + std::to_string(type) + "-C1";
  }
  // Starts from the two-line cash document and replaces only what makes it an invoice. The number
  // follows from the id, so 90 gives FV/90/2024, the text the tests look for in the fields and in
  // the journal.
  static DocumentSpec Invoice(int64_t id = 90) {
    DocumentSpec d = testing::TwoLineCashDocument();
    d.id = id;
    d.type = kInvoiceType;
    d.number = "FV/" + std::to_string(id) + "/2024";
    d.contractor = kWholesaler;
    return d;
  }
  std::string Document(const std::string& columns, int64_t id = 90) {
    // The columns go into the select as they stand, so a caller can join several into one string
    // with '|'. A column that may be NULL needs ifnull there, because || with a NULL operand gives
    // NULL for the whole string.
    return Value("select " + columns + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  testing::OpenBillCall OpenBill() {
    // The list is kept in a local because the call found is handed back as a pointer; decoding is
    // done before the list goes out of scope.
    const auto calls = Calls();
    const printer::LoggedCall* call = testing::FindCall(calls, "open_bill");
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns one. The empty struct returned below lets the caller go on to its own checks
    // without a null pointer.
    EXPECT_NE(call, nullptr) << "no bill was opened";
    return call ? testing::DecodeOpenBill(*call) : testing::OpenBillCall{};
  }
  // Works as OpenBill() does, for the closing call. The decoded result holds both the footer lines
  // (end) and the totals (total).
  testing::EndBillCall EndBill() {
    const auto calls = Calls();
    const printer::LoggedCall* call = testing::FindCall(calls, "end_bill");
    EXPECT_NE(call, nullptr) << "no end of bill was sent";
    return call ? testing::DecodeEndBill(*call) : testing::EndBillCall{};
  }
};

// Which printers print invoices, and where each puts the buyer.
struct TypeCase {
  const char* name;
  uint32_t type;
  uint32_t options;
  // Expected from both ISINVOICEFPRN and XPRINTFISCALINVOICE, so the question and the printing
  // have to agree.
  int32_t prints;
  bool footerBuyer;  // the buyer also in the six footer lines
};

class InvoicePrinterTypes : public FiscalInvoice, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(InvoicePrinterTypes, DecideTheInvoiceAndTheBuyerLines) {
  const TypeCase& c = GetParam();
  UsePrinter(c.type, c.options);
  AddDocument(Invoice());
  // 7 is planted so that a write by ISINVOICEFPRN would show. The printing call below has to
  // replace it with 1, even for a printer that prints no invoices.
  SetLastFPrnFound(7);
  EXPECT_EQ(ISINVOICEFPRN(), c.prints);
  EXPECT_EQ(LastFPrnFound(), 7) << "the question leaves the last look-up's answer alone";
  EXPECT_TRUE(Ops().empty()) << "the question binds nothing";
  // The window is scripted only where an invoice is printed; otherwise the call has to return 0
  // without opening one.
  if (c.prints == 1) session_.Add(Pays());
  EXPECT_EQ(XPRINTFISCALINVOICE(0, 90), c.prints);
  EXPECT_EQ(LastFPrnFound(), 1);
  EXPECT_TRUE(BoxTexts().empty());
  if (c.prints == 0) {
    EXPECT_TRUE(Ops().empty()) << "a printer without invoices is not bound";
    EXPECT_EQ(Document("FISKALNY_OK"), "0");
    return;
  }
  // The two bars stand side by side because NUMER_PARAGONU is an empty string: "1", "|", "", "|",
  // "NULL".
  EXPECT_EQ(Document("FISKALNY_OK || '|' || NUMER_PARAGONU || '|' || ifnull(SEMAFOR, 'NULL')"), "1||NULL")
      << "fiscal, no receipt number, unlocked";
  EXPECT_EQ(Snapshot().invoices, 1);

  const FPRN_BILLHEAD head = OpenBill().head;
  EXPECT_EQ(head.NINVOICEMODE, 1u);
  EXPECT_EQ(head.NCNTLINES, 1u);
  EXPECT_EQ(GetCString(head.CLINE1), "FV/90/2024");
  EXPECT_EQ(GetCString(head.CLINE2), "526-104-08-28");
  EXPECT_EQ(GetCString(head.CLINE3), "Hurtownia Spożywcza Ziarenko Sp. z o.o.");
  // Street and town travel in one header field parted by CR LF, whereas the footer below has a
  // line for each.
  EXPECT_EQ(GetCString(head.CLINE4), "ul. Polna 12\r\nKraków 30-001");
  // Only the end of the field is compared: the payment form has to be its last line, whatever
  // stands before it.
  EXPECT_TRUE(GetCString(head.CLINE5).ends_with("\r\ngotówka")) << GetCString(head.CLINE5);
  const FPRN_BILLEND end = EndBill().end;
  const std::vector<std::string> footer = {GetCString(end.CLINE1), GetCString(end.CLINE2), GetCString(end.CLINE3),
                                           GetCString(end.CLINE4), GetCString(end.CLINE5), GetCString(end.CLINE6)};
  // Five lines are filled, in the order short name, full name, street, town, tax number, and the
  // sixth stays empty.
  const std::vector<std::string> buyer = {"Hurtownia Ziarenko", "Hurtownia Spożywcza Ziarenko Sp. z o.o.",
                                          "ul. Polna 12", "Kraków 30-001", "526-104-08-28", ""};
  if (c.footerBuyer) {
    EXPECT_EQ(footer, buyer);
  } else {
    EXPECT_NE(footer[0], buyer[0]);
  }

  // On the paper: the buyer under the invoice's number, and in the footer where it was sent.
  const std::string journal = Journal();
  // The later searches start at this position, so a tax number or town printed above the invoice
  // number does not count.
  const std::size_t number = journal.find("nr FV/90/2024");
  ASSERT_NE(number, std::string::npos) << journal;
  const std::size_t nip = journal.find("526-104-08-28", number);
  EXPECT_NE(nip, std::string::npos) << journal;
  EXPECT_NE(journal.find("Kraków 30-001", number), std::string::npos) << journal;
  // The short name is sent in the footer only. The full name in the header has another word in the
  // middle and does not contain it, so finding the short name proves that the footer was printed.
  EXPECT_EQ(journal.find("Hurtownia Ziarenko") != std::string::npos, c.footerBuyer) << journal;
}

// Type 202 has the invoice option and still answers 0, so the option alone is not enough. Types
// 232 and 262 both print, but only 232 repeats the buyer in the footer.
const TypeCase kTypeCases[] = {
    {"Type237WithoutTheOption", 237, 0, 0, false},
    {"Type232", 232, kOptionInvoice, 1, true},
    {"Type262", 262, kOptionInvoice, 1, false},
    {"Type202NotAnInvoicePrinter", 202, kOptionInvoice, 0, false},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Invoice, InvoicePrinterTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiscalInvoice, ALongNumberIsCutTo31CharactersEverywhere) {
  UsePrinter(232);
  DocumentSpec d = Invoice();
  // 3 + 40 + 5 = 48 characters. The first 31 are "FV/" and 28 nines, so the year is lost from the
  // printed number. The text is plain ASCII, so substr counts bytes and characters alike.
  d.number = "FV/" + std::string(40, '9') + "/2024";
  AddDocument(d);
  session_.Add(Pays());
  ASSERT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  const std::string cut = d.number.substr(0, 31);
  const FPRN_BILLHEAD head = OpenBill().head;
  EXPECT_EQ(GetCString(head.CNOINVOICE), cut);
  EXPECT_EQ(GetCString(head.CLINE1), cut);
  // The closing call has to carry the same cut number as the header.
  EXPECT_EQ(GetCString(EndBill().total.CNOBILL), cut);
  EXPECT_EQ(Document("NUMER"), d.number) << "the document keeps its number";
}

TEST_F(FiscalInvoice, BothOptionsSendInfoAndSignatures) {
  UsePrinter(232, kOptionInvoice + kOptionInfo + kOptionSignature);
  AddDocument(Invoice());
  // Runs after AddDocument because it updates the stored row. The employee is set to 1 so that the
  // issuer's signature has a known source.
  Exec("update DOKUMENT_HANDLOWY set INFORMACJA = 'Dostawa na rampę', ODEBRAL = 'Anna Nowak', ID_PRACOWNIKA = 1 "
       "where ID_DOKUMENTU_HANDLOWEGO = 90");
  const std::string issuer = Value("select IMIE_1 || ' ' || NAZWISKO from PRACOWNIK where ID_PRACOWNIKA = 1");
  // Without this check an empty name would equal a signature that was never sent, and the
  // comparison below would prove nothing.
  ASSERT_FALSE(Trim(issuer).empty());
  session_.Add(Pays());
  ASSERT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  const FPRN_BILLHEAD head = OpenBill().head;
  // Both option bits turn up in NFLAGS at the positions they have in OPCJE.
  EXPECT_EQ(head.NFLAGS & 0xC00u, 3072u);
  EXPECT_EQ(GetCString(head.CINVOICEINFO), "Dostawa na rampę");
  EXPECT_EQ(GetCString(head.CSIGNISSUEINVOICE), issuer);
  EXPECT_EQ(GetCString(head.CSIGNRECEIVEINVOICE), "Anna Nowak");
}

TEST_F(FiscalInvoice, WithoutTheOptionsNothingOfThemIsSent) {
  UsePrinter(232);
  AddDocument(Invoice());
  // The texts are present in the document, so the empty fields below come from the printer's
  // options and not from missing data.
  Exec("update DOKUMENT_HANDLOWY set INFORMACJA = 'Dostawa na rampę', ODEBRAL = 'Anna Nowak' "
       "where ID_DOKUMENTU_HANDLOWEGO = 90");
  session_.Add(Pays());
  ASSERT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  const FPRN_BILLHEAD head = OpenBill().head;
  EXPECT_EQ(head.NFLAGS & 0xC00u, 0u);
  EXPECT_EQ(GetCString(head.CINVOICEINFO), "");
  EXPECT_EQ(GetCString(head.CSIGNRECEIVEINVOICE), "");
}

// The payment term on a transfer: on a type-260 printer only, counted from the date the setting
// names.
struct TermCase {
  const char* name;
  uint32_t type;
  const char* countsFrom;  // TermPlatOdDaty
  int saleDaysBefore;      // the sale date this many days before the issue date
  const char* payment;
};

class TransferTerm : public FiscalInvoice, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TransferTerm, IsAddedToThePaymentForm) {
  const TermCase& c = GetParam();
  UsePrinter(c.type);
  SetParameter("TermPlatOdDaty", "s", c.countsFrom);
  DocumentSpec d = Invoice();
  d.paymentForm = "przelew";
  d.dueDays = 14;
  AddDocument(d);
  // Moves the sale date back and leaves the issue date as stored. A plain subtraction does it,
  // with the dates taken as counts of days.
  Exec("update DOKUMENT_HANDLOWY set DATA_SPRZEDAZY = DATA_WYSTAWIENIA - " + SqlLiteral(c.saleDaysBefore) +
       " where ID_DOKUMENTU_HANDLOWEGO = 90");
  // No amount is typed for a transfer; F10 alone accepts the window.
  session_.Add(Script().Window(kInvoiceWindow).Press("F10"));
  ASSERT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  EXPECT_EQ(GetCString(EndBill().total.CPAYMENT), c.payment);
}

// The term runs to the due date, 14 days after issue. Counted from a sale 2 days before the issue
// it is 14 + 2 = 16 days; counted from the issue date the earlier sale changes nothing. Type 232
// sends the bare form.
const TermCase kTermCases[] = {
    {"Type260FromTheIssueDate", 260, "Wystawienia", 2, "przelew 14 dni"},
    {"Type260FromTheSaleDate", 260, "Sprzedaży", 2, "przelew 16 dni"},
    {"Type232LeavesTheFormAlone", 232, "Wystawienia", 0, "przelew"},
};

INSTANTIATE_TEST_SUITE_P(Invoice, TransferTerm, ::testing::ValuesIn(kTermCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiscalInvoice, TheSecondInvoiceAsksBeforeItPrintsAgain) {
  UsePrinter(232);
  AddDocument(Invoice());
  session_.Add(Pays());
  ASSERT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  const std::string reprint =
      "Do tego dokumentu drukowano już fakturę lub paragon na drukarce fiskalnej - FV/90/2024|Czy chcesz wydrukować "
      "go ponownie?";
  // No payment window is scripted after "Nie": the refusal has to end the call before one opens.
  session_.Add(Script().Box(testing::kQuestionTitle).Answer("Nie"));
  EXPECT_EQ(XPRINTFISCALINVOICE(0, 90), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{reprint}));
  EXPECT_EQ(Snapshot().invoices, 1) << "declined: nothing printed";
  // The steps are queued in the order the dialogs appear: first the question, then the payment
  // window.
  session_.Add(Script().Box(testing::kQuestionTitle).Answer("Tak").Window(kInvoiceWindow).Type("WPLATA", "100,00").Press("F10"));
  EXPECT_EQ(XPRINTFISCALINVOICE(0, 90), 1);
  EXPECT_EQ(Snapshot().invoices, 2);
}

TEST_F(FiscalInvoice, ANetPricedDocumentIsAskedFirst) {
  UsePrinter(232);
  DocumentSpec d = Invoice();
  d.pricingBasis = "Netto";
  AddDocument(d);
  session_.Add(Script().Box(testing::kQuestionTitle).Answer("Nie"));
  EXPECT_EQ(XPRINTFISCALINVOICE(0, 90), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Dokument wystawiony jest w trybie netto, natomiast fakture na drukarce fiskalnej zostanie "
                            "obliczona w trybie brutto.|Czy na pewno chcesz wydrukować fakture na drukarce fiskalnej ?"}));
  EXPECT_EQ(Snapshot().invoices, 0);
  // A refusal must not leave the document locked.
  EXPECT_EQ(Document("ifnull(SEMAFOR, 'NULL')"), "NULL");
}

// Every way the invoice stops: what is shown, the answer, and the document's fiscal state.
struct StopCase {
  // Also steers the test: the case named UnknownDocument asks for an id that was not stored.
  const char* name;
  const char* printerConfig;
  const char* sql;  // run once the document is stored
  Script script;
  int32_t result;
  std::vector<std::string> shown;  // exact texts; a text ending in '|' is a prefix
  const char* fiscal;
  // The default lets a row leave this field out; only the case with a foreign lock gives its own
  // value.
  const char* lock = "NULL";  // SEMAFOR afterwards
};

class InvoiceStops : public FiscalInvoice, public ::testing::WithParamInterface<StopCase> {};

TEST_P(InvoiceStops, AsTheCaseSays) {
  const StopCase& c = GetParam();
  UsePrinter(232);
  AddDocument(Invoice());
  // Runs after the document is stored, so the updates find their row and the trigger cannot
  // disturb the storing.
  if (*c.sql) {
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(c.sql)) << c.sql;
  }
  state_.Configure(c.printerConfig);
  session_.Add(c.script);
  // One warning is queued for each expected text, after the case's own steps, so a box has to come
  // after the window it follows.
  for (std::size_t i = 0; i < c.shown.size(); ++i) session_.Add(Warned());
  // The name is compared through std::string, as == on two char pointers would compare addresses.
  // Id 91 does not exist; the checks below still read document 90, which has to stay untouched.
  EXPECT_EQ(XPRINTFISCALINVOICE(0, c.name == std::string("UnknownDocument") ? 91 : 90), c.result);
  const std::vector<std::string> shown = BoxTexts();
  // ASSERT, because the loop below indexes both lists by the same position.
  ASSERT_EQ(shown.size(), c.shown.size()) << ::testing::PrintToString(shown);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The bar itself belongs to the prefix, so the shown text must have a further part after the
    // common error text.
    if (c.shown[i].ends_with("|"))
      EXPECT_TRUE(shown[i].starts_with(c.shown[i])) << shown[i];
    else
      EXPECT_EQ(shown[i], c.shown[i]);
  }
  EXPECT_EQ(Document("FISKALNY_OK || '|' || NUMER_PARAGONU"), c.fiscal);
  EXPECT_EQ(Document("ifnull(SEMAFOR, 'NULL')"), c.lock) << "unlocked, or left as another user holds it";
  // The printer's own count has to agree with the answer, not with the flag in the database.
  EXPECT_EQ(Snapshot().invoices, c.result == 1 ? 1 : 0);
}

// Up to the closing of the invoice a failure gives 0 and leaves the flag at 0. Once it is printed
// the answer is 1, even if something fails later: in FlagUpdateFails the trigger aborts the update
// that sets FISKALNY_OK, so the database's text is shown and the flag stays 0, yet the result is 1
// and one invoice is counted. In HeldByAnotherUser the lock value 2 has to survive the call.
const StopCase kStopCases[] = {
    {"CancelledInTheWindow", "", "", Script().Window(kInvoiceWindow).Press("Esc"), 0, {}, "0|"},
    {"CancelledAndTheCancelFails", "fault=cancel:refuse\n", "", Script().Window(kInvoiceWindow).Press("Esc"), 0,
     {receipt::kPrinterErrorText}, "0|"},
    {"ItemsJobFails", "fault=open:refuse\n", "", Script(), 0, {std::string(receipt::kPrinterErrorText) + "|"}, "0|"},
    {"EndJobFails", "fault=end:refuse\n", "", Pays(), 0, {receipt::kPrinterErrorText}, "0|"},
    // The printer closed the invoice and its answer was lost: its counter tells it printed.
    {"EndAnswerLost", "fault=end:lost\n", "", Pays(), 1, {}, "1|"},
    {"PowerLostAfterTheEnd", "power_loss=1\n", "", Pays(), 1, {}, "1|"},
    {"BindFails", "bind_fail=1\n", "", Script(), 0, {receipt::kBindFailedText}, "0|"},
    {"DocumentCheck", "", "update DOKUMENT_HANDLOWY set RODZAJ_DOKUMENTU = 1 where ID_DOKUMENTU_HANDLOWEGO = 90",
     Script(), 0, {"Nie można drukować paragonu do dokumentu nierejestrowanego!"}, "0|"},
    {"HeldByAnotherUser", "", "update DOKUMENT_HANDLOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = 90", Script(),
     0, {receipt::kLockedText}, "0|", "2"},
    {"UnknownDocument", "", "", Script(), 0, {receipt::kPrinterErrorText}, "0|"},
    {"FlagUpdateFails", "",
     "create trigger noflag before update of FISKALNY_OK on DOKUMENT_HANDLOWY when new.FISKALNY_OK = 1 begin "
     "select raise(abort, 'brak flagi'); end",
     Pays(), 1, {"brak flagi"}, "0|"},
};

INSTANTIATE_TEST_SUITE_P(Invoice, InvoiceStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
