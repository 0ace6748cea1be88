#pragma once
// A small RAII layer over one SQLite connection of the simulator's state file. The connection
// keeps its prepared statements: a statement asked for again is the one prepared before.
#include <sqlite3.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/transaction.h"

namespace kv::printer {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Db;

// One statement in use, holding its connection for as long as it lives; a cached one goes back
// to the connection reset, its bindings cleared.
class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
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
  // Copies a blob column into a record, zero-filled where the blob is shorter.
  template <class T>
  void Record(int column, T& into) const {
    into = T{};
    CopyBlob(column, &into, sizeof into);
  }

 private:
  void CopyBlob(int column, void* into, size_t size) const;

  std::unique_lock<std::recursive_mutex> guard_;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool* inUse_ = nullptr;  // the cache's flag; null: a statement of its own, finalized here
};

class Db {
 public:
  explicit Db(const std::filesystem::path& file);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(std::string_view sql);
  Stmt Prepare(std::string_view sql) { return Stmt(*this, sql); }
  int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }
  bool InTransaction() const { return !sqlite3_get_autocommit(db_); }
  // One step of a transaction; false with the database's text instead of throwing.
  bool RunTransactionStep(TransactionStep step, std::string& error) noexcept;
  // Held by a transaction for its whole length, and by every statement while it lives: one
  // connection, several threads.
  std::recursive_mutex& Lock() { return lock_; }
  const std::filesystem::path& File() const { return file_; }
  // Whether the file at File() is still the one this connection opened (not removed, not
  // replaced by another).
  bool StillTheFile() const;

 private:
  friend class Stmt;
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // The cached statement of the text, or null when it is in use already (a nested use).
  Cached* Take(std::string_view sql);

  std::filesystem::path file_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  sqlite3* db_ = nullptr;
  std::recursive_mutex lock_;
  std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> cache_;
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
