/*
 * Runs the simulator's SQL over one SQLite connection shared by threads. A Stmt takes the
 * connection's recursive lock, then borrows the cached statement of its text through Take, or
 * prepares one of its own when that is busy; its destructor hands the statement back. Transaction
 * holds the same lock around all its statements, so other threads wait until it ends while its own
 * thread may nest. Failures in opening, preparing, stepping and Exec become DbError.
 */
#include "platform/printer/sim/db.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace kv::printer {

Stmt::Stmt(Db& db, std::string_view sql) : guard_(db.Lock()), db_(db.db_) {
  // Null means the cached statement is running further up, as when a loop over rows issues the
  // same text again. Sharing it would disturb the outer loop, so this use prepares a second one.
  if (Db::Cached* cached = db.Take(sql)) {
    stmt_ = cached->stmt;
    inUse_ = &cached->inUse;
    return;
  }
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    throw DbError(sqlite3_errmsg(db_));
}

Stmt::~Stmt() {
  if (!inUse_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Reset ends a query that was left before its last row. The flag goes down after it, while
  // guard_ is still held.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *inUse_ = false;
}

Stmt& Stmt::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Stmt& Stmt::Bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Stmt& Stmt::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may bind temporaries that die before
  // Step.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::BindBlob(int index, const void* data, size_t size) {
  sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

bool Stmt::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(db_));
}

int64_t Stmt::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Stmt::Real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Stmt::Text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::string Stmt::Blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  return p ? std::string(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
}

void Stmt::CopyBlob(int column, void* into, size_t size) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
  if (p) std::memcpy(into, p, std::min(n, size));
}

Db::Db(const std::filesystem::path& file) : file_(file) {
  // Every use of the connection holds lock_, so SQLite's own mutex would only be paid twice.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the message and has to be closed; the
    // text is copied out first.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "cannot open";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  try {
    Exec("PRAGMA journal_mode=WAL");
    // A commit survives the process dying at any point, which is what a power loss of the
    // simulated device is; an operating-system crash is not simulated.
    Exec("PRAGMA synchronous=NORMAL");
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the handle is closed here.
    sqlite3_close(db_);
    throw;
  }
  struct stat st {};
  // Device and inode identify the opened file, so StillTheFile notices a path deleted and created
  // again.
  if (::stat(file.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

Db::~Db() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

bool Db::StillTheFile() const {
  struct stat st {};
  return ::stat(file_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

Db::Cached* Db::Take(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
      throw DbError(sqlite3_errmsg(db_));
    // Elements of an unordered_map keep their address when it grows, so the inUse pointers held by
    // live Stmt objects stay valid.
    it = cache_.emplace(std::string(sql), Cached{stmt, false}).first;
  }
  if (it->second.inUse) return nullptr;
  it->second.inUse = true;
  return &it->second;
}

void Db::Exec(std::string_view sql) {
  std::lock_guard guard(lock_);
  // sqlite3_exec needs a terminated string, which a string_view does not promise.
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

bool Db::RunTransactionStep(TransactionStep step, std::string& error) noexcept {
  try {
    // The frequent steps are one statement each and run prepared; the rest as text.
    if (step == TransactionStep::RollbackToSavepoint) Exec(SqliteTransactionText(step));
    else Prepare(SqliteTransactionText(step)).Run();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

Transaction::Transaction(Db& db) : guard_(db.Lock()), transaction_(db) {
  if (!transaction_.ok()) throw DbError(transaction_.error());
}

void Transaction::Commit() {
  if (!transaction_.Commit()) throw DbError(transaction_.error());
}

}  // namespace kv::printer
