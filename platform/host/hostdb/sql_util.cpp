/*
 * Runs SQL on a connection and hands results back as rows of optional text, which the conversion
 * helpers turn into numbers or strings, with NULL becoming 0 or empty. Failures return false or
 * nullopt, with the connection's or cursor's message in the caller's error string. Two further
 * functions convert between day numbers and calendar dates.
 */
#include "platform/host/hostdb/sql_util.h"

#include <cstdlib>

#include "common/decimal.h"

namespace kv::hostdb::detail {

// Civil-from-days over the proleptic Gregorian calendar (days since 1970-01-01).
CivilDate DateOfDay(int64_t dayNumber) {
  // Counts days from 0000-03-01, so a leap day ends its year. For kUnixEpochDay, z is 719468, era
  // 4, yoe 369, doy 306 and mp 10, giving 1970-01-01.
  int64_t z = dayNumber - kUnixEpochDay + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

int64_t DayOfDate(int year, int month, int day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // Subtracting 399 makes the division round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = month > 2 ? month - 3 : month + 9;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixEpochDay;
}

bool QueryRows(kv::sql::Connection& db, std::string_view sql, std::vector<Row>& rows,
               std::string& error) {
  rows.clear();
  auto cursor = db.Query(sql);
  if (!cursor) {
    error = db.ErrorText();
    return false;
  }
  const int columns = cursor->ColumnCount();
  while (cursor->Next()) {
    Row row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      // NULL stays nullopt, distinct from empty text.
      if (!cursor->ColumnIsNull(c)) row[static_cast<size_t>(c)] = std::string(cursor->ColumnText(c));
    }
    rows.push_back(std::move(row));
  }
  // Next() also ends the loop on an error; rows read before it stay in the output.
  if (cursor->Failed()) {
    error = cursor->ErrorText();
    return false;
  }
  return true;
}

std::optional<Row> QueryRow(kv::sql::Connection& db, std::string_view sql, std::string& error) {
  std::vector<Row> rows;
  // No row and a failed query both give nullopt; only failure writes error.
  if (!QueryRows(db, sql, rows, error) || rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

bool Exec(kv::sql::Connection& db, std::string_view sql, std::string& error) {
  if (db.Execute(sql)) return true;
  error = db.ErrorText();
  return false;
}

double ToDouble(const std::optional<std::string>& text) {
  if (!text) return 0;
  auto value = kv::Decimal::Parse(*text);
  return value ? value->ToDouble() : std::strtod(text->c_str(), nullptr);
}

int64_t ToInt(const std::optional<std::string>& text) {
  if (!text) return 0;
  // Fractions are cut toward zero: "-2.7" gives -2.
  return static_cast<int64_t>(std::strtod(text->c_str(), nullptr));
}

std::string ToText(const std::optional<std::string>& text) { return text ? *text : std::string(); }

}  // namespace kv::hostdb::detail
