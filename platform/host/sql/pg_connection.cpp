// The PostgreSQL backend: statements of the host's dialect translated for PostgreSQL, prepared
// statements kept per connection, rows read through a server-side cursor a batch at a time.
//
// A selection is a cursor declared WITH HOLD outside any transaction of its own: it outlives
// the statement that opened it, so other statements (a VAT rate look-up, a procedure) run on the
// same connection while it is open, and no transaction is kept open that would hide what other
// workstations committed. Only the current batch is held in memory.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/host/sql/connection.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/procedure_registry.h"
#include "platform/host/sql/row_set_cursor.h"
#include "platform/host/sql/translator.h"
#include "platform/host/sql/values.h"

namespace kv::sql {
namespace {

constexpr int kFetchRows = 1000;
constexpr int kErrorCode = 1;
constexpr int64_t kWriterLock = 0x6b76686f7374;  // the advisory lock every transaction writes under

// Type oids of the built-in types whose text the host prints its own way.
constexpr Oid kBoolOid = 16;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
  void operator()(PGconn* c) const { PQfinish(c); }
};

std::string TrimmedMessage(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  if (s.rfind("ERROR:  ", 0) == 0) s.erase(0, 8);
  return s;
}

// The server's own words for a failed result, without the severity prefix.
std::string ResultError(const PGresult* r, PGconn* conn) {
  if (r) {
    if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) return primary;
  }
  std::string text = TrimmedMessage(PQerrorMessage(conn));
  return text.empty() ? "The database did not answer." : text;
}

bool Succeeded(const PGresult* r) {
  if (!r) return false;
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// The text with its ASCII letters in lower case, as the server spells names it was sent bare.
std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string FirstWord(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
  size_t j = i;
  while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
  return LowerText(std::string_view(sql).substr(i, j - i));
}

bool ReturnsRows(const std::string& sql) {
  std::string w = FirstWord(sql);
  return w == "select" || w == "with" || w == "values";
}

bool ChangesSchema(const std::string& sql) {
  std::string w = FirstWord(sql);
  return w == "create" || w == "alter" || w == "drop";
}

// ---- one connection's shared core ----

class PgStatementCache {
 public:
  static constexpr size_t kCapacity = 64;

  // The name of the prepared statement for the text, prepared now when it is not; empty when
  // it cannot be prepared, failure then holding the server's answer.
  std::string Name(PGconn* conn, const std::string& sql, Result& failure) {
    auto it = map_.find(sql);
    if (it != map_.end()) {
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->second;
    }
    std::string name = "kvs" + std::to_string(++counter_);
    Result r(PQprepare(conn, name.c_str(), sql.c_str(), 0, nullptr));
    if (!Succeeded(r.get())) {
      failure = std::move(r);
      return {};
    }
    lru_.emplace_front(sql, name);
    map_.emplace(lru_.front().first, lru_.begin());
    while (map_.size() > kCapacity) {
      Deallocate(conn, lru_.back().second);
      map_.erase(lru_.back().first);
      lru_.pop_back();
    }
    return name;
  }

  void Forget(PGconn* conn, const std::string& sql) {
    auto it = map_.find(sql);
    if (it == map_.end()) return;
    Deallocate(conn, it->second->second);
    lru_.erase(it->second);
    map_.erase(it);
  }

  // After the schema changed: the plans are stale.
  void Clear(PGconn* conn) {
    for (auto& [sql, name] : lru_) Deallocate(conn, name);
    lru_.clear();
    map_.clear();
  }

 private:
  static void Deallocate(PGconn* conn, const std::string& name) {
    // Inside a failed transaction this would fail too; the statement is then simply left.
    if (PQtransactionStatus(conn) == PQTRANS_INERROR) return;
    Result r(PQexec(conn, ("DEALLOCATE " + name).c_str()));
  }

  uint64_t counter_ = 0;
  std::list<std::pair<std::string, std::string>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> map_;
};

struct PgCore {
  explicit PgCore(PGconn* c) : conn(c) {}
  std::unique_ptr<PGconn, ConnDeleter> conn;
  PgStatementCache statements;
  int errorCode = 0;
  std::string errorText;
  int64_t changedRows = 0;
  uint64_t cursorCounter = 0;
  std::vector<std::string> cursorsToClose;  // closed when no transaction is open
  // Whether a column of a table (by its oid and number) holds the host's day numbers.
  std::map<std::pair<Oid, int>, std::string> declTypes;

  PGconn* Conn() const { return conn.get(); }

  void SetError(std::string text) {
    errorCode = kErrorCode;
    errorText = std::move(text);
  }
  void ClearError() {
    errorCode = 0;
    errorText.clear();
  }

  bool InTransaction() const { return PQtransactionStatus(Conn()) != PQTRANS_IDLE; }

  // Runs a plain command; false with the server's text on failure.
  bool Plain(const std::string& sql) {
    Result r(PQexec(Conn(), sql.c_str()));
    if (Succeeded(r.get())) return true;
    SetError(ResultError(r.get(), Conn()));
    return false;
  }

  void CloseLeftCursors() {
    if (cursorsToClose.empty() || InTransaction()) return;
    std::string sql;
    for (const std::string& name : cursorsToClose) sql += "CLOSE " + name + ";";
    cursorsToClose.clear();
    Result r(PQexec(Conn(), sql.c_str()));
  }

  // The declared type of a result column that is a table's column as it is: through the
  // catalogue, once per column and connection.
  std::string DeclType(const PGresult* r, int column) {
    Oid table = PQftable(r, column);
    int number = PQftablecol(r, column);
    if (table == InvalidOid || number <= 0) return {};
    auto key = std::make_pair(table, number);
    auto it = declTypes.find(key);
    if (it != declTypes.end()) return it->second;
    if (PQtransactionStatus(Conn()) == PQTRANS_INERROR) return {};
    std::string sql = "SELECT format_type(atttypid, atttypmod) FROM pg_catalog.pg_attribute WHERE attrelid = " +
                      std::to_string(table) + " AND attnum = " + std::to_string(number);
    Result q(PQexec(Conn(), sql.c_str()));
    std::string type;
    if (PQresultStatus(q.get()) == PGRES_TUPLES_OK && PQntuples(q.get()) == 1) type = PQgetvalue(q.get(), 0, 0);
    declTypes.emplace(key, type);
    return type;
  }
};

std::string LowerName(std::string_view name) {
  std::string r;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IsDateType(const std::string& declared) {
  return LowerText(declared).find("date") != std::string::npos;
}

// How a column's text is turned into the host's: by its type.
enum class CellKind { Text, Number, Bool, Date };

// Column names, kinds and declared types of a result, the same for every batch.
struct Columns {
  std::vector<std::string> names;
  std::vector<std::string> declTypes;
  std::vector<CellKind> kinds;

  void Read(PgCore& core, const PGresult* r) {
    const int n = PQnfields(r);
    for (int i = 0; i < n; ++i) {
      names.emplace_back(PQfname(r, i));
      declTypes.push_back(core.DeclType(r, i));
      Oid type = PQftype(r, i);
      CellKind kind = CellKind::Text;
      if (IsDateType(declTypes.back())) kind = CellKind::Date;
      else if (type == kFloat8Oid || type == kFloat4Oid || type == kNumericOid) kind = CellKind::Number;
      else if (type == kBoolOid) kind = CellKind::Bool;
      kinds.push_back(kind);
    }
  }
};

// The host's text of a cell as PostgreSQL printed it: numbers without noise, dates as the host
// prints them, booleans as 1 and 0.
std::string_view HostCell(const PGresult* r, int row, int column, CellKind kind, char* buf) {
  if (PQgetisnull(r, row, column)) return {};
  const char* text = PQgetvalue(r, row, column);
  const std::size_t length = static_cast<std::size_t>(PQgetlength(r, row, column));
  switch (kind) {
    case CellKind::Text: return {text, length};
    case CellKind::Bool: return text[0] == 't' ? "1" : "0";
    case CellKind::Number:
    case CellKind::Date: {
      char* end = nullptr;
      double value = std::strtod(text, &end);
      if (end == text) return {text, length};
      return kind == CellKind::Date ? FormatDateTime(value, buf) : FormatReal(value, buf);
    }
  }
  return {text, length};
}

class PgCursor final : public Cursor {
 public:
  // A cursor over a result read whole (a statement that is no selection), or over a declared
  // server-side cursor whose first batch is `first`.
  PgCursor(std::shared_ptr<PgCore> core, Result first, std::string cursorName)
      : core_(std::move(core)), batch_(std::move(first)), name_(std::move(cursorName)) {
    columns_.Read(*core_, batch_.get());
    numbers_.resize(columns_.names.size() * kNumberChars);
    batchRows_ = PQntuples(batch_.get());
    if (!name_.empty() && batchRows_ < kFetchRows) Close();
  }

  ~PgCursor() override { Close(); }

  bool Next() override {
    if (done_) return false;
    if (++row_ >= batchRows_) {
      if (name_.empty() || !FetchBatch()) {
        Finish();
        return false;
      }
    }
    return true;
  }

  int ColumnCount() const override { return static_cast<int>(columns_.names.size()); }
  std::string ColumnName(int column) const override {
    return InRange(column) ? columns_.names[static_cast<size_t>(column)] : "";
  }
  std::string ColumnDeclType(int column) const override {
    return InRange(column) ? columns_.declTypes[static_cast<size_t>(column)] : "";
  }
  std::string_view ColumnText(int column) override {
    if (!OnRow() || !InRange(column)) return {};
    return HostCell(batch_.get(), row_, column, columns_.kinds[static_cast<size_t>(column)],
                    numbers_.data() + static_cast<size_t>(column) * kNumberChars);
  }
  bool ColumnIsNull(int column) override {
    return !OnRow() || !InRange(column) || PQgetisnull(batch_.get(), row_, column);
  }
  Value::Type ColumnType(int column) override {
    if (ColumnIsNull(column)) return Value::Type::Null;
    const CellKind kind = columns_.kinds[static_cast<size_t>(column)];
    if (kind == CellKind::Date) return Value::Type::Text;
    if (kind == CellKind::Text) {
      // A text stays a text even when it reads as a number; integers come as their digits.
      Oid type = PQftype(batch_.get(), column);
      if (type != 20 && type != 21 && type != 23) return Value::Type::Text;
    }
    return Cursor::ColumnType(column);
  }
  bool Failed() const override { return failed_; }
  std::string ErrorText() const override { return errorText_; }

 private:
  bool InRange(int column) const { return column >= 0 && column < ColumnCount(); }
  bool OnRow() const { return !done_ && row_ >= 0 && row_ < batchRows_; }

  bool FetchBatch() {
    Result r(PQexec(core_->Conn(), ("FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + name_).c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      failed_ = true;
      errorText_ = ResultError(r.get(), core_->Conn());
      core_->SetError(errorText_);
      name_.clear();  // gone with the failure
      return false;
    }
    batch_ = std::move(r);
    batchRows_ = PQntuples(batch_.get());
    row_ = 0;
    if (batchRows_ < kFetchRows) Close();
    return batchRows_ > 0;
  }

  void Finish() {
    done_ = true;
    Close();
  }

  void Close() {
    if (name_.empty()) return;
    core_->cursorsToClose.push_back(std::move(name_));
    name_.clear();
    core_->CloseLeftCursors();
  }

  std::shared_ptr<PgCore> core_;
  Result batch_;
  std::string name_;  // the open server-side cursor; empty when there is none (more)
  Columns columns_;
  std::vector<char> numbers_;
  int batchRows_ = 0;
  int row_ = -1;
  bool done_ = false;
  bool failed_ = false;
  std::string errorText_;
};

// What the translator asks of the tables, answered from the catalogue.
class PgSchema final : public SchemaInfo {
 public:
  explicit PgSchema(PgCore& core) : core_(core) {}

  bool IsDateColumn(std::string_view table, std::string_view column) const override {
    auto rows = Ask("SELECT format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
                    "WHERE a.attrelid = to_regclass(" + Literal(table) + ") AND a.attname = " + Literal(column) +
                    " AND NOT a.attisdropped");
    return !rows.empty() && IsDateType(rows[0]);
  }

  std::vector<std::string> ColumnNames(std::string_view table) const override {
    return Ask("SELECT a.attname FROM pg_catalog.pg_attribute a WHERE a.attrelid = to_regclass(" + Literal(table) +
               ") AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
  }

 private:
  static std::string Literal(std::string_view name) {
    const std::string lower = LowerText(name);
    std::string r = "'";
    for (char c : lower) {
      r += c;
      if (c == '\'') r += '\'';
    }
    return r + "'";
  }

  std::vector<std::string> Ask(const std::string& sql) const {
    std::vector<std::string> out;
    if (PQtransactionStatus(core_.Conn()) == PQTRANS_INERROR) return out;
    Result r(PQexec(core_.Conn(), sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return out;
    for (int i = 0; i < PQntuples(r.get()); ++i) out.emplace_back(PQgetvalue(r.get(), i, 0));
    return out;
  }

  PgCore& core_;
};

// SQLite's words but for the start: PostgreSQL has no BEGIN IMMEDIATE.
std::string_view PostgresTransactionText(TransactionStep step) {
  return step == TransactionStep::Begin ? "BEGIN" : SqliteTransactionText(step);
}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(std::shared_ptr<PgCore> core)
      : core_(std::move(core)), schema_(*core_), translations_(2048, Dialect::Postgres) {}

  std::unique_ptr<Cursor> Query(std::string_view hostSql) override { return Run(hostSql, true); }
  bool Execute(std::string_view hostSql) override { return Run(hostSql, false) != nullptr; }

  int ErrorCode() const override { return core_->errorCode; }
  std::string ErrorText() const override { return core_->errorText; }
  int64_t ChangedRows() const override { return core_->changedRows; }

  // The value the last insert drew from a sequence of this session; 0 when it drew none.
  int64_t LastInsertId() const override {
    const bool inTransaction = core_->InTransaction();
    // A failing look-up must not spoil an open transaction.
    std::string sql = inTransaction ? "SAVEPOINT kv_lastval; SELECT lastval();" : "SELECT lastval()";
    Result r(PQexec(core_->Conn(), sql.c_str()));
    int64_t id = 0;
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1)
      id = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    if (inTransaction) Result(PQexec(core_->Conn(), "ROLLBACK TO kv_lastval; RELEASE kv_lastval"));
    return id;
  }

  bool ExecuteScript(std::string_view script) override {
    core_->ClearError();
    translations_.Clear();
    core_->statements.Clear(core_->Conn());
    core_->declTypes.clear();
    Result r(PQexec(core_->Conn(), std::string(script).c_str()));
    if (!Succeeded(r.get())) {
      core_->SetError(ResultError(r.get(), core_->Conn()));
      return false;
    }
    core_->changedRows = ChangedBy(r.get());
    return true;
  }

  bool IsSqlite() const override { return false; }
  bool InTransaction() const override { return core_->InTransaction(); }

  bool RunTransactionStep(TransactionStep step) override {
    if (step == TransactionStep::Rollback || step == TransactionStep::RollbackToSavepoint) translations_.Clear();
    std::string keepText = core_->errorText;
    int keepCode = core_->errorCode;
    if (!core_->Plain(std::string(PostgresTransactionText(step)))) return false;
    if (step == TransactionStep::Begin && !TakeWriterLock()) return false;
    core_->errorText = std::move(keepText);
    core_->errorCode = keepCode;
    if (step == TransactionStep::Commit || step == TransactionStep::Rollback) core_->CloseLeftCursors();
    return true;
  }

 private:
  // A transaction writes alone, as on the embedded database (BEGIN IMMEDIATE): a look-up and
  // the insert it decides on are never split by another workstation's. The wait is bounded by
  // the connection's lock_timeout, as the embedded database's by its busy timeout.
  bool TakeWriterLock() {
    if (core_->Plain("SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLock) + ")")) return true;
    const std::string why = core_->errorText;
    Result(PQexec(core_->Conn(), "ROLLBACK"));
    core_->SetError("The database is locked by another workstation's transaction: " + why);
    return false;
  }

  static int64_t ChangedBy(const PGresult* r) {
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  // The server names a table or column in lower case, as the statement was sent; the text
  // tells it as the host statement spells it.
  static std::string AsWritten(std::string error, std::string_view hostSql) {
    const std::string lowerSql = LowerText(hostSql);
    for (size_t open = error.find('"'); open != std::string::npos; open = error.find('"', open + 1)) {
      const size_t close = error.find('"', open + 1);
      if (close == std::string::npos) break;
      const std::string name = error.substr(open + 1, close - open - 1);
      const size_t at = name.empty() ? std::string::npos : lowerSql.find(name);
      if (at != std::string::npos && name == LowerText(name)) error.replace(open + 1, name.size(), hostSql.substr(at, name.size()));
      open = close;
    }
    return error;
  }

  std::unique_ptr<Cursor> Run(std::string_view hostSql, bool wantRows) {
    std::unique_ptr<Cursor> cursor = RunStatements(hostSql, wantRows);
    if (!cursor && core_->errorCode != 0) core_->errorText = AsWritten(core_->errorText, hostSql);
    return cursor;
  }

  std::unique_ptr<Cursor> RunStatements(std::string_view hostSql, bool wantRows) {
    core_->ClearError();
    if (PQstatus(core_->Conn()) != CONNECTION_OK) PQreset(core_->Conn());
    std::shared_ptr<const Translation> translation = translations_.Get(hostSql, &schema_);
    if (!translation->ok()) {
      core_->SetError(translation->error);
      return nullptr;
    }
    if (translation->statements.empty()) {
      core_->SetError("The statement is empty.");
      return nullptr;
    }
    const auto& statements = translation->statements;
    for (size_t i = 0; i < statements.size(); ++i) {
      bool last = i + 1 == statements.size();
      std::unique_ptr<Cursor> cursor = statements[i].kind == TranslatedStatement::Kind::Call
                                           ? RunProcedure(statements[i])
                                           : RunSql(statements[i].sql, last && wantRows);
      if (ChangesSchema(statements[i].sql)) {
        translations_.Clear();
        core_->statements.Clear(core_->Conn());
        core_->declTypes.clear();
      }
      if (!cursor) return nullptr;
      if (last) return cursor;
    }
    return nullptr;
  }

  std::unique_ptr<Cursor> RunSql(const std::string& sql, bool wantRows) {
    if (wantRows && ReturnsRows(sql)) return Select(sql);
    Result r = ExecutePrepared(sql);
    if (!Succeeded(r.get())) {
      core_->SetError(ResultError(r.get(), core_->Conn()));
      return nullptr;
    }
    core_->changedRows = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQcmdTuples(r.get())[0] == 0 ? 0 : ChangedBy(r.get());
    if (wantRows && PQnfields(r.get()) > 0) return std::make_unique<PgCursor>(core_, std::move(r), std::string());
    return std::make_unique<RowSetCursor>(RowSet{});
  }

  // A statement through its prepared form; a plan made stale by a changed table is made again.
  Result ExecutePrepared(const std::string& sql) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result failure;
      std::string name = core_->statements.Name(core_->Conn(), sql, failure);
      if (name.empty()) return failure;
      Result r(PQexecPrepared(core_->Conn(), name.c_str(), 0, nullptr, nullptr, nullptr, 0));
      const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
      if (attempt == 0 && state && std::string_view(state) == "0A000" && !core_->InTransaction()) {
        core_->statements.Forget(core_->Conn(), sql);
        continue;
      }
      return r;
    }
    return Result(PQmakeEmptyPGresult(core_->Conn(), PGRES_FATAL_ERROR));
  }

  std::unique_ptr<Cursor> Select(const std::string& sql) {
    core_->CloseLeftCursors();
    std::string name = "kvc" + std::to_string(++core_->cursorCounter);
    std::string declare = "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql + "; FETCH FORWARD " +
                          std::to_string(kFetchRows) + " FROM " + name;
    Result r(PQexec(core_->Conn(), declare.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      core_->SetError(ResultError(r.get(), core_->Conn()));
      return nullptr;
    }
    core_->changedRows = 0;
    return std::make_unique<PgCursor>(core_, std::move(r), name);
  }

  // The arguments of a CALL, evaluated by the server.
  bool Arguments(const std::string& sql, std::vector<Value>& args) {
    if (sql.empty()) return true;
    Result r(PQexec(core_->Conn(), sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
      core_->SetError(ResultError(r.get(), core_->Conn()));
      return false;
    }
    for (int i = 0; i < PQnfields(r.get()); ++i) {
      if (PQgetisnull(r.get(), 0, i)) {
        args.push_back(Value::Null());
        continue;
      }
      std::string text = PQgetvalue(r.get(), 0, i);
      Oid type = PQftype(r.get(), i);
      if (type == 20 || type == 21 || type == 23) args.push_back(Value::Int(std::strtoll(text.c_str(), nullptr, 10)));
      else if (type == kFloat8Oid || type == kFloat4Oid || type == kNumericOid) {
        auto n = ParseNumber(text);
        if (n && n->isInteger) args.push_back(Value::Int(n->integer));
        else args.push_back(Value::Real(std::strtod(text.c_str(), nullptr)));
      } else {
        args.push_back(Value::Text(std::move(text)));
      }
    }
    return true;
  }

  // A stored procedure runs in a transaction of its own (a savepoint inside one that is open):
  // when it fails, what it wrote is undone.
  std::unique_ptr<Cursor> RunProcedure(const TranslatedStatement& call) {
    std::vector<Value> args;
    if (!Arguments(call.sql, args)) return nullptr;
    Procedure procedure = FindProcedure(call.procedure);
    if (!procedure) {
      core_->SetError("Could not find stored procedure '" + call.procedure + "'.");
      return nullptr;
    }
    kv::Transaction<Connection> transaction(*this);
    if (!transaction.ok()) return nullptr;
    // The procedures read and then write (a number as max + 1, a lock taken when free): one
    // of a name runs at a time across every workstation, until its transaction ends. A lock of
    // the server rather than a retry, since a procedure may have printed nothing yet but has
    // written already when it would find out.
    if (!core_->Plain("SELECT pg_advisory_xact_lock(hashtext('kvproc:" + LowerName(call.procedure) + "'))")) {
      std::string error = core_->errorText;
      transaction.Rollback();
      core_->SetError(error);
      return nullptr;
    }
    std::optional<RowSet> result;
    std::string error;
    if (!InvokeProcedure(procedure, *this, args, result, error)) {
      if (error.empty()) error = core_->errorText.empty() ? "The procedure " + call.procedure + " failed." : core_->errorText;
      transaction.Rollback();
      core_->SetError(error);
      return nullptr;
    }
    int64_t changed = core_->changedRows;
    if (!transaction.Commit()) return nullptr;
    core_->ClearError();
    core_->changedRows = changed;
    return std::make_unique<RowSetCursor>(result ? std::move(*result) : RowSet{});
  }

  std::shared_ptr<PgCore> core_;
  PgSchema schema_;
  TranslationCache translations_;
};

void IgnoreNotice(void*, const PGresult*) {}

}  // namespace

bool IsPostgresAddress(std::string_view address) {
  return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Connection> OpenPostgres(const std::string& address, std::string* error) {
  PGconn* raw = PQconnectdb(address.c_str());
  auto core = std::make_shared<PgCore>(raw);
  if (!raw || PQstatus(raw) != CONNECTION_OK) {
    if (error) *error = raw ? TrimmedMessage(PQerrorMessage(raw)) : "Out of memory.";
    return nullptr;
  }
  PQsetNoticeReceiver(raw, IgnoreNotice, nullptr);
  // Texts as UTF-8, dates in the host's day numbers, floats in their shortest exact form.
  if (!core->Plain("SET client_encoding = 'UTF8'; SET extra_float_digits = 1; SET client_min_messages = warning")) {
    if (error) *error = core->errorText;
    return nullptr;
  }
  // A lock another workstation holds is waited for as long as the embedded database's busy
  // timeout, unless the address sets a wait of its own.
  Result timeout(PQexec(raw, "SHOW lock_timeout"));
  if (PQresultStatus(timeout.get()) == PGRES_TUPLES_OK && PQntuples(timeout.get()) == 1 &&
      std::string_view(PQgetvalue(timeout.get(), 0, 0)) == "0" &&
      !core->Plain("SET lock_timeout = " + std::to_string(SqliteOptions{}.busyTimeoutMs))) {
    if (error) *error = core->errorText;
    return nullptr;
  }
  return std::make_unique<PgConnection>(std::move(core));
}

std::unique_ptr<Connection> OpenDatabase(const std::string& address, std::string* error) {
  if (IsPostgresAddress(address)) return OpenPostgres(address, error);
  return OpenSqlite(address, SqliteOptions{}, error);
}

}  // namespace kv::sql
