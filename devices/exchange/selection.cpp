/*
 * Runs SQL and reads its result row by row from the calling thread's VAX, turning text columns
 * into numbers on the way. A counted read runs the count statement first, closes it, and opens the
 * data statement only for a positive count. Each get-item then steps with Advance and reads its
 * columns through SelectionRow, so the select, the reads and the close belong on one thread.
 */
#include "devices/exchange/selection.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"

namespace kv {
namespace {

// The leading number of a column; 0 when there is none.
double ParseNumber(std::string_view column) {
  const std::string trimmed = Trim(column);
  std::string_view s = trimmed;
  // from_chars takes a leading minus but not a plus, so "+5" would otherwise give 0.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  // Text after the number is ignored: "12.5 kg" gives 12.5. from_chars also accepts "inf" and
  // "nan", which the finite test turns into 0.
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

void NextVaxRow() { NextSqlRow(); }

uint32_t ToUlong(std::string_view column) {
  const double whole = std::trunc(ParseNumber(column));
  // Beyond what a 64-bit integer holds no wrap is meaningful.
  if (!(whole > -9.2e18 && whole < 9.2e18)) return 0;
  // The step through int64 keeps the wrap defined, which a negative double cast straight to uint32
  // is not; 4294967298 gives 2.
  return static_cast<uint32_t>(static_cast<int64_t>(whole));
}

double ToReal(std::string_view column) { return ParseNumber(column); }

double VatSymbolRate(std::string_view symbol) {
  // The host compares texts blind to trailing blanks.
  const std::string s = TrimRight(symbol);
  if (s == "ZW") return -1;
  if (s == "NP") return -2;
  return POBIERZSTAWKEVAT(s);
}

std::string_view SelectionRow::Text(int k) const { return VAX().Column(k); }

std::string Selection::CountOf(std::string_view q) {
  std::string s = "select count(*) from (";
  s += q;
  s += ") as x";
  return s;
}

std::string Selection::Ordered(std::string_view q, std::string_view order) {
  std::string s = "select * from (";
  s += q;
  s += ") as x order by ";
  s += order;
  return s;
}

int32_t Selection::Select(std::string_view countStatement, std::string_view dataStatement) {
  const int32_t count = Count(countStatement);
  if (count > 0) EXECSQL(dataStatement);
  return count;
}

int32_t Selection::Count(std::string_view countStatement, bool warn) {
  // A failed statement is shown with its own text, before the row step replaces it.
  if (EXECSQL(countStatement) != kErrNoError || (NextVaxRow(), ErrorCode() != kErrNoError)) {
    if (warn) ShowFileError();
    CLOSESQL();
    return 0;
  }
  const uint32_t counted = SelectionRow{}.Ulong(1);
  // Held at INT32_MAX because a plain cast of 3000000000 would come out negative, and Select would
  // take that for no rows.
  const int32_t count = counted > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(counted);
  CLOSESQL();
  return count;
}

void Selection::Open(std::string_view dataStatement) { EXECSQL(dataStatement); }

void Selection::Close() { CLOSESQL(); }

bool Selection::Advance(ItemWarning warning) {
  NextVaxRow();
  if (ErrorCode() == kErrNoError) return true;
  if (warning == ItemWarning::ErrorNumber) {
    MSG_OSTRZEZENIE("Error code : " + std::to_string(ErrorCode()));
  } else {
    ShowFileError();
  }
  return false;
}

void Selection::ShowFileError() { MSG_OSTRZEZENIE(FileError()); }

}  // namespace kv
