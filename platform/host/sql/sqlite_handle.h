#pragma once
// SQLite-only: the handle every connection of the runtime reads through, opened one way, and
// a result column's text as the runtime prints it. The benchmarks' bare yardstick opens and
// reads with the same two, so what it measures against the runtime is the runtime's own work.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/export.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/functions.h"
#include "platform/host/sql/values.h"

namespace kv::sql {

// A wait for a lock another connection holds: polled at a short fixed interval until the
// timeout, counted from since. SQLite sets since when it first finds the lock taken, unless a
// writer set it earlier (queued), having waited behind the other writers of the process first.
struct BusyWait {
  int timeoutMs = 0;
  std::chrono::steady_clock::time_point since{};
  bool queued = false;
};

struct KV_EXPORT SqliteHandle {
  SqliteHandle();
  ~SqliteHandle();
  SqliteHandle(const SqliteHandle&) = delete;
  SqliteHandle& operator=(const SqliteHandle&) = delete;

  HostFunctionState functions;  // used by the handle: outlives it
  BusyWait busy;                // used by the handle's busy handler: outlives it
  sqlite3* db = nullptr;
};

// Opens the file without SQLite's own mutex (a connection stays on its thread), with extended
// result codes, the busy timeout, WAL, foreign keys as asked, the host's functions and
// collation and every registered hook. nullptr on failure, with the reason in error.
KV_EXPORT std::unique_ptr<SqliteHandle> OpenSqliteHandle(const std::string& path, const SqliteOptions& options,
                                                         std::string* error = nullptr);

// A declared type that holds the host's day numbers ("DATETIME", "date").
KV_EXPORT bool IsDateDeclType(const char* declared);

// The text of column `column` of the current row: the type looked at once, a number or a date
// written into buf (kNumberChars), a text where SQLite keeps it. Valid until the statement
// steps again or buf is reused.
inline std::string_view SqliteCellText(sqlite3_stmt* stmt, int column, bool isDate, char* buf) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
      if (isDate) return FormatDateTime(sqlite3_column_double(stmt, column), buf);
      return FormatInteger(sqlite3_column_int64(stmt, column), buf);
    case SQLITE_FLOAT:
      if (isDate) return FormatDateTime(sqlite3_column_double(stmt, column), buf);
      return FormatReal(sqlite3_column_double(stmt, column), buf);
    default: {
      const unsigned char* p = sqlite3_column_text(stmt, column);
      if (!p) return {};
      return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
    }
  }
}

// The current row of a SQLite cursor as a reader may take it without asking the cursor: valid
// while the reader stands on a row the cursor gave it. stmt is nullptr when the row is not the
// statement's (the rows were moved to a temporary file): then the cursor's ColumnText reads it.
struct SqliteCells {
  sqlite3_stmt* stmt = nullptr;
  const bool* isDate = nullptr;  // a flag per column
  char* numbers = nullptr;  // kNumberChars a column

  std::string_view Text(int column) const {
    return SqliteCellText(stmt, column, isDate[column], numbers + static_cast<std::size_t>(column) * kNumberChars);
  }

  // The cell's text written straight into out, a number or a date formatted there, a text cut
  // to at most max bytes of whole characters (max and out's room at least kNumberChars);
  // its length. Bytes of out after the text are left as they were or zeroed.
  std::size_t CopyText(int column, char* out, std::size_t max) const {
    std::string_view text;
    switch (sqlite3_column_type(stmt, column)) {
      case SQLITE_NULL: return 0;
      case SQLITE_INTEGER:
        text = isDate[column] ? FormatDateTime(sqlite3_column_double(stmt, column), out)
                              : FormatInteger(sqlite3_column_int64(stmt, column), out);
        break;
      case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, column);
        text = isDate[column] ? FormatDateTime(value, out) : FormatReal(value, out);
        break;
      }
      default: {
        const unsigned char* p = sqlite3_column_text(stmt, column);
        if (!p) return 0;
        std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        if (n > max) n = WholeCharsLength({reinterpret_cast<const char*>(p), n}, max);
        CopyShort(out, reinterpret_cast<const char*>(p), n);
        return n;
      }
    }
    if (text.data() != out) std::memcpy(out, text.data(), text.size());  // a constant text
    return text.size();
  }

  // Most texts of a row are short: for them a library call costs more than the copy. Moves
  // that overlap in the middle cover any length up to 32 bytes without a loop.
  static void CopyShort(char* out, const char* in, std::size_t n) {
    if (n > 32) {
      std::memcpy(out, in, n);
    } else if (n >= 16) {
      std::memcpy(out, in, 16);
      std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0) {
      out[0] = in[0];
      out[n / 2] = in[n / 2];
      out[n - 1] = in[n - 1];
    }
  }
};

}  // namespace kv::sql
