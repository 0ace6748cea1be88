#pragma once
// A transaction that rolls back unless committed, for every layer that writes several
// statements as one: begun in the constructor, rolled back by the destructor unless Commit()
// succeeded. Inside a transaction that is already open it is a savepoint, so a piece that
// needs its writes whole can be called alone or as a part of a larger transaction.
//
// Each layer supplies the hooks for the thing its statements run on, by specialising
// TransactionHooks<Session>:
//   static bool IsOpen(Session&);                      // a transaction is open already
//   static bool Run(Session&, TransactionStep, std::string& error);  // never throws
//
// The system reaches the calling thread's host connection through SqlTransaction below.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv {

enum class TransactionStep { Begin, Commit, Rollback, Savepoint, Release, RollbackToSavepoint };

// The step in SQLite's words. The write lock is taken at the start, so the statements that
// follow read the newest data and a concurrent writer waits instead of failing half way.
constexpr std::string_view SqliteTransactionText(TransactionStep step) {
  switch (step) {
    case TransactionStep::Begin: return "BEGIN IMMEDIATE";
    case TransactionStep::Commit: return "COMMIT";
    case TransactionStep::Rollback: return "ROLLBACK";
    case TransactionStep::Savepoint: return "SAVEPOINT kv_transaction";
    case TransactionStep::Release: return "RELEASE kv_transaction";
    case TransactionStep::RollbackToSavepoint: return "ROLLBACK TO kv_transaction; RELEASE kv_transaction";
  }
  return {};
}

template <class Session>
struct TransactionHooks;  // each layer specialises it for its session

template <class Session, class Hooks = TransactionHooks<Session>>
class Transaction {
 public:
  explicit Transaction(Session& session) : session_(session) {
    nested_ = Hooks::IsOpen(session_);
    active_ = Hooks::Run(session_, nested_ ? TransactionStep::Savepoint : TransactionStep::Begin, error_);
  }
  ~Transaction() { Rollback(); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // False when the transaction could not begin (error() tells why) or has ended.
  bool ok() const { return active_; }
  bool nested() const { return nested_; }
  const std::string& error() const { return error_; }

  // Keeps what was written. A commit that fails rolls back, so nothing is left half done.
  bool Commit() {
    if (!active_) return false;
    active_ = false;
    if (Hooks::Run(session_, nested_ ? TransactionStep::Release : TransactionStep::Commit, error_)) return true;
    Undo();
    return false;
  }

  // Undoes what was written now rather than at the end of the scope.
  void Rollback() {
    if (!active_) return;
    active_ = false;
    Undo();
  }

 private:
  void Undo() {
    std::string ignored;  // the first failure is the one worth telling
    Hooks::Run(session_, nested_ ? TransactionStep::RollbackToSavepoint : TransactionStep::Rollback,
               error_.empty() ? error_ : ignored);
  }

  Session& session_;
  bool nested_ = false;
  bool active_ = false;
  std::string error_;
};

namespace sql {
class Connection;
}

// The calling thread's host connection as a transaction holds it: the connection and which
// opening of it, so a transaction outlived by its connection touches nothing.
struct ThreadSqlSession {
  sql::Connection* db = nullptr;
  uint64_t opening = 0;
};
template <>
struct KV_EXPORT TransactionHooks<ThreadSqlSession> {
  static bool IsOpen(ThreadSqlSession& session);
  static bool Run(ThreadSqlSession& session, TransactionStep step, std::string& error);
};

// A transaction on the calling thread's host connection. Its statements are not sent through
// EXECSQL: they stay out of the statement log and leave the thread's error state and its open
// results alone. When no connection can be opened, ok() is false and error() tells why.
class KV_EXPORT SqlTransaction {
 public:
  SqlTransaction();
  ~SqlTransaction();
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;

  bool ok() const { return transaction_.ok(); }
  bool nested() const { return transaction_.nested(); }
  const std::string& error() const { return transaction_.error(); }
  bool Commit() { return transaction_.Commit(); }
  void Rollback() { transaction_.Rollback(); }

 private:
  ThreadSqlSession session_;  // before the transaction, which refers to it
  Transaction<ThreadSqlSession> transaction_;
};

}  // namespace kv
