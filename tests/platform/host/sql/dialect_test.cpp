// Statements in the host's dialect, run on a real database file: translated, executed and
// their rows checked.
#include <gtest/gtest.h>

#include "platform/host/sql/connection.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using testing::Rows;
using testing::TempDir;

// The expected results below are counted from these rows, so changing one row can move many of
// them. Article 4 has trailing blanks in its name, article 5 has no barcode and no date, and 'szt'
// and 'SZT' differ only in case. PROMOCJA_OD is REAL and prints as a number, in a day count 36163
// ahead of the DATETIME columns: 81574 - 36163 = 45411, which is 2024-05-01.
const char* const kSchema = R"(
CREATE TABLE ARTYKUL (
  ID_ARTYKULU INTEGER PRIMARY KEY,
  ID_MAGAZYNU INTEGER NOT NULL,
  NAZWA VARCHAR(60) COLLATE KVHOST,
  KOD_KRESKOWY VARCHAR(20) COLLATE KVHOST,
  PLU INTEGER,
  RODZAJ VARCHAR(20) COLLATE KVHOST,
  CENA_BRUTTO REAL,
  STAN REAL,
  PRZELICZNIK REAL,
  PROMOCJA_OD REAL,   -- a host day number
  ZMIENIONO DATETIME);
CREATE TABLE KOD_KRESKOWY (KOD_KRESKOWY VARCHAR(20) COLLATE KVHOST, ID_ARTYKULU INTEGER);
CREATE TABLE ZAZNACZONE (ID_SESJI INTEGER, UZYCIE INTEGER, ID INTEGER, ILOSC REAL);
CREATE TABLE PRACOWNIK (ID_PRACOWNIKA INTEGER PRIMARY KEY, IMIE_1 VARCHAR(30) COLLATE KVHOST,
                        NAZWISKO VARCHAR(50) COLLATE KVHOST);
CREATE TABLE DOKUMENT (ID_DOKUMENTU INTEGER PRIMARY KEY, NUMER VARCHAR(30) COLLATE KVHOST,
                       NUMER_PARAGONU VARCHAR(30) COLLATE KVHOST, SEMAFOR INTEGER,
                       DATA_WAZNOSCI DATETIME, FISKALNY_OK INTEGER);
CREATE TABLE JEDNOSTKA (ID_JEDNOSTKI INTEGER PRIMARY KEY, ID_ARTYKULU INTEGER,
                        SKROT VARCHAR(10) COLLATE KVHOST, PRZELICZNIK REAL);

INSERT INTO ARTYKUL VALUES
  (1, 1, 'Chleb żytni', '5900000000011', 11, 'Towar', 4.99, 10, 1, 81574, kv_datetime('2024-05-01 18:00')),
  (2, 1, 'ŻUBRÓWKA 0,5L', '5900000000028', 12, 'Towar', 29.99, 2.75, 1, NULL, kv_datetime('2024-04-20')),
  (3, 1, 'Skrzynka', '5900000000035', 0, 'Opakowanie', 12.3, 5, 1, 999999, kv_datetime('2024-05-03 10:00')),
  (4, 2, 'chleb razowy  ', '5900000000042', 11, 'Towar', 5.5, 0, 1, NULL, kv_datetime('2024-05-05')),
  (5, 1, 'Łosoś wędzony', NULL, 15, 'Towar', 45, 0.5, 1, NULL, NULL);
INSERT INTO KOD_KRESKOWY VALUES ('5900000000011', 1), ('2000000000017', 1), ('5900000000028', 2);
INSERT INTO ZAZNACZONE VALUES (1, 305, 1, 5), (1, 305, 2, 0), (2, 305, 3, 1), (1, 102, 1, 1);
INSERT INTO PRACOWNIK VALUES (1, 'Jan', 'Kowalski'), (2, 'Zofia', NULL);
INSERT INTO DOKUMENT VALUES
  (1, 'PA/1/2024', NULL, NULL, 0, 0),
  (2, 'FV/7/2024', 'PA/2', 5, 45000, 1),
  (3, 'PA/3/2024', '  ', NULL, NULL, 0);
INSERT INTO JEDNOSTKA VALUES (1, NULL, 'szt', 1), (2, 1, 'pak', 6), (3, 2, 'kart', 12), (4, NULL, 'SZT', 1);
)";

// Each test gets its own database, so the rows changed by the writing test don't reach the others.
class Dialect : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenSqlite(dir_.File("host.db"));
    ASSERT_TRUE(db_);
    ASSERT_TRUE(db_->ExecuteScript(kSchema)) << db_->ErrorText();
  }
  // The answer is one text: `|` between columns, `;` between rows, NULL for a null, and "ERROR: "
  // with the message when the statement fails.
  std::string Q(const std::string& sql) { return Rows(*db_, sql); }

  TempDir dir_;
  std::unique_ptr<Connection> db_;
};

struct Case {
  // Printed only when the case fails, together with the statement.
  const char* what;
  const char* host;
  // In the form that Rows gives; an empty text is what a query without rows gives.
  const char* rows;
};

// The cases share one database and a failed one doesn't stop the rest, so they should only read: a
// write would change what later cases see.
void RunCases(Connection& db, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Rows(db, c.host), c.rows) << c.what << "\n  " << c.host;
}

// `top` has to take effect after the ordering, and inside the query it stands in: the dearest
// article is 5 at 45, and the IN subquery picks ID 1 because its ILOSC of 5 is the largest for
// UZYCIE 305. `nolock` in parentheses is a hint to drop, but as a bare word after the table it is
// an alias that the columns may use.
TEST_F(Dialect, SelectForms) {
  // Counts worth tracing: isnull(PROMOCJA_OD, 0) = 0 holds for articles 2, 4 and 5. The first
  // union has 1, 2, 3 and 5, with 3 found by both halves. The union by collation folds 'Chleb
  // ŻYTNI  ' into article 1 and leaves 'x' as the second row. The full join finds no match between
  // article 1 and article 2, so each side gives a row of its own. In the grouped case session 2
  // has a single row and `having` drops it; session 1 averages 5 and 0 to 2.5.
  RunCases(*db_, {
      {"top with a table hint", "select top 1 NAZWA from ARTYKUL with (nolock) where ID_MAGAZYNU = 1 order by CENA_BRUTTO desc",
       "Łosoś wędzony"},
      {"top and the old hint", "select top 2 ID_ARTYKULU from ARTYKUL (nolock) order by ID_ARTYKULU", "1;2"},
      {"top inside a derived table", "select count(*) from (select top 1 * from ARTYKUL order by ID_ARTYKULU desc) as x", "1"},
      {"top inside an IN subquery",
       "select a.NAZWA from ARTYKUL a where a.ID_ARTYKULU in (select top 1 z.ID from ZAZNACZONE z where z.UZYCIE = 305 order by z.ILOSC desc)",
       "Chleb żytni"},
      {"a bare word after the table is its alias", "select nolock.PLU from ARTYKUL nolock where nolock.ID_ARTYKULU = 5", "15"},
      {"brackets and the owner", "select [NAZWA] from dbo.[ARTYKUL] where [ID_ARTYKULU] = 3", "Skrzynka"},
      {"the lock test", "select 1 from DOKUMENT with (nolock) where ID_DOKUMENTU=2 and (SEMAFOR is not null) and (SEMAFOR<>1)", "1"},
      {"isnull", "select isnull(KOD_KRESKOWY, 'brak') from ARTYKUL where ID_ARTYKULU = 5", "brak"},
      {"isnull in the unit rule", "select count(*) from ARTYKUL where isnull(PROMOCJA_OD, 0) = 0", "3"},
      {"count of a union", "select count(*) from (select a.ID_ARTYKULU from ARTYKUL a where a.ID_MAGAZYNU = 1 union select a.ID_ARTYKULU from ARTYKUL a where a.RODZAJ = 'Opakowanie') as x",
       "4"},
      {"a union dedups by the host collation",
       "select count(*) from (select NAZWA from ARTYKUL where ID_ARTYKULU = 1 union select 'Chleb ŻYTNI  ' union select 'x') as u", "2"},
      {"left outer join", "select a.ID_ARTYKULU, k.KOD_KRESKOWY from ARTYKUL a left outer join KOD_KRESKOWY k on (a.ID_ARTYKULU = k.ID_ARTYKULU) where a.ID_MAGAZYNU = 1 order by a.ID_ARTYKULU, k.KOD_KRESKOWY",
       "1|2000000000017;1|5900000000011;2|5900000000028;3|NULL;5|NULL"},
      {"full join of derived tables", "select count(*) from (select * from JEDNOSTKA j where j.SKROT = 'pak') as p full join (select * from JEDNOSTKA j where j.SKROT = 'kart') as k on (p.ID_ARTYKULU = k.ID_ARTYKULU)",
       "2"},
      {"exists and not exists", "select NAZWA from ARTYKUL a where exists (select 1 from KOD_KRESKOWY k where k.ID_ARTYKULU = a.ID_ARTYKULU) and not exists (select 1 from ZAZNACZONE z where z.ID = a.ID_ARTYKULU and z.UZYCIE = 102)",
       "ŻUBRÓWKA 0,5L"},
      {"between and an IN list of texts", "select ID_ARTYKULU from ARTYKUL where PLU between 11 and 12 and NAZWA in ('CHLEB ŻYTNI', 'żubrówka 0,5l') order by 1",
       "1;2"},
      {"group by, having, aggregates", "select ID_SESJI, count(*), sum(ILOSC), min(ID), max(ID), avg(ILOSC) from ZAZNACZONE where UZYCIE = 305 group by ID_SESJI having count(*) > 1",
       "1|2|5|1|2|2.5"},
      {"distinct is case-blind", "select count(distinct SKROT) from JEDNOSTKA", "3"},
      {"coalesce and a searched case", "select coalesce(KOD_KRESKOWY, NAZWA), case when RODZAJ = 'opakowanie' then 1 else 0 end from ARTYKUL where ID_ARTYKULU in (3, 5) order by ID_ARTYKULU",
       "5900000000035|1;Łosoś wędzony|0"},
  });
}

// `+`: two texts join, a NULL gives NULL, anything else adds as numbers.
TEST_F(Dialect, PlusDependsOnTheOperands) {
  // The operands decide, and for columns that may be known only from the row: '12' + '1' joins to
  // 121, '12' + 1 adds to 13, and an empty text beside a number counts as 0. A null wins before
  // any conversion is tried, as with PLU + KOD_KRESKOWY of article 5. str() gives a text, so `+`
  // after it joins. ZMIENIONO + 1 is an expression and prints as a day number, 45411.75 + 1 =
  // 45412.75.
  RunCases(*db_, {
      {"texts from columns", "select IMIE_1 +' ' +NAZWISKO from PRACOWNIK order by ID_PRACOWNIKA", "Jan Kowalski;NULL"},
      {"numbers from columns", "select STAN + PRZELICZNIK, PLU + ID_ARTYKULU from ARTYKUL where ID_ARTYKULU = 2", "3.75|14"},
      {"literals", "select '12' + 1, '12' + '1', 1 + '', 'a' + 'b' + 'c'", "13|121|1|abc"},
      {"a text column and a number", "select ID_ARTYKULU + KOD_KRESKOWY from ARTYKUL where ID_ARTYKULU = 1", "5900000000012"},
      {"a NULL column", "select NAZWA + KOD_KRESKOWY, PLU + KOD_KRESKOWY from ARTYKUL where ID_ARTYKULU = 5", "NULL|NULL"},
      {"a date plus days", "select ZMIENIONO + 1 from ARTYKUL where ID_ARTYKULU = 1", "45412.75"},
      {"inside str and trims", "select top 1 LTRIM(RTRIM(STR(CENA_BRUTTO,14,2) +' ' +RODZAJ)) from ARTYKUL order by ID_ARTYKULU",
       "4.99 Towar"},
      {"the reference unit price text", "select rtrim(ltrim(str(round(CENA_BRUTTO*PRZELICZNIK,2),9,2))) +'/' +'kg' from ARTYKUL where ID_ARTYKULU = 2",
       "29.99/kg"},
  });
  // A text that is not a number must fail the statement. SQLite's own `+` would read it as 0 and
  // return 11 here without any error.
  EXPECT_EQ(Q("select NAZWA + PLU from ARTYKUL where ID_ARTYKULU = 1"),
            "ERROR: Conversion failed when converting the varchar value 'Chleb żytni' to a number.");
  // The same rule with a literal in place of the number column.
  EXPECT_EQ(Q("select NAZWA + 1 from ARTYKUL where ID_ARTYKULU = 1"),
            "ERROR: Conversion failed when converting the varchar value 'Chleb żytni' to a number.");
}

// str pads on the left to its width, 10 when none is given, and rounds to no decimals by default,
// so 2.75 becomes nine blanks and a 3. With width 3 there is no room for "2.75", and one decimal
// is given up: 2.8. A third argument of 1 makes round cut: 2.75 / 3 = 0.91666... gives 0.9166 and
// not 0.9167. Halves go away from zero, -2.5 to -3, and 2.675 gives 2.68 although its binary value
// lies slightly below.
TEST_F(Dialect, NumbersAndTexts) {
  // substring counts from 1, so a start of 0 with length 2 covers positions 0 and 1 and yields
  // just 'a'. ascii of an empty text is null, which is why the unit comparison wraps it in
  // isnull(..., 32). That comparison gives 4: each of the four units matches itself, while 'szt'
  // and 'SZT' are equal by collation but differ in ascii, which drops the two mixed pairs.
  RunCases(*db_, {
      {"str", "select str(CENA_BRUTTO, 9, 2), str(STAN), str(STAN, 3, 2) from ARTYKUL where ID_ARTYKULU = 2", "    29.99|         3|2.8"},
      {"round and round to cut", "select round(STAN / 3, 4, 1), round(STAN / 3, 4), round(2.675, 2), round(-2.5, 0) from ARTYKUL where ID_ARTYKULU = 2",
       "0.9166|0.9167|2.68|-3"},
      {"a float prints without noise", "select 0.1 + 0.2, CENA_BRUTTO * 3, STAN from ARTYKUL where ID_ARTYKULU = 1", "0.3|14.97|10"},
      {"len ignores trailing blanks", "select len(NAZWA), len('ąę  '), len('') from ARTYKUL where ID_ARTYKULU = 4", "12|2|0"},
      {"substring and charindex by characters", "select substring(NAZWA, 1, 5), charindex('WĘD', NAZWA), substring('abc', 0, 2) from ARTYKUL where ID_ARTYKULU = 5",
       "Łosoś|7|a"},
      {"ascii and char in the host code page", "select ascii('ł'), char(179), char(65) + char(66), ascii('')", "179|ł|AB|NULL"},
      {"upper and lower of Polish letters", "select upper(NAZWA), lower('ŻÓŁW') from ARTYKUL where ID_ARTYKULU = 5", "ŁOSOŚ WĘDZONY|żółw"},
      {"the unit comparison of the positions query",
       "select count(*) from JEDNOSTKA a, JEDNOSTKA b where rtrim(ltrim(a.SKROT)) = rtrim(ltrim(b.SKROT)) and (ascii(rtrim(ltrim(a.SKROT))) = ascii(rtrim(ltrim(b.SKROT)))) and (isnull(ascii(substring(rtrim(ltrim(a.SKROT)),4,1)),32) = isnull(ascii(substring(rtrim(ltrim(b.SKROT)),4,1)),32))",
       "4"},
  });
}

// The collation ignores case and trailing blanks but not accents. Its order is alphabetical, with
// Ł before S and Ż last; comparing the UTF-8 bytes would put Ł after S.
TEST_F(Dialect, TextComparisonsFollowTheHostCollation) {
  // In SQLite a function result doesn't carry its column's collation, so lower(NAZWA) and
  // rtrim(SKROT) show that ordering and grouping still use the host's; the grouping gives 3
  // because 'szt' and 'SZT' fall together. LIKE classes are case-blind as well: [cs] finds Chleb,
  // Skrzynka and chleb, and [^cźż] leaves out ŻUBRÓWKA with the two breads. In the barcode pattern
  // the class tests the last digit but one, so 0011 and 0028 pass while 0035 and 0042 don't.
  RunCases(*db_, {
      {"case-blind for Polish letters", "select ID_ARTYKULU from ARTYKUL where NAZWA = 'żubrówka 0,5l'", "2"},
      {"but not accent-blind", "select ID_ARTYKULU from ARTYKUL where NAZWA = 'Zubrowka 0,5L'", ""},
      {"trailing blanks do not count", "select ID_ARTYKULU from ARTYKUL where NAZWA = 'CHLEB RAZOWY'", "4"},
      {"lower-case kind", "select count(*) from ARTYKUL where RODZAJ = 'opakowanie'", "1"},
      {"ordering", "select NAZWA from ARTYKUL where ID_MAGAZYNU = 1 order by NAZWA", "Chleb żytni;Łosoś wędzony;Skrzynka;ŻUBRÓWKA 0,5L"},
      {"ordering by a computed text", "select lower(NAZWA) from ARTYKUL where ID_MAGAZYNU = 1 order by lower(NAZWA)",
       "chleb żytni;łosoś wędzony;skrzynka;żubrówka 0,5l"},
      {"grouping by a computed text", "select count(*) from (select rtrim(SKROT) s from JEDNOSTKA group by rtrim(SKROT)) as g", "3"},
      {"like, case-blind", "select ID_ARTYKULU from ARTYKUL where NAZWA like 'ł%'", "5"},
      {"like with a class", "select ID_ARTYKULU from ARTYKUL where NAZWA like '[cs]%' order by 1", "1;3;4"},
      {"like with a range and _", "select ID_ARTYKULU from ARTYKUL where KOD_KRESKOWY like '59000000000[1-2]_' order by 1", "1;2"},
      {"like with a negated class", "select ID_ARTYKULU from ARTYKUL where NAZWA like '[^cźż]%' order by 1", "3;5"},
      {"not like", "select count(*) from ARTYKUL where NAZWA not like '%ó%'", "4"},
  });
}

// '' against a date is day 0 (1900-01-01) for the host database, not a text that never equals.
TEST_F(Dialect, EmptyTextAgainstADate) {
  // The column's declared type decides how the literal is read. DATA_WAZNOSCI is a DATETIME, so ''
  // matches the stored 0 of document 1, while the null of document 3 still needs its own test.
  // NUMER_PARAGONU is a text, where the two blanks of document 3 equal '' because trailing blanks
  // don't count; its case therefore falls back to NUMER. A date text without a time means
  // midnight, so '2024-05-01' lets in article 1, changed at 18:00 that day.
  RunCases(*db_, {
      {"'' is day 0", "select ID_DOKUMENTU from DOKUMENT where DATA_WAZNOSCI = ''", "1"},
      {"null or ''", "select ID_DOKUMENTU from DOKUMENT where DATA_WAZNOSCI is null or DATA_WAZNOSCI = '' order by 1", "1;3"},
      {"a date text", "select ID_ARTYKULU from ARTYKUL where ZMIENIONO >= '2024-05-01' and ZMIENIONO < '2024-05-04' order by 1", "1;3"},
      {"'' against a text keeps being a text", "select ID_DOKUMENTU from DOKUMENT where isnull(NUMER_PARAGONU,'') = '' order by 1", "1;3"},
      {"the receipt number update's test",
       "select case isnull(NUMER_PARAGONU,'') when '' then NUMER else NUMER_PARAGONU end from DOKUMENT order by ID_DOKUMENTU",
       "PA/1/2024;PA/2;PA/3/2024"},
  });
}

// Casting to int cuts the time off and does not round: 18:00 on 2024-05-01 is 45411.75, the cast
// gives 45411, and adding 36163 gives 81574. The way back subtracts the same offset; of the two
// days set, 999999 lies far in the future, so one article counts.
TEST_F(Dialect, DatesAndDayNumbers) {
  // datediff counts the boundaries crossed, not the time passed: one minute from 10:59 to 11:00 is
  // a full hour, and New Year's Eve to New Year's Day is a full year. Article 1 at 18:00 is thus 2
  // days before the 3rd, and article 3 at 10:00 on the 3rd is 0. dateadd falls back to the last
  // day of a shorter month: 2024-01-31 plus a month is 2024-02-29, day 45349. Its result has no
  // column type and prints as a number.
  RunCases(*db_, {
      {"a DATETIME column prints as a date", "select ZMIENIONO, DATA_WAZNOSCI from ARTYKUL, DOKUMENT where ID_ARTYKULU = 1 and ID_DOKUMENTU = 1",
       "2024-05-01 18:00:00.000|1900-01-01 00:00:00.000"},
      {"... also through a derived table", "select x.ZMIENIONO from (select ZMIENIONO from ARTYKUL where ID_ARTYKULU = 3) as x",
       "2024-05-03 10:00:00.000"},
      {"cast to int is the day, plus the host's offset", "select cast(ZMIENIONO as int)+36163 from ARTYKUL where ID_ARTYKULU = 1", "81574"},
      {"a host day back to a date", "select count(*) from ARTYKUL where cast(PROMOCJA_OD -36163 as datetime) <= getDate()", "1"},
      {"datediff by day boundaries", "SELECT a.ID_ARTYKULU idart FROM ARTYKUL a WHERE DATEDIFF(day, a.ZMIENIONO, '2024-05-03') between 0 and 2 order by 1",
       "1;3"},
      {"datediff months and years", "select datediff(month, '2024-01-31', '2024-02-01'), datediff(year, '2023-12-31 23:59', '2024-01-01'), datediff(hour, '2024-05-01 10:59', '2024-05-01 11:00')",
       "1|1|1"},
      {"getdate and dateadd", "select datediff(day, dateadd(day, -3, getdate()), getdate()), datediff(minute, '2024-05-01 10:00', dateadd(hh, 2, '2024-05-01 10:00'))", "3|120"},
      {"dateadd keeps the month's end", "select dateadd(month, 1, '2024-01-31'), dateadd(year, -1, '2024-02-29 12:30')",
       "45349|44983.5208333333"},
      {"year, month, day", "select year(ZMIENIONO), month(ZMIENIONO), day(ZMIENIONO) from ARTYKUL where ID_ARTYKULU = 1", "2024|5|1"},
      {"convert with a style", "select convert(varchar(10), ZMIENIONO, 120) from ARTYKUL where ID_ARTYKULU = 1", "2024-05-01"},
  });
}

TEST_F(Dialect, WritingStatements) {
  // Both conditions must hold: the first two rows go, while the row of session 2 and the one with
  // UZYCIE 102 stay.
  EXPECT_TRUE(db_->Execute("delete ZAZNACZONE where (UZYCIE = 305 and ID_SESJI = 1) and (ID in (select ID_ARTYKULU from ARTYKUL where ID_MAGAZYNU = 1))"))
      << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 2);
  EXPECT_EQ(Q("select count(*) from ZAZNACZONE"), "2");

  // Without a column list the values fill the table's columns in order. The table and its first
  // column share one name, which the translation has to keep apart.
  EXPECT_TRUE(db_->Execute("insert KOD_KRESKOWY values ( '5901', 5)")) << db_->ErrorText();
  // Marks article 5 for session 1, so the next insert has one row to leave out.
  EXPECT_TRUE(db_->Execute("INSERT INTO ZAZNACZONE( ID_SESJI, UZYCIE, ID, ILOSC)VALUES( 1,305,5,1)")) << db_->ErrorText();
  EXPECT_EQ(Q("select KOD_KRESKOWY from KOD_KRESKOWY where ID_ARTYKULU = 5"), "5901");

  // The candidates are articles 1, 2, 3 and 5. Only 5 is already marked for session 1, and the
  // mark on 3 belongs to session 2, so three rows are added.
  EXPECT_TRUE(db_->Execute(
      "insert into ZAZNACZONE (ID_SESJI,UZYCIE,ID,ILOSC) select 1,305,t.idart,0 from ( select a.ID_ARTYKULU idart from ARTYKUL a where a.ID_MAGAZYNU = 1 ) t where t.idart not in (select ID from ZAZNACZONE where UZYCIE=305 and ID_SESJI=1)"))
      << db_->ErrorText();
  EXPECT_EQ(db_->ChangedRows(), 3);

  // The closing update of a receipt: keeps a number that is there, else takes the document's.
  for (int id : {1, 2, 3}) {
    // 'PA/' + '1' are two texts and join, although the second looks like a number. Column names
    // are given in both cases on purpose to show that they match either way.
    std::string sql = "update DOKUMENT set NUMER_PARAGONU=case isnull(numer_paragonu,'') when '' then 'PA/' + '" +
                      std::to_string(id) + "' else numer_paragonu end,FISKALNY_OK=1 where id_dokumentu=" + std::to_string(id);
    EXPECT_TRUE(db_->Execute(sql)) << db_->ErrorText();
  }
  // Document 1 had a null and document 3 only blanks, so both take a new number; document 2 keeps
  // the PA/2 it had.
  EXPECT_EQ(Q("select NUMER_PARAGONU, FISKALNY_OK from DOKUMENT order by 1"), "PA/1|1;PA/2|1;PA/3|1");

  // The `top` in the subquery must limit only that subquery, not the update: the highest id, 3, is
  // the one row changed.
  EXPECT_TRUE(db_->Execute("update DOKUMENT set SEMAFOR = 9 where ID_DOKUMENTU in (select top 1 ID_DOKUMENTU from DOKUMENT order by ID_DOKUMENTU desc)"));
  EXPECT_EQ(Q("select ID_DOKUMENTU from DOKUMENT where SEMAFOR = 9"), "3");

  // A date text or '' written into a DATETIME column is stored as a day number.
  EXPECT_TRUE(db_->Execute("update DOKUMENT set DATA_WAZNOSCI = '2024-05-01' where ID_DOKUMENTU = 2"));
  // The empty text must become day 0 on writing too, or a later comparison with '' would miss the
  // row.
  EXPECT_TRUE(db_->Execute("insert DOKUMENT (ID_DOKUMENTU, NUMER, DATA_WAZNOSCI) values (4, 'X', '')"));
  // The cast shows that numbers were stored and not the texts, 0 and 45411.
  EXPECT_EQ(Q("select DATA_WAZNOSCI, cast(DATA_WAZNOSCI as int) from DOKUMENT where ID_DOKUMENTU in (2, 4) order by 1"),
            "1900-01-01 00:00:00.000|0;2024-05-01 00:00:00.000|45411");
  // SQLite would accept any text in a DATETIME column, so a text that can't be read as a date has
  // to be refused when it is written.
  EXPECT_FALSE(db_->Execute("update DOKUMENT set DATA_WAZNOSCI = 'jutro' where ID_DOKUMENTU = 2"));
  EXPECT_EQ(db_->ErrorText(), "Conversion failed when converting date and/or time from character string.");
}

}  // namespace
}  // namespace kv::sql
