#pragma once
// A temporary host database: the real schema on a real SQLite file, opened by the runtime's
// engine with the host's procedures and functions registered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "tests/support/backends.h"

namespace kv::hostdb::testing {

class TempDatabase {
 public:
  TempDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvhostdb-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~TempDatabase() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// The first column of every row as text; NULL as "NULL". Fails the test on an error.
inline std::vector<std::string> Column(kv::sql::Connection& db, const std::string& sql) {
  std::vector<std::string> values;
  auto cursor = db.Query(sql);
  if (!cursor) {
    ADD_FAILURE() << sql << "\n  " << db.ErrorText();
    return values;
  }
  while (cursor->Next()) values.push_back(cursor->ColumnIsNull(0) ? "NULL" : std::string(cursor->ColumnText(0)));
  if (cursor->Failed()) ADD_FAILURE() << sql << "\n  " << cursor->ErrorText();
  return values;
}

// The first column of the first row, or "NONE" when no row came.
inline std::string Scalar(kv::sql::Connection& db, const std::string& sql) {
  const auto values = Column(db, sql);
  return values.empty() ? std::string("NONE") : values.front();
}

// Every row as "a|b;c|d" (NULL as "NULL"), or "ERROR: <text>".
inline std::string Rows(kv::sql::Connection& db, const std::string& sql) {
  auto cursor = db.Query(sql);
  if (!cursor) return "ERROR: " + db.ErrorText();
  std::string out;
  bool first = true;
  while (cursor->Next()) {
    if (!first) out += ';';
    first = false;
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
      if (i) out += '|';
      out += cursor->ColumnIsNull(i) ? std::string("NULL") : std::string(cursor->ColumnText(i));
    }
  }
  if (cursor->Failed()) return "ERROR: " + cursor->ErrorText();
  return out;
}

inline double Number(kv::sql::Connection& db, const std::string& sql) {
  return std::strtod(Scalar(db, sql).c_str(), nullptr);
}

// The host schema on a database of the backend the test names (the file unless a suite over
// both backends says otherwise).
class HostDbTest : public ::testing::Test {
 protected:
  virtual kv::testing::Backend BackendOfTest() const { return kv::testing::Backend::Sqlite; }
  bool OnServer() const { return BackendOfTest() == kv::testing::Backend::Postgres; }

  void SetUp() override {
    RegisterHostObjects();
    ASSERT_NO_FATAL_FAILURE(database_.Make(BackendOfTest(), temp_.File("host.db")));
    if (IsSkipped()) return;
    std::string error;
    db_ = kv::sql::OpenDatabase(database_.address(), &error);
    ASSERT_TRUE(db_) << error;
    ASSERT_TRUE(kv::testing::ApplyHostSchema(*db_, error)) << error;
  }

  std::unique_ptr<kv::sql::Connection> Open(const std::string& name) {
    return kv::sql::OpenSqlite(temp_.File(name));
  }

  // The demo company of a fixed day, small.
  void LoadDemo(int articles = 60) {
    DemoOptions options;
    options.articleCount = articles;
    options.computerName = "KOMP1";
    options.today = kToday;
    std::string error;
    ASSERT_TRUE(GenerateDemoData(*db_, options, error)) << error;
  }

  std::string Scalar(const std::string& sql) { return testing::Scalar(*db_, sql); }
  double Number(const std::string& sql) { return testing::Number(*db_, sql); }
  std::vector<std::string> Column(const std::string& sql) { return testing::Column(*db_, sql); }
  std::string Rows(const std::string& sql) { return testing::Rows(*db_, sql); }

  // 2024-05-15, a Wednesday.
  static constexpr int64_t kToday = 45425;
  static constexpr int64_t kHostToday = kToday + 36163;

  TempDatabase temp_;
  kv::testing::BackendDatabase database_;
  std::unique_ptr<kv::sql::Connection> db_;
};

}  // namespace kv::hostdb::testing
