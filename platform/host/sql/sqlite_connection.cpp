// The SQLite backend: statements of the host's dialect translated, prepared statements kept
// per connection, rows read lazily.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

#include "platform/host/sql/connection.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/functions.h"
#include "platform/host/sql/procedure_registry.h"
#include "platform/host/sql/row_set_cursor.h"
#include "platform/host/sql/row_spill.h"
#include "platform/host/sql/sqlite_handle.h"
#include "platform/host/sql/sqlite_hooks.h"
#include "platform/host/sql/translator.h"
#include "platform/host/sql/unicode.h"
#include "platform/host/sql/values.h"

namespace kv::sql {

// ---- defaults of the cursor interface ----

Value::Type Cursor::ColumnType(int column) {
  if (ColumnIsNull(column)) return Value::Type::Null;
  auto n = ParseNumber(ColumnText(column));
  if (!n) return Value::Type::Text;
  return n->isInteger ? Value::Type::Integer : Value::Type::Real;
}

double Cursor::ColumnDouble(int column) {
  auto n = ParseNumber(ColumnText(column));
  if (!n) return 0;
  return n->isInteger ? static_cast<double>(n->integer) : n->real;
}

int64_t Cursor::ColumnInt(int column) {
  auto n = ParseNumber(ColumnText(column));
  if (!n) return 0;
  return n->isInteger ? n->integer : static_cast<int64_t>(n->real);
}

namespace {

// ---- what is registered once per process ----

std::string LowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, Procedure> procedures;  // by lower-case name
  std::vector<std::function<void(sqlite3*)>> hooks;
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// ---- the write lock: the writers of this process in a queue, the others polled ----

using Clock = std::chrono::steady_clock;

// The writers of this process queue here, first come first served, before they ask SQLite for
// the write lock of the file. SQLite only polls for a lock, and a writer asleep between polls
// loses it, again and again, to writers that come back for it at once: under steady writing
// it could wait out its whole busy timeout while the lock was free for many moments.
class WriterGate {
 public:
  // Waits for the turn until the deadline; false when it did not come.
  bool Enter(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    queue_.push_back(ticket);
    if (turn_.wait_until(lock, deadline, [&] { return !held_ && queue_.front() == ticket; })) {
      queue_.pop_front();
      held_ = true;
      return true;
    }
    queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
    lock.unlock();
    turn_.notify_all();  // the one behind may be first now
    return false;
  }

  void Leave() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::deque<uint64_t> queue_;  // tickets waiting, in the order they came
  uint64_t nextTicket_ = 0;
  bool held_ = false;
};

// The gate of the database file the handle opened; none for a database in memory, which no
// other connection shares.
std::shared_ptr<WriterGate> GateOf(sqlite3* db) {
  const char* file = sqlite3_db_filename(db, "main");
  if (!file || !*file) return nullptr;
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<WriterGate>> gates;  // by file, while open
  std::lock_guard lock(mutex);
  std::erase_if(gates, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<WriterGate>& known = gates[file];
  std::shared_ptr<WriterGate> gate = known.lock();
  if (!gate) known = gate = std::make_shared<WriterGate>();
  return gate;
}

// SQLite's busy handler, polling at a short fixed interval: a lock let go is seen at once,
// not after a sleep of up to 100 ms in which another connection takes it.
int WaitWhileBusy(void* arg, int count) {
  constexpr auto kPoll = std::chrono::milliseconds(1);
  BusyWait& wait = *static_cast<BusyWait*>(arg);
  const Clock::time_point now = Clock::now();
  if (count == 0 && !wait.queued) wait.since = now;
  const Clock::time_point deadline = wait.since + std::chrono::milliseconds(wait.timeoutMs);
  if (now >= deadline) return 0;
  std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, deadline - now));
  return 1;
}

// ---- one connection's shared core: the handle and its idle prepared statements ----

// Idle prepared statements by their SQLite text, the most recently used kept.
class StatementCache {
 public:
  static constexpr size_t kCapacity = 64;

  ~StatementCache() { Clear(); }

  sqlite3_stmt* Take(const std::string& sql) {
    auto it = map_.find(sql);
    if (it == map_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second->second;
    lru_.erase(it->second);
    map_.erase(it);
    return stmt;
  }

  void Give(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (map_.count(sql)) {
      sqlite3_finalize(stmt);
      return;
    }
    lru_.emplace_front(sql, stmt);
    map_.emplace(lru_.front().first, lru_.begin());
    while (map_.size() > kCapacity) {
      sqlite3_finalize(lru_.back().second);
      map_.erase(lru_.back().first);
      lru_.pop_back();
    }
  }

  void Clear() {
    for (auto& [sql, stmt] : lru_) sqlite3_finalize(stmt);
    lru_.clear();
    map_.clear();
  }

 private:
  std::list<std::pair<std::string, sqlite3_stmt*>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator> map_;
};

class SqliteCursor;

struct Core {
  explicit Core(std::unique_ptr<SqliteHandle> h) : handle(std::move(h)), db(handle->db), gate(GateOf(db)) {}
  std::unique_ptr<SqliteHandle> handle;
  sqlite3* db;
  StatementCache statements;
  int errorCode = 0;
  std::string errorText;
  int64_t changedRows = 0;
  std::vector<SqliteCursor*> openCursors;  // cursors still reading from the handle
  std::shared_ptr<WriterGate> gate;  // of the file; nullptr in memory
  bool hasTurn = false;              // the gate is ours while our transaction is open

  // Every cursor is gone (they hold the core): the statements go before the handle closes, and
  // the turn once the handle has rolled back what was open.
  ~Core() {
    statements.Clear();
    handle.reset();
    if (hasTurn) gate->Leave();
  }

  // Our turn at the file's write lock before a transaction begins, waited for within the busy
  // timeout, which SQLite's own wait for the lock then goes on counting.
  bool TakeTurn() {
    if (!gate || hasTurn) return true;
    BusyWait& wait = handle->busy;
    wait.since = Clock::now();
    wait.queued = true;
    if (gate->Enter(wait.since + std::chrono::milliseconds(wait.timeoutMs))) return hasTurn = true;
    wait.queued = false;
    SetError(SQLITE_BUSY, sqlite3_errstr(SQLITE_BUSY));
    return false;
  }
  // Gives the turn back once no transaction is open: committed, rolled back, or never begun.
  void LeaveTurnWhenDone() {
    handle->busy.queued = false;
    if (!hasTurn || !sqlite3_get_autocommit(db)) return;
    hasTurn = false;
    gate->Leave();
  }

  void SetError(int code, std::string text) {
    errorCode = code == 0 ? SQLITE_ERROR : code;
    errorText = std::move(text);
  }
  void SetSqliteError() { SetError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)); }
  void ClearError() {
    if (errorCode == 0 && errorText.empty()) return;
    errorCode = 0;
    errorText.clear();
  }

  // A prepared statement for the SQLite text, from the cache or new; nullptr on an error
  // (then set). A text without a statement (only a comment) also gives nullptr, error clear.
  sqlite3_stmt* Prepare(const std::string& sql) {
    if (sqlite3_stmt* stmt = statements.Take(sql)) return stmt;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) {
      SetSqliteError();
      sqlite3_finalize(stmt);
      return nullptr;
    }
    return stmt;
  }

  // Open cursors hold the snapshot their reading began on; a write needs the newest one.
  // When another connection wrote in between, the cursors move the rest of their rows to a
  // temporary file and let go, and the write can go ahead.
  bool CanRetryAfterStaleSnapshot(int rc) const {
    return rc == SQLITE_BUSY_SNAPSHOT && !openCursors.empty() && sqlite3_get_autocommit(db);
  }
  void DetachCursors();
};

// ---- cursors ----


class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(std::shared_ptr<Core> core, std::string sql, sqlite3_stmt* stmt)
      : core_(std::move(core)), sql_(std::move(sql)), stmt_(stmt), columns_(sqlite3_column_count(stmt)) {
    const auto n = static_cast<size_t>(columns_);
    isDate_ = std::make_unique<bool[]>(n);
    for (int i = 0; i < columns_; ++i) isDate_[static_cast<size_t>(i)] = IsDateDeclType(sqlite3_column_decltype(stmt, i));
    numbers_ = std::make_unique_for_overwrite<char[]>(n * kNumberChars);
    cells_ = SqliteCells{stmt_, isDate_.get(), numbers_.get()};
    core_->openCursors.push_back(this);
  }

  ~SqliteCursor() override {
    auto& open = core_->openCursors;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    core_->statements.Give(sql_, stmt_);
  }

  bool Next() override {
    if (done_) return false;
    if (spill_) {
      if (spill_->Read(row_)) return onRow_ = true;
      if (detachedError_ == 0 && !spill_->Error().empty()) {
        detachedError_ = SQLITE_IOERR;
        detachedErrorText_ = spill_->Error();
      }
      spill_.reset();
      Finish(detachedError_, detachedErrorText_);
      return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return onRow_ = true;
    Finish(rc == SQLITE_DONE ? 0 : sqlite3_extended_errcode(core_->db), sqlite3_errmsg(core_->db));
    sqlite3_reset(stmt_);  // lets the read go as soon as the rows are read
    return false;
  }

  // Moves the rows not read yet (and the current one) to a temporary file and resets the
  // statement; the current row is read back at once, so it reads as it did.
  void Detach() {
    if (detached_ || done_) return;
    detached_ = true;
    cells_.stmt = nullptr;
    spill_ = std::make_unique<RowSpill>();
    bool ok = spill_->Open() && (!onRow_ || spill_->Write(stmt_, columns_));
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt_)) == SQLITE_ROW) ok = spill_->Write(stmt_, columns_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      detachedError_ = sqlite3_extended_errcode(core_->db);
      detachedErrorText_ = sqlite3_errmsg(core_->db);
    }
    sqlite3_reset(stmt_);
    row_.resize(static_cast<size_t>(columns_));
    ok = ok && spill_->Rewind();
    if (!ok && detachedError_ == 0) {
      detachedError_ = SQLITE_IOERR;
      detachedErrorText_ = spill_->Error();
    }
    // A failed spill ends the rows with its error at the next step.
    if (onRow_ && !(ok && spill_->Read(row_))) onRow_ = false;
  }

  int ColumnCount() const override { return columns_; }
  std::string ColumnName(int column) const override {
    const char* name = InRange(column) ? sqlite3_column_name(stmt_, column) : nullptr;
    return name ? name : "";
  }
  std::string ColumnDeclType(int column) const override {
    const char* type = InRange(column) ? sqlite3_column_decltype(stmt_, column) : nullptr;
    return type ? type : "";
  }

  std::string_view ColumnText(int column) override {
    if (!OnRow() || !InRange(column)) return {};
    if (detached_) return CellText(column);
    return cells_.Text(column);
  }

  bool ColumnIsNull(int column) override { return StoredType(column) == Value::Type::Null; }

  Value::Type ColumnType(int column) override {
    Value::Type type = StoredType(column);
    if ((type == Value::Type::Integer || type == Value::Type::Real) && isDate_[static_cast<size_t>(column)])
      return Value::Type::Text;
    return type;
  }
  double ColumnDouble(int column) override {
    if (!OnRow() || !InRange(column)) return 0;
    if (!detached_) return sqlite3_column_double(stmt_, column);
    const Value& v = Cell(column);
    return v.type == Value::Type::Integer ? static_cast<double>(v.integer) : v.type == Value::Type::Real ? v.real : Cursor::ColumnDouble(column);
  }
  int64_t ColumnInt(int column) override {
    if (!OnRow() || !InRange(column)) return 0;
    if (!detached_) return sqlite3_column_int64(stmt_, column);
    const Value& v = Cell(column);
    return v.type == Value::Type::Integer ? v.integer : v.type == Value::Type::Real ? static_cast<int64_t>(v.real) : Cursor::ColumnInt(column);
  }

  bool Failed() const override { return failed_; }
  std::string ErrorText() const override { return errorText_; }
  const SqliteCells* Cells() const override { return &cells_; }

 private:
  bool InRange(int column) const { return column >= 0 && column < columns_; }
  bool OnRow() const { return onRow_; }
  char* NumberBuffer(int column) { return numbers_.get() + static_cast<size_t>(column) * kNumberChars; }

  void Finish(int errorCode, const std::string& errorText) {
    done_ = true;
    onRow_ = false;
    if (errorCode != 0) {
      failed_ = true;
      errorText_ = errorText;
      core_->SetError(errorCode, errorText_);
    }
  }

  Value::Type StoredType(int column) {
    if (!OnRow() || !InRange(column)) return Value::Type::Null;
    if (detached_) return Cell(column).type;
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL: return Value::Type::Null;
      case SQLITE_INTEGER: return Value::Type::Integer;
      case SQLITE_FLOAT: return Value::Type::Real;
      default: return Value::Type::Text;
    }
  }

  const Value& Cell(int column) const { return row_[static_cast<size_t>(column)]; }

  std::string_view CellText(int column) {
    const Value& v = Cell(column);
    char* buf = NumberBuffer(column);
    bool date = isDate_[static_cast<size_t>(column)];
    switch (v.type) {
      case Value::Type::Null: return {};
      case Value::Type::Integer:
        return date ? FormatDateTime(static_cast<double>(v.integer), buf) : FormatInteger(v.integer, buf);
      case Value::Type::Real: return date ? FormatDateTime(v.real, buf) : FormatReal(v.real, buf);
      case Value::Type::Text: return v.text;
    }
    return {};
  }

  std::shared_ptr<Core> core_;
  std::string sql_;
  sqlite3_stmt* stmt_;
  int columns_;
  std::unique_ptr<bool[]> isDate_;
  std::unique_ptr<char[]> numbers_;  // each column's formatted number or date, kNumberChars a column
  SqliteCells cells_;
  bool done_ = false;
  bool onRow_ = false;
  bool failed_ = false;
  std::string errorText_;
  // After Detach: the rows left, in a temporary file; the current one read back; an error met
  // while reading them, told once they are read.
  bool detached_ = false;
  std::unique_ptr<RowSpill> spill_;
  std::vector<Value> row_;
  int detachedError_ = 0;
  std::string detachedErrorText_;
};

void Core::DetachCursors() {
  for (SqliteCursor* cursor : openCursors) cursor->Detach();
}

// What the translator asks of the tables, answered from the database's own schema.
class SqliteSchema final : public SchemaInfo {
 public:
  explicit SqliteSchema(sqlite3* db) : db_(db) {}

  bool IsDateColumn(std::string_view table, std::string_view column) const override {
    const char* declared = nullptr;
    std::string t(table), c(column);
    if (sqlite3_table_column_metadata(db_, nullptr, t.c_str(), c.c_str(), &declared, nullptr, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
      return false;
    return IsDateDeclType(declared);
  }

  std::vector<std::string> ColumnNames(std::string_view table) const override {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info(?1)", -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return names;
    }
    sqlite3_bind_text(stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(stmt, 0);
      names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
    }
    sqlite3_finalize(stmt);
    return names;
  }

 private:
  sqlite3* db_;
};

// ---- the connection ----

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(std::shared_ptr<Core> core) : core_(std::move(core)), schema_(core_->db) {}

  std::unique_ptr<Cursor> Query(std::string_view hostSql) override { return Run(hostSql, true); }
  bool Execute(std::string_view hostSql) override { return Run(hostSql, false) != nullptr; }

  int ErrorCode() const override { return core_->errorCode; }
  std::string ErrorText() const override { return core_->errorText; }
  int64_t ChangedRows() const override { return core_->changedRows; }
  int64_t LastInsertId() const override { return sqlite3_last_insert_rowid(core_->db); }

  bool ExecuteScript(std::string_view script) override {
    core_->ClearError();
    translations_.Clear();  // a script may change the tables the translations looked at
    std::string text(script);
    char* message = nullptr;
    int rc = sqlite3_exec(core_->db, text.c_str(), nullptr, nullptr, &message);
    core_->LeaveTurnWhenDone();  // the script may have ended the transaction
    if (rc != SQLITE_OK) {
      core_->SetError(sqlite3_extended_errcode(core_->db), message ? message : sqlite3_errstr(rc));
      sqlite3_free(message);
      return false;
    }
    core_->changedRows = sqlite3_changes64(core_->db);
    return true;
  }

  bool InTransaction() const override { return !sqlite3_get_autocommit(core_->db); }

  // Leaves the error state as it was on success: a rollback after a failure keeps its text.
  bool RunTransactionStep(TransactionStep step) override {
    // What is rolled back may have changed the tables the translations looked at.
    if (step == TransactionStep::Rollback || step == TransactionStep::RollbackToSavepoint) translations_.Clear();
    if (step == TransactionStep::Begin && !core_->TakeTurn()) return false;
    const bool done = RunStep(step);
    core_->LeaveTurnWhenDone();
    return done;
  }

 private:
  bool RunStep(TransactionStep step) {
    const std::string text(SqliteTransactionText(step));
    if (Plain(text.c_str())) return true;
    if (step != TransactionStep::Begin || !core_->CanRetryAfterStaleSnapshot(core_->errorCode)) return false;
    core_->DetachCursors();
    core_->ClearError();
    return Plain(text.c_str());
  }

  // Runs every statement of the text; the last one gives the cursor (when rows are wanted).
  // nullptr on a failure.
  std::unique_ptr<Cursor> Run(std::string_view hostSql, bool wantRows) {
    std::unique_ptr<Cursor> cursor = RunStatements(hostSql, wantRows);
    core_->LeaveTurnWhenDone();  // a COMMIT or ROLLBACK of its own may have ended the transaction
    return cursor;
  }

  std::unique_ptr<Cursor> RunStatements(std::string_view hostSql, bool wantRows) {
    core_->ClearError();
    std::shared_ptr<const Translation> translation = translations_.Get(hostSql, &schema_);
    if (!translation->ok()) {
      core_->SetError(SQLITE_ERROR, translation->error);
      return nullptr;
    }
    if (translation->statements.empty()) {
      core_->SetError(SQLITE_ERROR, "The statement is empty.");
      return nullptr;
    }
    const auto& statements = translation->statements;
    for (size_t i = 0; i < statements.size(); ++i) {
      bool last = i + 1 == statements.size();
      std::unique_ptr<Cursor> cursor = statements[i].kind == TranslatedStatement::Kind::Call
                                           ? RunProcedure(statements[i])
                                           : RunSql(statements[i].sql, last && wantRows);
      if (ChangesSchema(statements[i].sql)) translations_.Clear();  // `translation` stays ours
      if (!cursor) return nullptr;
      if (last) return cursor;
    }
    return nullptr;
  }

  // Translations look at the tables (date columns); a changed table makes them stale.
  static bool ChangesSchema(const std::string& sql) {
    auto starts = [&sql](const char* word) {
      size_t n = std::char_traits<char>::length(word);
      return sql.size() > n && LowerName(sql.substr(0, n)) == word && sql[n] == ' ';
    };
    return starts("create") || starts("alter") || starts("drop");
  }

  std::unique_ptr<Cursor> RunSql(const std::string& sql, bool wantRows) {
    sqlite3_stmt* stmt = core_->Prepare(sql);
    if (!stmt) {
      if (core_->errorCode == 0) core_->SetError(SQLITE_ERROR, "The statement is empty.");
      return nullptr;
    }
    if (wantRows && sqlite3_column_count(stmt) > 0) {
      core_->changedRows = 0;
      return std::make_unique<SqliteCursor>(core_, sql, stmt);
    }
    int rc = StepToEnd(stmt);
    if (core_->CanRetryAfterStaleSnapshot(rc)) {
      core_->DetachCursors();
      sqlite3_reset(stmt);
      rc = StepToEnd(stmt);
    }
    if (rc != SQLITE_DONE) {
      core_->SetSqliteError();
      core_->statements.Give(sql, stmt);
      return nullptr;
    }
    core_->changedRows = sqlite3_column_count(stmt) > 0 ? 0 : sqlite3_changes64(core_->db);
    core_->statements.Give(sql, stmt);
    return std::make_unique<RowSetCursor>(RowSet{});
  }

  static int StepToEnd(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    return rc;
  }

  // The arguments of a CALL, evaluated by SQLite ("SELECT 1, 'a', -2.5").
  bool Arguments(const std::string& sql, std::vector<Value>& args) {
    if (sql.empty()) return true;
    sqlite3_stmt* stmt = core_->Prepare(sql);
    if (!stmt) return false;
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
      core_->SetSqliteError();
      core_->statements.Give(sql, stmt);
      return false;
    }
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: args.push_back(Value::Int(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: args.push_back(Value::Real(sqlite3_column_double(stmt, i))); break;
        case SQLITE_NULL: args.push_back(Value::Null()); break;
        default: {
          const unsigned char* p = sqlite3_column_text(stmt, i);
          args.push_back(Value::Text(std::string(reinterpret_cast<const char*>(p ? p : reinterpret_cast<const unsigned char*>("")),
                                                 static_cast<size_t>(sqlite3_column_bytes(stmt, i)))));
        }
      }
    }
    core_->statements.Give(sql, stmt);
    return true;
  }

  bool Plain(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(core_->db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) core_->SetError(sqlite3_extended_errcode(core_->db), message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return rc == SQLITE_OK;
  }

  // A stored procedure runs in a transaction of its own (a savepoint inside one that is open):
  // when it fails, what it wrote is undone, as a failed procedure of the host database leaves
  // nothing half done. The write lock is taken first, so its statements see the newest data.
  std::unique_ptr<Cursor> RunProcedure(const TranslatedStatement& call) {
    std::vector<Value> args;
    if (!Arguments(call.sql, args)) return nullptr;
    Procedure procedure = FindProcedure(call.procedure);
    if (!procedure) {
      core_->SetError(SQLITE_ERROR, "Could not find stored procedure '" + call.procedure + "'.");
      return nullptr;
    }
    kv::Transaction<Connection> transaction(*this);
    if (!transaction.ok()) return nullptr;
    std::optional<RowSet> result;
    std::string error;
    if (!InvokeProcedure(procedure, *this, args, result, error)) {
      transaction.Rollback();
      core_->SetError(SQLITE_ERROR, error.empty() ? "The procedure " + call.procedure + " failed." : error);
      return nullptr;
    }
    int64_t changed = core_->changedRows;
    if (!transaction.Commit()) return nullptr;
    core_->ClearError();
    core_->changedRows = changed;
    return std::make_unique<RowSetCursor>(result ? std::move(*result) : RowSet{});
  }

  std::shared_ptr<Core> core_;
  SqliteSchema schema_;
  TranslationCache translations_;
};

}  // namespace

void RegisterProcedure(std::string name, Procedure procedure) {
  Registry& registry = GetRegistry();
  std::unique_lock lock(registry.mutex);
  registry.procedures[LowerName(name)] = std::move(procedure);
}

Procedure FindProcedure(std::string_view name) {
  Registry& registry = GetRegistry();
  std::shared_lock lock(registry.mutex);
  auto it = registry.procedures.find(LowerName(name));
  return it == registry.procedures.end() ? Procedure{} : it->second;
}

bool InvokeProcedure(const Procedure& procedure, Connection& db, const std::vector<Value>& args,
                     std::optional<RowSet>& result, std::string& error) {
  try {
    return procedure(db, args, result, error);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "The procedure failed.";
  }
  return false;
}

void RegisterSqliteHook(std::function<void(sqlite3* db)> hook) {
  Registry& registry = GetRegistry();
  std::unique_lock lock(registry.mutex);
  registry.hooks.push_back(std::move(hook));
}

std::unique_ptr<Connection> OpenSqlite(const std::string& path) { return OpenSqlite(path, SqliteOptions{}); }

SqliteHandle::SqliteHandle() = default;

SqliteHandle::~SqliteHandle() {
  if (db) sqlite3_close(db);
}

bool IsDateDeclType(const char* declared) {
  if (!declared) return false;
  return LowerName(declared).find("date") != std::string::npos;
}

std::unique_ptr<SqliteHandle> OpenSqliteHandle(const std::string& path, const SqliteOptions& options,
                                               std::string* error) {
  auto fail = [error](std::string text) -> std::unique_ptr<SqliteHandle> {
    if (error) *error = std::move(text);
    return nullptr;
  };
  auto handle = std::make_unique<SqliteHandle>();
  // One connection per thread: SQLite's own locking of the handle is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(path.c_str(), &handle->db, flags, nullptr);
  if (rc != SQLITE_OK) return fail(handle->db ? sqlite3_errmsg(handle->db) : sqlite3_errstr(rc));
  sqlite3* db = handle->db;
  sqlite3_extended_result_codes(db, 1);
  handle->busy.timeoutMs = options.busyTimeoutMs;
  sqlite3_busy_handler(db, WaitWhileBusy, &handle->busy);
  std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=") +
                        (options.foreignKeys ? "ON;" : "OFF;");
  char* message = nullptr;
  if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return fail(text);
  }
  if (!RegisterHostFunctions(db, handle->functions)) return fail("The host functions could not be registered.");
  std::vector<std::function<void(sqlite3*)>> hooks;
  {
    Registry& registry = GetRegistry();
    std::shared_lock lock(registry.mutex);
    hooks = registry.hooks;
  }
  try {
    for (const auto& hook : hooks) hook(db);
  } catch (const std::exception& e) {
    return fail(std::string("A database hook failed: ") + e.what());
  }
  return handle;
}

std::unique_ptr<Connection> OpenSqlite(const std::string& path, const SqliteOptions& options, std::string* error) {
  std::unique_ptr<SqliteHandle> handle = OpenSqliteHandle(path, options, error);
  if (!handle) return nullptr;
  return std::make_unique<SqliteConnection>(std::make_shared<Core>(std::move(handle)));
}

}  // namespace kv::sql
