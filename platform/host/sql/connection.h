#pragma once
// One database connection of the host runtime, behind one interface per backend.
// Statements are written in the host database's dialect; a backend translates what it must.
//
// SQLite backend, for whoever writes its schema:
// - Text columns are declared `COLLATE KVHOST`: case-insensitive for Polish letters and blind
//   to trailing blanks, as the host database compares.
// - Dates are REAL days since 1900-01-01 (day 0) in columns declared DATETIME; such a column
//   selected as it is prints as yyyy-mm-dd hh:mm:ss.fff.
// - Functions every connection has (usable in views too): str, len, round (2 and 3
//   arguments), getdate, datediff, dateadd, datepart, year, month, day, ascii, char, charindex,
//   substring, left, right, upper, lower, like (host wildcards, case-insensitive), floor,
//   ceiling, space, replicate, kv_datetime(text) (a date text as a day number), and
//   kv_add(a, b): the host's `+` (two texts concatenate, a NULL gives NULL, anything else adds
//   as numbers). The host's isnull( is ifnull( in SQLite (isnull is a keyword there).
// - A stored procedure (RegisterProcedure) runs in a transaction of its own (a savepoint when
//   one is open) that is rolled back when it fails: it may use savepoints, not BEGIN/COMMIT.
// - Texts compare as the host database compares: '' or a date text against a date is that
//   date ('' is 1900-01-01), decided by the other operand's value as the statement runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/transaction.h"

namespace kv::sql {

// A value as a statement returns it or a procedure receives it.
struct Value {
  enum class Type { Null, Integer, Real, Text };
  Type type = Type::Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;

  static Value Null() { return {}; }
  static Value Int(int64_t v) { Value x; x.type = Type::Integer; x.integer = v; return x; }
  static Value Real(double v) { Value x; x.type = Type::Real; x.real = v; return x; }
  static Value Text(std::string v) { Value x; x.type = Type::Text; x.text = std::move(v); return x; }
  bool IsNull() const { return type == Type::Null; }
};

struct SqliteCells;

// Rows of one statement, read forward. Texts are UTF-8, as the host database prints them
// (a DATETIME column as yyyy-mm-dd hh:mm:ss.fff; a float without noise: 12.5, 3, 0.3; NULL as
// an empty text, with IsNull true). A failed Next() also sets the connection's error.
class KV_EXPORT Cursor {
 public:
  virtual ~Cursor() = default;
  virtual bool Next() = 0;  // false at the end or on an error (then Failed() is true)
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;
  // Valid until the next Next() or the next statement on the same connection.
  virtual std::string_view ColumnText(int column) = 0;
  virtual bool ColumnIsNull(int column) = 0;
  virtual bool Failed() const = 0;
  virtual std::string ErrorText() const = 0;
  // Declared type of a table column selected as it is ("DATETIME", "REAL", "VARCHAR(50)");
  // empty for an expression or when the backend cannot tell. The record buffers use it to
  // write dates back as day numbers.
  virtual std::string ColumnDeclType(int column) const { (void)column; return {}; }

  // The column's value as the database holds it (Text for a DATETIME column printed as a
  // date). The defaults read ColumnText.
  virtual Value::Type ColumnType(int column);
  virtual double ColumnDouble(int column);
  virtual int64_t ColumnInt(int column);

  // A SQLite cursor's current row, for a reader that takes cell after cell straight from the
  // statement (sqlite_handle.h) instead of a call through the cursor for each; nullptr for
  // other cursors. Whether it may be read is told by the cells themselves.
  virtual const SqliteCells* Cells() const { return nullptr; }
};

// Rows made in memory: what a procedure returns.
class KV_EXPORT RowSet {
 public:
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

class KV_EXPORT Connection {
 public:
  virtual ~Connection() = default;

  // Runs one statement; a statement that returns rows gives a cursor positioned before the
  // first row. On failure: nullptr, and ErrorCode()/ErrorText() tell why.
  virtual std::unique_ptr<Cursor> Query(std::string_view hostSql) = 0;
  // Runs a statement for its effect; false on failure.
  virtual bool Execute(std::string_view hostSql) = 0;

  virtual int ErrorCode() const = 0;       // 0 after a success
  virtual std::string ErrorText() const = 0;
  virtual int64_t ChangedRows() const = 0;  // rows the last statement inserted, changed or deleted
  virtual int64_t LastInsertId() const = 0;

  // Runs a script of plain statements in the backend's own dialect (the schema).
  virtual bool ExecuteScript(std::string_view script) = 0;
  // Whether the backend's own dialect is SQLite's (the embedded file) rather than a server's.
  virtual bool IsSqlite() const { return true; }

  // Whether a transaction (or a savepoint) is open, and one step of one: what
  // kv::Transaction runs on a connection. A step leaves ChangedRows() as it was.
  virtual bool InTransaction() const = 0;
  virtual bool RunTransactionStep(TransactionStep step) = 0;
};

// A stored procedure of the host database, reached by "CALL name(args)": runs plain SQL on the
// connection it is given and may return rows. Returns false (with the text) on failure.
using Procedure = std::function<bool(Connection& db, const std::vector<Value>& args,
                                     std::optional<RowSet>& result, std::string& error)>;

// Procedures are registered once per process, before the first connection opens.
KV_EXPORT void RegisterProcedure(std::string name, Procedure procedure);

struct SqliteOptions {
  // How long a statement waits for a lock another connection holds. The transactions of one
  // process take their turns at a file's write lock in the order they began.
  int busyTimeoutMs = 5000;
  // Off: the host's rows use 0 for "none" in reference columns (a price list 0, a warehouse 0),
  // which enforced foreign keys would refuse.
  bool foreignKeys = false;
};

// Opens the SQLite database file (created when missing; ":memory:" for a private in-memory
// one): WAL, busy timeout, the host's functions and collation registered. nullptr when the
// file cannot be opened; error, when given, then tells why.
KV_EXPORT std::unique_ptr<Connection> OpenSqlite(const std::string& path);
KV_EXPORT std::unique_ptr<Connection> OpenSqlite(const std::string& path,
                                                 const SqliteOptions& options,
                                                 std::string* error = nullptr);

// A postgresql:// (or postgres://) address: the server backend.
KV_EXPORT bool IsPostgresAddress(std::string_view address);

// Connects to the PostgreSQL database at the address (a postgresql:// URI; the PG* variables
// fill in what it leaves out). Its schema is the host schema rendered for PostgreSQL with the
// host's functions (kvhost init-db). nullptr when it cannot be reached, error then telling why.
KV_EXPORT std::unique_ptr<Connection> OpenPostgres(const std::string& address, std::string* error = nullptr);

// The backend the address names: PostgreSQL for a postgresql:// address (never a file then),
// else the SQLite file.
KV_EXPORT std::unique_ptr<Connection> OpenDatabase(const std::string& address, std::string* error = nullptr);

}  // namespace kv::sql

namespace kv {
template <>
struct TransactionHooks<sql::Connection> {
  static bool IsOpen(sql::Connection& db) { return db.InTransaction(); }
  static bool Run(sql::Connection& db, TransactionStep step, std::string& error) {
    if (db.RunTransactionStep(step)) return true;
    error = db.ErrorText();
    return false;
  }
};
}  // namespace kv
