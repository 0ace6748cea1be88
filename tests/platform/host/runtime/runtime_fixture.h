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
#include "tests/support/temp_host_db.h"

namespace kv::testing {

class RuntimeTest : public ::testing::Test {
 protected:
  static constexpr int32_t kUser = 7;
  static constexpr int32_t kOtherUser = 8;

  virtual Backend BackendOfTest() const { return Backend::Sqlite; }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvruntime", kUser, nullptr, BackendOfTest()));
    if (IsSkipped()) return;
    dir_ = db_.dir();
  }

  void TearDown() override { db_.Remove(); }

  // Runs a statement of the test's own, failing the test when it fails.
  void Exec(const std::string& statement) { ExecTestStatement(statement); }

  TempHostDb db_;
  std::string dir_;
};

}  // namespace kv::testing
