// The line a point-of-sale window hands XPOS_PRINTITEM, as bytes: texts that fill their field
// without a terminator, NaN, infinities, 1e308, negative and huge quantities. The lines go to
// the simulated printer behind the local server, on the demo database, every warning answered
// at once. What holds: a line refused adds nothing to the bill and prints nothing; a line
// accepted is the bill's last line as it was sent (texts cut to their field), every amount
// finite and within the printer's limit and its quantity above zero; the bill's sum stays
// within the limit; the library's open bill is the printer's. Each input ends cancelled.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/fprn_operations.h"
#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "fiscal/kvfprn.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/receipt_pos.h"
#include "fiscal/receipts/receipt_stored.h"
#include "fuzz/fuzz_support.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/printer.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Check;

constexpr const char* kPrinterKey = "T202-C1";
constexpr int kPiecesPerInput = 16;

// The amounts of a line, by offset: a piece may set one of them to a value of its choice.
constexpr size_t kAmounts[] = {offsetof(BILL_ITEM, NVAT),     offsetof(BILL_ITEM, NPRICE),
                               offsetof(BILL_ITEM, NXPRICE),  offsetof(BILL_ITEM, NQUANTITY),
                               offsetof(BILL_ITEM, NBRUTTO),  offsetof(BILL_ITEM, NXBRUTTO),
                               offsetof(BILL_ITEM, NPAYOUT),  offsetof(BILL_ITEM, NDISCOUNT)};
const double kEdges[] = {0,  // the record's own value
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         1e308,
                         -1e308,
                         kFPrnMaxAmount + 0.01,
                         -1};

double AmountAt(const BILL_ITEM& item, size_t offset) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&item) + offset, sizeof v);
  return v;
}

void SetAmountAt(BILL_ITEM& item, size_t offset, double v) {
  std::memcpy(reinterpret_cast<char*>(&item) + offset, &v, sizeof v);
}

bool WithinLimit(double v) { return std::isfinite(v) && std::fabs(v) <= kFPrnMaxAmount; }

// What a printer can hold at all, whatever its rates: every amount finite and within the
// limit, price × quantity too, and a quantity above zero. Anything else must be refused.
bool Printable(const BILL_ITEM& item) {
  for (size_t offset : kAmounts)
    if (!WithinLimit(AmountAt(item, offset))) return false;
  return item.NQUANTITY > 0 && WithinLimit(item.NPRICE * item.NQUANTITY);
}

// The line as the library reads the host's record: texts cut to their field.
BILL_ITEM AsRead(BILL_ITEM item) {
  item.CNAME[sizeof item.CNAME - 1] = '\0';
  item.CUNIT[sizeof item.CUNIT - 1] = '\0';
  return item;
}

// The database, the library started as the host starts it, the headless toolkit answering
// every box, and the simulated printer in a folder of the database's.
class Till {
 public:
  Till() : db_("kvfuzz-billitem"), state_(db_.dir() / "printer") {
    fs::create_directories(state_);
    ::setenv("KV_PRINTER_STATE", state_.c_str(), 1);
    ::setenv("KV_PRINTER_PACE_MS", "0", 1);
    ::unsetenv("KV_PRINTER_FAULTS");
    kv::HostGlobals g = kv::Glo();
    g.LOCALPATH = db_.dir().string();
    kv::SetHostGlobals(g);
    Check(kv::EXECSQL("update ECR set ID_TYPU = 202, OPCJE = 1 + 2 + 256, F_P2 = 5 where ID_ECR = 1") == 0,
          "the printer's row", kv::FileError());
    kv::CLOSESQL();
    kvfprnInit(&hostError_, &hostIni_);
    kv::FPrnCurrentSettings()->Update("Fiscal", "FiscalStatusTries", "1");
    session_.SetAnswersUnscriptedBoxes(true);
    session_.SetIdleLimit(std::chrono::seconds(30));
    kv::tk::SetClock(&clock_);
    kv::SetLastFPrnFound(0);
  }

  // The printer's open bill, read from its state file.
  std::vector<BILL_ITEM> BillLines() {
    std::vector<BILL_ITEM> lines;
    if (!fs::exists(kv::printer::StateFile(state_))) return lines;
    kv::printer::Stmt q = Look().Prepare("SELECT item FROM bill_item WHERE key = ? ORDER BY seq");
    q.Bind(1, std::string(kPrinterKey));
    while (q.Step()) q.Record(0, lines.emplace_back());
    return lines;
  }
  bool BillOpen() { return kv::printer::ReadDevice(state_, kPrinterKey).billOpen; }

  // How much the printer has printed: the length of its journal.
  uintmax_t Printed() const {
    std::error_code ec;
    const uintmax_t size = fs::file_size(JournalFile(), ec);
    return ec ? 0 : size;
  }

  // What each input leaves behind, forgotten: boxes, the call log, the journal.
  void Forget() {
    session_.ClearRecords();
    kv::fuzz::ForgetBoxes();
    if (fs::exists(kv::printer::StateFile(state_))) Look().Exec("DELETE FROM call_log");
    std::error_code ec;
    fs::resize_file(JournalFile(), 0, ec);
  }

 private:
  fs::path JournalFile() const { return state_ / (std::string("journal-") + kPrinterKey + ".txt"); }
  kv::printer::Db& Look() {
    if (!look_) look_ = std::make_unique<kv::printer::Db>(kv::printer::StateFile(state_));
    return *look_;
  }

  kv::fuzz::HostDb db_;
  fs::path state_;
  kv::ErrorClass hostError_;
  kv::IniClass hostIni_;
  kv::tk::Session session_;
  kv::tk::TestClock clock_;
  std::unique_ptr<kv::printer::Db> look_;
};

void CheckAccepted(Till& till, const BILL_ITEM& sent, size_t linesBefore) {
  Check(Printable(sent), "a line no printer can hold was printed");
  const std::vector<BILL_ITEM> lines = till.BillLines();
  Check(lines.size() == linesBefore + 1, "a printed line is not on the bill once");
  Check(std::memcmp(&lines.back(), &sent, sizeof sent) == 0, "the bill's line is not the line sent");
  double sum = 0;
  for (const BILL_ITEM& line : lines) {
    for (size_t offset : kAmounts) Check(WithinLimit(AmountAt(line, offset)), "an amount on the bill out of range");
    Check(line.NQUANTITY > 0, "a quantity on the bill not above zero");
    sum += std::fabs(line.NBRUTTO) + std::fabs(line.NXBRUTTO - line.NBRUTTO);
  }
  Check(WithinLimit(sum), "the bill's sum out of range");
}

void CheckRefused(Till& till, bool first, size_t linesBefore, uintmax_t printedBefore) {
  const std::vector<BILL_ITEM> lines = till.BillLines();
  Check(lines.size() == (first ? 0 : linesBefore), "a refused line changed the bill");
  Check(till.Printed() == printedBefore, "a refused line printed something");
}

// One line: the first of a receipt when no bill is open, a further one otherwise.
void PrintLine(Till& till, kv::fuzz::Input& in, uint8_t kind) {
  BILL_ITEM line = in.Record<BILL_ITEM>();
  const size_t edgeAt = (kind >> 2) % std::size(kAmounts);
  const size_t edge = (kind >> 5) % std::size(kEdges);
  if (edge != 0) SetAmountAt(line, kAmounts[edgeAt], kEdges[edge]);
  const bool first = kv::XPosBillOpen() == 0;
  const size_t linesBefore = till.BillLines().size();
  const uintmax_t printedBefore = till.Printed();
  const int32_t answer = XPOS_PRINTITEM(0, &line, first ? 1 : 0);
  Check(answer == 0 || answer == 1, "the answer is neither 0 nor 1");
  if (answer == 1) CheckAccepted(till, AsRead(line), linesBefore);
  else CheckRefused(till, first, linesBefore, printedBefore);
}

}  // namespace

// Input: pieces, each a kind byte and, for a line, the record's bytes. Kind % 4: 0 to 2 a line,
// 3 the cancel; bits 2-4 name an amount, bits 5-7 a value it is set to (0: as it stands).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Till till;
  kv::fuzz::Input in(data, size);
  for (int pieces = 0; !in.Empty() && pieces < kPiecesPerInput; ++pieces) {
    const uint8_t kind = in.Byte();
    if (kind % 4 == 3) XPOS_CANCELBILL(0, 0);
    else PrintLine(till, in, kind);
    Check(kv::XPosBillOpen() == (till.BillOpen() ? 1 : 0), "the library's open bill is not the printer's");
  }
  if (kv::XPosBillOpen() == 1) XPOS_CANCELBILL(0, 0);
  Check(!till.BillOpen(), "the cancel left the bill open");
  till.Forget();
  return 0;
}
