// The PostgreSQL connection on a scratch database of the test server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/transaction.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/pg_functions.h"
#include "tests/platform/host/pg/pg_test_db.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using testing::Rows;
using testing::ScratchPgDatabase;
using testing::TempDir;

// Runs SQL through a Connection opened on PostgreSQL and checks what comes back: column text and
// types, translated statements, errors, long selections, transactions and procedures. The fixture
// tests all start from the same three-row table t in a scratch database of their own, so the ids
// and counts they expect rest on SetUp. They work through db_, and call Other() for a second
// connection to the same database when they need to change or read data from outside. The address
// tests at the end use no fixture and need no server.
class PgConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The macro returns from SetUp when it skips or fails, so it has to stand directly in this
    // void function. GoogleTest then leaves out the test body, which would otherwise use a null
    // db_.
    KV_NEED_PG(scratch_);
    std::string error;
    db_ = OpenPostgres(scratch_.address(), &error);
    ASSERT_TRUE(db_) << error;
    // The host's functions, as init-db creates them: the statements are translated to call them.
    ASSERT_TRUE(db_->ExecuteScript(PostgresHostFunctions())) << db_->ErrorText();
    // Dates go in as day numbers counted from 1900-01-01: 45411.5 reads back as noon on 2024-05-01
    // and 0 as the first day itself. Row 2 has no date and row 3 no x, so both nullable columns
    // meet a NULL.
    ASSERT_TRUE(db_->ExecuteScript(
        "CREATE TABLE t (id integer PRIMARY KEY, name varchar(20) NOT NULL, d datetime, x double precision);"
        "INSERT INTO t VALUES (1, 'jeden', 45411.5, 12.5), (2, 'dwa', NULL, 3), (3, 'trzy', 0, NULL);"))
        << db_->ErrorText();
  }

  // A failed open is recorded but does not stop the caller, who then gets a null pointer: an
  // ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Connection> Other() {
    std::string error;
    auto other = OpenPostgres(scratch_.address(), &error);
    EXPECT_TRUE(other) << error;
    return other;
  }

  // Members are destroyed in reverse order, so db_ closes its connection before scratch_ drops the
  // database.
  ScratchPgDatabase scratch_;
  std::unique_ptr<Connection> db_;
};

TEST_F(PgConnectionTest, ColumnsAsTheHostDatabasePrintsThem) {
  // Columns count from 0. Column 2 is d itself and column 4 an expression over it, which has no
  // declared type. The comparison in column 6 has to print as 1, where PostgreSQL's own text would
  // be t.
  auto c = db_->Query("select id, name, d, x, d * 1, null, 1 = 1 from t order by id");
  ASSERT_TRUE(c) << db_->ErrorText();
  ASSERT_EQ(c->ColumnCount(), 7);
  EXPECT_EQ(c->ColumnName(1), "name");
  EXPECT_EQ(c->ColumnDeclType(2), "datetime");  // found through the table's column
  EXPECT_EQ(c->ColumnDeclType(4), "");
  EXPECT_EQ(c->ColumnText(0), "");  // before the first row
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(0), "1");
  EXPECT_EQ(c->ColumnText(2), "2024-05-01 12:00:00.000");
  EXPECT_EQ(c->ColumnText(3), "12.5");
  EXPECT_EQ(c->ColumnText(4), "45411.5");  // an expression is a day number
  EXPECT_EQ(c->ColumnText(6), "1");
  EXPECT_EQ(c->ColumnType(0), Value::Type::Integer);
  EXPECT_EQ(c->ColumnType(1), Value::Type::Text);
  // A date is handed over as formatted text, so its value type is Text although the declared type
  // is datetime.
  EXPECT_EQ(c->ColumnType(2), Value::Type::Text);
  EXPECT_EQ(c->ColumnType(3), Value::Type::Real);
  EXPECT_TRUE(c->ColumnIsNull(5));
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(3), "3");
  EXPECT_TRUE(c->ColumnIsNull(2));
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->ColumnText(2), "1900-01-01 00:00:00.000");
  EXPECT_FALSE(c->Next());
  EXPECT_FALSE(c->Failed());
}

TEST_F(PgConnectionTest, HostStatementsAreTranslated) {
  // Rows writes a whole result as one string: columns joined by |, rows by ; and a null as NULL.
  // The statement mixes four habits of the host's dialect: TOP, bracketed names, the dbo prefix
  // and a lock hint.
  EXPECT_EQ(Rows(*db_, "select top 2 [name] from dbo.t (nolock) order by id"), "jeden;dwa");
  EXPECT_EQ(Rows(*db_, "select isnull(x, -1) from t with (nolock) where id = 3"), "-1");
  ASSERT_TRUE(db_->Execute("insert t (id, name) values (4, 'cztery')")) << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 1);
  ASSERT_TRUE(db_->Execute("delete t where id = 4")) << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 1);
  // Only ids 1 and 2 match, because the row with id 4 is already gone. For id 1 the sum is 12.5 *
  // 2 + 0.5 = 25.5.
  ASSERT_TRUE(db_->Execute("update t set x = x * 2 + 0.5 where id <= 2")) << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 2);
  EXPECT_EQ(Rows(*db_, "select x from t where id = 1"), "25.5");
}

TEST_F(PgConnectionTest, ErrorsAreTheServersOwnText) {
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"select * from nosuch", "relation \"nosuch\" does not exist"},
      {"insert into t (id, name) values (1, 'again')", "duplicate key value violates unique constraint \"t_pkey\""},
      {"select id from t where", "Incorrect syntax near the end of the statement."},  // the host's parser
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(db_->Execute(c.sql)) << c.sql;
    EXPECT_EQ(db_->ErrorText(), c.error) << c.sql;
    EXPECT_NE(db_->ErrorCode(), 0);
    // The count shows that the connection still takes statements after the error and that the
    // refused insert left no row. This successful query also resets ErrorCode to 0, so an error
    // has to be read before the next statement runs.
    EXPECT_EQ(Rows(*db_, "select count(*) from t"), "3") << "after " << c.sql;
    EXPECT_EQ(db_->ErrorCode(), 0);
  }
}

// A selection of many rows is read a batch at a time from a server-side cursor; other
// statements run on the same connection between its rows, and no transaction stays open.
TEST_F(PgConnectionTest, ASelectionStaysOpenBesideOtherStatements) {
  // Adds 5000 rows, with ids from 10 up to keep clear of the three fixture rows.
  ASSERT_TRUE(db_->Execute("insert into t (id, name) select g, 'n' || g from generate_series(10, 5009) g"))
      << db_->ErrorText();
  auto c = db_->Query("select id from t where id >= 10 order by id");
  ASSERT_TRUE(c) << db_->ErrorText();
  EXPECT_FALSE(db_->InTransaction());
  auto other = Other();
  int64_t expected = 10;
  while (c->Next()) {
    ASSERT_EQ(c->ColumnInt(0), expected);
    // By now 1491 of the 5000 rows have been read, so the rest must still arrive after a select, a
    // committed transaction and a write from another connection.
    if (expected == 1500) {
      EXPECT_EQ(Rows(*db_, "select name from t where id = 2"), "dwa");
      {
        kv::Transaction<Connection> transaction(*db_);
        ASSERT_TRUE(db_->Execute("update t set x = 7 where id = 2")) << db_->ErrorText();
        ASSERT_TRUE(transaction.Commit()) << transaction.error();
      }
      // What another workstation committed meanwhile is seen at once.
      ASSERT_TRUE(other->Execute("update t set x = 8 where id = 3")) << other->ErrorText();
      // Seeing 8 here means the open selection does not hold db_ to an older snapshot of the data.
      EXPECT_EQ(Rows(*db_, "select x from t where id = 3"), "8");
    }
    ++expected;
  }
  EXPECT_FALSE(c->Failed()) << c->ErrorText();
  // One past the last id, 5009: together with the check on each row, this proves that none was
  // lost or repeated.
  EXPECT_EQ(expected, 5010);
  EXPECT_EQ(Rows(*other, "select x from t where id = 2"), "7");
}

// Selections given up before their end, out of and inside a transaction, leave the connection
// as it was: a transaction open at the time commits what it wrote.
TEST_F(PgConnectionTest, SelectionsGivenUpEarly) {
  ASSERT_TRUE(db_->Execute("insert into t (id, name) select g, 'n' || g from generate_series(10, 3009) g"));
  // Each turn reads one row and then destroys the selection with thousands unread. Repeating it
  // would show a cursor left behind by an earlier turn.
  for (int i = 0; i < 3; ++i) {
    auto c = db_->Query("select id from t order by id");
    ASSERT_TRUE(c && c->Next()) << db_->ErrorText();
  }
  {
    kv::Transaction<Connection> transaction(*db_);
    {
      // The inner braces destroy this selection while the transaction is still open, so Commit
      // runs after an abandoned cursor and must still keep the update.
      auto c = db_->Query("select id from t order by id");
      ASSERT_TRUE(c && c->Next()) << db_->ErrorText();
      ASSERT_TRUE(db_->Execute("update t set x = 1 where id = 1"));
    }
    ASSERT_TRUE(transaction.Commit()) << transaction.error();
  }
  EXPECT_EQ(Rows(*Other(), "select x from t where id = 1"), "1");
  // pg_cursors lists the cursors open in this session. The query's own cursor accounts for the 1,
  // and a leftover from the four selections above would raise it.
  EXPECT_EQ(Rows(*db_, "select count(*) from pg_cursors"), "1");  // this one
}

TEST_F(PgConnectionTest, PreparedStatementsSurviveAChangedTable) {
  // The same text runs twice, so a statement kept prepared from the first run is in use before the
  // table changes.
  ASSERT_TRUE(db_->Execute("update t set x = 1 where id = 1"));
  ASSERT_TRUE(db_->Execute("update t set x = 1 where id = 1"));
  // The change comes from another connection, so db_ learns of it only when it next uses the
  // table.
  ASSERT_TRUE(Other()->ExecuteScript("ALTER TABLE t ADD COLUMN y integer"));
  EXPECT_TRUE(db_->Execute("update t set x = 1 where id = 1")) << db_->ErrorText();
  EXPECT_EQ(Rows(*db_, "select * from t where id = 1"), "1|jeden|2024-05-01 12:00:00.000|1|NULL");
}

TEST_F(PgConnectionTest, AProcedureRunsInATransactionOfItsOwn) {
  // The procedure writes first and decides afterwards whether to fail, which lets the second call
  // show that its write is undone. A return of false means failure, with the reason in error; rows
  // go back through result.
  RegisterProcedure("PgTestWrite", [](Connection& db, const std::vector<Value>& args, std::optional<RowSet>& result,
                                      std::string& error) {
    if (!db.Execute("update t set x = " + std::to_string(args.at(0).integer) + " where id = 1")) return false;
    if (args.at(1).text == "fail") {
      error = "Zapis odrzucony.";
      return false;
    }
    result.emplace();
    result->columns = {"wynik"};
    result->rows.push_back({Value::Text(args.at(1).text)});
    return true;
  });
  EXPECT_EQ(Rows(*db_, "CALL PgTestWrite(41, 'dobrze')"), "dobrze");
  EXPECT_EQ(Rows(*db_, "select x from t where id = 1"), "41");
  EXPECT_FALSE(db_->Execute("exec PgTestWrite 42, 'fail'"));
  EXPECT_EQ(db_->ErrorText(), "Zapis odrzucony.");
  EXPECT_FALSE(db_->InTransaction());
  // Still 41 from the first call: the 42 written before the refusal was rolled back.
  EXPECT_EQ(Rows(*db_, "select x from t where id = 1"), "41");
}

TEST_F(PgConnectionTest, ATransactionRollsBackUnlessCommitted) {
  {
    kv::Transaction<Connection> transaction(*db_);
    ASSERT_TRUE(db_->Execute("delete from t"));
    {
      // This one ends without Commit, which takes back its insert but not the outer delete. The
      // count after it is therefore 0, not 1 or 3.
      kv::Transaction<Connection> nested(*db_);
      ASSERT_TRUE(db_->Execute("insert into t (id, name) values (9, 'x')"));
    }
    EXPECT_EQ(Rows(*db_, "select count(*) from t"), "0");
  }
  EXPECT_EQ(Rows(*db_, "select count(*) from t"), "3");
}

TEST(PgAddressTest, ServerAddressesAreTold) {
  struct Case {
    const char* address;
    bool server;
  } cases[] = {
      {"postgresql://host/db", true}, {"postgres://u@h:5432/db", true}, {"postgresql:///db?host=/tmp", true},
      {"/tmp/host.db", false},       {"host.db", false},                {"postgresq://x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPostgresAddress(c.address), c.server) << c.address;
}

// An address of a server that cannot be reached is an error with libpq's reason; it never
// becomes a SQLite file of that name.
TEST(PgAddressTest, AnUnreachableServerIsAnErrorAndNeverAFile) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // A relative file name would land in the working directory, so the test moves into an empty one
  // where a stray file shows. The directory belongs to the whole process and is put back at the
  // end; the checks between are EXPECTs, so a failed one cannot skip that.
  std::filesystem::current_path(dir.File(""));
  const std::string addresses[] = {
      "postgresql:///nosuch?host=" + dir.File("nosocket"),
      "postgresql://127.0.0.1:1/db?connect_timeout=2",
  };
  for (const std::string& address : addresses) {
    std::string error;
    EXPECT_FALSE(OpenDatabase(address, &error)) << address;
    EXPECT_FALSE(error.empty()) << address;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.File(""))) << "a file was created for a server address";
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace kv::sql
