#pragma once
// A toolkit session over a temporary host database with the host schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/krvrun.h"
#include "common/temra.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/toolkit/helpers.h"

namespace kv::tk::test {

class DatabaseTest : public ToolkitTest {
 protected:
  static constexpr int32_t kUser = 7;

  void SetUp() override {
    ToolkitTest::SetUp();
    char pattern[] = "/tmp/kvtk-XXXXXX";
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
    globals.PATH_INI = dir_ + "/korvel.ini";
    SetHostGlobals(globals);
  }

  void TearDown() override {
    CloseThreadConnection();
    SetDatabasePath({});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ToolkitTest::TearDown();
  }

  void Exec(const std::string& statement) {
    ASSERT_EQ(EXECSQL(statement), 0) << statement << ": " << FileError();
    CLOSESQL();
  }

  std::string dir_;
};

}  // namespace kv::tk::test
