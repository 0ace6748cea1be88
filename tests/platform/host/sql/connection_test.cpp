/*
 * Runs SQL through Connection on SQLite files and checks what comes back. Query gives a cursor
 * that stands before its first row, so Next must succeed before a column has a value, and a
 * failure shows on the connection and, once rows are being read, on the cursor too. The fixture
 * builds the same three-row table t for each test, and several tests open the same file a second
 * time to see how snapshots, locks and writes of two connections meet. Procedures and hooks are
 * registered outside any connection, before the connection that uses them is opened.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "platform/host/sql/connection.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/values.h"
#include "platform/host/sql/sqlite_hooks.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using testing::Rows;
using testing::TempDir;

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenSqlite(dir_.File("test.db"));
    ASSERT_TRUE(db_);
    // The three rows cover the column cases: row 1 has a date with a time part, row 2 a null date
    // and a whole real, row 3 the date number 0 and a null real. Several tests count on exactly
    // three rows and on 3 being the highest id.
    ASSERT_TRUE(db_->ExecuteScript(
        "create table t (id integer primary key, name varchar(20) collate KVHOST not null, d datetime, x real);"
        "insert into t values (1, 'jeden', 45411.5, 12.5), (2, 'dwa', null, 3), (3, 'trzy', 0, null);"))
        << db_->ErrorText();
  }
  // Declared before db_, so it is destroyed after it: the connection is let go while the directory
  // object still exists.
  TempDir dir_;
  std::unique_ptr<Connection> db_;
};

TEST_F(SqliteConnectionTest, OpensAFileInWalMode) {
  EXPECT_EQ(Rows(*db_, "pragma journal_mode"), "wal");
  // The first connection is dropped before the file is opened again, so the count below comes from
  // what was stored on disk.
  db_.reset();
  auto again = OpenSqlite(dir_.File("test.db"));
  ASSERT_TRUE(again);
  EXPECT_EQ(Rows(*again, "select count(*) from t"), "3");

  // A failed open leaves no connection to ask for ErrorText, so the reason comes out through the
  // string argument.
  std::string error;
  EXPECT_FALSE(OpenSqlite(dir_.File("no/such/folder/x.db"), SqliteOptions{}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SqliteConnectionTest, ColumnsAsTheHostDatabasePrintsThem) {
  auto c = db_->Query("select id, name, d, x, d + 0, null from t order by id");
  ASSERT_TRUE(c) << db_->ErrorText();
  ASSERT_EQ(c->ColumnCount(), 6);
  EXPECT_EQ(c->ColumnName(1), "name");
  // A declared type belongs to a plain table column. `d + 0` has none, which is why the same value
  // prints as a date in column 2 and as a number in column 4.
  EXPECT_EQ(c->ColumnDeclType(2), "datetime");
  EXPECT_EQ(c->ColumnDeclType(4), "");
  EXPECT_EQ(c->ColumnText(0), "");  // before the first row
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(0), "1");
  // Dates are stored as days since 1900-01-01: 45411 is 2024-05-01 and the half day is noon.
  EXPECT_EQ(c->ColumnText(2), "2024-05-01 12:00:00.000");
  EXPECT_EQ(c->ColumnText(3), "12.5");
  EXPECT_EQ(c->ColumnText(4), "45411.5");  // an expression is a day number
  EXPECT_EQ(c->ColumnType(0), Value::Type::Integer);
  // A date column reports Text to go with its printed form, yet ColumnDouble still gives the
  // stored day number.
  EXPECT_EQ(c->ColumnType(2), Value::Type::Text);
  EXPECT_EQ(c->ColumnDouble(2), 45411.5);
  EXPECT_EQ(c->ColumnType(3), Value::Type::Real);
  EXPECT_TRUE(c->ColumnIsNull(5));
  // Null, an index past the last column and a cursor not yet stepped all read as an empty text, so
  // only ColumnIsNull tells a null from an empty value.
  EXPECT_EQ(c->ColumnText(5), "");
  EXPECT_EQ(c->ColumnText(99), "");
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(3), "3");
  EXPECT_TRUE(c->ColumnIsNull(2));
  EXPECT_EQ(c->ColumnText(2), "");
  ASSERT_TRUE(c->Next());
  // Day 0 is a real date and must not be taken for a null one.
  EXPECT_EQ(c->ColumnText(2), "1900-01-01 00:00:00.000");
  EXPECT_FALSE(c->Next());
  EXPECT_FALSE(c->Failed());
  // Stepping past the end stays at the end. A bare sqlite3_step would start the statement over and
  // deliver row 1 again.
  EXPECT_FALSE(c->Next());
}

TEST_F(SqliteConnectionTest, ErrorsCarryTheDatabaseText) {
  EXPECT_FALSE(db_->Query("select * from nope"));
  EXPECT_NE(db_->ErrorCode(), 0);
  EXPECT_EQ(db_->ErrorText(), "no such table: nope");

  // Here the message has the host database's wording, while the other errors in this test pass
  // SQLite's own text on.
  EXPECT_FALSE(db_->Execute("select name from t where"));
  EXPECT_EQ(db_->ErrorText(), "Incorrect syntax near the end of the statement.");

  EXPECT_FALSE(db_->Execute("insert into t (id, name) values (1, 'dup')"));
  EXPECT_EQ(db_->ErrorText(), "UNIQUE constraint failed: t.id");
  // The extended result code is expected; the plain SQLITE_CONSTRAINT would not tell which kind of
  // constraint failed.
  EXPECT_EQ(db_->ErrorCode(), SQLITE_CONSTRAINT_PRIMARYKEY);

  EXPECT_FALSE(db_->ExecuteScript("create table t (a);"));
  EXPECT_EQ(db_->ErrorText(), "table t already exists");

  // A statement that succeeds clears the code and text left by the one before.
  EXPECT_TRUE(db_->Execute("select 1"));
  EXPECT_EQ(db_->ErrorCode(), 0);
  EXPECT_EQ(db_->ErrorText(), "");
}

// An error while the rows are read (here the host's + of a name and a number) ends the
// cursor; the connection tells it too.
TEST_F(SqliteConnectionTest, AnErrorWhileStepping) {
  // Row 1 takes the branch without the sum, so it is delivered first; only row 2 computes 'dwa' +
  // 2 and fails. That puts the error in the second Next and not in Query.
  auto c = db_->Query("select case when id = 1 then 1 else name + id end from t order by id");
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Next());
  EXPECT_FALSE(c->Next());
  EXPECT_TRUE(c->Failed());
  EXPECT_EQ(c->ErrorText(), "Conversion failed when converting the varchar value 'dwa' to a number.");
  EXPECT_EQ(db_->ErrorText(), c->ErrorText());
  EXPECT_NE(db_->ErrorCode(), 0);
}

TEST_F(SqliteConnectionTest, WritesReportChangedRowsAndTheNewId) {
  auto c = db_->Query("update t set x = 1 where id > 1");
  ASSERT_TRUE(c) << db_->ErrorText();
  // A statement without result columns still gives a cursor, one that has no columns and no rows.
  // A null cursor therefore means failure, not "nothing to read".
  EXPECT_EQ(c->ColumnCount(), 0);
  EXPECT_FALSE(c->Next());
  EXPECT_EQ(db_->ChangedRows(), 2);
  EXPECT_TRUE(db_->Execute("insert t (name) values ('cztery')"));
  EXPECT_EQ(db_->ChangedRows(), 1);
  // The new row gets the highest id plus one, 3 + 1.
  EXPECT_EQ(db_->LastInsertId(), 4);
  // A write that matches nothing must set the count to 0 and not leave the 1 of the insert before
  // it.
  EXPECT_TRUE(db_->Execute("delete t where id = 99"));
  EXPECT_EQ(db_->ChangedRows(), 0);
}

TEST_F(SqliteConnectionTest, SeveralStatementsInOneText) {
  // The rows come from the last statement: 3 from the fixture plus 2 inserted.
  EXPECT_EQ(Rows(*db_, "insert t (name) values ('a'); insert t (name) values ('b'); select count(*) from t;"), "5");
  // The text is not one transaction: 'c' stays, the second insert collides with id 1, and 'd' is
  // never run.
  EXPECT_FALSE(db_->Execute("insert t (name) values ('c'); insert t (id, name) values (1, 'x'); insert t (name) values ('d')"));
  EXPECT_EQ(Rows(*db_, "select count(*) from t where name in ('c', 'd')"), "1");  // stops at the failure
}

// Prepared statements are kept, but one in use is never handed out twice.
TEST_F(SqliteConnectionTest, SameStatementTwiceAtOnceAndAgainLater) {
  const char* sql = "select id from t order by id";
  auto a = db_->Query(sql);
  ASSERT_TRUE(a && a->Next());
  auto b = db_->Query(sql);
  ASSERT_TRUE(b && b->Next() && b->Next());
  EXPECT_EQ(a->ColumnText(0), "1");
  EXPECT_EQ(b->ColumnText(0), "2");
  // Both cursors are released part way through, so a kept statement that was not rewound would go
  // on from a later row.
  a.reset();
  b.reset();
  auto again = db_->Query(sql);
  ASSERT_TRUE(again && again->Next());
  EXPECT_EQ(again->ColumnText(0), "1");  // starts from the first row
}

TEST_F(SqliteConnectionTest, ACursorOutlivesItsConnection) {
  auto c = db_->Query("select name from t order by id");
  ASSERT_TRUE(c);
  // The cursor has not been stepped yet, so all its reading happens after the connection object is
  // gone; it must keep the database open by itself.
  db_.reset();
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(0), "jeden");
}

TEST_F(SqliteConnectionTest, ConnectionsOnTwoThreads) {
  // Each thread opens its own connection. Failures are not reported here; a failed open or a lost
  // insert shows as a total below 200. The bases 1000 and 2000 keep the two id ranges apart.
  auto writer = [this](int base) {
    auto db = OpenSqlite(dir_.File("test.db"));
    if (!db) return;
    for (int i = 0; i < 100; ++i)
      db->Execute("insert into t (id, name) values (" + std::to_string(base + i) + ", 'w')");
  };
  std::thread one(writer, 1000), two(writer, 2000);
  one.join();
  two.join();
  // 'W' finds the rows written as 'w' because the column's KVHOST collation ignores case.
  EXPECT_EQ(Rows(*db_, "select count(*) from t where name = 'W'"), "200");
}

// A cursor being read holds the snapshot it began on; after another connection wrote, a write
// here needs the newest one. The cursor keeps its rows and the write goes through.
TEST_F(SqliteConnectionTest, AWriteWhileReadingAfterAnotherConnectionWrote) {
  auto other = OpenSqlite(dir_.File("test.db"));
  ASSERT_TRUE(other);
  auto rows = db_->Query("select id, d from t order by id");
  ASSERT_TRUE(rows && rows->Next());
  // Row 10 is committed after `rows` took its snapshot. The update below can change it only by
  // working on the newest state, so a changed count of 1 proves that it did.
  ASSERT_TRUE(other->Execute("insert into t (id, name) values (10, 'obcy')"));
  EXPECT_TRUE(db_->Execute("update t set x = 7 where id = 10")) << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 1);
  // The current row must survive the write, and the date column must still print as a date, so the
  // column's declared type has to be kept along with its value.
  EXPECT_EQ(rows->ColumnText(0), "1");
  EXPECT_EQ(rows->ColumnText(1), "2024-05-01 12:00:00.000");
  std::string rest;
  while (rows->Next()) rest += std::string(rows->ColumnText(0)) + ",";
  EXPECT_EQ(rest, "2,3,");  // the rows of its own snapshot
  EXPECT_FALSE(rows->Failed());
  EXPECT_EQ(Rows(*other, "select x from t where id = 10"), "7");
}

// A million rows, and a write that must detach them at one row or another: the cursor keeps
// every row of its own snapshot, each column as it was, in order, and none twice.
TEST_F(SqliteConnectionTest, AMillionRowsDetachedByAWriteReadEveryRow) {
  constexpr int64_t kRows = 1000000;
  ASSERT_TRUE(db_->ExecuteScript(
      "create table big (id integer primary key, name varchar(30) collate KVHOST, x real, d datetime);"
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
      "insert into big select i, 'w' || i, case when i % 7 = 0 then null else i * 0.5 end, 45000 + i from n;"))
      << db_->ErrorText();
  auto other = OpenSqlite(dir_.File("test.db"));
  ASSERT_TRUE(other);
  // The first, a middle and the last row: at the last one nothing is left to read, and the cursor
  // must still end normally.
  for (const int64_t writeAt : {int64_t{1}, kRows / 2, kRows}) {
    SCOPED_TRACE(writeAt);
    auto rows = db_->Query("select id, name, x, d from big order by id");
    ASSERT_TRUE(rows);
    int64_t seen = 0;
    bool wrong = false;
    while (rows->Next()) {
      const int64_t id = ++seen;
      if (id == writeAt) {
        // The other connection writes first, which makes the cursor's snapshot stale; the write of
        // db_ right after it then has to detach the cursor.
        ASSERT_TRUE(other->Execute("insert into t (name) values ('obcy')"));
        ASSERT_TRUE(db_->Execute("insert into t (name) values ('nasz')")) << db_->ErrorText();
      }
      // Expected values are worked out again from the id: row 3 wants x = "1.5", row 7 wants a
      // null that reads as an empty text.
      const std::string x = id % 7 == 0 ? "" : FormatReal(static_cast<double>(id) * 0.5);
      wrong = rows->ColumnInt(0) != id || rows->ColumnText(1) != "w" + std::to_string(id) || rows->ColumnText(2) != x ||
              rows->ColumnIsNull(2) != (id % 7 == 0) || rows->ColumnText(3) != FormatDateTime(45000.0 + static_cast<double>(id));
      // Leaving at the first bad row gives one message with its number instead of up to a million.
      if (wrong) break;
    }
    EXPECT_FALSE(wrong) << "row " << seen;
    EXPECT_EQ(seen, kRows);
    EXPECT_FALSE(rows->Failed()) << rows->ErrorText();
  }
  // Three rounds with two inserts each.
  EXPECT_EQ(Rows(*db_, "select count(*) from t where name in ('obcy', 'nasz')"), "6");
}

// Translations know which columns hold dates; a table made later is seen by them.
TEST_F(SqliteConnectionTest, TranslationsFollowANewTable) {
  // The same text runs before and after the table exists. A translation kept from the first try
  // would not know that d is a date column.
  const char* insert = "insert into later (d) values ('2024-05-01')";
  EXPECT_FALSE(db_->Execute(insert));
  EXPECT_EQ(db_->ErrorText(), "no such table: later");
  ASSERT_TRUE(db_->Execute("create table later (d datetime)")) << db_->ErrorText();
  EXPECT_TRUE(db_->Execute(insert)) << db_->ErrorText();
  EXPECT_EQ(Rows(*db_, "select d, cast(d as int) from later"), "2024-05-01 00:00:00.000|45411");
}

TEST_F(SqliteConnectionTest, ForeignKeysOnlyWhenAsked) {
  const char* script =
      "create table p (id integer primary key); create table c (pid integer references p(id));";
  auto loose = OpenSqlite(dir_.File("loose.db"));
  ASSERT_TRUE(loose && loose->ExecuteScript(script));
  // 0 is not null, so it refers to a row of p that does not exist. With default options it is
  // accepted.
  EXPECT_TRUE(loose->Execute("insert into c values (0)"));
  SqliteOptions options;
  options.foreignKeys = true;
  auto strict = OpenSqlite(dir_.File("strict.db"), options);
  ASSERT_TRUE(strict && strict->ExecuteScript(script));
  EXPECT_FALSE(strict->Execute("insert into c values (0)"));
  EXPECT_EQ(strict->ErrorText(), "FOREIGN KEY constraint failed");
}

// ---- stored procedures ----

class Procedures : public SqliteConnectionTest {
 protected:
  // Runs once before the first test of the suite, so the handlers are there before any SetUp opens
  // a connection.
  static void SetUpTestSuite() {
    // Renames row args[0] to args[1] and answers the row's id with the argument types.
    RegisterProcedure("KV_Test_Rename", [](Connection& db, const std::vector<Value>& args,
                                           std::optional<RowSet>& result, std::string& error) {
      // A handler reports failure by filling `error` and returning false; the connection then
      // shows that text as its own.
      if (args.size() != 3) {
        error = "KV_Test_Rename wants 3 arguments";
        return false;
      }
      std::string name;
      // Doubles each quote because the name goes into a quoted literal: dwa'dzieścia becomes
      // dwa''dzieścia.
      for (char ch : args[1].text) name += ch == '\'' ? std::string("''") : std::string(1, ch);
      std::string sql = "update t set name = '" + name + "' where id = " + std::to_string(args[0].integer);
      if (!db.Execute(sql)) {
        error = db.ErrorText();
        return false;
      }
      RowSet rows;
      rows.columns = {"id", "types", "real"};
      std::string types;
      // Picks a letter by the enum's number, so it needs Integer, Real and Text to be 1, 2 and 3.
      // The arguments (2, 'dwa', -2.5) give "itr".
      for (const Value& v : args) types += "nirt"[static_cast<int>(v.type)];
      rows.rows.push_back({Value::Int(args[0].integer), Value::Text(types), Value::Real(args[2].real)});
      result = std::move(rows);
      return true;
    });
    // Writes, then fails: what it wrote must not stay.
    RegisterProcedure("KV_Test_Fails", [](Connection& db, const std::vector<Value>&, std::optional<RowSet>&,
                                          std::string& error) {
      db.Execute("delete from t");
      error = "Dokument jest zablokowany.";
      return false;
    });
    // The return type is spelled out because a body that only throws would be deduced as void.
    RegisterProcedure("KV_Test_Throws", [](Connection&, const std::vector<Value>&, std::optional<RowSet>&,
                                           std::string&) -> bool { throw std::runtime_error("boom"); });
  }
};

TEST_F(Procedures, CallRunsTheHandlerAndItsRowsBecomeACursor) {
  EXPECT_EQ(Rows(*db_, "CALL KV_Test_Rename(2, 'dwa''dzieścia', -2.5)"), "2|itr|-2.5");
  EXPECT_EQ(Rows(*db_, "select name from t where id = 2"), "dwa'dzieścia");
  auto c = db_->Query("call kv_test_rename(1,'x',0.5)");  // the name is case-blind
  ASSERT_TRUE(c && c->Next());
  EXPECT_EQ(c->ColumnName(1), "types");
  EXPECT_EQ(c->ColumnType(2), Value::Type::Real);
  EXPECT_EQ(c->ColumnInt(0), 1);
  EXPECT_FALSE(c->Next());
  // The exec form takes its arguments without parentheses.
  EXPECT_TRUE(db_->Execute("exec KV_Test_Rename 3, 'y', 1"));
  EXPECT_EQ(Rows(*db_, "select name from t order by id"), "x;dwa'dzieścia;y");
}

TEST_F(Procedures, AFailedProcedureLeavesNothingBehind) {
  EXPECT_FALSE(db_->Query("CALL KV_Test_Fails(1)"));
  EXPECT_EQ(db_->ErrorText(), "Dokument jest zablokowany.");
  EXPECT_EQ(Rows(*db_, "select count(*) from t"), "3");

  EXPECT_FALSE(db_->Execute("CALL KV_Test_Throws()"));
  EXPECT_EQ(db_->ErrorText(), "boom");
  EXPECT_FALSE(db_->Execute("CALL KV_Test_Rename(1)"));
  EXPECT_EQ(db_->ErrorText(), "KV_Test_Rename wants 3 arguments");
  EXPECT_FALSE(db_->Execute("CALL KV_NoSuchProcedure(1)"));
  EXPECT_EQ(db_->ErrorText(), "Could not find stored procedure 'KV_NoSuchProcedure'.");
  // After four failed calls a good one must go through and clear the error, so no failure may
  // leave a transaction open.
  EXPECT_TRUE(db_->Execute("CALL KV_Test_Rename(1, 'z', 0)"));
  EXPECT_EQ(db_->ErrorCode(), 0);
}

// A selection being read stays readable across a procedure that writes (the receipt loops
// read positions while they call the database).
TEST_F(Procedures, ASelectionStaysOpenAcrossACall) {
  auto rows = db_->Query("select id from t order by id");
  ASSERT_TRUE(rows && rows->Next());
  EXPECT_TRUE(db_->Execute("CALL KV_Test_Rename(3, 'nowa', 0)")) << db_->ErrorText();
  // Undoing this call's delete must not end the open cursor, nor take back the rename that the
  // call before it made.
  EXPECT_FALSE(db_->Execute("CALL KV_Test_Fails()"));
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->ColumnText(0), "2");
  ASSERT_TRUE(rows->Next());
  EXPECT_FALSE(rows->Next());
  EXPECT_FALSE(rows->Failed());
  rows.reset();
  EXPECT_EQ(Rows(*db_, "select name from t where id = 3"), "nowa");
}

TEST_F(Procedures, ACallWhileReadingAfterAnotherConnectionWrote) {
  auto other = OpenSqlite(dir_.File("test.db"));
  ASSERT_TRUE(other);
  auto rows = db_->Query("select id from t order by id");
  ASSERT_TRUE(rows && rows->Next());
  ASSERT_TRUE(other->Execute("update t set name = 'z innej' where id = 2"));
  // Row 2 was just changed by the other connection, so the procedure's update needs the newest
  // state while `rows` is still open. The literal 0 arrives as an integer, hence "iti".
  EXPECT_EQ(Rows(*db_, "CALL KV_Test_Rename(2, 'stąd', 0)"), "2|iti|0") << db_->ErrorText();
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->ColumnText(0), "2");
  rows.reset();
  EXPECT_EQ(Rows(*other, "select name from t where id = 2"), "stąd");
}

TEST(SqliteHooks, RunOnEveryNewConnection) {
  // Must come before OpenSqlite, since the hook is run while a connection is being set up. It gets
  // the raw handle and can add functions to it.
  RegisterSqliteHook([](sqlite3* db) {
    sqlite3_create_function_v2(
        db, "kv_test_answer", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 42); }, nullptr, nullptr, nullptr);
  });
  auto db = OpenSqlite(":memory:");
  ASSERT_TRUE(db);
  EXPECT_EQ(Rows(*db, "select kv_test_answer()"), "42");
}

}  // namespace
}  // namespace kv::sql
