#pragma once
// A small RAII layer over one SQLite connection of the simulator's state file.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/transaction.h"

namespace kv::printer {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int index, int64_t value);
  Stmt& Bind(int index, double value);
  Stmt& Bind(int index, std::string_view text);
  Stmt& BindBlob(int index, const void* data, size_t size);
  // true while a row is there; false once done.
  bool Step();
  void Run() { while (Step()) {} }
  int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Db {
 public:
  explicit Db(const std::filesystem::path& file);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(std::string_view sql);
  Stmt Prepare(std::string_view sql) { return Stmt(db_, sql); }
  int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }
  bool InTransaction() const { return !sqlite3_get_autocommit(db_); }
  // One step of a transaction; false with the database's text instead of throwing.
  bool RunTransactionStep(TransactionStep step, std::string& error) noexcept;
  // Held by a transaction for its whole length: one connection, several threads.
  std::recursive_mutex& Lock() { return lock_; }

 private:
  sqlite3* db_ = nullptr;
  std::recursive_mutex lock_;
};

}  // namespace kv::printer

namespace kv {
template <>
struct TransactionHooks<printer::Db> {
  static bool IsOpen(printer::Db& db) { return db.InTransaction(); }
  static bool Run(printer::Db& db, TransactionStep step, std::string& error) {
    return db.RunTransactionStep(step, error);
  }
};
}  // namespace kv

namespace kv::printer {

// Rolls back unless committed, holding the connection's lock for its whole length (taken
// before it begins, let go after it ends). Throws DbError when it cannot begin or commit.
class Transaction {
 public:
  explicit Transaction(Db& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  std::unique_lock<std::recursive_mutex> guard_;
  kv::Transaction<Db> transaction_;
};

}  // namespace kv::printer
