#pragma once
// A receipt on the real layers: a temporary host database with the demo company (its fiscal
// printer bound to the test computer), the library started as the host starts it, the headless
// toolkit with its scripted cashier and the test clock, and the simulated printer in a state
// folder of its own. Documents of a test are added with their positions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/module/kvfprn_main.h"
#include "common/decimal.h"
#include "common/text.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/printer/sim/printer.h"
#include "platform/toolkit/session.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/support/temp_host_db.h"

namespace kv::testing {

inline constexpr const char* kReceiptComputer = "TESTPC";
inline constexpr const char* kWarningTitle = "Korvel: Ostrzeżenie";
inline constexpr const char* kQuestionTitle = "Korvel: Pytanie";
inline constexpr const char* kBillDialog = "Drukarki fiskalne - transmisja danych";

struct PositionSpec {
  int64_t article;
  double quantity;
  double price;            // gross unit price
  std::string vat;
  std::string unit;
  double discount = 0;     // RABAT
  double discount2 = 0;    // RABAT2
  std::string name{};      // empty: the article's
  char kind = 'R';
  std::string opis{};
};

struct DocumentSpec {
  int64_t id = 50;
  int64_t type = 1;  // "PA"
  std::string number = "PA/50/2024";
  std::string paymentForm = "gotówka";
  int64_t contractor = 1;
  int dueDays = 0;
  int kind = 0;
  double advances = 0;
  int64_t settlement = 0;
  int settlementRefused = 0;
  int fiscal = 0;
  std::string receiptNumber{};
  std::string pricingBasis = "Brutto";
  int marker = 0;
  bool warehouseDocument = true;
  std::vector<PositionSpec> positions;
};

// An exact amount written as text.
inline Decimal D(const char* text) { return *Decimal::Parse(text); }

// A device object of the type, as the conversion and the totals read it.
inline FPrnClass Printer(uint32_t type, uint32_t printsDiscounts = 1) {
  FPrnClass d;
  d.M_NTYPE = type;
  d.M_LPRNDISCOUNT = printsDiscounts;
  return d;
}

// The main road's document: a discounted line and a fractional quantity, paid in cash.
inline DocumentSpec TwoLineCashDocument() {
  DocumentSpec d;
  d.positions = {{4, 0.755, 32.90, "5", "kg"}, {6, 2, 18.99, "23", "szt.", -10}};
  return d;
}

class ReceiptTest : public ::testing::Test {
 public:
  virtual Backend BackendOfTest() const { return Backend::Sqlite; }

  void SetUp() override {
    ::setenv("CLIENTNAME", kReceiptComputer, 1);
    hostdb::DemoOptions options;
    options.articleCount = 20;
    options.secondWarehouseShare = 0;
    options.computerName = kReceiptComputer;
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvreceipt", 1, &options, BackendOfTest()));
    if (IsSkipped()) return;
    dir_ = db_.dir();
    HostGlobals g = Glo();
    g.LOCALPATH = dir_;
    g.TOOLTIPTYPE = 2;  // every window registers: the windows met, in order
    SetHostGlobals(g);
    StartLibrary();
    // The printer of the main road prints the system number in its fifth footer line.
    Exec("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1");
    session_.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session_.SetIdleLimit(std::chrono::seconds(10));
    tk::SetClock(&clock_);
  }

  void TearDown() override {
    tk::SetClock(nullptr);
    EXPECT_EQ(FPrnHold::Depth(), 0) << "the printer was released";
    db_.Remove();
  }

  // The host starts the library once, with objects that live as long as the process.
  static void StartLibrary() {
    static ErrorClass hostError;
    static IniClass hostIni;
    kvfprnInit(&hostError, &hostIni);
  }

  void Exec(const std::string& statement) {
    ASSERT_EQ(EXECSQL(statement), 0) << statement << ": " << FileError();
    CLOSESQL();
  }

  std::string Value(const std::string& query) {
    EXPECT_EQ(EXECSQL(query), 0) << query << ": " << FileError();
    std::string v;
    if (NextSqlRow()) v = std::string(VAX().Column(1));
    CLOSESQL();
    return v;
  }

  void SetParameter(const std::string& key, const std::string& level, const std::string& value) {
    Exec("delete from PARAMETR_KONF where KLUCZ = " + SqlText(key) + " and POZIOM = " + SqlText(level));
    Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values (" + SqlText(key) + ", " +
         SqlText(level) + ", " + (level == "u" ? "1" : "0") + ", " + SqlText(value) + ")");
  }

  // Stores the document, its warehouse document and positions, and sums it as the host does.
  void AddDocument(const DocumentSpec& d) {
    const std::string id = SqlLiteral(d.id);
    const std::string today = SqlLiteral(hostdb::TodayDayNumber());
    Exec("insert into DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, "
         "NUMER_PARAGONU, FISKALNY_OK, FORMA_PLATNOSCI, DATA_DOKUMENTU, DATA_WYSTAWIENIA, DATA_SPRZEDAZY, "
         "TERMIN_PLAT, ID_KONTRAHENTA, ID_PLATNIKA, ID_UZYTKOWNIKA, LICZONY_OD, RODZAJ_DOKUMENTU, "
         "WARTOSC_ZALICZKI, ID_DOKUMENTU_ROZLICZENIA, ZAKAZ_PARAGONU_ROZL, ZNACZNIK_X, ZATWIERDZONY) values (" +
         id + ", " + SqlLiteral(d.type) + ", 1, 1, 1, " + SqlText(d.number) + ", " + SqlText(d.receiptNumber) + ", " +
         SqlLiteral(d.fiscal) + ", " + SqlText(d.paymentForm) + ", " + today + ", " + today + ", " + today + ", " +
         today + " + " + SqlLiteral(d.dueDays) + ", " + SqlLiteral(d.contractor) + ", " + SqlLiteral(d.contractor) +
         ", 1, " + SqlText(d.pricingBasis) + ", " + SqlLiteral(d.kind) + ", " + SqlLiteral(d.advances) + ", " +
         SqlLiteral(d.settlement) + ", " + SqlLiteral(d.settlementRefused) + ", " + SqlLiteral(d.marker) + ", 1)");
    if (d.warehouseDocument)
      Exec("insert into DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU, SYGNATURA, "
           "NUMER, ZATWIERDZONY) values (" + id + ", " + id + ", 1, 'WZ', 'WZ/" + std::to_string(d.id) + "', 1)");
    std::string values;
    for (const PositionSpec& p : d.positions) {
      if (!values.empty()) values += ", ";
      const std::string name = p.name.empty() ? "(select NAZWA from ARTYKUL where ID_ARTYKULU = " +
                                                    SqlLiteral(p.article) + ")"
                                              : SqlText(p.name);
      values += "(" + std::string(d.warehouseDocument ? id : "NULL") + ", " + id + ", " + SqlLiteral(p.article) +
                ", " + name + ", " + SqlText(p.opis) + ", " + SqlText(p.vat) + ", " + SqlText(p.unit) + ", " +
                SqlLiteral(p.quantity) + ", 1, " + SqlLiteral(p.price) + ", " + SqlLiteral(p.discount) + ", " +
                SqlLiteral(p.discount2) + ", " + SqlText(std::string(1, p.kind)) + ")";
    }
    if (!values.empty())
      Exec("insert into POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, NAZWA, "
           "OPIS, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_BRUTTO, RABAT, RABAT2, RODZAJ_POZYCJI) values " +
           values);
    if (!d.positions.empty()) Exec("CALL WX_SumujDokumentHandlowy(" + id + ", 's', 'Brutto', 1)");
    if (d.paymentForm == "gotówka")
      Exec("update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO where ID_DOKUMENTU_HANDLOWEGO = " + id);
  }

  // The statements the code sends while f runs.
  template <class F>
  std::vector<std::string> Sent(F&& f) {
    return StatementsSentBy(std::forward<F>(f));
  }

  // The windows that opened, by procedure name, in order.
  std::vector<std::string> WindowsOpened() const {
    std::vector<std::string> out;
    for (const tk::TooltipRecord& t : session_.Tooltips())
      if (t.registered) out.push_back(t.window);
    return out;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const tk::BoxRecord& b : session_.Boxes()) out.push_back(b.text);
    return out;
  }

  std::vector<printer::LoggedCall> Calls() const { return printer::ReadCallLog(state_.Dir()); }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& c : Calls()) ops.push_back(c.op);
    return ops;
  }
  const std::string& PrinterKey() const { return printerKey_; }
  std::string Journal() const { return state_.Journal(printerKey_); }
  printer::DeviceSnapshot Snapshot() const { return printer::ReadDevice(state_.Dir(), printerKey_); }

  TempHostDb db_;
  std::string dir_;
  StateFolder state_;
  tk::Session session_;
  tk::TestClock clock_;
  std::string printerKey_ = "T202-C1";
};

// Records of one logged call, in the order the server got them (connection first).
class CallRecords {
 public:
  explicit CallRecords(const printer::LoggedCall& call) : data_(call.data) {}
  template <class Record>
  Record Next() {
    Record r{};
    if (offset_ + sizeof r <= data_.size()) std::memcpy(&r, data_.data() + offset_, sizeof r);
    offset_ += sizeof r;
    return r;
  }
  bool AtEnd() const { return offset_ == data_.size(); }

 private:
  std::string data_;
  std::size_t offset_ = 0;
};

// The records of the bill calls, as the server got them.
struct OpenBillCall {
  FPRN_CONNECT connect;
  std::vector<BILL_ITEM> items;
  FPRN_BILLHEAD head;
};

inline OpenBillCall DecodeOpenBill(const printer::LoggedCall& call) {
  OpenBillCall c{};
  CallRecords r(call);
  c.connect = r.Next<FPRN_CONNECT>();
  const std::size_t items = (call.data.size() - sizeof(FPRN_CONNECT) - sizeof(FPRN_BILLHEAD)) / sizeof(BILL_ITEM);
  for (std::size_t i = 0; i < items; ++i) c.items.push_back(r.Next<BILL_ITEM>());
  c.head = r.Next<FPRN_BILLHEAD>();
  return c;
}

struct EndBillCall {
  FPRN_CONNECT connect;
  BILL_TOTAL total;
  FPRN_BILLEND end;
};

inline EndBillCall DecodeEndBill(const printer::LoggedCall& call) {
  CallRecords r(call);
  EndBillCall c{};
  c.connect = r.Next<FPRN_CONNECT>();
  c.total = r.Next<BILL_TOTAL>();
  c.end = r.Next<FPRN_BILLEND>();
  return c;
}

inline const printer::LoggedCall* FindCall(const std::vector<printer::LoggedCall>& calls, const std::string& op) {
  for (const auto& c : calls)
    if (c.op == op) return &c;
  return nullptr;
}

// Prints with a table row's script and checks what the row expects: the result, every step of
// the script taken, the printer's operations and the boxes shown, then the row's own check.
template <class Test, class Row>
void ExpectRowPrinted(Test& t, const Row& row) {
  t.session_.Add(row.script);
  EXPECT_EQ(t.Print(), row.result);
  EXPECT_TRUE(t.session_.ScriptDone());
  EXPECT_EQ(t.Ops(), row.ops);
  EXPECT_EQ(t.BoxTexts(), row.boxes);
  if (row.check) row.check(t);
}

}  // namespace kv::testing
