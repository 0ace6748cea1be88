#pragma once
// Small helpers of the host database's own C++ code: literals, reading rows through a
// connection, the transaction its procedures write in, and day-number arithmetic.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/krvrun.h"
#include "common/text.h"
#include "platform/host/sql/connection.h"

namespace kv::hostdb::detail {

// Days from 1900-01-01 (the database's day 0) to 1970-01-01.
inline constexpr int64_t kUnixEpochDay = 25567;
// Host day numbers count this many days more than the database's.
inline constexpr int64_t kHostDayOffset = 36163;

// Literals by the runtime's one rule (common/krvrun.h).
inline std::string Quote(std::string_view text) { return SqlText(text); }
inline std::string Num(int64_t value) { return SqlLiteral(value); }
inline std::string Num(double value) { return SqlLiteral(value); }

struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate DateOfDay(int64_t dayNumber);    // database day number to a calendar date
int64_t DayOfDate(int year, int month, int day);

// One row of a result, every column as the connection prints it (NULL as nullopt).
using Row = std::vector<std::optional<std::string>>;

// Runs a statement and reads all its rows; false (with the database's text) on failure.
bool QueryRows(kv::sql::Connection& db, std::string_view sql, std::vector<Row>& rows,
               std::string& error);
// The first row, or nullopt (error is set only when the statement failed).
std::optional<Row> QueryRow(kv::sql::Connection& db, std::string_view sql, std::string& error);
bool Exec(kv::sql::Connection& db, std::string_view sql, std::string& error);

double ToDouble(const std::optional<std::string>& text);  // NULL or no number: 0
int64_t ToInt(const std::optional<std::string>& text);    // whole part
std::string ToText(const std::optional<std::string>& text);

// Rolled back when it goes out of scope without Commit(); a savepoint inside the caller's
// transaction, so a procedure called inside it stays a part of it.
using Savepoint = kv::Transaction<kv::sql::Connection>;

}  // namespace kv::hostdb::detail
