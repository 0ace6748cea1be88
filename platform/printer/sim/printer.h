#pragma once
// One simulated fiscal printer, known by its type and port, whose whole state lives in the
// state file: every step below is one committed transaction, so a restart goes on where the
// device stood. Steps throw DeviceError for what a real device refuses. One lives for one job:
// it reads the device row and the open bill once and keeps them beside what it writes, for no
// one else drives the device during the job.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fprn_records.h"
#include "common/decimal.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/journal.h"
#include "platform/printer/sim/settings.h"

namespace kv::printer {

// Creates the tables of the state file when they are missing.
void EnsureSchema(Db& db);
std::filesystem::path StateFile(const std::filesystem::path& stateDir);
std::string DeviceKey(const FPRN_CONNECT& connect);

// Text checks shared by the server: a CSTRING field must hold its terminator.
void CheckText(const char* field, size_t capacity, const char* name);

class SimPrinter {
 public:
  SimPrinter(Db& db, const Settings& settings, const FPRN_CONNECT& connect);
  ~SimPrinter();
  SimPrinter(const SimPrinter&) = delete;
  SimPrinter& operator=(const SimPrinter&) = delete;

  const std::string& Key() const { return key_; }
  std::filesystem::path JournalFile() const;

  // Checks that change nothing.
  void CheckHead(const FPRN_BILLHEAD& head) const;
  void CheckItem(const BILL_ITEM& item, size_t index) const;
  // Refuses lines whose sum, with those already on the open bill, is beyond what a bill holds.
  void CheckBillSum(const std::vector<BILL_ITEM>& items) const;
  void CheckEnd(const BILL_TOTAL& total, const FPRN_BILLEND& end) const;
  // Refuses a total that is not the sale of the items, unless it settles an advance; the
  // advance settled (sale − NTOTAL), 0 for an ordinary bill.
  Decimal CheckTotal(const std::vector<BILL_ITEM>& items, const BILL_TOTAL& total) const;

  bool BillOpen() const;
  // Lines on the open bill, 0 when none is open.
  int64_t BillLines() const;
  std::vector<BILL_ITEM> BillItems() const;

  // Steps, each committed on its own.
  void OpenBill(const FPRN_BILLHEAD& head);
  void AddItem(const BILL_ITEM& item);
  void AuthorizeCard(const BILL_TOTAL& total, const Faults& faults);
  void EndBill(const BILL_TOTAL& total, const FPRN_BILLEND& end);
  void CancelBill();
  void PrintOut(const FPRN_PRINTOUT& printout);
  void Report(const FPRN_REPORT& report);
  FPRN_STATUS Status() const;
  FPRN_VAT Vat() const;
  void Program(int subcode, const FPRN_PGM& pgm);
  void Task(int task);
  void Drawer();
  // What the device answers for one article of a PLU check: the article's letter is the one
  // of its first sale, or for an article never sold the device's letter for its rate.
  struct PluAnswer {
    std::string line;
    bool matches = false;
  };
  PluAnswer CheckPlu(const FPRN_PLUITEM& item) const;
  // The printout of a PLU check: a line per article.
  void PrintPluCheck(const std::vector<std::string>& lines) const;
  // Marks that the power went during the last function.
  void RecordPowerLoss();

 private:
  struct State;
  struct Bill {
    bool open = false;
    int64_t lines = 0;
  };
  class StepTransaction;
  // The device row, read at the first need.
  const State& Load() const;
  State Read() const;
  Bill& OpenBillState() const;
  void Save(const State& s);
  // What the printer remembers goes with a step that did not commit; it is read again.
  void Forget() const;
  std::optional<int> LetterFor(const State& s, double rate) const;
  std::string Now(const State& s, const char* format) const;
  void Print(const class Roll& roll) const;
  void TouchFunction(int function);
  void CheckDayTotals(const std::array<Decimal, 8>& gross) const;
  void RememberArticle(const BILL_ITEM& item);
  std::optional<int> BaseLetter(const std::string& name) const;

  Db& db_;
  Settings settings_;
  std::string key_;
  uint32_t type_;
  uint32_t com_;
  mutable std::unique_ptr<State> state_;
  mutable std::optional<Bill> bill_;
  mutable Journal journal_;
};

// A read-only look at a printer's state, for tests and tools.
struct DeviceSnapshot {
  bool exists = false;
  int64_t receipts = 0;
  int64_t invoices = 0;
  int64_t reports = 0;
  bool billOpen = false;
  int64_t billItems = 0;
  Decimal cash;
  std::array<Decimal, 8> dayTotals;
  bool powerFault = false;
};
DeviceSnapshot ReadDevice(const std::filesystem::path& stateDir, const std::string& key);

// One call the server received, with its records as raw bytes.
struct LoggedCall {
  int64_t id = 0;
  std::string op;
  std::string args;
  std::string data;
};
void LogCall(Db& db, const std::string& op, const std::string& args, const std::string& data);
std::vector<LoggedCall> ReadCallLog(const std::filesystem::path& stateDir);
// The window of every bind of the local server that succeeded, in order.
void LogBind(Db& db, int32_t window);
std::vector<int32_t> ReadBindLog(const std::filesystem::path& stateDir);

}  // namespace kv::printer
