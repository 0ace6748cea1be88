#pragma once
// One database connection of the host runtime, behind one interface per backend.
// Statements are written in the host database's dialect; a backend translates what it must.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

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

// Rows of one statement, read forward. Texts are UTF-8, as the host database prints them
// (a DATETIME column as yyyy-mm-dd hh:mm:ss.fff; NULL as an empty text, with IsNull true).
class KV_EXPORT Cursor {
 public:
  virtual ~Cursor() = default;
  virtual bool Next() = 0;  // false at the end or on an error (then Failed() is true)
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;
  virtual std::string_view ColumnText(int column) = 0;  // valid until the next Next()
  virtual bool ColumnIsNull(int column) = 0;
  virtual bool Failed() const = 0;
  virtual std::string ErrorText() const = 0;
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
};

// A stored procedure of the host database, reached by "CALL name(args)": runs plain SQL on the
// connection it is given and may return rows. Returns false (with the text) on failure.
using Procedure = std::function<bool(Connection& db, const std::vector<Value>& args,
                                     std::optional<RowSet>& result, std::string& error)>;

// Procedures are registered once per process, before the first connection opens.
KV_EXPORT void RegisterProcedure(std::string name, Procedure procedure);

// Opens the SQLite database file (created when missing): WAL, busy timeout, the host's
// functions and collation registered.
KV_EXPORT std::unique_ptr<Connection> OpenSqlite(const std::string& path);

}  // namespace kv::sql
