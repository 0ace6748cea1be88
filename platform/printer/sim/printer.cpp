/*
 * Simulates a fiscal printer whose memory is rows of an SQLite database and whose paper is a
 * journal file. Check methods validate records without writing. Step methods open a
 * StepTransaction, change the state, commit, and print afterwards where there is something to
 * print. state_ and bill_ cache the device's rows and are dropped when a step fails. A bill runs
 * from OpenBill through AddItem to EndBill or CancelBill; EndBill feeds the day totals, which a
 * daily Report turns into a numbered day report. Functions at the end keep and read logs.
 */
#include "platform/printer/sim/printer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fmt/format.h>
#include <sstream>

#include "common/fprn_operations.h"
#include "common/text.h"
#include "platform/printer/sim/cashiers.h"
#include "platform/printer/sim/journal.h"

namespace kv::printer {
namespace {

// A rate's slot, 0 to 7, is the index of its letter here, in State::vat and in the letter columns
// of day_total and article. Changing the order would relabel sales already stored.
constexpr const char* kLetters = "ABCDEFGH";

// NNOFUNC of the status: the last function of the device, by the job that ran it; a further item
// and a cancel keep the device's own numbers.
namespace LastFunction {
constexpr int64_t kOpenBill = FPrnJobCode::kOpenBill;
constexpr int64_t kItem = 2;
constexpr int64_t kEndBill = FPrnJobCode::kEndBill;
constexpr int64_t kCancel = 4;
constexpr int64_t kReport = FPrnJobCode::kReport;
constexpr int64_t kPrintout = FPrnJobCode::kPrintout;
constexpr int64_t kDrawer = FPrnJobCode::kOpenDrawer;
// Subcodes count from 1, so subcode 1 gives kPgmFirst itself; the tasks below follow the same
// rule.
constexpr int64_t Pgm(int subcode) { return FPrnJobCode::kPgmFirst - 1 + subcode; }
constexpr int64_t Task(int task) { return FPrnJobCode::kTaskFirst - 1 + task; }
}  // namespace LastFunction

// Amounts from the records are doubles. Rounding each to two places before it is added or compared
// lets sums run over exact hundredths, so the == tests on money further down hold.
Decimal Money(double value) { return Decimal::FromDouble(value).Round(2); }

// 12,34 with a comma, as printed.
std::string Amount(Decimal d) { return FormatDecimalComma(d, 2); }

// A quantity in its shortest form ("2", "1,5"), not padded to four places as amounts are.
std::string Quantity(double q) {
  std::string s = Decimal::FromDouble(q).Round(4).ToString();
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string Text(const char* field, size_t n) { return GetCString(field, n); }
template <size_t N>
std::string Text(const char (&field)[N]) {
  return GetCString(field, N);
}

std::string JoinLines(const std::array<std::string, 3>& lines) {
  return lines[0] + "\n" + lines[1] + "\n" + lines[2];
}

// The three lines share one column, separated by line feeds. Lines missing from the text come back
// empty.
std::array<std::string, 3> SplitLines(const std::string& text) {
  std::array<std::string, 3> out;
  std::stringstream in(text);
  for (auto& line : out) std::getline(in, line);
  return out;
}

std::string JoinVat(const std::array<double, 8>& vat) {
  std::string s;
  // Negative markers such as kExempt are written as numbers like the rates, so SplitVat gives them
  // back unchanged.
  for (double v : vat) s += (s.empty() ? "" : ",") + Decimal::FromDouble(v).ToString();
  return s;
}

// Starts from the fallback and overwrites slot by slot: a text with three rates replaces A to C
// and leaves D to H as configured. A part that does not parse keeps its slot's fallback too.
std::array<double, 8> SplitVat(const std::string& text, const std::array<double, 8>& fallback) {
  std::array<double, 8> out = fallback;
  std::stringstream in(text);
  std::string part;
  for (size_t i = 0; i < out.size() && std::getline(in, part, ','); ++i) {
    if (auto d = Decimal::Parse(part)) out[i] = d->ToDouble();
  }
  return out;
}

std::string VatLabel(double rate) {
  if (rate >= 0) return Amount(Decimal::FromDouble(rate)) + "%";
  return rate == FPrnVatRate::kExempt ? "ZW" : "---";
}

// "17.12.26" or "17.12.2026" into day, month and year.
bool ParseDate(const std::string& text, int& d, int& m, int& y) {
  // Dots are tried first, then dashes, so "17-12-26" is read as well. The year is completed to
  // four digits before its range is checked.
  if (std::sscanf(text.c_str(), "%d.%d.%d", &d, &m, &y) != 3 &&
      std::sscanf(text.c_str(), "%d-%d-%d", &d, &m, &y) != 3)
    return false;
  if (y < 100) y += 2000;
  return d >= 1 && d <= 31 && m >= 1 && m <= 12 && y >= 2000 && y <= 2099;
}

bool ParseTime(const std::string& text, int& h, int& min) {
  return std::sscanf(text.c_str(), "%d:%d", &h, &min) == 2 && h >= 0 && h < 24 && min >= 0 && min < 60;
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// One row of the device table in memory, with the defaults of a printer that has no row yet;
// exists tells the two apart. clockOffset is in seconds and is added to the system clock, so the
// device's time keeps running between steps and across restarts.
struct SimPrinter::State {
  bool exists = false;
  int64_t receipts = 0, invoices = 0, reports = 0, printouts = 0;
  std::array<double, 8> vat{};
  char np = 'G', special = 'F';
  std::array<std::string, 3> header, footer;
  int64_t clockOffset = 0;
  std::string cashier;
  int64_t cashierNo = 0, tillNo = 1, lineFeed = 0, rounding = 0, charCode = 0, invoiceSignature = 0;
  int64_t cash = 0;  // units of Decimal
  int64_t lastFunc = 0;
  std::string damageTime;
  bool powerFault = false;
  int64_t vatChanges = 0;
  std::string fiscalDate;
};

// Running this on a used state file keeps its data, since tables are made only where missing. For
// the same reason a column added to one of these statements does not reach files made earlier.
// Most tables carry the device key, which lets several printers share the file; fault_count and
// the two logs are common to all of them.
void EnsureSchema(Db& db) {
  db.Exec(R"(
    CREATE TABLE IF NOT EXISTS device(
      key TEXT PRIMARY KEY, type INTEGER, com INTEGER,
      receipts INTEGER, invoices INTEGER, reports INTEGER, printouts INTEGER,
      vat TEXT, np_letter TEXT, special_letter TEXT, header TEXT, footer TEXT,
      clock_offset INTEGER, cashier TEXT, cashier_no INTEGER, till_no INTEGER, line_feed INTEGER,
      rounding INTEGER, char_code INTEGER, invoice_signature INTEGER, cash INTEGER,
      last_func INTEGER, damage_time TEXT, power_fault INTEGER, vat_changes INTEGER, fiscal_date TEXT);
    CREATE TABLE IF NOT EXISTS bill(key TEXT PRIMARY KEY, head BLOB, opened TEXT);
    CREATE TABLE IF NOT EXISTS bill_item(key TEXT, seq INTEGER, item BLOB, PRIMARY KEY(key, seq));
    CREATE TABLE IF NOT EXISTS day_total(key TEXT, letter INTEGER, gross INTEGER, PRIMARY KEY(key, letter));
    CREATE TABLE IF NOT EXISTS day_report(key TEXT, no INTEGER, day TEXT, gross INTEGER, PRIMARY KEY(key, no));
    CREATE TABLE IF NOT EXISTS receipt(key TEXT, no INTEGER, invoice INTEGER, total INTEGER, system_no TEXT, at TEXT);
    CREATE TABLE IF NOT EXISTS article(key TEXT, name TEXT, letter INTEGER, PRIMARY KEY(key, name));
    CREATE TABLE IF NOT EXISTS fault_count(spec TEXT PRIMARY KEY, attempts INTEGER);
    CREATE TABLE IF NOT EXISTS call_log(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER, op TEXT, args TEXT, data BLOB);
    CREATE TABLE IF NOT EXISTS bind_log(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER, window INTEGER);
  )");
  EnsureCashierSchema(db);
}

std::filesystem::path StateFile(const std::filesystem::path& stateDir) { return stateDir / "printer.sqlite"; }

// Type 231 with NCOM 1 gives T231-C1, and channel 2 adds -P2; channel 0 adds nothing. The key
// names the device's rows and its journal file, so another format would make existing devices look
// new.
std::string DeviceKey(const FPRN_CONNECT& c) {
  std::string key = fmt::format("T{}-C{}", c.NTYPE, c.NCOM);
  if (c.NCHANNEL != 0) key += fmt::format("-P{}", c.NCHANNEL);
  return key;
}

// Looks for the terminating NUL within the field's capacity and refuses a text without one, naming
// the field. A field of 64 bytes thus holds at most 63 bytes of text.
void CheckText(const char* field, size_t capacity, const char* name) {
  if (std::memchr(field, 0, capacity) == nullptr)
    throw DeviceError{err::kText, fmt::format("Tekst bez zakończenia w polu {}", name)};
}

// sizeof gives the capacity because the fields are arrays; for a pointer member it would give the
// size of the pointer.
#define KV_CHECK_TEXT(record, field) CheckText((record).field, sizeof((record).field), #field)

SimPrinter::SimPrinter(Db& db, const Settings& settings, const FPRN_CONNECT& connect)
    : db_(db), settings_(settings), key_(DeviceKey(connect)), type_(connect.NTYPE), com_(connect.NCOM),
      journal_(settings_.stateDir / ("journal-" + key_ + ".txt")) {}

SimPrinter::~SimPrinter() = default;

std::filesystem::path SimPrinter::JournalFile() const { return journal_.File(); }

// A step's transaction: unless it commits, the printer forgets what it kept of the device.
class SimPrinter::StepTransaction {
 public:
  explicit StepTransaction(const SimPrinter& printer) : printer_(printer), tx_(printer.db_) {}
  // This body runs before tx_ rolls back and lets go of the lock, so no thread that takes the lock
  // next finds cached values of a step that failed.
  ~StepTransaction() {
    if (!committed_) printer_.Forget();
  }
  StepTransaction(const StepTransaction&) = delete;
  StepTransaction& operator=(const StepTransaction&) = delete;
  void Commit() {
    // If the commit throws, committed_ stays false and the cache is dropped along with the
    // transaction.
    tx_.Commit();
    committed_ = true;
  }

 private:
  const SimPrinter& printer_;
  Transaction tx_;
  bool committed_ = false;
};

// The next Load or OpenBillState reads the rows again, which hold what the last commit left.
// References handed out by either are dead after this.
void SimPrinter::Forget() const {
  state_.reset();
  bill_.reset();
}

// Reads the row at the first use and after Forget, then answers from memory. Save replaces the
// object, so a reference from here must not be used across a Save; the steps that call Save work
// on a copy.
const SimPrinter::State& SimPrinter::Load() const {
  if (!state_) state_ = std::make_unique<State>(Read());
  return *state_;
}

SimPrinter::State SimPrinter::Read() const {
  State s;
  // Without a row, the rates and letters come from the settings and the counters are zero. The
  // first Save writes them down, and from then on the row wins over the settings.
  s.vat = settings_.vat;
  s.np = settings_.npLetter;
  s.special = settings_.specialLetter;
  Stmt q = db_.Prepare(
      "SELECT receipts, invoices, reports, printouts, vat, np_letter, special_letter, header, footer, "
      "clock_offset, cashier, cashier_no, till_no, line_feed, rounding, char_code, invoice_signature, cash, "
      "last_func, damage_time, power_fault, vat_changes, fiscal_date FROM device WHERE key = ?");
  q.Bind(1, key_);
  if (!q.Step()) return s;
  s.exists = true;
  s.receipts = q.Int(0);
  s.invoices = q.Int(1);
  s.reports = q.Int(2);
  s.printouts = q.Int(3);
  s.vat = SplitVat(q.Text(4), settings_.vat);
  std::string np = q.Text(5), special = q.Text(6);
  // A stored value that is not exactly one character leaves the letter of the settings in place.
  if (np.size() == 1) s.np = np[0];
  if (special.size() == 1) s.special = special[0];
  s.header = SplitLines(q.Text(7));
  s.footer = SplitLines(q.Text(8));
  s.clockOffset = q.Int(9);
  s.cashier = q.Text(10);
  s.cashierNo = q.Int(11);
  s.tillNo = q.Int(12);
  s.lineFeed = q.Int(13);
  s.rounding = q.Int(14);
  s.charCode = q.Int(15);
  s.invoiceSignature = q.Int(16);
  s.cash = q.Int(17);
  s.lastFunc = q.Int(18);
  s.damageTime = q.Text(19);
  s.powerFault = q.Int(20) != 0;
  s.vatChanges = q.Int(21);
  s.fiscalDate = q.Text(22);
  return s;
}

// Writes the whole row, since INSERT OR REPLACE drops the old one and a column left out would lose
// its value. The fiscal date is fixed at the first save from the device's own clock and kept
// afterwards. The callers hold a StepTransaction, because state_ changes here ahead of the commit
// and Forget has to undo that on failure.
void SimPrinter::Save(const State& s) {
  std::string fiscalDate = s.fiscalDate.empty() ? Now(s, "%d.%m.%Y") : s.fiscalDate;
  Stmt q = db_.Prepare(
      "INSERT OR REPLACE INTO device(key, type, com, receipts, invoices, reports, printouts, vat, np_letter, "
      "special_letter, header, footer, clock_offset, cashier, cashier_no, till_no, line_feed, rounding, "
      "char_code, invoice_signature, cash, last_func, damage_time, power_fault, vat_changes, fiscal_date) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  int i = 0;
  // Parameters are numbered by the order of the calls, so the puts below have to follow the column
  // list exactly: vat is the eighth column and the eighth put.
  auto put = [&](auto value) { q.Bind(++i, value); };
  put(key_);
  put(int64_t{type_});
  put(int64_t{com_});
  for (int64_t v : {s.receipts, s.invoices, s.reports, s.printouts}) put(v);
  put(JoinVat(s.vat));
  put(std::string(1, s.np));
  put(std::string(1, s.special));
  put(JoinLines(s.header));
  put(JoinLines(s.footer));
  put(s.clockOffset);
  put(s.cashier);
  for (int64_t v : {s.cashierNo, s.tillNo, s.lineFeed, s.rounding, s.charCode, s.invoiceSignature, s.cash, s.lastFunc})
    put(v);
  put(s.damageTime);
  put(int64_t{s.powerFault ? 1 : 0});
  put(s.vatChanges);
  put(fiscalDate);
  q.Run();
  state_ = std::make_unique<State>(s);
  state_->exists = true;
  state_->fiscalDate = fiscalDate;
}

// Device time is system time plus the offset, shown in the local time zone: an offset of 3600
// prints 13:00 at noon. Taking the state as a parameter lets a step use a clock it has changed but
// not yet saved.
std::string SimPrinter::Now(const State& s, const char* format) const {
  std::time_t t = static_cast<std::time_t>(NowSeconds() + s.clockOffset);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

void SimPrinter::Print(const Roll& roll) const { journal_.Append(roll); }

// Finds the slot of a rate, 0 for A to 7 for H, or nullopt when no letter carries it. Rates from 0
// up match by value at two places: with 23 in A and 8 in B, 8.0 gives 1, and of two equal slots
// the first wins. Among the negative codes, exempt is found by its marker in the table, while not
// subject and special have their letters named in the state.
std::optional<int> SimPrinter::LetterFor(const State& s, double rate) const {
  auto index = [](char letter) -> std::optional<int> {
    const char* p = std::strchr(kLetters, letter);
    // strchr also finds the terminating NUL, so a letter of 0 is ruled out by looking at *p.
    return p && *p ? std::optional<int>(static_cast<int>(p - kLetters)) : std::nullopt;
  };
  Decimal r = Decimal::FromDouble(rate).Round(2);
  if (r >= Decimal(0)) {
    for (int i = 0; i < 8; ++i)
      if (s.vat[i] >= 0 && Decimal::FromDouble(s.vat[i]).Round(2) == r) return i;
    return std::nullopt;
  }
  if (r == Decimal(FPrnVatRate::kExempt)) {
    for (int i = 0; i < 8; ++i)
      if (s.vat[i] == FPrnVatRate::kExempt) return i;
    return std::nullopt;
  }
  if (r == Decimal(FPrnVatRate::kNotSubject)) return index(s.np);
  if (r == Decimal(FPrnVatRate::kSpecial)) return index(s.special);
  return std::nullopt;
}

// The count is refused first because it bounds the loop over an array of five lines. The invoice
// fields are checked in mode 1, the mode in which OpenBill and EndBill print an invoice.
void SimPrinter::CheckHead(const FPRN_BILLHEAD& head) const {
  if (head.NCNTLINES > 5)
    throw DeviceError{err::kHeadLines, fmt::format("Błędna liczba linii nagłówka: {}", head.NCNTLINES)};
  const char* lines[] = {head.CLINE1, head.CLINE2, head.CLINE3, head.CLINE4, head.CLINE5};
  for (uint32_t i = 0; i < head.NCNTLINES; ++i)
    CheckText(lines[i], 64, fmt::format("CLINE{}", i + 1).c_str());
  if (head.NINVOICEMODE == 1) {
    KV_CHECK_TEXT(head, CNOINVOICE);
    KV_CHECK_TEXT(head, CNIPINVOICE);
    KV_CHECK_TEXT(head, CNAMEINVOICE);
    KV_CHECK_TEXT(head, CADDRESSINVOICE);
    KV_CHECK_TEXT(head, CPAYMENTINVOICE);
    KV_CHECK_TEXT(head, CSIGNISSUEINVOICE);
    KV_CHECK_TEXT(head, CSIGNRECEIVEINVOICE);
    KV_CHECK_TEXT(head, CINVOICEINFO);
  }
}

namespace {

// NaN and infinity fail here too, which keeps them out of the Decimal conversions and the sums
// that follow.
bool InRange(double value) { return std::isfinite(value) && std::fabs(value) <= kFPrnMaxAmount; }

// Refuses an amount a bill could not hold, before any sum is taken of it.
void CheckAmount(double value, const std::string& what) {
  if (!InRange(value)) throw DeviceError{err::kTotal, fmt::format("Kwota poza zakresem drukarki: {}", what)};
}

// The largest sum of a day or of the drawer, in units: what the device's totals can hold.
constexpr int64_t kMaxDayUnits = 9'000'000'000'000 * Decimal::kScale;

// Changes sum only when the result fits. On integer overflow, or beyond the limit in either
// direction, it answers false and sum keeps its old value, so the caller can refuse the step.
bool AddWithin(int64_t& sum, int64_t add) {
  int64_t result = 0;
  if (__builtin_add_overflow(sum, add, &result) || result > kMaxDayUnits || result < -kMaxDayUnits) return false;
  sum = result;
  return true;
}

}  // namespace

// Refuses an item the bill could not take, naming it by index + 1, so index 0 is reported as item
// 1. The range checks come before the others because LetterFor and the messages convert the
// doubles to Decimal. The rate is checked against what the device has programmed now, read through
// Load.
void SimPrinter::CheckItem(const BILL_ITEM& item, size_t index) const {
  KV_CHECK_TEXT(item, CNAME);
  KV_CHECK_TEXT(item, CUNIT);
  struct Field {
    const char* name;
    double value;
  } fields[] = {{"cena", item.NPRICE},    {"cena po rabacie", item.NXPRICE}, {"wartość", item.NBRUTTO},
                {"wartość po rabacie", item.NXBRUTTO}, {"kaucja", item.NPAYOUT}, {"rabat", item.NDISCOUNT}};
  if (!InRange(item.NQUANTITY))
    throw DeviceError{err::kQuantity, fmt::format("Ilość poza zakresem drukarki w pozycji {}", index + 1)};
  if (!InRange(item.NVAT)) throw DeviceError{err::kVat, fmt::format("Błędna stawka VAT pozycji {}", index + 1)};
  for (const Field& f : fields) CheckAmount(f.value, fmt::format("{} pozycji {}", f.name, index + 1));
  // Price and quantity can each be in range and their product not, so the product is checked by
  // itself.
  CheckAmount(item.NPRICE * item.NQUANTITY, fmt::format("cena × ilość pozycji {}", index + 1));
  double quantity = item.NQUANTITY;
  if (!(quantity > 0))
    throw DeviceError{err::kQuantity, fmt::format("Błędna ilość w pozycji {}: {}", index + 1, Quantity(quantity))};
  double rate = item.NVAT;
  if (!LetterFor(Load(), rate))
    throw DeviceError{err::kVat, fmt::format("Stawka VAT pozycji {} nie jest zaprogramowana: {}", index + 1,
                                             rate >= 0 ? Amount(Decimal::FromDouble(rate)) + "%"
                                                       : Decimal::FromDouble(rate).ToString())};
}

// Adds the new items to the lines already on the open bill. Each counts its gross plus the size of
// its discount or surcharge: 100.00 reduced to 90.00 counts 110.00. With absolute values this is
// an upper bound, so once it passes, no sum of gross or reduced values over the lines can leave
// the range, whatever their signs.
void SimPrinter::CheckBillSum(const std::vector<BILL_ITEM>& items) const {
  std::vector<BILL_ITEM> lines = BillOpen() ? BillItems() : std::vector<BILL_ITEM>{};
  lines.insert(lines.end(), items.begin(), items.end());
  double sum = 0;
  for (const BILL_ITEM& item : lines) sum += std::fabs(item.NBRUTTO) + std::fabs(item.NXBRUTTO - item.NBRUTTO);
  CheckAmount(sum, "suma pozycji paragonu");
}

// Covers the amounts that CheckTotal and EndBill convert and add, then the texts. The count of
// footer lines is checked before the loop, whose array has six entries.
void SimPrinter::CheckEnd(const BILL_TOTAL& total, const FPRN_BILLEND& end) const {
  struct Field {
    const char* name;
    double value;
  } fields[] = {{"NTOTAL", total.NTOTAL}, {"NXTOTAL", total.NXTOTAL}, {"NCASH", total.NCASH},
                {"NCARD", total.NCARD},   {"NCHECK", total.NCHECK},   {"NCOUPON", total.NCOUPON},
                {"NPAYOUT", total.NPAYOUT}, {"NPAYBACK", total.NPAYBACK}, {"NCHANGE", total.NCHANGE},
                {"NDISCOUNT", total.NDISCOUNT}};
  for (const Field& f : fields) CheckAmount(f.value, fmt::format("{} zamknięcia paragonu", f.name));
  KV_CHECK_TEXT(total, CPAYMENT);
  KV_CHECK_TEXT(total, CNOBILL);
  if (end.NCNTLINES > 6)
    throw DeviceError{err::kFootLines, fmt::format("Błędna liczba linii stopki: {}", end.NCNTLINES)};
  const char* lines[] = {end.CLINE1, end.CLINE2, end.CLINE3, end.CLINE4, end.CLINE5, end.CLINE6};
  for (uint32_t i = 0; i < end.NCNTLINES; ++i) CheckText(lines[i], 64, fmt::format("CLINE{}", i + 1).c_str());
}

namespace {

// The sale of a bill: the printed lines without the deposits taken on them. The deposits
// returned are paid back beside it, never part of it.
Decimal SaleOf(const std::vector<BILL_ITEM>& items, const BILL_TOTAL& total) {
  // NXBRUTTO is the line after its discount or surcharge. Lines of 10.00 and 5.50 with 1.00 of
  // deposits taken give a sale of 14.50.
  Decimal printed;
  for (const BILL_ITEM& item : items) printed += Money(item.NXBRUTTO);
  return printed - Money(total.NPAYOUT);
}

// What the customer paid: every payment field less the change given back.
Decimal PaymentOf(const BILL_TOTAL& total) {
  // 50.00 in cash with 20.00 of change counts as 30.00 paid.
  return Money(total.NCASH) + Money(total.NCARD) + Money(total.NCHECK) + Money(total.NCOUPON) -
         Money(total.NCHANGE);
}

}  // namespace

// The total must be the sale, within 0.01. A document that settles its own advances prints
// every item of the sale and closes for what is left after the advances, and nothing in the
// records marks that road: so a total below the sale is an advance settled only when the
// payment, NTOTAL and NXTOTAL are one amount. Any other difference is refused.
Decimal SimPrinter::CheckTotal(const std::vector<BILL_ITEM>& items, const BILL_TOTAL& total) const {
  Decimal sale = SaleOf(items, total);
  Decimal given = Money(total.NTOTAL);
  // A sale of 100.00 accepts totals from 99.99 to 100.01, and the 0 returned means that no advance
  // was settled.
  if ((given - sale).Abs() <= Decimal::FromUnits(Decimal::kScale / 100)) return Decimal(0);
  // Sale 100.00, NTOTAL and NXTOTAL 30.00, cash 50.00 less 20.00 change: the three amounts agree
  // at 30.00, so 70.00 is returned as the advance. A total of 0.00 with nothing paid passes too,
  // the advance then covering the whole sale.
  bool settlesAdvance = given >= Decimal(0) && given < sale && Money(total.NXTOTAL) == given &&
                        PaymentOf(total) == given;
  if (settlesAdvance) return sale - given;
  throw DeviceError{err::kTotal,
                    fmt::format("Suma paragonu {} różni się od sumy pozycji {}", Amount(given), Amount(sale))};
}

// Keeps whether a bill is open and how many lines it has, so that the rows are not counted again
// for each item. The steps that change these rows update the returned object themselves; a step
// that fails drops it through Forget.
SimPrinter::Bill& SimPrinter::OpenBillState() const {
  if (bill_) return *bill_;
  Stmt q = db_.Prepare(
      "SELECT (SELECT count(*) FROM bill WHERE key = ?1), (SELECT count(*) FROM bill_item WHERE key = ?1)");
  q.Bind(1, key_);
  // Two scalar subqueries without a FROM give exactly one row, so the result of Step is not
  // needed.
  q.Step();
  bill_ = Bill{q.Int(0) != 0, q.Int(1)};
  return *bill_;
}

bool SimPrinter::BillOpen() const { return OpenBillState().open; }

int64_t SimPrinter::BillLines() const { return BillOpen() ? OpenBillState().lines : 0; }

// Returns the records in the order they were sold. The lock spans both the count and the query, so
// no other thread can change the lines between them.
std::vector<BILL_ITEM> SimPrinter::BillItems() const {
  std::lock_guard guard(db_.Lock());
  std::vector<BILL_ITEM> items;
  items.reserve(static_cast<size_t>(BillLines()));
  Stmt q = db_.Prepare("SELECT item FROM bill_item WHERE key = ? ORDER BY seq");
  q.Bind(1, key_);
  while (q.Step()) q.Record(0, items.emplace_back());
  return items;
}

// Updates one column instead of the whole row, and skips the write when the value is unchanged, as
// for the second and later items in a row. Load in the condition also makes sure that state_
// exists before the last line writes through it. Call it inside a StepTransaction, which discards
// that change on failure.
void SimPrinter::TouchFunction(int function) {
  if (Load().exists && Load().lastFunc == function) return;
  Stmt q = db_.Prepare("UPDATE device SET last_func = ? WHERE key = ?");
  q.Bind(1, int64_t{function}).Bind(2, key_);
  q.Run();
  state_->lastFunc = function;
}

// Stores the head as raw bytes for EndBill to read back. The receipt and invoice counters are left
// alone, since a document gets its number when it ends. A second bill is refused inside the
// transaction, so the check and the insert cannot be split by another thread.
void SimPrinter::OpenBill(const FPRN_BILLHEAD& head) {
  StepTransaction tx(*this);
  State s = Load();
  if (BillOpen()) throw DeviceError{err::kBillOpen, "Paragon jest już otwarty"};
  Stmt q = db_.Prepare("INSERT INTO bill(key, head, opened) VALUES(?, ?, ?)");
  q.Bind(1, key_).BindBlob(2, &head, sizeof head).Bind(3, Now(s, "%Y-%m-%d %H:%M:%S"));
  q.Run();
  s.lastFunc = LastFunction::kOpenBill;
  // Opening a bill clears the power fault that RecordPowerLoss set; damageTime stays as a record
  // of it.
  s.powerFault = false;
  Save(s);
  OpenBillState() = Bill{true, 0};
  // Printing follows the commit, so a step that is rolled back leaves nothing on paper. An error
  // from the journal after this point no longer undoes the step.
  tx.Commit();

  Roll roll;
  for (const std::string& line : s.header)
    if (!line.empty()) roll.Center(line);
  const bool invoice = head.NINVOICEMODE == 1;
  const char* lines[] = {head.CLINE1, head.CLINE2, head.CLINE3, head.CLINE4, head.CLINE5};
  // An invoice names its buyer under its number from lines 2 to 5, whatever the count says.
  const uint32_t counted = invoice ? std::min<uint32_t>(head.NCNTLINES, 1) : head.NCNTLINES;
  for (uint32_t i = 0; i < counted && i < 5; ++i) roll.Left(Text(lines[i], 64));
  // With 3 receipts, 1 invoice and 2 printouts done, this one is number 7.
  roll.Rule().Pair(Now(s, "%Y-%m-%d %H:%M"), fmt::format("nr wydr. {}", s.receipts + s.invoices + s.printouts + 1));
  if (invoice) {
    roll.Center("FAKTURA VAT").Center("nr " + Text(head.CNOINVOICE));
    for (uint32_t i = 1; i < 5; ++i)
      if (!Text(lines[i], 64).empty()) roll.Left(Text(lines[i], 64));
  } else {
    roll.Center("PARAGON FISKALNY");
  }
  roll.Rule();
  Print(roll);
}

// Stores one line of the open bill and prints it. seq is the number of lines so far, 0 for the
// first; it has no gaps or repeats because lines are deleted only with their whole bill. Amounts
// and rate are not checked here: that is the work of CheckItem and CheckBillSum.
void SimPrinter::AddItem(const BILL_ITEM& item) {
  StepTransaction tx(*this);
  if (!BillOpen()) throw DeviceError{err::kNoBill, "Brak otwartego paragonu"};
  Bill& bill = OpenBillState();
  Stmt q = db_.Prepare("INSERT INTO bill_item(key, seq, item) VALUES(?, ?, ?)");
  q.Bind(1, key_).Bind(2, bill.lines).BindBlob(3, &item, sizeof item);
  q.Run();
  RememberArticle(item);
  TouchFunction(LastFunction::kItem);
  ++bill.lines;
  tx.Commit();
  const State& s = Load();

  double rate = item.NVAT;
  // CheckItem refuses a rate without a letter; the fallback to 0 keeps the index into kLetters
  // valid.
  int letter = LetterFor(s, rate).value_or(0);
  Roll roll;
  roll.Left(Text(item.CNAME));
  std::string unit = Text(item.CUNIT);
  roll.Pair(fmt::format("  {}{} x {}", Quantity(item.NQUANTITY), unit.empty() ? "" : " " + unit,
                        Amount(Money(item.NPRICE))),
            fmt::format("{} {}", Amount(Money(item.NBRUTTO)), kLetters[letter]));
  if (item.NMODE == 2 || item.NMODE == 4) {
    // The difference carries its own sign: a line of 100.00 reduced to 90.00 shows minus 10.00, a
    // surcharge a positive amount.
    Decimal diff = Money(item.NXBRUTTO) - Money(item.NBRUTTO);
    roll.Pair(fmt::format("  {} {}%", item.NMODE == 2 ? "Rabat" : "Narzut", Amount(Money(item.NDISCOUNT))),
              Amount(diff));
  }
  if (Money(item.NPAYOUT) > Decimal(0)) roll.Pair("  Kaucja pobrana", Amount(Money(item.NPAYOUT)));
  Print(roll);
}

// Answers as the configured fault says: "declined" and "timeout" throw, any other value lets the
// payment through. Nothing is written here, so a refusal leaves the bill open for another attempt.
void SimPrinter::AuthorizeCard(const BILL_TOTAL&, const Faults& faults) {
  if (faults.card == "declined")
    throw DeviceError{err::kCardDeclined, "Transakcja odrzucona przez terminal płatniczy"};
  if (faults.card == "timeout")
    throw DeviceError{err::kCardTimeout, "Przekroczony czas oczekiwania na terminal płatniczy"};
}

// Closes the open bill in one transaction: the sale goes to the day totals, the document gets its
// number and its receipt row, and the bill with its lines is deleted. The checks of the total, the
// day sums and the drawer all come before the first write, and a throw before the commit leaves
// the bill open as it was.
void SimPrinter::EndBill(const BILL_TOTAL& total, const FPRN_BILLEND& end) {
  StepTransaction tx(*this);
  State s = Load();
  Stmt headQuery = db_.Prepare("SELECT head FROM bill WHERE key = ?");
  headQuery.Bind(1, key_);
  if (!headQuery.Step()) throw DeviceError{err::kNoBill, "Brak otwartego paragonu"};
  FPRN_BILLHEAD head;
  headQuery.Record(0, head);
  std::vector<BILL_ITEM> items = BillItems();
  Decimal advanceSettled = CheckTotal(items, total);

  std::array<Decimal, 8> gross{};
  for (const BILL_ITEM& item : items) {
    int letter = LetterFor(s, item.NVAT).value_or(0);
    // Deposits are kept out of the taxed sale: a line of 5.50 that holds a deposit of 1.00 adds
    // 4.50 to its letter.
    gross[letter] += Money(item.NXBRUTTO) - Money(item.NPAYOUT);
  }
  CheckDayTotals(gross);
  int64_t cash = s.cash;
  // Tried on a copy of the drawer's sum. What stays in the drawer is the cash less the change:
  // 50.00 with 20.00 back adds 30.00.
  if (!AddWithin(cash, (Money(total.NCASH) - Money(total.NCHANGE)).Units()))
    throw DeviceError{err::kTotal, "Przekroczony zakres stanu kasy"};
  for (int i = 0; i < 8; ++i) {
    if (gross[i] == Decimal(0)) continue;
    // The first sale on a letter since the last daily report inserts its row, and later ones add
    // to it. CheckDayTotals has to come first, because SQLite would turn an overflowing integer
    // sum into a real number instead of failing.
    Stmt q = db_.Prepare(
        "INSERT INTO day_total(key, letter, gross) VALUES(?, ?, ?) "
        "ON CONFLICT(key, letter) DO UPDATE SET gross = gross + excluded.gross");
    q.Bind(1, key_).Bind(2, int64_t{i}).Bind(3, gross[i].Units());
    q.Run();
  }
  bool invoice = head.NINVOICEMODE == 1;
  // Invoices and receipts are numbered in separate series, each starting at 1, so a row of the
  // receipt table needs its invoice column to be told apart.
  int64_t number = invoice ? ++s.invoices : ++s.receipts;
  s.cash += (Money(total.NCASH) - Money(total.NCHANGE)).Units();
  s.lastFunc = LastFunction::kEndBill;
  Save(s);
  Stmt receipt = db_.Prepare("INSERT INTO receipt(key, no, invoice, total, system_no, at) VALUES(?,?,?,?,?,?)");
  receipt.Bind(1, key_).Bind(2, number).Bind(3, int64_t{invoice ? 1 : 0}).Bind(4, Money(total.NTOTAL).Units());
  receipt.Bind(5, Text(total.CNOBILL)).Bind(6, Now(s, "%Y-%m-%d %H:%M:%S"));
  receipt.Run();
  Stmt clearItems = db_.Prepare("DELETE FROM bill_item WHERE key = ?");
  clearItems.Bind(1, key_);
  clearItems.Run();
  Stmt clearBill = db_.Prepare("DELETE FROM bill WHERE key = ?");
  clearBill.Bind(1, key_);
  clearBill.Run();
  // The cache has to follow the deletes, or the next OpenBill would refuse because of a bill that
  // is gone.
  OpenBillState() = Bill{};
  tx.Commit();

  Roll roll;
  roll.Rule();
  Decimal fiscal, vatSum;
  for (int i = 0; i < 8; ++i) {
    if (gross[i] == Decimal(0)) continue;
    std::string letter(1, kLetters[i]);
    roll.Pair("SPRZEDAŻ OPODATKOWANA " + letter, Amount(gross[i]));
    if (s.vat[i] > 0) {
      Decimal rate = Decimal::FromDouble(s.vat[i]);
      // The tax is taken out of the gross amount: 123.00 at 23% gives 123.00 × 23 / 123 = 23.00.
      // It is rounded for each letter, so SUMA PTU adds up the taxes as printed.
      Decimal tax = Decimal::MulDiv(gross[i], rate, Decimal(100) + rate).Round(2);
      roll.Pair("PTU " + letter + " " + VatLabel(s.vat[i]), Amount(tax));
      vatSum += tax;
    }
    fiscal += gross[i];
  }
  roll.Pair("SUMA PTU", Amount(vatSum)).Pair("SUMA PLN", Amount(fiscal));
  // Explains on paper why the two sums differ: SUMA PLN 100.00 less an advance of 70.00 leaves
  // RAZEM 30.00.
  if (advanceSettled > Decimal(0)) roll.Pair("Rozliczenie zaliczki", Amount(advanceSettled));
  if (Money(total.NPAYOUT) > Decimal(0)) roll.Pair("Kaucje pobrane", Amount(Money(total.NPAYOUT)));
  if (Money(total.NPAYBACK) > Decimal(0)) roll.Pair("Kaucje zwrócone", Amount(-Money(total.NPAYBACK)));
  roll.Pair("RAZEM", Amount(Money(total.NTOTAL)));
  struct Payment {
    const char* label;
    double value;
  } payments[] = {{"Gotówka", total.NCASH}, {"Karta", total.NCARD}, {"Czek", total.NCHECK}, {"Kredyt", total.NCOUPON}};
  bool paid = false;
  for (const Payment& p : payments) {
    if (Money(p.value) == Decimal(0)) continue;
    roll.Pair(p.label, Amount(Money(p.value)));
    paid = true;
  }
  std::string form = Text(total.CPAYMENT);
  // When all four payment amounts are zero, the form named in the record is printed instead, or a
  // general wording if that is empty too.
  if (!paid) roll.Pair("Zapłacono", form.empty() ? "inna forma" : form);
  if (Money(total.NCHANGE) > Decimal(0)) roll.Pair("Reszta", Amount(Money(total.NCHANGE)));
  const char* lines[] = {end.CLINE1, end.CLINE2, end.CLINE3, end.CLINE4, end.CLINE5, end.CLINE6};
  // An invoice prints every footer line it was given, as its layout holds the buyer there.
  for (uint32_t i = 0; i < 6; ++i)
    if (i < end.NCNTLINES || (invoice && !Text(lines[i], 64).empty())) roll.Left(Text(lines[i], 64));
  if (invoice && (head.NFLAGS & 0x400) != 0) roll.Left(Text(head.CINVOICEINFO));
  if (invoice && (head.NFLAGS & 0x800) != 0)
    roll.Pair("Wystawił", Text(head.CSIGNISSUEINVOICE)).Pair("Odebrał", Text(head.CSIGNRECEIVEINVOICE));
  for (const std::string& line : s.footer)
    if (!line.empty()) roll.Center(line);
  roll.Pair(fmt::format("{} {:04}", invoice ? "Faktura" : "Paragon", number), Now(s, "%H:%M"));
  if (!s.cashier.empty()) roll.Left("Kasjer: " + s.cashier);
  // Type 231 with NCOM 1 gives SIM00231001, the same number that Status reports in CNOFPRN.
  roll.Center(fmt::format("PL SIM{:08}", type_ * 1000 + com_));
  if (end.NOPENDRAWER == 1) roll.Left("[szuflada otwarta]");
  roll.Blank();
  Print(roll);
}

// Adds the bill to the stored totals letter by letter, in memory, and throws if one of them would
// leave the range. Letters without a row start at 0, and the mask keeps a stored letter inside the
// array of eight.
void SimPrinter::CheckDayTotals(const std::array<Decimal, 8>& gross) const {
  std::array<int64_t, 8> day{};
  Stmt q = db_.Prepare("SELECT letter, gross FROM day_total WHERE key = ?");
  q.Bind(1, key_);
  while (q.Step()) day[q.Int(0) & 7] = q.Int(1);
  for (int i = 0; i < 8; ++i)
    if (!AddWithin(day[i], gross[i].Units())) throw DeviceError{err::kTotal, "Przekroczony zakres sum dobowych"};
}

// Deletes the bill and its lines without using up a number; day totals and cash stay as they were.
// Names that RememberArticle stored while the lines were added remain in the article base.
void SimPrinter::CancelBill() {
  StepTransaction tx(*this);
  if (!BillOpen()) throw DeviceError{err::kNoBill, "Brak otwartego paragonu"};
  for (const char* sql : {"DELETE FROM bill_item WHERE key = ?", "DELETE FROM bill WHERE key = ?"}) {
    Stmt q = db_.Prepare(sql);
    q.Bind(1, key_);
    q.Run();
  }
  TouchFunction(LastFunction::kCancel);
  OpenBillState() = Bill{};
  tx.Commit();
  Roll roll;
  roll.Rule().Center("PARAGON ANULOWANY").Blank();
  Print(roll);
}

// Prints a non-fiscal slip and books its effect on the drawer and the cashier. Pay-ins raise the
// cash; pay-outs, deposit refunds and goods returns lower it; other kinds leave it alone. The kind
// and the texts are checked before the transaction opens, so a refusal there changes nothing.
void SimPrinter::PrintOut(const FPRN_PRINTOUT& p) {
  static const char* const kTitles[] = {
      "STAN KASY", "WPŁATA DO KASY", "WYPŁATA Z KASY", "RAPORT KASJERA", "RAPORT ZMIANY",
      "POTWIERDZENIE PŁATNOŚCI KARTĄ", nullptr, "TRANSAKCJA KREDYTOWA", "ZWROT KAUCJI", "ZWROT TOWARU",
      "ROZPOCZĘCIE PRACY KASJERA", "ZAKOŃCZENIE PRACY KASJERA", "WYDRUK NIEFISKALNY"};
  // The upper bound has to be tested before the table is indexed. The null entry makes kind 6
  // unknown as well, though it lies inside the range.
  if (p.NTYPE > FPrnPrintoutKind::kFreeText || kTitles[p.NTYPE] == nullptr)
    throw DeviceError{err::kPrintoutKind, fmt::format("Nieznany rodzaj wydruku: {}", p.NTYPE)};
  KV_CHECK_TEXT(p, CCASHIER);
  KV_CHECK_TEXT(p, CNOCHANGE);
  KV_CHECK_TEXT(p, CNOECR);
  KV_CHECK_TEXT(p, CDESC);
  KV_CHECK_TEXT(p, CNODOC);
  KV_CHECK_TEXT(p, CFROMNAME);
  KV_CHECK_TEXT(p, CTONAME);
  KV_CHECK_TEXT(p, CTXTDATA);
  StepTransaction tx(*this);
  State s = Load();
  Decimal amount = Money(p.NAMOUNT);
  if (p.NTYPE == FPrnPrintoutKind::kPayIn) s.cash += amount.Units();
  if (p.NTYPE == FPrnPrintoutKind::kPayOut || p.NTYPE == FPrnPrintoutKind::kDepositRefund ||
      p.NTYPE == FPrnPrintoutKind::kGoodsReturn)
    s.cash -= amount.Units();
  if (p.NTYPE == FPrnPrintoutKind::kCashierStarts) s.cashier = Text(p.CCASHIER);
  // The slip still names the cashier who leaves, because it takes the name from the record and not
  // from the state.
  if (p.NTYPE == FPrnPrintoutKind::kCashierEnds) s.cashier.clear();
  ++s.printouts;
  s.lastFunc = LastFunction::kPrintout;
  Save(s);
  tx.Commit();

  Roll roll;
  roll.Center("NIEFISKALNY").Center(kTitles[p.NTYPE]).Rule();
  struct Field {
    const char* label;
    std::string value;
  } fields[] = {{"Kasjer", Text(p.CCASHIER)},    {"Zmiana", Text(p.CNOCHANGE)}, {"Kasa", Text(p.CNOECR)},
                {"Opis", Text(p.CDESC)},         {"Dokument", Text(p.CNODOC)}, {"Od", Text(p.CFROMNAME)},
                {"Dla", Text(p.CTONAME)}};
  for (const Field& f : fields)
    if (!f.value.empty()) roll.Pair(f.label, f.value);
  if (p.NTYPE == FPrnPrintoutKind::kFreeText) roll.Left(Text(p.CTXTDATA));
  if (amount != Decimal(0)) roll.Pair("Kwota", Amount(amount));
  if (Money(p.NTOTAL) != Decimal(0)) roll.Pair("Razem", Amount(Money(p.NTOTAL)));
  // This amount is the device's own count of the drawer, whatever the record gave in NAMOUNT.
  if (p.NTYPE == FPrnPrintoutKind::kCashAmount) roll.Pair("Stan kasy", Amount(Decimal::FromUnits(s.cash)));
  roll.Rule().Pair(Now(s, "%Y-%m-%d"), Now(s, "%H:%M")).Center("NIEFISKALNY").Blank();
  Print(roll);
}

namespace {

// The day reports a periodic report takes, and what its heading says of them.
struct ReportRange {
  std::vector<std::pair<std::string, std::string>> heading;
  bool byNumbers = false, byDates = false;
  int64_t fromNo = 0, toNo = 0;
  std::string fromDay, toDay;  // yyyy-mm-dd, as the day reports keep them
  // Both ends belong to the range. Days are compared as text, which works because yyyy-mm-dd sorts
  // by date: 2026-09-30 comes before 2026-10-01. With neither flag set, every report is held.
  bool Holds(int64_t no, const std::string& day) const {
    if (byNumbers) return no >= fromNo && no <= toNo;
    if (byDates) return day >= fromDay && day <= toDay;
    return true;
  }
};

// Turns 17.12.26 into 2026-12-17. A text that does not parse, an empty one included, is refused.
std::string ReportDay(const std::string& text) {
  int d, m, y;
  if (!ParseDate(text, d, m, y)) throw DeviceError{err::kDate, "Błędna data raportu: " + text};
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::string ShownDay(const std::string& day) { return day.substr(8, 2) + "." + day.substr(5, 2) + "." + day.substr(0, 4); }

// Report calls this before it opens its transaction, so a bad date or a reversed range is refused
// with nothing changed. The date of a daily report goes into the heading and does not choose the
// day. Kinds without a range get an empty heading.
ReportRange RangeOf(const FPRN_REPORT& r) {
  ReportRange range;
  const std::string from = GetCString(r.CFROMDATE), to = GetCString(r.CTODATE);
  switch (r.NTYPE) {
    case FPrnReportKind::kDaily:
      if (!from.empty()) range.heading.push_back({"Data raportu", from});
      break;
    case FPrnReportKind::kPeriodicByDates:
    case FPrnReportKind::kPeriodicSummary:
      range.byDates = true;
      range.fromDay = ReportDay(from);
      range.toDay = ReportDay(to);
      if (range.fromDay > range.toDay) throw DeviceError{err::kDate, "Błędny zakres raportu"};
      range.heading = {{"Od dnia", ShownDay(range.fromDay)}, {"Do dnia", ShownDay(range.toDay)}};
      break;
    case FPrnReportKind::kPeriodicByNumbers:
      range.byNumbers = true;
      range.fromNo = r.NFROM;
      range.toNo = r.NTO;
      if (range.fromNo > range.toNo) throw DeviceError{err::kDate, "Błędny zakres raportu"};
      range.heading = {{"Od raportu nr", fmt::format("{:04}", r.NFROM)}, {"Do raportu nr", fmt::format("{:04}", r.NTO)}};
      break;
    default:
      break;
  }
  return range;
}

}  // namespace

// Builds the roll inside the transaction, because a daily report deletes the totals it prints, and
// prints it after the commit. The daily kind is the one that changes sales data; the others read
// it, and like every kind they record the last function.
void SimPrinter::Report(const FPRN_REPORT& r) {
  static const char* const kTitles[] = {"RAPORT DOBOWY FISKALNY", "RAPORT OKRESOWY FISKALNY", "RAPORT OKRESOWY FISKALNY",
                                        "RAPORT OKRESOWY ŁĄCZNY",  "ZMIANY STAWEK PTU",        "ZEROWANIA RAM",
                                        "ZEROWANIA BAZY TOWARÓW", "TOWARY ZABLOKOWANE",       "STAN DRUKARKI",
                                        "STAN KASY"};
  if (r.NTYPE > FPrnReportKind::kCashState) throw DeviceError{err::kReportKind, fmt::format("Nieznany rodzaj raportu: {}", r.NTYPE)};
  KV_CHECK_TEXT(r, CFROMDATE);
  KV_CHECK_TEXT(r, CTODATE);
  const ReportRange range = RangeOf(r);
  StepTransaction tx(*this);
  State s = Load();
  Roll roll;
  roll.Center(kTitles[r.NTYPE]).Rule();
  for (const auto& [label, value] : range.heading) roll.Pair(label, value);
  if (r.NTYPE == FPrnReportKind::kDaily) {
    Decimal sum;
    Stmt q = db_.Prepare("SELECT letter, gross FROM day_total WHERE key = ? ORDER BY letter");
    q.Bind(1, key_);
    while (q.Step()) {
      int letter = static_cast<int>(q.Int(0));
      Decimal gross = Decimal::FromUnits(q.Int(1));
      roll.Pair(fmt::format("Sprzedaż {} {}", kLetters[letter & 7], VatLabel(s.vat[letter & 7])), Amount(gross));
      sum += gross;
    }
    // The counter and the day_report row with the same number are written in one transaction, so
    // they cannot drift apart. A day without sales is numbered and stored too, with a sum of zero.
    ++s.reports;
    roll.Pair("RAZEM", Amount(sum)).Pair("Liczba paragonów", std::to_string(s.receipts));
    roll.Pair("Raport nr", fmt::format("{:04}", s.reports));
    Stmt add = db_.Prepare("INSERT INTO day_report(key, no, day, gross) VALUES(?, ?, ?, ?)");
    add.Bind(1, key_).Bind(2, s.reports).Bind(3, Now(s, "%Y-%m-%d")).Bind(4, sum.Units());
    add.Run();
    // Emptying the totals starts the new day; the day's sum lives on in day_report for the
    // periodic reports.
    Stmt clear = db_.Prepare("DELETE FROM day_total WHERE key = ?");
    clear.Bind(1, key_);
    clear.Run();
  } else if (r.NTYPE <= FPrnReportKind::kPeriodicSummary) {
    Stmt q = db_.Prepare("SELECT no, day, gross FROM day_report WHERE key = ? ORDER BY no");
    q.Bind(1, key_);
    Decimal sum;
    while (q.Step()) {
      int64_t no = q.Int(0);
      // Rows are chosen here and not in SQL, so that one query serves ranges by number and by
      // date. Skipped rows stay out of the sum.
      if (!range.Holds(no, q.Text(1))) continue;
      roll.Pair(fmt::format("{:04} {}", no, q.Text(1)), Amount(Decimal::FromUnits(q.Int(2))));
      sum += Decimal::FromUnits(q.Int(2));
    }
    roll.Pair("RAZEM", Amount(sum));
  } else if (r.NTYPE == FPrnReportKind::kVatChanges) {
    for (int i = 0; i < 8; ++i) roll.Pair(fmt::format("Stawka {}", kLetters[i]), VatLabel(s.vat[static_cast<size_t>(i)]));
    roll.Pair("Liczba zmian stawek", std::to_string(s.vatChanges));
  } else if (r.NTYPE == FPrnReportKind::kRamResets) {
    roll.Pair("Liczba zerowań RAM", "0");  // its memory lives in the state file and is never lost
  } else if (r.NTYPE == FPrnReportKind::kArticleResets) {
    roll.Pair("Liczba zerowań bazy towarowej", "0");
  } else if (r.NTYPE == FPrnReportKind::kBlockedNames) {
    Stmt q = db_.Prepare("SELECT name, letter FROM article WHERE key = ? ORDER BY name");
    q.Bind(1, key_);
    bool any = false;
    for (; q.Step(); any = true) roll.Pair(q.Text(0), std::string(1, kLetters[q.Int(1) & 7]));
    if (!any) roll.Left("Brak zapisów");
  } else if (r.NTYPE == FPrnReportKind::kPrinterState) {
    roll.Pair("Paragony", std::to_string(s.receipts)).Pair("Faktury", std::to_string(s.invoices));
    roll.Pair("Raporty dobowe", std::to_string(s.reports));
  } else if (r.NTYPE == FPrnReportKind::kCashState) {
    roll.Pair("Stan kasy", Amount(Decimal::FromUnits(s.cash)));
  } else {
    roll.Left("Brak zapisów");
  }
  s.lastFunc = LastFunction::kReport;
  Save(s);
  tx.Commit();
  roll.Rule().Pair(Now(s, "%Y-%m-%d"), Now(s, "%H:%M")).Blank();
  Print(roll);
}

namespace {

// The status words speak the protocol of the type's family, so that a healthy device reads as
// healthy in its own words.
enum class StatusProtocol { Plain, F6, Thermal };

// A type in neither list speaks the plain protocol, so a new type of another family needs its
// number added here, or Status would describe it in the wrong words.
StatusProtocol ProtocolOf(uint32_t type) {
  static constexpr uint32_t kF6[] = {203, 204, 231, 232, 237, 240, 255, 259, 260};
  static constexpr uint32_t kThermal[] = {200, 201, 202, 206, 208, 209, 213, 214, 215, 216, 218, 219,
                                          220, 221, 222, 223, 226, 227, 229, 230, 233, 234, 235, 238,
                                          239, 241, 250, 251, 252, 253, 254, 257, 258, 262, 265};
  auto holds = [type](const auto& list) { return std::find(std::begin(list), std::end(list), type) != std::end(list); };
  if (holds(kF6)) return StatusProtocol::F6;
  if (holds(kThermal)) return StatusProtocol::Thermal;
  return StatusProtocol::Plain;
}

namespace f6 {
constexpr uint32_t kProducerData = 1, kUserData = 2, kFiscal = 8, kSoftwareVersion = 1 << 4;
constexpr uint32_t kDocumentInMemory = 2;
constexpr uint32_t kDisplay2x20 = 2, kDrawersClosed = 8 | 16 | 32;
constexpr uint32_t kModelSevenRates = 17;
constexpr uint32_t kOwnModelType = 237;  // answers its own type
}  // namespace f6

namespace thermal {
constexpr uint32_t kFiscal = 1, kTransaction = 2;
constexpr uint32_t kOnline = 1;
}  // namespace thermal

}  // namespace

// Builds the record from the cached state without writing anything. The lock is held throughout,
// so the counters and the open bill belong to the same moment. The common fields come first, then
// the status words in the form of the type's protocol.
FPRN_STATUS SimPrinter::Status() const {
  std::lock_guard guard(db_.Lock());
  State s = Load();
  FPRN_STATUS st{};
  st.NFPRNTYPE = type_;
  st.NVER = 1;
  PutCString(st.CFPRNDESC, fmt::format("Symulator {}", type_));
  PutCString(st.CNOPROD, fmt::format("SIM{:05}", com_));
  PutCString(st.CNOFPRN, fmt::format("SIM{:08}", type_ * 1000 + com_));
  PutCString(st.CFISCDATE, s.fiscalDate.empty() ? Now(s, "%d.%m.%Y") : s.fiscalDate);
  PutCString(st.CDATE, Now(s, "%d.%m.%Y"));
  PutCString(st.CTIME, Now(s, "%H:%M"));
  st.NNOBILL = static_cast<uint32_t>(s.receipts + s.invoices);
  st.NNOREPORT = static_cast<uint32_t>(s.reports);
  // Falls by one with each daily report: 30 reports leave 1800. It stops at 0, as a negative value
  // would wrap in the unsigned field.
  st.NMEMORY = static_cast<uint32_t>(s.reports < 1830 ? 1830 - s.reports : 0);
  st.NNOFUNC = static_cast<uint32_t>(s.lastFunc);
  PutCString(st.CDAMAGETIME, s.damageTime);
  st.NCHANGEVAT = static_cast<uint32_t>(s.vatChanges);
  const bool billOpen = BillOpen();
  switch (ProtocolOf(type_)) {
    case StatusProtocol::Plain:
      st.NSTATUS_0 = 255;
      st.NSTATUS_1 = 255;
      st.NSTATUS_2 = 0;
      // The value 1 stands for a recorded power fault and 4 for an open bill, so both together
      // read 5.
      st.NSTATUS_3 = (s.powerFault ? 1u : 0u) | (billOpen ? 4u : 0u);
      break;
    case StatusProtocol::F6:
      // Types of this family other than 237 report a common model number here, so NFPRNTYPE can
      // differ from the type named in CFPRNDESC.
      if (type_ != f6::kOwnModelType) st.NFPRNTYPE = f6::kModelSevenRates;
      st.NSTATUS_0 = f6::kProducerData | f6::kUserData | f6::kFiscal | f6::kSoftwareVersion;
      st.NSTATUS_1 = billOpen ? f6::kDocumentInMemory : 0;
      st.NSTATUS_2 = 0;
      st.NSTATUS_3 = f6::kDisplay2x20 | f6::kDrawersClosed;
      break;
    case StatusProtocol::Thermal:
      st.NSTATUS_0 = thermal::kFiscal | (billOpen ? thermal::kTransaction : 0);
      st.NSTATUS_1 = thermal::kOnline;
      st.NSTATUS_2 = 0;
      st.NSTATUS_3 = 0;
      break;
  }
  return st;
}

FPRN_VAT SimPrinter::Vat() const {
  std::lock_guard guard(db_.Lock());
  State s = Load();
  FPRN_VAT v{};
  v.NVAT_A = s.vat[0];
  v.NVAT_B = s.vat[1];
  v.NVAT_C = s.vat[2];
  v.NVAT_D = s.vat[3];
  v.NVAT_E = s.vat[4];
  v.NVAT_F = s.vat[5];
  v.NVAT_G = s.vat[6];
  v.NVAT_H = s.vat[7];
  return v;
}

// Changes one setting, chosen by a subcode from 1, and prints what was set. The first switch edits
// a copy of the state and may throw, which rolls the step back. The second runs after the commit
// and gathers lines for the printout. A new subcode needs a case in both, and kPgmSubcodeCount has
// to cover it.
void SimPrinter::Program(int subcode, const FPRN_PGM& pgm) {
  if (subcode < 1 || subcode > FPrnJobCode::kPgmSubcodeCount)
    throw DeviceError{err::kSubcode, fmt::format("Nieznany kod programowania: {}", subcode)};
  KV_CHECK_TEXT(pgm, CDATE);
  KV_CHECK_TEXT(pgm, CTIME);
  KV_CHECK_TEXT(pgm, CID_CASHIER);
  KV_CHECK_TEXT(pgm, CHEAD_LINE1);
  KV_CHECK_TEXT(pgm, CHEAD_LINE2);
  KV_CHECK_TEXT(pgm, CHEAD_LINE3);
  KV_CHECK_TEXT(pgm, CFOOT_LINE1);
  KV_CHECK_TEXT(pgm, CFOOT_LINE2);
  KV_CHECK_TEXT(pgm, CFOOT_LINE3);
  StepTransaction tx(*this);
  State s = Load();
  std::string date = Text(pgm.CDATE), time = Text(pgm.CTIME), what;
  std::vector<std::pair<std::string, std::string>> values;  // what the printout names
  // Sets the device clock to the given date and/or time, keeping the rest.
  auto setClock = [&](bool useDate, bool useTime) {
    // Starts from the device's present time, so a part that is not given stays as it is. Setting
    // 12:30 at 10:00:20 with an offset of 0 gives 12:30:20 and a new offset of 9000 seconds.
    std::time_t now = static_cast<std::time_t>(NowSeconds() + s.clockOffset);
    std::tm tm{};
    localtime_r(&now, &tm);
    int d, m, y, h, mi;
    if (useDate && !date.empty()) {
      if (!ParseDate(date, d, m, y)) throw DeviceError{err::kDate, "Błędna data: " + date};
      tm.tm_mday = d;
      tm.tm_mon = m - 1;
      tm.tm_year = y - 1900;
    }
    if (useTime && !time.empty()) {
      if (!ParseTime(time, h, mi)) throw DeviceError{err::kDate, "Błędna godzina: " + time};
      tm.tm_hour = h;
      tm.tm_min = mi;
    }
    // -1 lets mktime work out summer time for the new date instead of reusing the flag of the old
    // one.
    tm.tm_isdst = -1;
    s.clockOffset = static_cast<int64_t>(std::mktime(&tm)) - NowSeconds();
  };
  switch (subcode) {
    case 1:
      // With neither date nor time sent, the clock is shifted by the minutes from where it stands,
      // so repeated calls add up.
      if (date.empty() && time.empty()) s.clockOffset += int64_t{pgm.NMINUTES} * 60;
      else setClock(true, true);
      what = "ZEGAR";
      break;
    case 2: setClock(false, true); what = "GODZINA"; break;
    case 3: setClock(true, false); what = "DATA"; break;
    case 4:
      if (type_ == kLogInPrinterType) {
        // NNOECR is the cashier's number and NNOCASHIER the password.
        ProgramCashier(db_, key_, pgm.NNOECR, Text(pgm.CHEAD_LINE1), pgm.NNOCASHIER);
        what = "KASJER";
        break;
      }
      s.tillNo = pgm.NNOECR;
      // An empty name keeps the cashier already set, while the till number is replaced in either
      // case.
      if (!Text(pgm.CHEAD_LINE1).empty()) s.cashier = Text(pgm.CHEAD_LINE1);
      KeepValue(db_, key_, "cashier_id", Text(pgm.CID_CASHIER));
      what = "NUMER KASY";
      break;
    case 5:
      if (type_ == kLogInPrinterType) {
        const std::optional<std::string> name = CheckCashier(db_, key_, pgm.NNOECR, pgm.NNOCASHIER);
        // A number never programmed and a wrong password get the same answer. The throw comes
        // before the state is changed, so the cashier logged in earlier stays.
        if (!name) throw DeviceError{err::kRefused, "Błędne hasło kasjera"};
        s.cashierNo = pgm.NNOECR;
        s.cashier = *name;
        what = "LOGOWANIE KASJERA";
        break;
      }
      s.cashierNo = pgm.NNOCASHIER;
      if (!Text(pgm.CHEAD_LINE1).empty()) s.cashier = Text(pgm.CHEAD_LINE1);
      what = "KASJER";
      break;
    case 6: s.lineFeed = pgm.NLINEFEED; what = "WYSUW PAPIERU"; break;
    case 7: s.rounding = pgm.NROUND; what = "ZAOKRĄGLANIE"; break;
    case 8: s.header = {Text(pgm.CHEAD_LINE1), Text(pgm.CHEAD_LINE2), Text(pgm.CHEAD_LINE3)}; what = "NAGŁÓWEK"; break;
    case 9: s.charCode = pgm.NCHARCODE; what = "KODOWANIE ZNAKÓW"; break;
    case 10: s.footer = {Text(pgm.CFOOT_LINE1), Text(pgm.CFOOT_LINE2), Text(pgm.CFOOT_LINE3)}; what = "STOPKA"; break;
    case 11: s.invoiceSignature = pgm.NROUND; what = "PODPIS NA FAKTURZE"; break;
  }
  s.lastFunc = LastFunction::Pgm(subcode);
  Save(s);
  tx.Commit();
  switch (subcode) {
    case 1: case 2: case 3: values = {{"Data i godzina", Now(s, "%d.%m.%Y %H:%M")}}; break;
    case 4:
      // Number and name are printed. NNOCASHIER, which is the password on this type, stays off the
      // paper.
      if (type_ == kLogInPrinterType)
        values = {{"Numer kasjera", std::to_string(pgm.NNOECR)}, {"Nazwa", Text(pgm.CHEAD_LINE1)}};
      else
        values = {{"Numer kasy", std::to_string(s.tillNo)}, {"Identyfikator", Text(pgm.CID_CASHIER)},
                  {"Kasjer", Text(pgm.CHEAD_LINE1)}};
      break;
    case 5:
      values = {{"Numer kasjera", std::to_string(s.cashierNo)}};
      if (type_ == kLogInPrinterType) values.push_back({"Kasjer", s.cashier});
      break;
    case 6: values = {{"Linie wysuwu", std::to_string(s.lineFeed)}}; break;
    case 7: values = {{"Zaokrąglanie", std::to_string(s.rounding)}}; break;
    case 8: for (size_t i = 0; i < 3; ++i) values.push_back({fmt::format("Linia {}", i + 1), s.header[i]}); break;
    case 9: values = {{"Kodowanie", std::to_string(s.charCode)}}; break;
    case 10: for (size_t i = 0; i < 3; ++i) values.push_back({fmt::format("Linia {}", i + 1), s.footer[i]}); break;
    case 11: values = {{"Podpis", std::to_string(s.invoiceSignature)}}; break;
  }
  Roll roll;
  roll.Center("PROGRAMOWANIE").Center(what);
  for (const auto& [label, value] : values) roll.Pair(label, value);
  roll.Pair(Now(s, "%Y-%m-%d"), Now(s, "%H:%M")).Blank();
  Print(roll);
}

// Has no effect beyond the recorded last function, and prints nothing.
void SimPrinter::Task(int task) {
  if (task < 1 || task > FPrnJobCode::kTaskCount) throw DeviceError{err::kTask, fmt::format("Nieznane zadanie urządzenia: {}", task)};
  StepTransaction tx(*this);
  State s = Load();
  s.lastFunc = LastFunction::Task(task);
  Save(s);
  tx.Commit();
}

void SimPrinter::Drawer() {
  StepTransaction tx(*this);
  State s = Load();
  s.lastFunc = LastFunction::kDrawer;
  Save(s);
  tx.Commit();
  Roll roll;
  roll.Left("[szuflada otwarta]");
  Print(roll);
}

namespace {

// The article base keys a name as a PLU check can send it: its first 31 CP1250 bytes.
std::string ArticleKey(std::string_view name) {
  // The cut is made in CP1250, where each character is one byte; cutting UTF-8 bytes could split a
  // letter such as Ł. RememberArticle and BaseLetter both go through this key, so long names that
  // agree in the kept part are one article.
  return FromCp1250(ToCp1250(name).substr(0, sizeof(FPRN_PLUITEM::CNAME) - 1));
}

std::string LetterText(std::optional<int> letter) { return letter ? std::string(1, kLetters[*letter]) : "?"; }

}  // namespace

// The first sale of a name decides its letter; a later sale at another rate is printed all
// the same, and the base keeps what it knew.
void SimPrinter::RememberArticle(const BILL_ITEM& item) {
  std::optional<int> letter = LetterFor(Load(), item.NVAT);
  if (!letter) return;
  Stmt q = db_.Prepare("INSERT OR IGNORE INTO article(key, name, letter) VALUES(?, ?, ?)");
  q.Bind(1, key_).Bind(2, ArticleKey(Text(item.CNAME))).Bind(3, int64_t{*letter});
  q.Run();
}

std::optional<int> SimPrinter::BaseLetter(const std::string& name) const {
  Stmt q = db_.Prepare("SELECT letter FROM article WHERE key = ? AND name = ?");
  q.Bind(1, key_).Bind(2, ArticleKey(name));
  if (!q.Step()) return std::nullopt;
  return static_cast<int>(q.Int(0) & 7);
}

// Compares the letter the caller claims for a name with the one the printer holds: that of the
// first sale if the name is in the base, else the letter of the rate sent. The check does not add
// a new name to the base. The text of the answer is ready for PrintPluCheck.
SimPrinter::PluAnswer SimPrinter::CheckPlu(const FPRN_PLUITEM& item) const {
  CheckText(item.CNAME, sizeof item.CNAME, "CNAME");
  std::lock_guard guard(db_.Lock());
  const std::string name = Text(item.CNAME);
  std::optional<int> base = BaseLetter(name);
  if (!base) base = LetterFor(Load(), item.NVAT);
  const uint32_t index = item.NINDEXVAT;
  std::optional<int> sent;
  // NINDEXVAT counts from 1, so 2 means slot 1, letter B. With 0 or a value above 8, sent stays
  // empty, shows as "?" and the check fails.
  if (index >= 1 && index <= 8) sent = static_cast<int>(index - 1);
  if (sent && base && *sent == *base) return {fmt::format("{}: stawka {} zgodna", name, LetterText(base)), true};
  return {fmt::format("{}: stawka {} niezgodna z drukarką ({})", name, LetterText(sent), LetterText(base)), false};
}

void SimPrinter::PrintPluCheck(const std::vector<std::string>& lines) const {
  Roll roll;
  roll.Center("NIEFISKALNY").Center("KONTROLA BAZY TOWAROWEJ").Rule();
  for (const std::string& line : lines) roll.Left(line);
  roll.Rule().Center("NIEFISKALNY").Blank();
  Print(roll);
}

// Stamps the fault with the device's own clock, in a transaction of its own. An open bill and its
// lines are left in place, so they are still there when the device answers again.
void SimPrinter::RecordPowerLoss() {
  StepTransaction tx(*this);
  State s = Load();
  s.powerFault = true;
  s.damageTime = Now(s, "%d.%m.%y %H:%M");
  Save(s);
  tx.Commit();
}

// Reads over a connection of its own, so it sees what was committed and not the cache of a live
// SimPrinter. The schema is ensured first so that the queries work on a new file. A key without a
// device row gives exists = false and leaves the counters at their defaults.
DeviceSnapshot ReadDevice(const std::filesystem::path& stateDir, const std::string& key) {
  DeviceSnapshot snap;
  Db db(StateFile(stateDir));
  EnsureSchema(db);
  Stmt q = db.Prepare("SELECT receipts, invoices, reports, cash, power_fault FROM device WHERE key = ?");
  q.Bind(1, key);
  if (q.Step()) {
    snap.exists = true;
    snap.receipts = q.Int(0);
    snap.invoices = q.Int(1);
    snap.reports = q.Int(2);
    snap.cash = Decimal::FromUnits(q.Int(3));
    snap.powerFault = q.Int(4) != 0;
  }
  Stmt bill = db.Prepare("SELECT (SELECT count(*) FROM bill WHERE key = ?1), (SELECT count(*) FROM bill_item WHERE key = ?1)");
  bill.Bind(1, key);
  bill.Step();
  snap.billOpen = bill.Int(0) != 0;
  snap.billItems = bill.Int(1);
  Stmt totals = db.Prepare("SELECT letter, gross FROM day_total WHERE key = ?");
  totals.Bind(1, key);
  while (totals.Step()) snap.dayTotals[totals.Int(0) & 7] = Decimal::FromUnits(totals.Int(1));
  return snap;
}

void LogCall(Db& db, const std::string& op, const std::string& args, const std::string& data) {
  std::lock_guard guard(db.Lock());
  Stmt q = db.Prepare("INSERT INTO call_log(pid, op, args, data) VALUES(?, ?, ?, ?)");
  // data goes in as a blob with its length, so zero bytes inside it are kept.
  q.Bind(1, int64_t{getpid()}).Bind(2, op).Bind(3, args).BindBlob(4, data.data(), data.size());
  q.Run();
}

// The ids grow with each insert, so this is the order in which the calls were logged, across all
// processes that write to the file.
std::vector<LoggedCall> ReadCallLog(const std::filesystem::path& stateDir) {
  Db db(StateFile(stateDir));
  EnsureSchema(db);
  std::vector<LoggedCall> calls;
  Stmt q = db.Prepare("SELECT id, op, args, data FROM call_log ORDER BY id");
  while (q.Step()) calls.push_back({q.Int(0), q.Text(1), q.Text(2), q.Blob(3)});
  return calls;
}

void LogBind(Db& db, int32_t window) {
  std::lock_guard guard(db.Lock());
  Stmt q = db.Prepare("INSERT INTO bind_log(pid, window) VALUES(?, ?)");
  q.Bind(1, int64_t{getpid()}).Bind(2, int64_t{window});
  q.Run();
}

// Gives the bindings in the order they were logged. The values were widened to 64 bits for the
// table, so narrowing them back loses nothing.
std::vector<int32_t> ReadBindLog(const std::filesystem::path& stateDir) {
  Db db(StateFile(stateDir));
  EnsureSchema(db);
  std::vector<int32_t> windows;
  Stmt q = db.Prepare("SELECT window FROM bind_log ORDER BY id");
  while (q.Step()) windows.push_back(static_cast<int32_t>(q.Int(0)));
  return windows;
}

}  // namespace kv::printer
