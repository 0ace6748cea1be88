// The host schema and functions on PostgreSQL, and the host statements over them.
#include <gtest/gtest.h>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/host/pg/pg_test_db.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using testing::Rows;
using testing::ScratchPgDatabase;

// Builds the host's schema in an empty scratch database and runs statements in the host's dialect
// over it, comparing each result as one string. SetUp opens the connection first and then applies
// the schema through it, so the tests find the tables ready and FIRMA empty. Each test adds the
// rows it needs and leaves no clean-up, since the database is dropped with the fixture.
class PgSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_PG(scratch_);
    std::string error;
    db_ = OpenPostgres(scratch_.address(), &error);
    ASSERT_TRUE(db_) << error;
    ASSERT_TRUE(hostdb::ApplyPostgresSchema(*db_, error)) << error;
  }
  ScratchPgDatabase scratch_;
  std::unique_ptr<Connection> db_;
};

TEST_F(PgSchemaTest, TheSchemaAppliesTwice) {
  std::string error;
  // SetUp has already applied the schema once, so this run meets tables that exist and must still
  // succeed.
  EXPECT_TRUE(hostdb::ApplyPostgresSchema(*db_, error)) << error;
  EXPECT_EQ(Rows(*db_, "select count(*) from artykul"), "0");
}

// A left-out key is given past every id written by hand, and never handed out twice.
TEST_F(PgSchemaTest, LeftOutKeysFollowTheIdsWrittenByHand) {
  // The order matters. After 1 the key is 2, and after a handwritten 7 it is 8. Row 8 is then
  // deleted, and the next key is 9: taking the highest remaining id plus one would give 8 again.
  for (const char* sql : {"insert into FIRMA (ID_FIRMY, NAZWA) values (1, 'a')", "insert into FIRMA (NAZWA) values ('b')",
                          "insert into FIRMA (ID_FIRMY, NAZWA) values (7, 'c')", "insert into FIRMA (NAZWA) values ('d')",
                          "delete from FIRMA where ID_FIRMY = 8", "insert into FIRMA (NAZWA) values ('e')"})
    ASSERT_TRUE(db_->Execute(sql)) << sql << ": " << db_->ErrorText();
  EXPECT_EQ(Rows(*db_, "select ID_FIRMY, NAZWA from FIRMA order by ID_FIRMY"), "1|a;2|b;7|c;9|e");
}

// The host's expressions give on PostgreSQL what they give on the host's database.
TEST_F(PgSchemaTest, HostExpressions) {
  // The two trailing blanks and the Polish capitals serve the cases below: joining text keeps the
  // blanks, while = and IN ignore them along with letter case. NIP is text, yet ID_FIRMY + NIP
  // adds: 1 + 123 = 124.
  ASSERT_TRUE(db_->Execute("insert into FIRMA (ID_FIRMY, NAZWA, NIP) values (1, 'Łódź  ', '123')")) << db_->ErrorText();
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"select 1 + 2, 'a' + 'b', 2.5 + '1'", "3|ab|3.5"},
      {"select NAZWA + '!' from FIRMA", "Łódź  !"},
      {"select ID_FIRMY + NIP from FIRMA", "124"},
      {"select count(*) from FIRMA where NAZWA = 'ŁÓDŹ'", "1"},
      {"select count(*) from FIRMA where NAZWA like 'łó%'", "1"},
      {"select count(*) from FIRMA where NAZWA in ('x', 'łódź')", "1"},
      {"select count(*) from FIRMA where ID_FIRMY = '1'", "1"},
      {"select str(12.345, 8, 2), len('ab  '), round(2.345, 2), round(2.349, 2, 1)", "   12.35|2|2.35|2.34"},
      {"select datediff(day, '2024-01-01', '2024-03-01')", "60"},
      {"select cast(cast('2024-05-01 12:00' as datetime) as int)", "45411"},
      {"select year(dateadd(month, 1, cast('2024-12-15' as datetime)))", "2025"},
      {"select isnull(null, 'x'), charindex('c', 'abc'), space(2) + '|', replicate('ab', 2)", "x|3|  ||abab"},
  };
  // Some values worked out: str pads 12.35 on the left to 8 characters, round with a third
  // argument of 1 cuts 2.349 to 2.34, and January and February 2024 make 31 + 29 = 60 days.
  for (const Case& c : cases) EXPECT_EQ(Rows(*db_, c.sql), c.rows) << c.sql;
}

}  // namespace
}  // namespace kv::sql
