/*
 * Stacks a database on the toolkit session: SetUp starts the session, then creates the database
 * for user 7, and TearDown undoes them in reverse. Derived fixtures call SetUp before using Exec.
 */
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
#include "tests/support/temp_host_db.h"

namespace kv::tk::test {

class DatabaseTest : public ToolkitTest {
 protected:
  static constexpr int32_t kUser = 7;

  void SetUp() override {
    ToolkitTest::SetUp();
    // Returns from SetUp if Create fails fatally, leaving dir_ empty.
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvtk", kUser));
    dir_ = db_.dir();
  }

  void TearDown() override {
    db_.Remove();
    ToolkitTest::TearDown();
  }

  void Exec(const std::string& statement) { kv::testing::ExecTestStatement(statement); }

  kv::testing::TempHostDb db_;
  std::string dir_;
};

}  // namespace kv::tk::test
