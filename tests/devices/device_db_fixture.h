#pragma once
// A temporary host database from the host schema, opened as the process's database, with the
// demo company's devices bound to the test computer (or the bare schema), and the computer
// name fixed through CLIENTNAME.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/msgbox_recorder.h"
#include "platform/host/sql/connection.h"
#include "tests/support/temp_host_db.h"

namespace kv::testing {

inline constexpr const char* kTestComputer = "TESTPC";

class DeviceDbTest : public ::testing::Test {
 protected:
  explicit DeviceDbTest(bool demo = true) : demo_(demo) {}

  virtual Backend BackendOfTest() const { return Backend::Sqlite; }

  void SetUp() override {
    ::setenv("CLIENTNAME", kTestComputer, 1);
    hostdb::DemoOptions options;
    options.articleCount = 5;
    options.secondWarehouseShare = 0;
    options.documents = false;
    options.computerName = kTestComputer;
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvdevices", 1, demo_ ? &options : nullptr, BackendOfTest()));
    if (IsSkipped()) return;
    dir_ = db_.dir();
  }

  void TearDown() override { db_.Remove(); }

  // Runs a statement of the test's own, failing the test when it fails.
  void Exec(const std::string& statement) { ExecTestStatement(statement); }

  // The rows of a query of the test's own, each column as text.
  std::vector<std::vector<std::string>> Rows(const std::string& query) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(EXECSQL(query), 0) << query << ": " << FileError();
    const int columns = VAX().ColumnCount();
    while (NextSqlRow()) {
      std::vector<std::string> row;
      for (int k = 1; k <= columns; ++k) row.emplace_back(VAX().Column(k));
      rows.push_back(std::move(row));
    }
    CLOSESQL();
    return rows;
  }

  // The statements the code under test sends while f runs.
  template <class F>
  std::vector<std::string> Sent(F&& f) {
    return StatementsSentBy(std::forward<F>(f));
  }

  std::vector<RecordedBox> Boxes() { return MessageBoxRecord().Boxes(); }

  std::string dir_;

 private:
  bool demo_;
  TempHostDb db_;
};

}  // namespace kv::testing
