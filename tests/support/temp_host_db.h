#pragma once
// A temporary folder holding a host database from the host schema (and, on request, the demo
// data), opened as the process's database with the host globals of a test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/msgbox_recorder.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/support/backends.h"

namespace kv::testing {

class TempHostDb {
 public:
  TempHostDb() = default;
  TempHostDb(const TempHostDb&) = delete;
  TempHostDb& operator=(const TempHostDb&) = delete;
  ~TempHostDb() { Remove(); }

  // Call through ASSERT_NO_FATAL_FAILURE: a failure here fails the test. On the server without
  // one the test is skipped here (the caller stops when IsSkipped()).
  void Create(const std::string& prefix, int32_t user, const hostdb::DemoOptions* demo = nullptr,
              Backend backend = Backend::Sqlite) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_NO_FATAL_FAILURE(database_.Make(backend, dir_ + "/host.db"));
    if (::testing::Test::IsSkipped()) return;
    hostdb::RegisterHostObjects();
    SetDatabasePath(database_.address());
    sql::Connection* db = ThreadConnection();
    ASSERT_NE(db, nullptr) << FileError();
    std::string error;
    ASSERT_TRUE(ApplyHostSchema(*db, error)) << error;
    if (demo) {
      ASSERT_TRUE(hostdb::GenerateDemoData(*db, *demo, error)) << error;
    }
    HostGlobals globals;
    globals.ID_FIRMY = 1;
    globals.ID_MAGAZYNU = 1;
    globals.ID_UZYTKOWNIKA = user;
    globals.ID_KASY = 1;
    globals.PATH_INI = dir_ + "/korvel.ini";
    SetHostGlobals(globals);
    MessageBoxRecord().Clear();
    ClearStatementLog();
    EnableStatementLog(false);
  }

  void Remove() {
    if (dir_.empty()) return;
    CloseThreadConnection();
    SetDatabasePath({});
    MessageBoxRecord().Clear();
    database_.Drop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }

  const std::string& dir() const { return dir_; }
  const std::string& address() const { return database_.address(); }

 private:
  std::string dir_;
  BackendDatabase database_;
};

// Creates a trigger the test writes in SQLite's words on the database, whichever backend it is.
inline bool CreateTestTrigger(sql::Connection& db, const std::string& trigger) {
  if (db.IsSqlite()) return db.ExecuteScript(trigger);
  std::string script, error;
  if (!hostdb::RenderPostgresTrigger(trigger, script, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  if (db.ExecuteScript(script)) return true;
  ADD_FAILURE() << db.ErrorText() << "\n" << script;
  return false;
}

// Runs a statement of the test's own, failing the test when it fails.
inline void ExecTestStatement(const std::string& statement) {
  ASSERT_EQ(EXECSQL(statement), 0) << statement << ": " << FileError();
  CLOSESQL();
}

// The first column of the first row of a query of the test's own; empty when there is none.
inline std::string TestValue(const std::string& query) {
  EXPECT_EQ(EXECSQL(query), 0) << query << ": " << FileError();
  std::string v;
  if (NextSqlRow()) v = std::string(VAX().Column(1));
  CLOSESQL();
  return v;
}

// The statements the code under test sends while f runs, as the runtime logged them.
template <class F>
std::vector<std::string> StatementsSentBy(F&& f) {
  ClearStatementLog();
  EnableStatementLog(true);
  f();
  EnableStatementLog(false);
  std::vector<std::string> sent = StatementLog();
  ClearStatementLog();
  return sent;
}

}  // namespace kv::testing
