#pragma once
// A temporary host database with the host schema, opened as the process's database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/krvrun.h"
#include "common/temra.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/msgbox_recorder.h"
#include "platform/host/sql/connection.h"

namespace kv::testing {

class RuntimeTest : public ::testing::Test {
 protected:
  static constexpr int32_t kUser = 7;
  static constexpr int32_t kOtherUser = 8;

  void SetUp() override {
    char pattern[] = "/tmp/kvruntime-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetDatabasePath(dir_ + "/host.db");
    sql::Connection* db = ThreadConnection();
    ASSERT_NE(db, nullptr) << FileError();
    std::string error;
    ASSERT_TRUE(hostdb::ApplySchema(*db, error)) << error;
    HostGlobals globals;
    globals.ID_FIRMY = 1;
    globals.ID_MAGAZYNU = 1;
    globals.ID_UZYTKOWNIKA = kUser;
    globals.ID_KASY = 1;
    globals.PATH_INI = dir_ + "/korvel.ini";
    SetHostGlobals(globals);
    MessageBoxRecord().Clear();
    ClearStatementLog();
    EnableStatementLog(false);
  }

  void TearDown() override {
    CloseThreadConnection();
    SetDatabasePath({});
    MessageBoxRecord().Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs a statement of the test's own, failing the test when it fails.
  void Exec(const std::string& statement) {
    ASSERT_EQ(EXECSQL(statement), 0) << statement << ": " << FileError();
    CLOSESQL();
  }

  std::string dir_;
};

}  // namespace kv::testing
