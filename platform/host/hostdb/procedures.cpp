/*
 * Runs the database's stored procedures in C++, as SQL statements sent over a Connection. Each
 * procedure checks its argument count, turns loosely typed Values into plain numbers and texts,
 * and answers with a one-row RowSet that is set only once all its work has succeeded. Both
 * approval procedures convert their differing argument lists into one Approval and share
 * StoreApproval, which numbers the document, stores it, books its stock and refreshes its VAT
 * breakdown, in that order. Document numbers, receipt numbers and article indexes all draw on
 * named counters in LICZNIK through NextCounter. Procedures that write do so inside a Savepoint,
 * and their error returns leave before Commit.
 */
#include "platform/host/hostdb/procedures.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "common/decimal.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/hostdb/sql_util.h"

namespace kv::hostdb::detail {
namespace {

using kv::Decimal;
using kv::sql::Connection;
using kv::sql::RowSet;
using kv::sql::Value;

// ---- arguments ----

// A real as a whole number; one beyond any integer, or not a number, names no row: 0.
int64_t WholeOf(double d) { return d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0; }

// NULL, and text that does not start with a number, both give 0, so a caller cannot tell a missing
// id from a zero one. A fraction is cut, not rounded: the text "12.9" gives 12.
int64_t ArgInt(const Value& v) {
  switch (v.type) {
    case Value::Type::Integer: return v.integer;
    case Value::Type::Real: return WholeOf(v.real);
    case Value::Type::Text: return WholeOf(std::strtod(v.text.c_str(), nullptr));
    case Value::Type::Null: break;
  }
  return 0;
}

double ArgReal(const Value& v) {
  switch (v.type) {
    case Value::Type::Integer: return static_cast<double>(v.integer);
    case Value::Type::Real: return v.real;
    case Value::Type::Text: return ToDouble(v.text);
    case Value::Type::Null: break;
  }
  return 0;
}

// Numbers are turned into their text, so a document number passed without quotes still arrives as
// a text. NULL and the empty text give the same result.
std::string ArgText(const Value& v) {
  switch (v.type) {
    case Value::Type::Integer: return std::to_string(v.integer);
    case Value::Type::Real: return Num(v.real);
    case Value::Type::Text: return v.text;
    case Value::Type::Null: break;
  }
  return {};
}

// Has to run before any argument is read: the procedures and the From...Args functions index the
// vector without a bounds check of their own.
bool CheckArgCount(const char* procedure, const std::vector<Value>& args, size_t expected,
                   std::string& error) {
  if (args.size() == expected) return true;
  error = std::string("Procedura ") + procedure + ": oczekiwano " + std::to_string(expected) +
          " argumentów, podano " + std::to_string(args.size()) + ".";
  return false;
}

std::string MissingDocument(int64_t id) {
  return "Brak dokumentu handlowego o identyfikatorze " + std::to_string(id) + ".";
}

// Works byte by byte, so it suits short codes and keywords; multi-byte UTF-8 letters are not
// folded. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A DATETIME column as the connection prints it ("2024-05-01 00:00:00.000") or as a number.
std::optional<double> ParseDay(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const std::string& s = *text;
  // Dashes at positions 4 and 7 mark the printed date layout; any other text is read as a day
  // number.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    const int year = std::atoi(s.substr(0, 4).c_str());
    const int month = std::atoi(s.substr(5, 2).c_str());
    const int day = std::atoi(s.substr(8, 2).c_str());
    double fraction = 0;
    // Only a text long enough to hold HH:MM:SS has a time part. It becomes a fraction of the day:
    // 06:00:00 is 21600 / 86400 = 0.25.
    if (s.size() >= 19) {
      const int hours = std::atoi(s.substr(11, 2).c_str());
      const int minutes = std::atoi(s.substr(14, 2).c_str());
      // The rest of the text from position 17 is read, not two characters, so that the
      // milliseconds are kept.
      const double seconds = std::strtod(s.substr(17).c_str(), nullptr);
      fraction = (hours * 3600 + minutes * 60 + seconds) / 86400.0;
    }
    return static_cast<double>(DayOfDate(year, month, day)) + fraction;
  }
  return ToDouble(text);
}

// A missing, zero or negative day falls back to today. The cast drops the time of day, so every
// moment of one day gives the same date.
CivilDate DateOrToday(std::optional<double> day) {
  return DateOfDay(day && *day > 0 ? static_cast<int64_t>(*day) : TodayDayNumber());
}

// A host day number as a DATETIME literal; 0 (no date) is NULL.
std::string HostDayLiteral(int64_t hostDay) {
  return hostDay > 0 ? Num(hostDay - kHostDayOffset) : std::string("NULL");
}

// Pads but never cuts: Pad(7, 3) is "007" and Pad(1234, 3) is "1234", so a sequence that outgrows
// its mask stays distinct instead of losing digits.
std::string Pad(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Numbering pattern: "RRRR" year, "MM" month, the last run of '#' the sequence number.
std::string ExpandPattern(std::string pattern, const CivilDate& date, int64_t sequence) {
  // Pattern "FV/###/MM/RRRR" with May 2024 and sequence 7 gives "FV/007/05/2024". Year and month
  // go in first; they bring in digits only, so they cannot add a '#' to the search below.
  ReplaceAll(pattern, "RRRR", Pad(date.year, 4));
  ReplaceAll(pattern, "MM", Pad(date.month, 2));
  const size_t last = pattern.rfind('#');
  // Without a '#' the sequence is appended unpadded, so that successive numbers still differ.
  if (last == std::string::npos) return pattern + std::to_string(sequence);
  size_t first = last;
  while (first > 0 && pattern[first - 1] == '#') --first;
  return pattern.substr(0, first) + Pad(sequence, last - first + 1) + pattern.substr(last + 1);
}

// ---- sums ----

Decimal Dec(const std::optional<std::string>& text) { return Decimal::FromDouble(ToDouble(text)); }

// Keys are trimmed and upper-cased exactly as SumPositions builds its own, because the map
// compares them byte by byte and knows nothing of the database collation.
bool LoadVatRates(Connection& db, std::map<std::string, Decimal>& rates, std::string& error) {
  std::vector<Row> rows;
  if (!QueryRows(db, "select KOD_VAT, STAWKA from STAWKA_VAT", rows, error)) return false;
  for (const Row& row : rows) rates[Upper(Trim(ToText(row[0])))] = Dec(row[1]);
  return true;
}

// Totals of one VAT code. In lines computed from positions, net + vat equals gross to the grosz,
// since one of the three is always derived from the other two.
struct VatLine {
  std::string code;
  Decimal net, vat, gross;
};

// Each line: quantity in the position's unit to 4 places, price after the two discounts to
// 2 places, value to 2 places; a received position ('P', returned packaging) counts against.
bool SumPositions(Connection& db, int64_t id, bool netBasis, std::map<std::string, Decimal>& base,
                  std::map<std::string, std::string>& codeNames, size_t& count, std::string& error) {
  std::vector<Row> rows;
  // Positions with quantity 0 are left out of the count too, so a document that has only such
  // positions is treated as having none. The order decides which spelling of a VAT code is met
  // first and kept.
  const std::string sql =
      "select KOD_VAT, ILOSC, PRZELICZNIK, CENA_NETTO, CENA_BRUTTO, RABAT, RABAT2, RODZAJ_POZYCJI "
      "from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = " + Num(id) +
      " and ILOSC <> 0 order by ID_POZ_DOK_MAG";
  if (!QueryRows(db, sql, rows, error)) return false;
  count = rows.size();
  const Decimal hundred(100);
  for (const Row& row : rows) {
    const std::string code = Trim(ToText(row[0]));
    Decimal factor = Dec(row[2]);
    // A zero factor counts as 1, which keeps the division below defined.
    if (factor == Decimal()) factor = Decimal(1);
    // ILOSC divided by PRZELICZNIK gives the quantity that the price refers to: 12 with a factor
    // of 6 is priced as 2.
    const Decimal quantity = (Dec(row[1]) / factor).Round(4);
    const Decimal r1 = Dec(row[5]);
    const Decimal r2 = Dec(row[6]);
    // Discounts are signed percentages, a negative one lowering the price, and the second applies
    // to the already discounted price. With -10 and -5: -15 + 50 / 100 = -14.5, the same as 0.90 *
    // 0.95 = 0.855.
    const Decimal discount = (r2 + r1 + r2 * r1 / hundred).Round(2);
    // An undiscounted price keeps its four places, as the receipt prints it; a discounted one
    // is rounded to the grosz first.
    const Decimal listed = netBasis ? Dec(row[3]) : Dec(row[4]);
    // With a discount of -14.5 a listed 10.00 becomes 8.55, and a quantity of 2 is then worth
    // 17.10. Rounding the price before multiplying is what makes the line agree with a printed
    // unit price.
    const Decimal price = discount == Decimal() ? listed : (listed * (Decimal(1) + discount / hundred)).Round(2);
    Decimal value = (quantity * price).Round(2);
    if (Upper(Trim(ToText(row[7]))) == "P") value = -value;
    const std::string key = Upper(code);
    // A code met for the first time starts from a zero Decimal. Values are summed under the
    // upper-cased key, so "a" and "A" share one line.
    base[key] += value;
    // emplace does nothing when the key exists, so the spelling of the first position is the one
    // stored and shown in messages.
    codeNames.emplace(key, code);
  }
  return true;
}

// Computes tax once per VAT code from the summed value, not per position, so rounding happens once
// per code. Lines are appended to the caller's vector, which should come in empty.
bool BreakdownFromPositions(Connection& db, int64_t id, bool netBasis, std::vector<VatLine>& lines,
                            bool& hasPositions, std::string& error) {
  std::map<std::string, Decimal> base;
  std::map<std::string, std::string> names;
  size_t count = 0;
  if (!SumPositions(db, id, netBasis, base, names, count, error)) return false;
  hasPositions = count > 0;
  // No positions is a success with no lines; SumDocument reads hasPositions to decide whether to
  // use the stored breakdown instead.
  if (!hasPositions) return true;
  std::map<std::string, Decimal> rates;
  if (!LoadVatRates(db, rates, error)) return false;
  const Decimal hundred(100);
  for (const auto& [key, amount] : base) {
    auto rate = rates.find(key);
    // A code without a rate stops the whole calculation. Taking it as 0 percent would give
    // plausible but wrong tax, which is why exempt codes need rows of their own in STAWKA_VAT.
    if (rate == rates.end()) {
      error = "Nieznany kod VAT '" + names[key] + "' na pozycjach dokumentu " + std::to_string(id) + ".";
      return false;
    }
    VatLine line{names[key], {}, {}, {}};
    // Net basis: tax is added on top, so 100.00 at 23 percent gives 23.00 tax and 123.00 gross.
    if (netBasis) {
      line.net = amount;
      line.vat = (amount * rate->second / hundred).Round(2);
      line.gross = line.net + line.vat;
    } else {
      // Gross basis: tax is taken out of the amount. For 10.00 at 23 percent it is 230 / 123 =
      // 1.87 after rounding, and net is the remainder, 8.13, so the paid amount stays exact.
      line.gross = amount;
      line.vat = (amount * rate->second / (hundred + rate->second)).Round(2);
      line.net = line.gross - line.vat;
    }
    lines.push_back(line);
  }
  return true;
}

// Reads the breakdown as stored, without recomputing the tax. A document with no rows here gives
// no lines and therefore totals of zero, not an error.
bool BreakdownFromTable(Connection& db, int64_t id, std::vector<VatLine>& lines, std::string& error) {
  std::vector<Row> rows;
  if (!QueryRows(db, "select KOD_VAT, NETTO, VAT, BRUTTO from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = " +
                         Num(id), rows, error))
    return false;
  for (const Row& row : rows) lines.push_back({Trim(ToText(row[0])), Dec(row[1]), Dec(row[2]), Dec(row[3])});
  return true;
}

// Deletes before inserting, so codes no longer on the document disappear. A failure between the
// two would leave a partial breakdown, hence SumDocument calls this inside its Savepoint.
bool StoreBreakdown(Connection& db, int64_t id, const std::vector<VatLine>& lines, std::string& error) {
  if (!Exec(db, "delete from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = " + Num(id), error)) return false;
  for (const VatLine& line : lines) {
    const std::string sql =
        "insert into INTER_DOKH_VAT (ID_DOKUMENTU_HANDLOWEGO, KOD_VAT, NETTO, VAT, BRUTTO) values (" +
        Num(id) + ", " + Quote(line.code) + ", " + line.net.ToString(2) + ", " + line.vat.ToString(2) +
        ", " + line.gross.ToString(2) + ")";
    if (!Exec(db, sql, error)) return false;
  }
  return true;
}

// ---- WX_SumujDokumentHandlowy ----

bool SumujDokumentHandlowy(Connection& db, const std::vector<Value>& args,
                           std::optional<RowSet>& result, std::string& error) {
  if (!CheckArgCount("WX_SumujDokumentHandlowy", args, 4, error)) return false;
  const std::string kind = Upper(Trim(ArgText(args[1])));
  if (kind != "S") {
    error = "Procedura WX_SumujDokumentHandlowy: nieobsługiwany rodzaj dokumentu '" + ArgText(args[1]) + "'.";
    return false;
  }
  // Any basis other than NETTO, in any letter case, is summed from gross prices, including an
  // empty or misspelt one.
  const bool netBasis = Upper(Trim(ArgText(args[2]))) == "NETTO";
  // One flag drives both writes, the breakdown and the document totals; any value but 1 makes the
  // call read only.
  const bool store = ArgInt(args[3]) == 1;
  DocumentSums sums;
  if (!SumDocument(db, ArgInt(args[0]), netBasis, store, store, sums, error)) return false;
  RowSet rows;
  // The values below are matched to these names by position: the amount due comes second, before
  // VAT and gross.
  rows.columns = {"WARTOSC_NETTO", "DO_ZAPLATY", "WARTOSC_VAT", "WARTOSC_BRUTTO"};
  rows.rows.push_back({Value::Real(sums.net), Value::Real(sums.due), Value::Real(sums.vat),
                       Value::Real(sums.gross)});
  result = std::move(rows);
  return true;
}

// ---- numbering ----

bool NumberTaken(Connection& db, int64_t id, int64_t typeId, const std::string& number, bool& taken,
                 std::string& error) {
  // A number has to be unique within its document type only. The document itself is left out, so
  // its own present number does not count as taken.
  auto row = QueryRow(db, "select count(*) from DOKUMENT_HANDLOWY where ID_TYPU = " + Num(typeId) +
                              " and NUMER = " + Quote(number) + " and ID_DOKUMENTU_HANDLOWEGO <> " + Num(id),
                      error);
  taken = row && ToInt((*row)[0]) > 0;
  // A missing row is a failure only if the query left a message, so error must be empty on entry.
  if (!row) return error.empty();
  return true;
}

// An unknown type and a failed query both return an empty text; the caller tells them apart by
// looking at error.
std::string TypeSignature(Connection& db, int64_t typeId, std::string& error) {
  auto row = QueryRow(db, "select SYGNATURA from TYP_DOKUMENTU_HANDLOWEGO where ID_TYPU = " + Num(typeId), error);
  return row ? Trim(ToText((*row)[0])) : std::string();
}

struct Numbering {
  std::string format;  // empty: "<signature>/#/RRRR"
  int flag1 = 0;
  // The default means "no format", so a Numbering left at its defaults leads GenerateNumber to
  // build the pattern from the type's signature.
  int flag2 = 2;
};

// Draws counter values until the expanded number is free within the document type. Sequences run
// separately per type, register and year, while the pattern need not show the register, so two
// registers can arrive at the same number; the later one moves on to its next value.
bool GenerateNumber(Connection& db, int64_t id, int64_t typeId, int64_t registerId,
                    const Numbering& numbering, std::string signature, std::optional<double> issueDay,
                    std::string& number, int64_t& sequence, std::string& error) {
  const CivilDate date = DateOrToday(issueDay);
  std::string pattern = Trim(numbering.format);
  if (numbering.flag2 == 2 || pattern.empty()) {
    if (signature.empty()) signature = TypeSignature(db, typeId, error);
    // TypeSignature reports failure only through error, so a message left over from an earlier
    // call would be taken for a failure here.
    if (!error.empty()) return false;
    // A type without a signature gets numbers such as "DOK/7/2024".
    pattern = (signature.empty() ? std::string("DOK") : signature) + "/#/RRRR";
  }
  std::string counter = "NUMER/" + std::to_string(typeId) + "/" + std::to_string(registerId) + "/" +
                        std::to_string(date.year);
  // Adding the month gives every month a counter of its own, starting at 1: "NUMER/2/1/2024/05"
  // for type 2 and register 1. A monthly restart needs a pattern that shows the month, or the
  // first numbers of a month meet those already used.
  if (numbering.flag1 == 1) counter += "/" + Pad(date.month, 2);
  // Each attempt uses up a counter value, and the limit ends the search when the pattern keeps
  // giving numbers in use.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!NextCounter(db, counter, sequence, error)) return false;
    number = ExpandPattern(pattern, date, sequence);
    bool taken = false;
    if (!NumberTaken(db, id, typeId, number, taken, error)) return false;
    if (!taken) return true;
  }
  error = "Nie można nadać numeru dokumentu według formatu '" + pattern + "'.";
  return false;
}

// ---- approval ----

// What both approval procedures store; unset optionals stay as they are in the document.
struct Approval {
  int64_t id = 0;
  int64_t typeId = 0;
  std::string number;
  // Set by the full approval only; the approval of changes carries no format, and a number it has
  // to give follows the default Numbering.
  std::optional<Numbering> numbering;
  int64_t company = 0;
  int64_t registerId = 0;
  std::string paymentForm, remarks, receivedBy, information;
  int64_t documentDate = 0, issueDate = 0, saleDate = 0, dueDate = 0;  // host day numbers
  int64_t contractor = 0, payer = 0;
  double discount = 0;  // signed
  double net = 0, cashPaid = 0, vat = 0, gross = 0;
  int64_t marker = 0;
  std::string currency;
  double rate = 1;
  // 0 means not given: StoreApproval then fills in the generated sequence or the one already in
  // the document.
  int64_t sequence = 0;
  double netCurrency = 0, grossCurrency = 0;
  std::string typeSignature, pricingBasis;
  // An unset value leaves its column out of the update, whereas a set 0 is written as 0.
  std::optional<int64_t> fiscal, cashDesk;
  std::optional<std::string> issueMethod;
  int64_t user = 0, employee = 0, kind = 0, order = 0, updateStock = 0, priceCorrection = 0;
};

// The flag alone decides the sign, whatever sign the amount arrives with: 5 with flag 0 gives -5,
// and 5 with flag 2 gives 5.
double Signed(double absolute, int64_t signFlag) { return signFlag == 0 ? -std::abs(absolute) : std::abs(absolute); }

// Reads the arguments through the 1-based positions of approve::Arg, so a changed position there
// changes what is stored here. The caller must have checked the count first.
Approval FromApproveArgs(const std::vector<Value>& a) {
  namespace A = kv::hostdb::approve;
  auto at = [&a](int k) -> const Value& { return a[static_cast<size_t>(k - 1)]; };
  Approval x;
  x.id = ArgInt(at(A::kId));
  x.typeId = ArgInt(at(A::kTypeId));
  x.number = Trim(ArgText(at(A::kNumber)));
  x.numbering = Numbering{ArgText(at(A::kFormat)), static_cast<int>(ArgInt(at(A::kFlag1))),
                          static_cast<int>(ArgInt(at(A::kFlag2)))};
  x.company = ArgInt(at(A::kCompany));
  x.registerId = ArgInt(at(A::kRegister));
  x.paymentForm = ArgText(at(A::kPaymentForm));
  x.remarks = ArgText(at(A::kRemarks));
  x.documentDate = ArgInt(at(A::kDocumentDate));
  x.issueDate = ArgInt(at(A::kIssueDate));
  x.saleDate = ArgInt(at(A::kSaleDate));
  x.contractor = ArgInt(at(A::kContractor));
  x.payer = ArgInt(at(A::kPayer));
  x.receivedBy = ArgText(at(A::kReceivedBy));
  x.information = ArgText(at(A::kInformation));
  x.discount = Signed(ArgReal(at(A::kDiscountAbs)), ArgInt(at(A::kDiscountSign)));
  x.dueDate = ArgInt(at(A::kDueDate));
  x.net = ArgReal(at(A::kNet));
  x.cashPaid = ArgReal(at(A::kCashPaid));
  x.vat = Signed(ArgReal(at(A::kVatAbs)), ArgInt(at(A::kVatSign)));
  // Gross has no sign argument, unlike VAT and the discount, so it is stored with the sign it
  // arrives with.
  x.gross = ArgReal(at(A::kGrossAbs));
  x.marker = ArgInt(at(A::kMarker));
  x.currency = ArgText(at(A::kCurrency));
  x.rate = ArgReal(at(A::kRate));
  x.sequence = ArgInt(at(A::kSequence));
  x.netCurrency = ArgReal(at(A::kNetCurrency));
  x.grossCurrency = ArgReal(at(A::kGrossCurrency));
  x.typeSignature = Trim(ArgText(at(A::kTypeSignature)));
  x.pricingBasis = ArgText(at(A::kPricingBasis));
  x.fiscal = ArgInt(at(A::kFiscal));
  x.cashDesk = ArgInt(at(A::kCashDesk));
  x.user = ArgInt(at(A::kUser));
  x.employee = ArgInt(at(A::kEmployee));
  x.kind = ArgInt(at(A::kKind));
  x.order = ArgInt(at(A::kOrder));
  x.updateStock = ArgInt(at(A::kUpdateStock));
  x.priceCorrection = ArgInt(at(A::kPriceCorrection));
  return x;
}

// Same target as FromApproveArgs but with positions from approve_changes::Arg. Numbering, fiscal
// and cashDesk stay unset, so those document columns keep their values, while issueMethod is set
// only here.
Approval FromChangesArgs(const std::vector<Value>& a) {
  namespace C = kv::hostdb::approve_changes;
  auto at = [&a](int k) -> const Value& { return a[static_cast<size_t>(k - 1)]; };
  Approval x;
  x.id = ArgInt(at(C::kId));
  x.typeId = ArgInt(at(C::kTypeId));
  x.number = Trim(ArgText(at(C::kNumber)));
  x.paymentForm = ArgText(at(C::kPaymentForm));
  x.remarks = ArgText(at(C::kRemarks));
  x.documentDate = ArgInt(at(C::kDocumentDate));
  x.issueDate = ArgInt(at(C::kIssueDate));
  x.saleDate = ArgInt(at(C::kSaleDate));
  x.contractor = ArgInt(at(C::kContractor));
  x.payer = ArgInt(at(C::kPayer));
  x.receivedBy = ArgText(at(C::kReceivedBy));
  x.information = ArgText(at(C::kInformation));
  x.discount = Signed(ArgReal(at(C::kDiscountAbs)), ArgInt(at(C::kDiscountSign)));
  x.dueDate = ArgInt(at(C::kDueDate));
  x.net = ArgReal(at(C::kNet));
  x.cashPaid = ArgReal(at(C::kCashPaid));
  // This argument list has no sign for VAT, so the amount is taken as it comes instead of going
  // through Signed.
  x.vat = ArgReal(at(C::kVatAbs));
  x.gross = ArgReal(at(C::kGrossAbs));
  x.marker = ArgInt(at(C::kMarker));
  x.currency = ArgText(at(C::kCurrency));
  x.rate = ArgReal(at(C::kRate));
  x.sequence = ArgInt(at(C::kSequence));
  x.netCurrency = ArgReal(at(C::kNetCurrency));
  x.grossCurrency = ArgReal(at(C::kGrossCurrency));
  x.typeSignature = Trim(ArgText(at(C::kTypeSignature)));
  x.pricingBasis = ArgText(at(C::kPricingBasis));
  x.issueMethod = ArgText(at(C::kFifoLifo));
  x.company = ArgInt(at(C::kCompany));
  x.registerId = ArgInt(at(C::kRegister));
  x.user = ArgInt(at(C::kUser));
  x.employee = ArgInt(at(C::kEmployee));
  x.kind = ArgInt(at(C::kKind));
  x.order = ArgInt(at(C::kOrder));
  x.updateStock = ArgInt(at(C::kUpdateStock));
  x.priceCorrection = ArgInt(at(C::kPriceCorrection));
  return x;
}

// Builds one statement that overwrites every listed column, so an empty text or 0 in the Approval
// replaces what the document held, and a date of 0 becomes NULL. The caller must settle number and
// sequence beforehand, since both are written here.
std::string ApprovalUpdate(const Approval& x) {
  std::string set = "ID_TYPU = " + Num(x.typeId) + ", NUMER = " + Quote(x.number) +
                    ", LP_DOKUMENTU = " + Num(x.sequence) + ", ID_FIRMY = " + Num(x.company) +
                    ", ID_REJESTRU = " + Num(x.registerId) + ", FORMA_PLATNOSCI = " + Quote(x.paymentForm) +
                    ", UWAGI = " + Quote(x.remarks) + ", DATA_DOKUMENTU = " + HostDayLiteral(x.documentDate) +
                    ", DATA_WYSTAWIENIA = " + HostDayLiteral(x.issueDate) +
                    ", DATA_SPRZEDAZY = " + HostDayLiteral(x.saleDate) +
                    ", TERMIN_PLAT = " + HostDayLiteral(x.dueDate) + ", ID_KONTRAHENTA = " + Num(x.contractor) +
                    ", ID_PLATNIKA = " + Num(x.payer) + ", ODEBRAL = " + Quote(x.receivedBy) +
                    ", INFORMACJA = " + Quote(x.information) + ", RABAT_KWOTA = " + Num(x.discount) +
                    ", WARTOSC_NETTO = " + Num(x.net) + ", ZAPLACONO_GOTOWKA = " + Num(x.cashPaid) +
                    ", WARTOSC_VAT = " + Num(x.vat) + ", WARTOSC_BRUTTO = " + Num(x.gross) +
                    ", ZNACZNIK_X = " + Num(x.marker) + ", SYM_WALUTY = " + Quote(x.currency) +
                    ", KURS_WALUTY = " + Num(x.rate) + ", WARTOSC_NETTO_WAL = " + Num(x.netCurrency) +
                    ", WARTOSC_BRUTTO_WAL = " + Num(x.grossCurrency) + ", LICZONY_OD = " + Quote(x.pricingBasis) +
                    ", ID_UZYTKOWNIKA = " + Num(x.user) + ", ID_PRACOWNIKA = " + Num(x.employee) +
                    ", RODZAJ_DOKUMENTU = " + Num(x.kind) + ", ID_ZAMOWIENIA = " + Num(x.order) +
                    ", AKTUALIZUJ_STANY = " + Num(x.updateStock) + ", KOREKTA_CEN = " + Num(x.priceCorrection) +
                    ", ZATWIERDZONY = 1";
  // These three are appended only when the calling procedure carried them; otherwise the document
  // keeps its present values.
  if (x.fiscal) set += ", FISKALNY_OK = " + Num(*x.fiscal);
  if (x.cashDesk) set += ", ID_KASY = " + Num(*x.cashDesk);
  if (x.issueMethod) set += ", METODA_ROZCHODU = " + Quote(*x.issueMethod);
  return "update DOKUMENT_HANDLOWY set " + set + " where ID_DOKUMENTU_HANDLOWEGO = " + Num(x.id);
}

// Issues leave the stock and returned packaging comes back, once per document.
bool BookStock(Connection& db, int64_t id, std::string& error) {
  // The fragment already ends in a WHERE condition, so each use below can only add to it with
  // "and".
  const std::string positions = "POZYCJA_DOKUMENTU_MAGAZYNOWEGO p where p.ID_DOK_HANDLOWEGO = " + Num(id);
  // Sums all positions of an article first, so one that occurs on several lines is changed by the
  // total: 6 sold and 2 taken back lower STAN by 4. The outer IN keeps other articles out; for
  // them the sum would be NULL and would wipe their stock.
  const std::string sql =
      "update ARTYKUL set STAN = STAN - (select sum(case when p.RODZAJ_POZYCJI = 'P' then -p.ILOSC else p.ILOSC end) "
      "from " + positions + " and p.ID_ARTYKULU = ARTYKUL.ID_ARTYKULU) "
      "where ID_ARTYKULU in (select p.ID_ARTYKULU from " + positions + ")";
  // The mark is set after the stock has changed and within the caller's transaction. StoreApproval
  // checks it so that a repeated approval does not book again.
  return Exec(db, sql, error) &&
         Exec(db, "update DOKUMENT_HANDLOWY set STANY_ZAKSIEGOWANE = 1 where ID_DOKUMENTU_HANDLOWEGO = " + Num(id),
              error);
}

// Takes the Approval by value because number and sequence are filled in on the way. The present
// document is read first, then numbered, updated and booked; an error at any step returns before
// Commit.
bool StoreApproval(Connection& db, Approval x, std::optional<RowSet>& result, std::string& error) {
  Savepoint transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  // Read before the update below, which overwrites NUMER, LP_DOKUMENTU and DATA_WYSTAWIENIA; the
  // later steps need the old values.
  auto doc = QueryRow(db, "select NUMER, STANY_ZAKSIEGOWANE, LICZONY_OD, DATA_WYSTAWIENIA, LP_DOKUMENTU "
                          "from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + Num(x.id), error);
  if (!doc) {
    if (error.empty()) error = MissingDocument(x.id);
    return false;
  }
  // The number is chosen in this order: the argument, the one already in the document, a generated
  // one. Approving again without a number therefore keeps the first and draws no counter value.
  if (x.number.empty()) x.number = Trim(ToText((*doc)[0]));
  if (x.number.empty()) {
    // The issue date picks the year and month of the counter. The argument is a host day and is
    // moved to a database day; without it the document's stored date is used, and failing that
    // GenerateNumber takes today.
    const std::optional<double> issueDay =
        x.issueDate > 0 ? std::optional<double>(static_cast<double>(x.issueDate - kHostDayOffset)) : ParseDay((*doc)[3]);
    if (!GenerateNumber(db, x.id, x.typeId, x.registerId, x.numbering.value_or(Numbering{}), x.typeSignature,
                        issueDay, x.number, x.sequence, error))
      return false;
  } else if (x.sequence == 0) {
    // The number was not generated, so the stored sequence is carried over; otherwise the update
    // would reset LP_DOKUMENTU to 0.
    x.sequence = ToInt((*doc)[4]);
  }
  if (!Exec(db, ApprovalUpdate(x), error)) return false;
  if (!Exec(db, "update DOKUMENT_MAGAZYNOWY set ZATWIERDZONY = 1 where ID_DOKUMENTU_HANDLOWEGO = " + Num(x.id), error))
    return false;
  // Books only if stock updates are asked for and the document was not marked as booked when it
  // was read above.
  if (x.updateStock == 1 && ToInt((*doc)[1]) == 0 && !BookStock(db, x.id, error)) return false;
  DocumentSums sums;
  const bool netBasis = Upper(Trim(x.pricingBasis)) == "NETTO";
  // Refreshes the VAT breakdown but not the totals, so the document keeps the net, VAT and gross
  // given as arguments. An unknown VAT code on a position makes the whole approval fail here.
  if (!SumDocument(db, x.id, netBasis, true, false, sums, error)) return false;
  if (!transaction.Commit()) return error = transaction.error(), false;
  RowSet rows;
  rows.columns = {"NUMER"};
  rows.rows.push_back({Value::Text(x.number)});
  result = std::move(rows);
  return true;
}

bool ZatwierdzDokumentHandlowy(Connection& db, const std::vector<Value>& args, std::optional<RowSet>& result,
                               std::string& error) {
  if (!CheckArgCount("WX_ZatwierdzDokumentHandlowy", args, kv::hostdb::approve::kCount, error)) return false;
  return StoreApproval(db, FromApproveArgs(args), result, error);
}

bool ZatwierdzZmianyDokumentuHandlowego(Connection& db, const std::vector<Value>& args,
                                        std::optional<RowSet>& result, std::string& error) {
  if (!CheckArgCount("WX_ZatwierdzZmianyDokumentuHandlowego", args, kv::hostdb::approve_changes::kCount, error))
    return false;
  return StoreApproval(db, FromChangesArgs(args), result, error);
}

// ---- PQ_NadajNumerParagonu ----

bool NadajNumerParagonu(Connection& db, const std::vector<Value>& args, std::optional<RowSet>& result,
                        std::string& error) {
  if (!CheckArgCount("PQ_NadajNumerParagonu", args, 1, error)) return false;
  const int64_t id = ArgInt(args[0]);
  Savepoint transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  auto doc = QueryRow(db, "select NUMER_PARAGONU, ID_KASY, DATA_WYSTAWIENIA from DOKUMENT_HANDLOWY "
                          "where ID_DOKUMENTU_HANDLOWEGO = " + Num(id), error);
  if (!doc) {
    if (error.empty()) error = MissingDocument(id);
    return false;
  }
  std::string number = Trim(ToText((*doc)[0]));
  // A receipt number is given once. Repeated calls return the stored one and leave the counter
  // alone, so a retry makes no gap.
  if (number.empty()) {
    const int64_t cashDesk = ToInt((*doc)[1]);
    const CivilDate date = DateOrToday(ParseDay((*doc)[2]));
    int64_t sequence = 0;
    // Each cash desk has its own sequence, starting again at 1 each year by the document's issue
    // date: desk 1 and sequence 15 in 2024 give "PAR/1/15/2024".
    if (!NextCounter(db, "PARAGON/" + std::to_string(cashDesk) + "/" + std::to_string(date.year), sequence, error))
      return false;
    number = "PAR/" + std::to_string(cashDesk) + "/" + std::to_string(sequence) + "/" + Pad(date.year, 4);
    if (!Exec(db, "update DOKUMENT_HANDLOWY set NUMER_PARAGONU = " + Quote(number) +
                      " where ID_DOKUMENTU_HANDLOWEGO = " + Num(id), error))
      return false;
  }
  if (!transaction.Commit()) return error = transaction.error(), false;
  RowSet rows;
  rows.columns = {"NUMER_PARAGONU"};
  rows.rows.push_back({Value::Text(number)});
  result = std::move(rows);
  return true;
}

// ---- WX_NadajIndeksKatalogowy ----

std::string FirstNonBlank(std::initializer_list<std::string> texts) {
  // Returns the first text that is more than spaces, trimmed; the order of the list is the order
  // of preference.
  for (const std::string& text : texts)
    if (!Trim(text).empty()) return Trim(text);
  return {};
}

bool IndexTaken(Connection& db, int64_t warehouse, const char* column, const std::string& index, bool& taken,
                std::string& error) {
  // An index has to be unique within its warehouse only. The column name goes into the statement
  // unquoted, so callers pass fixed names, never input.
  auto row = QueryRow(db, std::string("select count(*) from ARTYKUL where ID_MAGAZYNU = ") + Num(warehouse) +
                              " and " + column + " = " + Quote(index), error);
  // Here taken is left as it was, so callers start it at false.
  if (!row) return error.empty();
  taken = ToInt((*row)[0]) > 0;
  return true;
}

// A mask is literal text around a run of '#' (the number, zero-padded to the run's length);
// a mask without '#' is a prefix of five digits.
struct Mask {
  std::string prefix, suffix;
  size_t width = 5;
};

// "ART-###/A" gives prefix "ART-", suffix "/A" and width 3. Only the last run of '#' is the
// number; an earlier one stays in the prefix as text.
Mask ParseMask(const std::string& mask) {
  const size_t last = mask.rfind('#');
  if (last == std::string::npos) return {mask, "", 5};
  size_t first = last;
  while (first > 0 && mask[first - 1] == '#') --first;
  return {mask.substr(0, first), mask.substr(last + 1), last - first + 1};
}

// The highest number already used with this mask, so a new sequence does not walk the old ones.
bool HighestUsed(Connection& db, int64_t warehouse, const char* column, const Mask& mask, int64_t& highest,
                 std::string& error) {
  highest = 0;
  std::vector<Row> rows;
  std::string sql = std::string("select ") + column + " from ARTYKUL where ID_MAGAZYNU = " + Num(warehouse);
  // Narrows the rows in the database; the loop below still checks the prefix byte by byte, since
  // the database compares texts by its own collation.
  if (!mask.prefix.empty())
    sql += std::string(" and substring(") + column + ", 1, " + std::to_string(mask.prefix.size()) + ") = " +
           Quote(mask.prefix);
  if (!QueryRows(db, sql, rows, error)) return false;
  for (const Row& row : rows) {
    const std::string index = ToText(row[0]);
    // Without this check the subtractions below would wrap around for a short index, or prefix and
    // suffix would share characters.
    if (index.size() < mask.prefix.size() + mask.suffix.size()) continue;
    if (index.compare(0, mask.prefix.size(), mask.prefix) != 0) continue;
    if (index.compare(index.size() - mask.suffix.size(), mask.suffix.size(), mask.suffix) != 0) continue;
    const std::string digits =
        index.substr(mask.prefix.size(), index.size() - mask.prefix.size() - mask.suffix.size());
    // Only an index with pure digits between prefix and suffix counts. For mask "ART-###" the
    // indexes "ART-007", "ART-012" and "ART-X1" give 12. The number of digits may differ from the
    // mask's width.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    highest = std::max<int64_t>(highest, std::strtoll(digits.c_str(), nullptr, 10));
  }
  return true;
}

// Gives the next free index for a mask. The first use of a mask in a warehouse starts its counter
// at the highest number found among the articles, so that existing indexes are not tried one by
// one.
bool NextIndex(Connection& db, int64_t warehouse, const char* column, const std::string& maskText,
               std::string& index, std::string& error) {
  const Mask mask = ParseMask(maskText);
  // The full mask text is part of the name, so each mask counts separately for each column and
  // warehouse.
  const std::string counter = std::string("INDEKS/") + column + "/" + std::to_string(warehouse) + "/" + maskText;
  auto existing = QueryRow(db, "select WARTOSC from LICZNIK where NAZWA = " + Quote(counter), error);
  if (!error.empty()) return false;
  if (!existing) {
    int64_t highest = 0;
    if (!HighestUsed(db, warehouse, column, mask, highest, error)) return false;
    // Stores the highest number already used, not the next one, because NextCounter adds 1 before
    // it returns: after 12 the first new number is 13.
    if (!Exec(db, "insert into LICZNIK (NAZWA, WARTOSC) values (" + Quote(counter) + ", " + Num(highest) + ")", error))
      return false;
  }
  // The check for a taken index is still needed after seeding, as an index typed in by hand can be
  // ahead of the counter; such values are skipped.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    int64_t sequence = 0;
    if (!NextCounter(db, counter, sequence, error)) return false;
    index = mask.prefix + Pad(sequence, mask.width) + mask.suffix;
    // Checked for every candidate because Pad does not cut a number wider than the mask. An index
    // that is too long is refused instead of shortened, as a shortened one could equal another.
    if (index.size() > 20) {
      error = "Indeks " + index + " jest dłuższy niż 20 znaków (maska '" + maskText + "').";
      return false;
    }
    bool taken = false;
    if (!IndexTaken(db, warehouse, column, index, taken, error)) return false;
    if (!taken) return true;
  }
  error = "Nie można nadać indeksu według maski '" + maskText + "'.";
  return false;
}

bool NadajIndeksKatalogowy(Connection& db, const std::vector<Value>& args, std::optional<RowSet>& result,
                           std::string& error) {
  if (!CheckArgCount("WX_NadajIndeksKatalogowy", args, 7, error)) return false;
  const int64_t warehouse = ArgInt(args[1]);
  const int64_t category = ArgInt(args[2]);
  Savepoint transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  auto masks = QueryRow(db, "select MASKA_I_KATALOG, MASKA_I_HANDL from KATEGORIA_ARTYKULU where ID_KATEGORII = " +
                                Num(category), error);
  // A category that is not found is no error; its masks count as empty and the next choice
  // applies.
  if (!error.empty()) return false;
  const std::string categoryCatalogueMask = masks ? ToText((*masks)[0]) : std::string();
  const std::string categoryTradeMask = masks ? ToText((*masks)[1]) : std::string();

  std::string catalogue = Trim(ArgText(args[5]));
  bool taken = false;
  // A catalogue index given by the caller is kept if it is free in the warehouse; one already in
  // use is replaced by a generated index, so the caller must use the returned value.
  if (!catalogue.empty() && !IndexTaken(db, warehouse, "INDEKS_KATALOGOWY", catalogue, taken, error)) return false;
  if (catalogue.empty() || taken) {
    // The mask comes from the argument, then the category, then a plain six-digit number, so a
    // catalogue index can always be formed.
    const std::string mask = FirstNonBlank({ArgText(args[3]), categoryCatalogueMask, "######"});
    if (!NextIndex(db, warehouse, "INDEKS_KATALOGOWY", mask, catalogue, error)) return false;
  }
  std::string trade = Trim(ArgText(args[6]));
  // A given trade index is kept as it is. Unlike the catalogue index it has no default mask, so
  // without one from the argument or the category it stays empty.
  if (trade.empty()) {
    const std::string mask = FirstNonBlank({ArgText(args[4]), categoryTradeMask});
    if (!mask.empty() && !NextIndex(db, warehouse, "INDEKS_HANDLOWY", mask, trade, error)) return false;
  }
  if (!transaction.Commit()) return error = transaction.error(), false;
  RowSet rows;
  rows.columns = {"INDEKS_KATALOGOWY", "INDEKS_HANDLOWY"};
  rows.rows.push_back({Value::Text(catalogue), Value::Text(trade)});
  result = std::move(rows);
  return true;
}

}  // namespace

// Raises a named counter by 1 and returns the new value; a name not seen before starts at 1. Call
// it inside a transaction, as the procedures here do, so that the value read back is the one this
// call wrote.
bool NextCounter(Connection& db, const std::string& name, int64_t& value, std::string& error) {
  if (!Exec(db, "update LICZNIK set WARTOSC = WARTOSC + 1 where NAZWA = " + Quote(name), error)) return false;
  // The count belongs to the last statement run, so nothing may come between the update and this
  // test.
  if (db.ChangedRows() == 0 &&
      !Exec(db, "insert into LICZNIK (NAZWA, WARTOSC) values (" + Quote(name) + ", 1)", error))
    return false;
  auto row = QueryRow(db, "select WARTOSC from LICZNIK where NAZWA = " + Quote(name), error);
  if (!row) {
    if (error.empty()) error = "Brak licznika " + name + ".";
    return false;
  }
  value = ToInt((*row)[0]);
  return true;
}

// Computes a document's totals and, if asked, stores the breakdown and the totals independently of
// each other: the summing procedure uses one flag for both, while approval stores the breakdown
// only. Fails if the document does not exist.
bool SumDocument(Connection& db, int64_t id, bool netBasis, bool storeBreakdown, bool storeTotals,
                 DocumentSums& sums, std::string& error) {
  auto doc = QueryRow(db, "select RODZAJ_DOKUMENTU, WARTOSC_ZALICZKI, ID_DOKUMENTU_ROZLICZENIA "
                          "from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + Num(id), error);
  if (!doc) {
    if (error.empty()) error = MissingDocument(id);
    return false;
  }
  std::vector<VatLine> lines;
  bool hasPositions = false;
  if (!BreakdownFromPositions(db, id, netBasis, lines, hasPositions, error)) return false;
  // A document without counted positions takes its totals from the breakdown stored earlier,
  // instead of being summed to zero.
  if (!hasPositions && !BreakdownFromTable(db, id, lines, error)) return false;
  Decimal net, vat, gross;
  for (const VatLine& line : lines) {
    net += line.net;
    vat += line.vat;
    gross += line.gross;
  }
  Decimal due = gross;
  const Decimal advances = Dec((*doc)[1]);
  // Advances are deducted only from a document of kind 0 whose settlement id is its own id. The
  // result does not go below zero: gross 100 with advances of 30 leaves 70, with advances of 120
  // it leaves 0.
  if (ToInt((*doc)[0]) == 0 && advances > Decimal() && ToInt((*doc)[2]) == id)
    due = std::max(Decimal(), gross - advances);
  sums = {net.ToDouble(), vat.ToDouble(), gross.ToDouble(), due.ToDouble()};
  // A read-only call ends here without opening a Savepoint.
  if (!storeBreakdown && !storeTotals) return true;
  Savepoint transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  // Lines that came from the stored breakdown are not written back; only those computed from
  // positions replace it.
  if (storeBreakdown && hasPositions && !StoreBreakdown(db, id, lines, error)) return false;
  if (storeTotals && !Exec(db, "update DOKUMENT_HANDLOWY set WARTOSC_NETTO = " + net.ToString(2) +
                                   ", WARTOSC_VAT = " + vat.ToString(2) + ", WARTOSC_BRUTTO = " + gross.ToString(2) +
                                   " where ID_DOKUMENTU_HANDLOWEGO = " + Num(id), error))
    return false;
  if (!transaction.Commit()) return error = transaction.error(), false;
  return true;
}

// Binds each name used in CALL to its function. The functions are local to this unit, so this
// registration is the only way to reach them from outside.
void RegisterProcedures() {
  kv::sql::RegisterProcedure("WX_SumujDokumentHandlowy", SumujDokumentHandlowy);
  kv::sql::RegisterProcedure("WX_ZatwierdzDokumentHandlowy", ZatwierdzDokumentHandlowy);
  kv::sql::RegisterProcedure("WX_ZatwierdzZmianyDokumentuHandlowego", ZatwierdzZmianyDokumentuHandlowego);
  kv::sql::RegisterProcedure("PQ_NadajNumerParagonu", NadajNumerParagonu);
  kv::sql::RegisterProcedure("WX_NadajIndeksKatalogowy", NadajIndeksKatalogowy);
}

}  // namespace kv::hostdb::detail
