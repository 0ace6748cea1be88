// The simulator's state file: a transaction keeps its writes only when committed, and another
// thread waits for it instead of writing into it; a statement kept by the connection starts
// afresh at every use; the connection tells when its file is no longer the one at its path.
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

// Gives each test a database file with one empty table t in a temporary folder of its own.
class SimDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this buffer, so pattern holds the real folder name afterwards.
    std::string pattern = "/tmp/kvsimdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    db_.emplace(dir_ / "state.db");
    db_->Exec("create table t (x integer)");
  }
  void TearDown() override {
    // The connection is closed before its file is removed.
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  // The values in ascending order, joined by commas; an empty table gives an empty string.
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
    // Throws DbError, so the outer Commit is skipped and tx is rolled back on leaving the block.
    // That takes 3 with it as well as 2: an inner commit does not outlast the outer transaction.
    db_->Exec("insert into no_such_table values (4)");
    tx.Commit();
  } catch (const DbError&) {
  }
  EXPECT_EQ(Values(), "1");
  EXPECT_FALSE(db_->InTransaction());
}

TEST_F(SimDbTest, AnotherThreadWaitsForTheTransaction) {
  // Declared outside the block: the destructor of a future from std::async waits for its thread,
  // which could not finish while tx was still held.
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
  // get() also rethrows whatever the other thread threw.
  other.get();
  EXPECT_EQ(Values(), "2");
}

TEST_F(SimDbTest, AKeptStatementStartsAfreshAtEveryUse) {
  db_->Exec("insert into t values (1), (2), (3)");
  // An unbound ?1 is null and lets every row through; bound to 1 it leaves 2 and 3. A binding left
  // over would therefore make the second use start at 2.
  const char* sql = "select x from t where ?1 is null or x > ?1 order by x";
  {
    Stmt first = db_->Prepare(sql);
    first.Bind(1, int64_t{1});
    ASSERT_TRUE(first.Step());
    EXPECT_EQ(first.Int(0), 2);
  }  // left after one row
  Stmt again = db_->Prepare(sql);
  ASSERT_TRUE(again.Step()) << "the binding of the last use is gone";
  EXPECT_EQ(again.Int(0), 1) << "from the first row";
}

TEST_F(SimDbTest, TheSameStatementInsideItsOwnLoopIsASecondOne) {
  db_->Exec("insert into t values (1), (2), (3)");
  const char* sql = "select x from t order by x";
  std::string pairs;
  Stmt outer = db_->Prepare(sql);
  while (outer.Step()) {
    // Were the outer statement handed out again here, the inner loop would use up its rows. Each
    // of the three outer rows must see all three.
    Stmt inner = db_->Prepare(sql);
    int64_t rows = 0;
    while (inner.Step()) ++rows;
    pairs += std::to_string(outer.Int(0)) + ":" + std::to_string(rows) + " ";
  }
  EXPECT_EQ(pairs, "1:3 2:3 3:3 ");
}

TEST_F(SimDbTest, KnowsWhenItsFileIsNoLongerTheOneAtItsPath) {
  struct Case {
    const char* name;
    bool remove;
    bool makeAgain;
    bool same;
  } cases[] = {
      {"left alone", false, false, true},
      {"removed", true, false, false},
      {"removed and made again", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = dir_ / (std::string("other-") + c.name + ".db");
    Db other(file);
    other.Exec("create table if not exists u (x integer)");
    if (c.remove) std::filesystem::remove(file);
    // The temporary connection closes at once, leaving a new file at the same path while other
    // still holds the removed one.
    if (c.makeAgain) Db(file).Exec("create table u (x integer)");
    EXPECT_EQ(other.StillTheFile(), c.same);
  }
}

}  // namespace
}  // namespace kv::printer
