// Texts as the host database orders, groups and matches them, the same on the embedded file and
// on the server: case-blind for the Polish letters too, blind to trailing blanks, each Polish
// letter right after its base letter, and `like` with the host's wildcards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/host/hostdb/hostdb_fixture.h"
#include "tests/support/backends.h"

namespace kv::hostdb::testing {
namespace {

using kv::testing::Backend;

class HostTexts : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(database_.Make(GetParam(), temp_.File("host.db")));
    // A skip inside Make would return from Make alone and is not a fatal failure, so the line
    // above does not catch it; without this check SetUp would go on to open a database that was
    // not made.
    if (IsSkipped()) return;
    std::string error;
    db_ = kv::sql::OpenDatabase(database_.address(), &error);
    ASSERT_TRUE(db_) << error;
    ASSERT_TRUE(kv::testing::ApplyHostSchema(*db_, error)) << error;
    // The rows pair spellings that must count as equal, such as 1 with 2 (case and trailing
    // blanks) and 4 with 5 (case), and set Polish letters against their base letters, such as 6
    // against 7.
    ASSERT_TRUE(db_->Execute(
        "insert into FIRMA (ID_FIRMY, NAZWA, NIP, MIEJSCOWOSC) values "
        "(1, 'Łódź', '1', 'Kraków'), (2, 'łódź  ', '2', 'kraków'), (3, 'Lodz', '3', 'Warszawa'), "
        "(4, 'Ala', '4', 'warszawa  '), (5, 'ala', '5', 'Łódź'), (6, 'Ąb', '6', ''), (7, 'Az', '7', ''), "
        "(8, 'Bąk', '8', ''), (9, 'zebra', '9', ''), (10, 'Źrebię', '10', ''), (11, 'Żaba', '11', ''), "
        "(12, 'Ćma', '12', ''), (13, 'Cz', '13', '')"))
        << db_->ErrorText();
  }

  // Members are destroyed in reverse order, so the connection closes before the database object
  // goes and the directory is removed last.
  TempDatabase temp_;
  kv::testing::BackendDatabase database_;
  std::unique_ptr<kv::sql::Connection> db_;
};

struct TextCase {
  const char* sql;
  std::vector<const char*> rows;  // what the host database may answer (a group shows any of its spellings)
};

// In the first case Ala and ala tie and ID_FIRMY decides, giving 4;5; then Az (7) precedes Ąb (6),
// because ą is a letter of its own after a. The 13 names form 11 groups, since two pairs are
// equal. In like, trailing blanks of the text are ignored but those of the pattern count: 'Łódź'
// matches row 1's name plus '%', not row 2's. The range [^a-c] lets Ąb and Ćma through: 13 rows
// less Ala, ala, Az, Bąk and Cz leave 8.
TEST_P(HostTexts, OrderGroupAndMatchAsTheHostDatabase) {
  const TextCase cases[] = {
      {"select ID_FIRMY from FIRMA order by NAZWA, ID_FIRMY", {"4;5;7;6;8;13;12;3;1;2;9;10;11"}},
      {"select ID_FIRMY from FIRMA order by NAZWA desc, ID_FIRMY", {"11;10;9;1;2;3;12;13;8;6;7;4;5"}},
      {"select NAZWA as n, ID_FIRMY from FIRMA where ID_FIRMY in (6, 7, 3) order by n", {"Az|7;Ąb|6;Lodz|3"}},
      {"select NAZWA from FIRMA where ID_FIRMY = 6 union select NAZWA from FIRMA where ID_FIRMY in (7, 8) order by NAZWA",
       {"Az;Ąb;Bąk"}},
      // NULL first, as the lowest value.
      {"select ID_FIRMY from FIRMA where ID_FIRMY in (1, 3, 7) order by case when ID_FIRMY = 3 then null else NAZWA end",
       {"3;7;1"}},
      {"select ID_FIRMY from FIRMA where ID_FIRMY in (1, 3, 7) order by case when ID_FIRMY = 3 then null else NAZWA end desc",
       {"1;7;3"}},
      {"select count(*) from FIRMA group by NAZWA order by NAZWA", {"2;1;1;1;1;1;1;2;1;1;1"}},
      {"select min(ID_FIRMY), count(*) from FIRMA where ID_FIRMY <= 5 group by MIEJSCOWOSC order by MIEJSCOWOSC",
       {"1|2;5|1;3|2"}},
      {"select MIEJSCOWOSC, count(*) from FIRMA where ID_FIRMY in (1, 2) group by MIEJSCOWOSC", {"Kraków|2", "kraków|2"}},
      {"select count(*) from FIRMA group by NAZWA having NAZWA = 'ŁÓDŹ'", {"2"}},
      {"select count(*) from (select distinct MIEJSCOWOSC from FIRMA where ID_FIRMY <= 5) t", {"3"}},
      {"select distinct NAZWA from FIRMA where ID_FIRMY in (3, 1, 2) order by NAZWA", {"Lodz;Łódź", "Lodz;łódź  "}},
      {"select count(distinct NAZWA) from FIRMA", {"11"}},
      {"select min(NAZWA), max(NAZWA) from FIRMA where ID_FIRMY <> 4", {"ala|Żaba"}},
      {"select min(NAZWA), max(NAZWA) from FIRMA where ID_FIRMY in (6, 7, 3, 1)", {"Az|Łódź"}},
      {"select max(ID_FIRMY) + 1 from FIRMA", {"14"}},
      // like, the host's wildcards
      {"select count(*) from FIRMA where NAZWA like 'ł%'", {"2"}},
      {"select count(*) from FIRMA where NAZWA like '_ódź'", {"2"}},
      {"select count(*) from FIRMA where NAZWA like 'ŁÓDŹ'", {"2"}},
      {"select count(*) from FIRMA where NAZWA like '[ab]%'", {"4"}},
      {"select count(*) from FIRMA where NAZWA like '[^a-c]%'", {"8"}},
      {"select count(*) from FIRMA where NAZWA like '%[ąę]%'", {"3"}},
      {"select count(*) from FIRMA where NAZWA like 'z%'", {"1"}},
      {"select count(*) from FIRMA where NIP like '1[0-9]'", {"4"}},
      {"select count(*) from FIRMA where NIP not like '1%'", {"8"}},
      {"select count(*) from FIRMA where NAZWA + '_' like 'ala!_' escape '!'", {"2"}},
      {"select count(*) from FIRMA where NAZWA + '_' like 'ala_' escape '!'", {"2"}},
      {"select count(*) from FIRMA where 'Łódź' like NAZWA + '%'", {"1"}},
      {"select count(*) from FIRMA where 'ab' like replace(NAZWA, 'Ala', '[a-b]_')", {"1"}},
      {"select count(*) from FIRMA where ID_FIRMY like '1%'", {"5"}},
  };
  for (const TextCase& c : cases) {
    // A statement that fails comes back as text starting with ERROR, which matches none of the
    // expected answers and so appears in the failure message.
    const std::string rows = Rows(*db_, c.sql);
    bool any = false;
    for (const char* expected : c.rows) any |= rows == expected;
    EXPECT_TRUE(any) << c.sql << "\n  answered: " << rows << "\n  expected: " << c.rows.front();
  }
}

KV_ON_BOTH_BACKENDS(HostTexts);

}  // namespace
}  // namespace kv::hostdb::testing
