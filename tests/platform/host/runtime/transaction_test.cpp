// Transactions that roll back unless committed: the system's form on the thread's connection,
// and the same class over a connection of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/transaction.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/host/runtime/runtime_fixture.h"

namespace kv::testing {
namespace {

class SqlTransactionTest : public kv::testing::OnBothBackends<RuntimeTest> {
 protected:
  void Insert(const std::string& key) {
    Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values (" + SqlText(key) +
         ", 's', 0, 'x')");
  }
  std::string Keys() {
    return FUNCSQL("select group_concat(KLUCZ, ',') from (select KLUCZ from PARAMETR_KONF order by KLUCZ)");
  }
};

TEST_P(SqlTransactionTest, KeepsOnlyWhatWasCommitted) {
  {
    SqlTransaction transaction;
    ASSERT_TRUE(transaction.ok()) << transaction.error();
    EXPECT_FALSE(transaction.nested());
    Insert("a");
    EXPECT_TRUE(transaction.Commit());
    EXPECT_FALSE(transaction.ok());
    EXPECT_FALSE(transaction.Commit());  // once only
  }
  {
    SqlTransaction transaction;
    Insert("b");
  }  // left without a commit
  {
    SqlTransaction transaction;
    Insert("c");
    transaction.Rollback();
    Insert("d");  // after the rollback: a write of its own
    EXPECT_FALSE(transaction.Commit());
  }
  EXPECT_EQ(Keys(), "a,d");
  EXPECT_NE(ThreadConnection(), nullptr);
  EXPECT_FALSE(ThreadConnection()->InTransaction());
}

TEST_P(SqlTransactionTest, NestsAsSavepoints) {
  {
    SqlTransaction outer;
    Insert("a");
    {
      SqlTransaction inner;
      ASSERT_TRUE(inner.ok()) << inner.error();
      EXPECT_TRUE(inner.nested());
      Insert("b");
    }  // undoes b only
    {
      SqlTransaction inner;
      Insert("c");
      {
        SqlTransaction innermost;
        Insert("d");
        EXPECT_TRUE(innermost.Commit());
      }
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(ThreadConnection()->InTransaction());
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_EQ(Keys(), "a,c,d");
  {
    SqlTransaction outer;
    {
      SqlTransaction inner;
      Insert("e");
      EXPECT_TRUE(inner.Commit());
    }
  }  // the outer rollback takes the committed savepoint with it
  EXPECT_EQ(Keys(), "a,c,d");
}

TEST_P(SqlTransactionTest, StaysOutOfTheLogTheErrorStateAndTheOpenResult) {
  Insert("a");
  Insert("b");
  ASSERT_EQ(EXECSQL("select KLUCZ from PARAMETR_KONF order by KLUCZ"), 0);
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "a");
  SetRuntimeError(kErrDatabase, "an earlier failure");
  const std::vector<std::string> sent = StatementsSentBy([] {
    SqlTransaction transaction;
    SqlTransaction inner;
    EXPECT_TRUE(inner.Commit());
    EXPECT_TRUE(transaction.Commit());
    SqlTransaction undone;
  });
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ErrorCode(), kErrDatabase);
  EXPECT_EQ(FileError(), "an earlier failure");
  ASSERT_TRUE(NextSqlRow());  // the selection read before is still open
  EXPECT_EQ(VAX().Column(1), "b");
  CLOSESQL();
}

TEST_P(SqlTransactionTest, WithoutADatabaseNothingBegins) {
  const std::string path = DatabasePath();
  CloseThreadConnection();
  SetDatabasePath("");
  {
    SqlTransaction transaction;
    EXPECT_FALSE(transaction.ok());
    EXPECT_FALSE(transaction.error().empty());
    EXPECT_FALSE(transaction.Commit());
  }
  SetDatabasePath(path);
  EXPECT_EQ(Keys(), "");
}

TEST_P(SqlTransactionTest, AConnectionClosedUnderItTakesTheWritesAlong) {
  {
    SqlTransaction transaction;
    ASSERT_TRUE(transaction.ok());
    Insert("a");
    CloseThreadConnection();
    Insert("b");  // on the reopened connection, outside the transaction
    EXPECT_FALSE(transaction.Commit());
    EXPECT_FALSE(transaction.error().empty());
  }
  EXPECT_EQ(Keys(), "b");
}

// The class over a connection of its own: a commit the database refuses rolls back.
TEST(TransactionOnAConnection, ARefusedCommitRollsBack) {
  sql::SqliteOptions options;
  options.foreignKeys = true;
  std::string error;
  std::unique_ptr<sql::Connection> db = sql::OpenSqlite(":memory:", options, &error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->ExecuteScript(
      "create table parent (id integer primary key);"
      "create table child (id integer, parent integer references parent (id) deferrable initially deferred)"));
  {
    Transaction<sql::Connection> transaction(*db);
    ASSERT_TRUE(transaction.ok()) << transaction.error();
    ASSERT_TRUE(db->Execute("insert into child values (1, 99)"));  // checked at the commit
    EXPECT_FALSE(transaction.Commit());
    EXPECT_NE(transaction.error().find("FOREIGN KEY"), std::string::npos) << transaction.error();
  }
  EXPECT_FALSE(db->InTransaction());
  std::unique_ptr<sql::Cursor> rows = db->Query("select count(*) from child");
  ASSERT_TRUE(rows && rows->Next());
  EXPECT_EQ(rows->ColumnText(0), "0");
}

// Another connection holds the write lock: the begin fails at once, and nothing is undone.
TEST_P(SqlTransactionTest, ABeginRefusedByALockUndoesNothing) {
  SqlTransaction holder;
  ASSERT_TRUE(holder.ok());
  Insert("a");
  std::unique_ptr<sql::Connection> other = kv::testing::OpenImpatient(DatabasePath());
  ASSERT_NE(other, nullptr);
  {
    Transaction<sql::Connection> transaction(*other);
    EXPECT_FALSE(transaction.ok());
    EXPECT_FALSE(transaction.nested());
    EXPECT_NE(transaction.error().find("locked"), std::string::npos) << transaction.error();
    EXPECT_FALSE(transaction.Commit());
  }
  EXPECT_FALSE(other->InTransaction());
  EXPECT_TRUE(holder.Commit());
  EXPECT_EQ(Keys(), "a");
}

TEST(TransactionOnAConnection, NestsInATransactionBegunByHand) {
  std::unique_ptr<sql::Connection> db = sql::OpenSqlite(":memory:");
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(db->ExecuteScript("create table t (x); begin; insert into t values (1)"));
  // A transaction begun by hand is open; ours nests inside and its rollback keeps that row.
  {
    Transaction<sql::Connection> transaction(*db);
    ASSERT_TRUE(transaction.ok());
    EXPECT_TRUE(transaction.nested());
    ASSERT_TRUE(db->Execute("insert into t values (2)"));
  }
  ASSERT_TRUE(db->ExecuteScript("commit"));
  std::unique_ptr<sql::Cursor> rows = db->Query("select group_concat(x) from t");
  ASSERT_TRUE(rows && rows->Next());
  EXPECT_EQ(rows->ColumnText(0), "1");
}

KV_ON_BOTH_BACKENDS(SqlTransactionTest);

}  // namespace
}  // namespace kv::testing
