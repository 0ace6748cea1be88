/*
 * Gives each thread its own database connection, error state and statement log, all held in one
 * thread_local object. The database path belongs to the whole process: setting it raises a version
 * number, and each thread compares that number when it next asks for its connection, reopening if
 * the path really changed. Statements the runtime sends for itself go through the same connection,
 * but put the caller's error state back when they end.
 */
#include "platform/host/runtime/thread_state.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "common/krvrun.h"
#include "common/temra.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/thread_connection.h"

namespace kv::runtime {
namespace {

// Guards databasePath and keeps each change of it together with its step of pathVersion.
std::mutex pathMutex;
std::string databasePath;  // the process's database, set by the host program
// Counts the settings of the path, so a thread tells a changed path without the lock: every
// statement asks for its connection.
std::atomic<uint64_t> pathVersion{1};

std::once_flag hostObjectsOnce;

std::string CurrentPath() {
  std::lock_guard lock(pathMutex);
  return databasePath;
}

// The path and the version it was set with, read together.
std::string CurrentPath(uint64_t& version) {
  std::lock_guard lock(pathMutex);
  // Relaxed is enough here: the version is raised under the same mutex, so it matches the path
  // returned.
  version = pathVersion.load(std::memory_order_relaxed);
  return databasePath;
}

}  // namespace

ThreadState::ThreadState() = default;

// Runs before the members are destroyed, so the cursors let go while the connection still exists.
ThreadState::~ThreadState() { ReleaseCursors(); }

void ThreadState::ReleaseCursors() {
  vax.ReleaseCursor();
  vax1.ReleaseCursor();
  vax2.ReleaseCursor();
}

ThreadState& Thread() {
  thread_local ThreadState state;
  return state;
}

sql::Connection* Connection() {
  ThreadState& t = Thread();
  // The usual way out, without the lock. With no connection open the version is not looked at, so
  // a failed opening is tried again on the next call.
  if (t.db && t.dbPathVersion == pathVersion.load(std::memory_order_acquire)) return t.db.get();
  uint64_t version = 0;
  std::string path = CurrentPath(version);
  t.dbPathVersion = version;
  if (t.db && t.dbPath == path) return t.db.get();  // set again to the same file
  // Cursors read through the old connection, so they must go before it is destroyed.
  t.ReleaseCursors();
  t.db.reset();
  t.dbPath.clear();
  if (path.empty()) {
    SetError(kErrNoDatabase, "Nie wskazano bazy danych.");
    return nullptr;
  }
  // Procedures have to be registered before the first connection opens; call_once also makes other
  // threads wait here until that is done.
  std::call_once(hostObjectsOnce, [] { hostdb::RegisterHostObjects(); });
  std::string why;
  try {
    t.db = sql::OpenDatabase(path, &why);
  } catch (const std::exception& e) {
    SetError(kErrNoDatabase, std::string("Nie można otworzyć bazy danych: ") + e.what());
    return nullptr;
  }
  if (!t.db) {
    // A server's address is shown as it was given; its own words say why it was not reached.
    SetError(kErrNoDatabase, "Nie można otworzyć bazy danych: " + path + (why.empty() ? "" : " (" + why + ")"));
    return nullptr;
  }
  t.dbPath = path;
  // Raised only after a successful opening. A transaction compares it as well as the pointer,
  // because a new connection may get the address of the old one.
  ++t.dbOpening;
  return t.db.get();
}

void SetError(int code, std::string text, int native) {
  ThreadState& t = Thread();
  t.errorCode = code;
  t.errorText = std::move(text);
  t.nativeCode = native;
}

// Runs after every row: a state that is clear already is left as it is.
void ClearError() {
  ThreadState& t = Thread();
  if (t.errorCode == 0 && t.nativeCode == 0 && t.errorText.empty()) return;
  SetError(0, {}, 0);
}

void Log(std::string_view statement) {
  ThreadState& t = Thread();
  if (t.logOn) t.log.emplace_back(statement);
}

namespace {

// Keeps the caller's error state across a statement of the runtime's own.
class ErrorStateKeeper {
 public:
  ErrorStateKeeper() : t_(Thread()), code_(t_.errorCode), text_(t_.errorText), native_(t_.nativeCode) {}
  // Also undoes an error that Connection() set while the keeper was alive.
  ~ErrorStateKeeper() { SetError(code_, std::move(text_), native_); }
  ErrorStateKeeper(const ErrorStateKeeper&) = delete;
  ErrorStateKeeper& operator=(const ErrorStateKeeper&) = delete;

 private:
  // Declared first because the initializers of the other members read through it.
  ThreadState& t_;
  int code_;
  std::string text_;
  int native_;
};

}  // namespace

std::optional<std::vector<std::string>> QueryRow(std::string_view statement) {
  if (HoldsRefusedLiteral(statement)) return std::nullopt;
  ErrorStateKeeper keep;
  sql::Connection* db = Connection();
  if (!db) return std::nullopt;
  std::unique_ptr<sql::Cursor> cursor = db->Query(statement);
  if (!cursor || cursor->ColumnCount() == 0 || !cursor->Next()) return std::nullopt;
  std::vector<std::string> row;
  row.reserve(static_cast<std::size_t>(cursor->ColumnCount()));
  // Copied into strings, since the cursor's texts do not outlive its next step.
  for (int k = 0; k < cursor->ColumnCount(); ++k) row.emplace_back(cursor->ColumnText(k));
  return row;
}

std::optional<std::string> QueryValue(std::string_view statement) {
  bool failed = false;
  return QueryValue(statement, failed);
}

std::optional<std::string> QueryValue(std::string_view statement, bool& failed) {
  failed = false;
  if (HoldsRefusedLiteral(statement)) return std::nullopt;
  ErrorStateKeeper keep;
  sql::Connection* db = Connection();
  if (!db) {
    failed = true;
    return std::nullopt;
  }
  std::unique_ptr<sql::Cursor> cursor = db->Query(statement);
  if (!cursor || cursor->ColumnCount() == 0 || !cursor->Next()) {
    // A statement that ran and found no row leaves failed false; a missing cursor or an error
    // while stepping sets it.
    failed = !cursor || cursor->Failed();
    return std::nullopt;
  }
  return std::string(cursor->ColumnText(0));
}

bool ExecuteQuiet(std::string_view statement, std::string* error) {
  if (HoldsRefusedLiteral(statement)) {
    if (error) *error = kRefusedLiteralText;
    return false;
  }
  ErrorStateKeeper keep;
  sql::Connection* db = Connection();
  bool ok = db && db->Execute(statement);
  // Must be copied before returning: the keeper's destructor then replaces the thread's error text
  // with the caller's. Without a connection, the reason is the one Connection() has just set.
  if (!ok && error) *error = db ? db->ErrorText() : Thread().errorText;
  return ok;
}

std::string UserLiteral() { return SqlLiteral(Glo().ID_UZYTKOWNIKA); }

}  // namespace kv::runtime

namespace kv {

void SetDatabasePath(std::string path) {
  std::lock_guard lock(runtime::pathMutex);
  runtime::databasePath = std::move(path);
  // Open connections are not touched here; each thread notices the new version at its next
  // Connection() call.
  runtime::pathVersion.fetch_add(1, std::memory_order_release);
}

std::string DatabasePath() { return runtime::CurrentPath(); }

sql::Connection* ThreadConnection() { return runtime::Connection(); }

// Affects the calling thread only. The path setting stays, so the next Connection() call opens the
// database again.
void CloseThreadConnection() {
  runtime::ThreadState& t = runtime::Thread();
  t.ReleaseCursors();
  t.db.reset();
  t.dbPath.clear();
}

int ErrorCode() { return runtime::Thread().errorCode; }
std::string FileError() { return runtime::Thread().errorText; }
int FileErrorCode() { return runtime::Thread().nativeCode; }
int64_t ChangedRows() { return runtime::Thread().changedRows; }
void SetRuntimeError(int code, std::string text) { runtime::SetError(code, std::move(text)); }
void ClearRuntimeError() { runtime::ClearError(); }

void EnableStatementLog(bool on) { runtime::Thread().logOn = on; }
// Refers to the calling thread's live log: later statements and ClearStatementLog change what the
// caller sees.
const std::vector<std::string>& StatementLog() { return runtime::Thread().log; }
void ClearStatementLog() { runtime::Thread().log.clear(); }

}  // namespace kv
