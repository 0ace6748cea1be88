// The system's transaction on the calling thread's host connection.
#include "common/transaction.h"

#include "common/krvrun.h"
#include "platform/host/runtime/thread_state.h"

namespace kv {
namespace {

ThreadSqlSession CurrentSession() {
  sql::Connection* db = ThreadConnection();
  return {db, db ? runtime::Thread().dbOpening : 0};
}

// The connection the transaction began on, while the thread still has it open.
sql::Connection* Alive(const ThreadSqlSession& session) {
  const runtime::ThreadState& t = runtime::Thread();
  if (!session.db || t.db.get() != session.db || t.dbOpening != session.opening) return nullptr;
  return session.db;
}

}  // namespace

bool TransactionHooks<ThreadSqlSession>::IsOpen(ThreadSqlSession& session) {
  sql::Connection* db = Alive(session);
  return db && db->InTransaction();
}

bool TransactionHooks<ThreadSqlSession>::Run(ThreadSqlSession& session, TransactionStep step, std::string& error) {
  sql::Connection* db = Alive(session);
  if (!db) {
    // Closing the connection has rolled back whatever it held.
    error = session.db ? "The connection was closed during the transaction." : runtime::Thread().errorText;
    return false;
  }
  return TransactionHooks<sql::Connection>::Run(*db, step, error);
}

SqlTransaction::SqlTransaction() : session_(CurrentSession()), transaction_(session_) {}

SqlTransaction::~SqlTransaction() = default;

}  // namespace kv
