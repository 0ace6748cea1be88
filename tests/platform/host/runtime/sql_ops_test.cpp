// EXECSQL and the result files, FUNCSQL, the literal helper and per-thread state.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/rows.h"
#include "common/temra_files.h"
#include "tests/platform/host/runtime/runtime_fixture.h"

namespace kv::testing {
namespace {

class SqlOpsTest : public kv::testing::OnBothBackends<RuntimeTest> {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;  // no server for this backend
    Exec("create table T (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(2000), ILOSC REAL)");
    for (int i = 1; i <= 5; ++i) {
      Exec("insert into T (ID, NAZWA, ILOSC) values (" + SqlLiteral(i) + ", " + SqlText("n" + std::to_string(i)) +
           ", " + SqlLiteral(i * 1.5) + ")");
    }
  }

  // Reads the rest of VAX's rows, column 1 of each.
  static std::vector<std::string> Rest() {
    std::vector<std::string> rows;
    while (NextSqlRow()) rows.emplace_back(VAX().Column(1));
    return rows;
  }
};

TEST(SqlLiteralTest, WritesEveryValueAsALiteralOfItsType) {
  struct Case {
    std::string literal;
    std::string expected;
  };
  const Case cases[] = {
      {SqlLiteral(int64_t{-42}), "-42"},
      {SqlLiteral(1.0), "1"},                 // an id kept in a REAL
      {SqlLiteral(123456789.0), "123456789"},
      {SqlLiteral(-0.0), "0"},
      {SqlLiteral(12.5), "12.5"},
      {SqlLiteral(-0.25), "-0.25"},
      {SqlLiteral(0.1), "0.1"},
      {SqlLiteral(1e-7), "0.0000001"},        // never an exponent
      {SqlLiteral(1e20), "100000000000000000000"},
      {SqlLiteral(std::numeric_limits<double>::quiet_NaN()), "0"},
      {SqlText(""), "''"},
      {SqlText("O'Brien"), "'O''Brien'"},
      {SqlText("''"), "''''''"},
      {SqlText("Zażółć"), "'Zażółć'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.literal, c.expected);
}

// A text holding a NUL byte would cut the statement short: the statement is not sent by any
// of the runtime's ways in, and the failure is seen.
TEST_P(SqlOpsTest, AStatementWithARefusedLiteralIsNotSent) {
  const std::string nul("ab\0cd", 5);
  EXPECT_EQ(SqlText(nul), std::string("'ab\0cd'", 7)) << "the literal keeps the byte, as the runtime's mark";
  const std::string update = "update T set NAZWA = " + SqlText(nul) + " where ID = 1";
  EXPECT_EQ(EXECSQL(update), kErrDatabase);
  EXPECT_EQ(ErrorCode(), kErrDatabase);
  EXPECT_EQ(FileError(), kRefusedLiteralText);
  EXPECT_FALSE(NextSqlRow());
  EXPECT_EQ(FileError(), kRefusedLiteralText) << "the next row step tells why there are none";
  CLOSESQL();

  EXPECT_EQ(FUNCSQL("select count(*) from T where NAZWA = " + SqlText(nul)), "");
  EXPECT_EQ(ErrorCode(), kErrDatabase);
  EXPECT_EQ(FUNCSQL2("select ID from T where NAZWA <> " + SqlText(nul)), "");
  EXPECT_EQ(FileError(), kRefusedLiteralText);

  std::string error;
  EXPECT_EQ(ReadRows("select NAZWA from T where NAZWA = " + SqlText(nul), error), nullptr);
  EXPECT_EQ(error, kRefusedLiteralText);

  EXPECT_EQ(FUNCSQL("select NAZWA from T where ID = 1"), "n1") << "nothing was changed";
  EXPECT_EQ(FUNCSQL("select count(*) from T"), "5");
}

TEST_P(SqlOpsTest, ReadRowsLeavesTheOpenSelectionTheErrorAndTheLogAlone) {
  ASSERT_EQ(EXECSQL("select ID from T order by ID"), 0);
  ASSERT_TRUE(NextSqlRow());
  EnableStatementLog(true);
  ClearStatementLog();
  std::string error;
  auto rows = ReadRows("select NAZWA, ILOSC from T where ID > 3 order by ID", error);
  ASSERT_NE(rows, nullptr) << error;
  EXPECT_EQ(rows->ColumnCount(), 2);
  std::vector<std::string> read;
  while (rows->Next()) read.push_back(std::string(rows->ColumnText(0)) + "/" + std::string(rows->ColumnText(1)));
  EXPECT_FALSE(rows->Failed());
  EXPECT_EQ(read, (std::vector<std::string>{"n4/6", "n5/7.5"}));

  EXPECT_EQ(ReadRows("select NIEMA from T", error), nullptr);
  EXPECT_NE(error.find("NIEMA"), std::string::npos) << error;
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_TRUE(StatementLog().empty());
  EnableStatementLog(false);
  EXPECT_EQ(VAX().Column(1), "1");
  EXPECT_EQ(Rest(), (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST_P(SqlOpsTest, ExecsqlOpensRowsReadRowByRowAndTheEndIsAnError) {
  ASSERT_EQ(EXECSQL("select ID, NAZWA from T order by ID"), 0);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(VAX().ColumnCount(), 2);
  EXPECT_EQ(VAX().ColumnName(2), "NAZWA");
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "1");
  EXPECT_EQ(VAX().Column(2), "n1");
  EXPECT_EQ(Rest(), (std::vector<std::string>{"2", "3", "4", "5"}));
  EXPECT_EQ(ErrorCode(), kErrRecordNotAvailable);
  // Reading past the end never starts the rows again and keeps the last row.
  EXPECT_FALSE(NextSqlRow());
  EXPECT_NE(ErrorCode(), 0);
  EXPECT_EQ(VAX().Column(1), "5");
  CLOSESQL();
  EXPECT_FALSE(NextSqlRow());
  EXPECT_EQ(ErrorCode(), kErrRecordNotAvailable);
}

TEST_P(SqlOpsTest, ANewStatementReplacesTheOpenSelection) {
  EXECSQL("select ID from T order by ID");
  ASSERT_TRUE(NextSqlRow());
  EXECSQL("select ID from T where ID > 3 order by ID desc");
  EXPECT_EQ(Rest(), (std::vector<std::string>{"5", "4"}));
}

TEST_P(SqlOpsTest, AFailingStatementSetsTheErrorCodeAndText) {
  EXPECT_NE(EXECSQL("select * from NO_SUCH_TABLE"), 0);
  EXPECT_EQ(ErrorCode(), kErrDatabase);
  EXPECT_NE(FileError().find("NO_SUCH_TABLE"), std::string::npos) << FileError();
  // The row step after it still tells why there are no rows.
  EXPECT_FALSE(NextSqlRow());
  EXPECT_EQ(ErrorCode(), kErrDatabase);
  EXPECT_NE(FileError().find("NO_SUCH_TABLE"), std::string::npos) << FileError();
  // The next good statement clears it.
  EXPECT_EQ(EXECSQL("select ID from T"), 0);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(FileError(), "");
}

TEST_P(SqlOpsTest, StatementsWithoutRowsRunAtOnceAndCountTheirChanges) {
  EXPECT_EQ(EXECSQL("update T set ILOSC = 0 where ID > 2"), 0);
  EXPECT_EQ(ChangedRows(), 3);
  EXPECT_FALSE(NextSqlRow());
  EXPECT_EQ(FUNCSQL("select count(*) from T where ILOSC = 0"), "3");
  // FUNCSQL runs statements without rows too, and answers empty.
  EXPECT_EQ(FUNCSQL("delete from T where ID = 5"), "");
  EXPECT_EQ(FUNCSQL("select count(*) from T"), "4");
}

TEST_P(SqlOpsTest, FuncsqlAnswersTheFirstColumnOfTheFirstRowAndReportsNoFailure) {
  EXPECT_EQ(FUNCSQL("select NAZWA, ID from T order by ID desc"), "n5");
  EXPECT_EQ(FUNCSQL("select NAZWA from T where ID = 99"), "");
  EXECSQL("select * from NO_SUCH_TABLE");
  const int code = ErrorCode();
  EXPECT_EQ(FUNCSQL("select * from ANOTHER_MISSING_TABLE"), "");
  EXPECT_EQ(FUNCSQL2("select * from ANOTHER_MISSING_TABLE"), "");
  EXPECT_EQ(ErrorCode(), code);
}

TEST_P(SqlOpsTest, LookupsInsideAnOpenSelectionLeaveItIntact) {
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23)");
  EXECSQL("select ID from T order by ID");
  ASSERT_TRUE(NextSqlRow());
  // The very statement that is open, and others, on the same thread.
  EXPECT_EQ(FUNCSQL2("select ID from T order by ID"), "1");
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("23"), 23.0);
  EXPECT_EQ(FUNCSQL("update T set ILOSC = 7 where ID = 1"), "");
  EXPECT_EQ(FUNCSQL("select ID from T order by ID"), "1");
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(Rest(), (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST_P(SqlOpsTest, TheSecondResultFileReadsBesideVax) {
  VAX1().Open();
  VAX1().Clear();
  ASSERT_EQ(VAX1().SetSql("select ID from T order by ID"), 0);
  EXECSQL("select ID from T order by ID");
  ASSERT_TRUE(VAX1().Next());
  ASSERT_TRUE(NextSqlRow());
  ASSERT_TRUE(NextSqlRow());
  ASSERT_TRUE(VAX1().Next());
  EXPECT_EQ(VAX1().Column(1), "2");
  EXPECT_EQ(VAX().Column(1), "2");
  EXECSQL("select NAZWA from T where ID = 5");
  ASSERT_TRUE(VAX1().Next());
  EXPECT_EQ(VAX1().Column(1), "3");
  VAX1().Close();
  EXPECT_FALSE(VAX1().Next());
}

TEST_P(SqlOpsTest, AQuotedTextFullOfQuotesIsStoredAndReadBackIntact) {
  const std::string nasty = "O'Brien'; drop table ECR; --";
  Exec("insert into T (ID, NAZWA) values (100, " + SqlText(nasty) + ")");
  EXPECT_EQ(FUNCSQL("select NAZWA from T where NAZWA = " + SqlText(nasty)), nasty);
  EXPECT_EQ(FUNCSQL("select count(*) from ECR"), "0");
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_P(SqlOpsTest, ColumnsStandAtFixedOffsetsOfTheRecord) {
  // 600 two-byte letters: cut to 1000 bytes, never inside a letter.
  std::string longText;
  for (int i = 0; i < 600; ++i) longText += "ż";
  longText = "x" + longText;  // an odd start, so 1000 bytes would split a letter
  Exec("insert into T (ID, NAZWA, ILOSC) values (200, " + SqlText(longText) + ", 2.5)");
  Exec("insert into T (ID, NAZWA, ILOSC) values (201, 'ab', NULL)");
  EXECSQL("select NAZWA, ID, ILOSC, 'last' from T where ID >= 200 order by ID");
  ASSERT_TRUE(NextSqlRow());
  const char* record = VAX().Record();
  const std::string_view column1(record, std::strlen(record));
  EXPECT_EQ(column1.size(), 999u);
  EXPECT_EQ(column1, std::string_view(longText).substr(0, 999));
  EXPECT_STREQ(record + 1 * 1001, "200");
  EXPECT_STREQ(record + 2 * 1001, "2.5");
  EXPECT_STREQ(record + 3 * 1001, "last");
  EXPECT_EQ(VAX().Column(4), "last");
  ASSERT_TRUE(NextSqlRow());
  // A shorter text leaves nothing of the longer one behind it; NULL is an empty text.
  EXPECT_STREQ(record, "ab");
  for (std::size_t i = 2; i < ResultFile::kColumnBytes; ++i) ASSERT_EQ(record[i], '\0') << i;
  EXPECT_EQ(VAX().Column(3), "");
  EXPECT_EQ(record[2 * 1001], '\0');
  EXPECT_EQ(VAX().Column(0), "");
  EXPECT_EQ(VAX().Column(ResultFile::kColumns + 1), "");
}

// Rows read column by column leave longer earlier texts in the slots until the record is
// handed out; then nothing is left after any text (a number's formatting included).
TEST_P(SqlOpsTest, TheRecordHandedOutAfterColumnReadsHoldsNothingAfterItsTexts) {
  Exec("insert into T (ID, NAZWA, ILOSC) values (300, 'a long name of the first row', 0.1)");
  Exec("insert into T (ID, NAZWA, ILOSC) values (301, 'ab', 2)");
  EXECSQL("select NAZWA, ILOSC + 0.2, ID from T where ID >= 300 order by ID");
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "a long name of the first row");
  EXPECT_EQ(VAX().Column(2), "0.3");
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "ab");
  EXPECT_EQ(VAX().Column(2), "2.2");
  const char* record = VAX().Record();
  struct Case { std::size_t slot; const char* text; };
  for (const Case& c : {Case{0, "ab"}, Case{1, "2.2"}, Case{2, "301"}}) {
    const char* slot = record + c.slot * ResultFile::kColumnBytes;
    EXPECT_STREQ(slot, c.text);
    for (std::size_t i = std::strlen(c.text); i < ResultFile::kColumnBytes; ++i) ASSERT_EQ(slot[i], '\0') << c.slot << " " << i;
  }
  ASSERT_FALSE(NextSqlRow());
  EXPECT_STREQ(record, "ab") << "the last row stays";
}

// Texts of every length around the steps of the copy come out whole: read column by column,
// and in the record handed out, each followed by nothing but zeros. Longest first, so each
// text lands in a slot a longer one filled.
TEST_P(SqlOpsTest, TextsOfEveryShortLengthAreCopiedWhole) {
  std::vector<std::string> texts;
  for (int n = 0; n <= 40; ++n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7 + n) % 26);
    Exec("insert into T (ID, NAZWA) values (" + SqlLiteral(1000 + n) + ", " + SqlText(text) + ")");
    texts.push_back(std::move(text));
  }
  const std::string statement = "select NAZWA from T where ID >= 1000 order by ID desc";
  EXECSQL(statement);
  for (int n = 40; n >= 0; --n) {
    ASSERT_TRUE(NextSqlRow()) << n;
    EXPECT_EQ(VAX().Column(1), texts[static_cast<std::size_t>(n)]) << n;
  }
  EXPECT_FALSE(NextSqlRow());
  EXECSQL(statement);
  const char* record = VAX().Record();
  for (int n = 40; n >= 0; --n) {
    ASSERT_TRUE(NextSqlRow()) << n;
    EXPECT_STREQ(record, texts[static_cast<std::size_t>(n)].c_str()) << n;
    for (std::size_t i = static_cast<std::size_t>(n); i < ResultFile::kColumnBytes; ++i)
      ASSERT_EQ(record[i], '\0') << n << " " << i;
  }
}

// However a reader takes the columns, row after row (whole rows, some, one again and again,
// none), each read gives its own row's text, also once a write has moved the rows left to a
// temporary file; after the last row a column gives the last row's text or nothing, never an
// earlier row's.
TEST_P(SqlOpsTest, EachRowReadsAsItselfHoweverItsColumnsAreTaken) {
  Exec("create table W (ID INTEGER PRIMARY KEY, X INTEGER)");
  const std::vector<std::vector<std::string>> rows = {
      {"1", "n1", "1.5"}, {"2", "n2", "3"}, {"3", "n3", "4.5"}, {"4", "n4", "6"}, {"5", "n5", "7.5"}};
  struct Case {
    const char* name;
    std::vector<std::vector<int>> reads;  // the columns read of each row, in order
    std::size_t writeAtRow;  // from 1; 0: no write
  };
  const Case cases[] = {
      {"whole rows", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0},
      {"whole rows, then some", {{1, 2, 3}, {3, 2, 1}, {2}, {1, 2, 3}, {3, 1}}, 0},
      {"one column again and again", {{1, 1, 1}, {2}, {3, 3, 3}, {}, {1}}, 0},
      {"whole rows, a write at the third", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 3},
      {"some columns, a write at the second", {{1, 2, 3}, {2}, {1, 2, 3}, {3, 2, 1}, {2}}, 2},
  };
  std::unique_ptr<sql::Connection> other = sql::OpenDatabase(db_.address());
  ASSERT_NE(other, nullptr);
  int written = 0;  // ids of W, given here: a table made by a statement has no key generator on every database
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EXECSQL("select ID, NAZWA, ILOSC from T order by ID"), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_TRUE(NextSqlRow()) << r;
      if (r + 1 == c.writeAtRow) {
        // Another connection writes, then this thread: the open selection must let go.
        ASSERT_TRUE(other->Execute("insert into W (ID, X) values (" + SqlLiteral(++written) + ", 1)")) << other->ErrorText();
        ASSERT_EQ(VAX1().SetSql("insert into W (ID, X) values (" + SqlLiteral(++written) + ", 2)"), 0) << FileError();
        VAX1().Close();
      }
      for (const int k : c.reads[r]) EXPECT_EQ(VAX().Column(k), rows[r][static_cast<std::size_t>(k - 1)]) << r << " " << k;
    }
    ASSERT_FALSE(NextSqlRow());
    for (int k = 1; k <= 3; ++k) {
      const std::string_view text = VAX().Column(k);
      EXPECT_TRUE(text.empty() || text == rows.back()[static_cast<std::size_t>(k - 1)]) << k << " " << text;
    }
  }
}

TEST_P(SqlOpsTest, ColumnsBeyondTheRowsReadEmptyAfterAWiderStatement) {
  EXECSQL("select 'a1', 'a2', 'a3', 'a4', 'a5'");
  ASSERT_TRUE(NextSqlRow());
  ASSERT_EQ(VAX().Column(5), "a5");
  EXECSQL("select 'b1', 'b2'");
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "b1");
  EXPECT_EQ(VAX().Column(2), "b2");
  const char* record = VAX().Record();
  for (int k = 3; k <= 5; ++k) {
    EXPECT_EQ(VAX().Column(k), "") << k;
    EXPECT_EQ(record[static_cast<std::size_t>(k - 1) * ResultFile::kColumnBytes], '\0') << k;
  }
}

TEST_P(SqlOpsTest, TheStatementLogHoldsTheExactTextsSent) {
  EnableStatementLog(true);
  EXECSQL("select ID from T where ID = 1");
  FUNCSQL("select count(*) from T");
  FUNCSQL2("select NAZWA from T");
  VAX2().SetSql("select 1");
  POBIERZPARAMKONF("OknoReszty", "u");  // the runtime's own look-ups are not the caller's
  EXPECT_EQ(StatementLog(), (std::vector<std::string>{"select ID from T where ID = 1", "select count(*) from T",
                                                      "select NAZWA from T", "select 1"}));
  ClearStatementLog();
  EXPECT_TRUE(StatementLog().empty());
  EnableStatementLog(false);
  EXECSQL("select 2");
  EXPECT_TRUE(StatementLog().empty());
}

TEST_P(SqlOpsTest, EachThreadHasItsOwnSelectionAndErrorState) {
  EXECSQL("select ID from T order by ID");
  ASSERT_TRUE(NextSqlRow());
  ASSERT_TRUE(NextSqlRow());

  std::latch opened(1);
  std::latch mainRead(1);
  std::vector<std::string> otherRows;
  int otherError = -1;
  std::thread other([&] {
    EXECSQL("select NAZWA from T where ID > 3 order by ID");
    NextSqlRow();
    otherRows.emplace_back(VAX().Column(1));
    EXECSQL("select * from NO_SUCH_TABLE");
    otherError = ErrorCode();
    opened.count_down();
    mainRead.wait();
    EXECSQL("select NAZWA from T where ID = 1");
    while (NextSqlRow()) otherRows.emplace_back(VAX().Column(1));
  });
  opened.wait();
  // The other thread's failure and statements left this thread's selection alone.
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(VAX().Column(1), "2");
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "3");
  mainRead.count_down();
  other.join();
  EXPECT_EQ(Rest(), (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(otherError, kErrDatabase);
  EXPECT_EQ(otherRows, (std::vector<std::string>{"n4", "n1"}));
}

TEST_P(SqlOpsTest, WithoutADatabaseEveryStatementFailsCleanly) {
  CloseThreadConnection();
  SetDatabasePath({});
  EXPECT_EQ(EXECSQL("select 1"), kErrNoDatabase);
  EXPECT_FALSE(FileError().empty());
  EXPECT_EQ(FUNCSQL("select 1"), "");
  EXPECT_FALSE(NextSqlRow());
}

KV_ON_BOTH_BACKENDS(SqlOpsTest);

}  // namespace
}  // namespace kv::testing
