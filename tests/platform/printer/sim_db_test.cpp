// The simulator's state file: a transaction keeps its writes only when committed, and another
// thread waits for it instead of writing into it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "platform/printer/sim/db.h"

namespace kv::printer {
namespace {

class SimDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/kvsimdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    db_.emplace(dir_ / "state.db");
    db_->Exec("create table t (x integer)");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string Values() {
    Stmt stmt = db_->Prepare("select coalesce(group_concat(x), '') from (select x from t order by x)");
    return stmt.Step() ? stmt.Text(0) : "";
  }

  std::filesystem::path dir_;
  std::optional<Db> db_;
};

TEST_F(SimDbTest, KeepsOnlyCommittedWrites) {
  {
    Transaction tx(*db_);
    db_->Exec("insert into t values (1)");
    tx.Commit();
  }
  try {
    Transaction tx(*db_);
    db_->Exec("insert into t values (2)");
    {
      Transaction inner(*db_);  // nests
      db_->Exec("insert into t values (3)");
      inner.Commit();
    }
    db_->Exec("insert into no_such_table values (4)");
    tx.Commit();
  } catch (const DbError&) {
  }
  EXPECT_EQ(Values(), "1");
  EXPECT_FALSE(db_->InTransaction());
}

TEST_F(SimDbTest, AnotherThreadWaitsForTheTransaction) {
  std::future<void> other;
  {
    Transaction tx(*db_);
    db_->Exec("insert into t values (1)");
    other = std::async(std::launch::async, [this] {
      Transaction tx2(*db_);
      db_->Exec("insert into t values (2)");
      tx2.Commit();
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  }  // rolled back; then the other thread's transaction runs
  other.get();
  EXPECT_EQ(Values(), "2");
}

}  // namespace
}  // namespace kv::printer
