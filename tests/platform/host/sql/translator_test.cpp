// The shape of translations. Whether they run and give the right rows is the dialect test's.
#include "platform/host/sql/translator.h"

#include <gtest/gtest.h>

namespace kv::sql {
namespace {

// Flattens a translation into one text to compare: statements are joined by " ; ", a procedure
// call shows its name and, in angle brackets, the SELECT that yields its arguments, and a failed
// translation shows only its error.
std::string Sql(const std::string& host) {
  Translation t = TranslateToSqlite(host);
  if (!t.ok()) return "ERROR: " + t.error;
  std::string out;
  for (const TranslatedStatement& s : t.statements) {
    if (!out.empty()) out += " ; ";
    out += s.kind == TranslatedStatement::Kind::Call ? "CALL " + s.procedure + " <" + s.sql + ">" : s.sql;
  }
  return out;
}

// TOP moves to the end as LIMIT, since SQLite reads it after ORDER BY. A nolock without
// parentheses is not a hint but an alias, and stays. A computed text in GROUP BY or ORDER BY needs
// COLLATE KVHOST written out, because in SQLite an expression, unlike a plain column, carries no
// collation of its own. A cast of getdate() to datetime disappears, as the value is a date
// already.
TEST(Translator, RewritesTheHostForms) {
  struct Case { const char* host; const char* sqlite; };
  const Case cases[] = {
      {"select top 1 id from zaznaczone with (NOLOCK) where uzycie= 333 order by id",
       "SELECT id FROM zaznaczone WHERE uzycie = 333 ORDER BY id LIMIT 1"},
      {"select top (5) * from t (nolock) x", "SELECT * FROM t x LIMIT 5"},
      {"select sym_waluty from waluty nolock", "SELECT sym_waluty FROM waluty nolock"},
      {"update t set a = 1 where id in (select top 1 id from t order by id desc)",
       "UPDATE t SET a = 1 WHERE id IN (SELECT id FROM t ORDER BY id DESC LIMIT 1)"},
      {"delete zaznaczone where uzycie= 333", "DELETE FROM zaznaczone WHERE uzycie = 333"},
      {"insert KOD values ( 'a',1)", "INSERT INTO KOD VALUES ('a', 1)"},
      {"insert ECRINI( NAZWA, ID)VALUES( 'x',1)", "INSERT INTO ECRINI (NAZWA, ID) VALUES ('x', 1)"},
      {"select dbo.KV_Func( [Id Artykulu]) from dbo.[ARTYKUL]", "SELECT KV_Func(\"Id Artykulu\") FROM \"ARTYKUL\""},
      {"select isnull(a, 0) from t", "SELECT ifnull(a, 0) FROM t"},
      {"select datediff(dd, a, getDate()) from t", "SELECT datediff('day', a, getdate()) FROM t"},
      {"select cast(a as int)+36163, cast(a -36163 as datetime) from t",
       "SELECT CAST(a AS INTEGER) + 36163, kv_datetime(a - 36163) FROM t"},
      {"select cast(a.promocja_do+1 -36163 as datetime) from t a",
       "SELECT kv_datetime(kv_add(a.promocja_do, 1) - 36163) FROM t a"},
      {"select cast(getdate() as datetime)", "SELECT getdate()"},
      {"select cast(a as datetime), cast(a as varchar(10)) from t",
       "SELECT kv_datetime(a), kv_text(a, 10) FROM t"},
      {"select [key], \"order\" from t", "SELECT \"key\", \"order\" FROM t"},
      {"select a from t where b = 1; select 2", "SELECT a FROM t WHERE b = 1 ; SELECT 2"},
      {"begin tran; commit transaction", "BEGIN ; COMMIT"},
      {"select a from t group by a, rtrim(b) order by 1, upper(a) desc, a",
       "SELECT a FROM t GROUP BY a, rtrim(b) COLLATE KVHOST ORDER BY 1, upper(a) COLLATE KVHOST DESC, a"},
      {"select @@identity, scope_identity()", "SELECT last_insert_rowid(), last_insert_rowid()"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sql(c.host), c.sqlite) << c.host;
}

// `+` becomes SQLite's + only when both operands are surely numbers, || only when both are
// surely texts; any other pair is left to the values at run time.
TEST(Translator, PlusFollowsWhatTheOperandsAre) {
  // A chain is read from the left, so the first pair decides what the next + sees: str(a) + '/' is
  // a text, and adding ltrim(b) can be || again. Negation and multiplication count as numbers even
  // over an unknown column, while a + 1 does not, since a may hold text. Adding a null literal
  // folds to NULL.
  struct Case { const char* host; const char* sqlite; };
  const Case cases[] = {
      {"select a + b from t", "SELECT kv_add(a, b) FROM t"},
      {"select IMIE_1 +' ' +NAZWISKO from t", "SELECT kv_add(kv_add(IMIE_1, ' '), NAZWISKO) FROM t"},
      {"select a + 1, cast(a as int) + 36163 from t", "SELECT kv_add(a, 1), CAST(a AS INTEGER) + 36163 FROM t"},
      {"select str(a) + '/' + ltrim(b) from t", "SELECT (str(a) || '/') || ltrim(b) FROM t"},
      {"select -a + 2 * b, a + null from t", "SELECT -a + (2 * b), NULL FROM t"},
      {"select (a + b) * 2 from t", "SELECT (kv_add(a, b)) * 2 FROM t"},
      {"select case when x = 1 then 'a' else 'b' end + c from t",
       "SELECT kv_add(CASE WHEN x = 1 THEN 'a' ELSE 'b' END, c) FROM t"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sql(c.host), c.sqlite) << c.host;
}

TEST(Translator, ComparisonsOfTextsAndDates) {
  // When the other side is surely a date, the text is converted during translation: '1900-01-02'
  // becomes 1, the days since 1900-01-01. When it is a column of unknown type, kv_coerce decides
  // for each row. A text like 'abc' that does not look like a date is left as it is.
  struct Case { const char* host; const char* sqlite; };
  const Case cases[] = {
      // '' or a date text against a value that may be a date: converted by that value.
      {"select 1 from t where d = ''", "SELECT 1 FROM t WHERE d = kv_coerce(d, '')"},
      {"select 1 from t where d >= '2024-05-01'", "SELECT 1 FROM t WHERE d >= kv_coerce(d, '2024-05-01')"},
      {"select 1 from t where getdate() > '1900-01-02'", "SELECT 1 FROM t WHERE getdate() > 1"},
      {"select 1 from t where name = 'abc'", "SELECT 1 FROM t WHERE name = 'abc'"},
      // Two computed texts compare with the host collation, not byte by byte.
      {"select 1 from t where rtrim(a) = ltrim(b)", "SELECT 1 FROM t WHERE rtrim(a) = ltrim(b) COLLATE KVHOST"},
      {"select 1 from t where isnull(a, 0) = 0", "SELECT 1 FROM t WHERE ifnull(a, 0) = 0"},
      {"select case isnull(n,'') when '' then 1 end from t",
       "SELECT CASE ifnull(n, '') COLLATE KVHOST WHEN kv_coerce(ifnull(n, ''), '') THEN 1 END FROM t"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sql(c.host), c.sqlite) << c.host;
}

// The arguments become the columns of a SELECT, so an expression such as -2.5 or a doubled quote
// needs no handling of its own. The dbo prefix is dropped, and a call without arguments has an
// empty SELECT.
TEST(Translator, CallTakesTheProcedureAndItsArguments) {
  EXPECT_EQ(Sql("CALL PQ_NadajNumerParagonu(12)"), "CALL PQ_NadajNumerParagonu <SELECT 12>");
  EXPECT_EQ(Sql("Call dbo.WX_Sumuj(1,'s','a''b',-2.5)"), "CALL WX_Sumuj <SELECT 1, 's', 'a''b', -2.5>");
  EXPECT_EQ(Sql("exec Proc 1, 'x'"), "CALL Proc <SELECT 1, 'x'>");
  EXPECT_EQ(Sql("{call Proc()}"), "CALL Proc <>");
  // Only the start of the message is compared: rfind with position 0 finds the text at the very
  // beginning or not at all.
  for (const char* unnamed : {"CALL []", "CALL[]ER", "exec dbo.[] 1"})
    EXPECT_EQ(Sql(unnamed).rfind("ERROR: ", 0), 0u) << unnamed << ": a procedure without a name";
}

TEST(Translator, ReportsWhatItCannotRead) {
  // Offsets count from 0, so the opening quote after the 7 characters of "select " is at 7.
  EXPECT_EQ(Sql("select 'abc"), "ERROR: Incorrect syntax: unclosed text literal at offset 7.");
  EXPECT_EQ(Sql("select a from t where"), "ERROR: Incorrect syntax near the end of the statement.");
  // The b is taken as an alias of a, which makes c the first word with no place.
  EXPECT_EQ(Sql("select a b c from t"), "ERROR: Incorrect syntax near 'c'.");
  EXPECT_EQ(Sql("select top 10 percent a from t"), "ERROR: TOP PERCENT and WITH TIES are not supported.");
  EXPECT_EQ(Sql("select datediff(fortnight, a, b) from t"), "ERROR: 'fortnight' is not a recognized date part.");
  // Together with the next check this brackets the nesting limit: 5000 parentheses are refused,
  // 100 are read and come out unchanged.
  EXPECT_EQ(Sql("select " + std::string(5000, '(') + "1" + std::string(5000, ')')),
            "ERROR: The statement is nested too deeply.");
  EXPECT_EQ(Sql("select " + std::string(100, '(') + "1" + std::string(100, ')')),
            "SELECT " + std::string(100, '(') + "1" + std::string(100, ')'));
}

std::string Repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Every way a statement nests counts towards one bound: far past it the statement is refused
// with the same error and the stack is never exhausted; well within it the statement reads.
TEST(Translator, EveryKindOfNestingIsBounded) {
  constexpr int kDeep = 40000;
  constexpr int kFine = 40;
  // The lambdas capture nothing, so they convert to a plain function pointer, and one shape serves
  // both depths. The blank after each unary sign matters: two minus signs in a row would begin a
  // comment. One "mixed" piece nests four constructs, so 40 of them are 160 levels deep and still
  // have to read.
  struct Case {
    const char* name;
    std::string (*make)(int n);
  } cases[] = {
      {"unary ~", [](int n) { return "select " + Repeat("~ ", n) + "1"; }},
      {"unary -", [](int n) { return "select " + Repeat("- ", n) + "1"; }},
      {"unary +", [](int n) { return "select " + Repeat("+ ", n) + "1"; }},
      {"not", [](int n) { return "select 1 from t where " + Repeat("not ", n) + "a = 1"; }},
      {"parentheses", [](int n) { return "select " + Repeat("(", n) + "1" + Repeat(")", n); }},
      {"function calls", [](int n) { return "select " + Repeat("abs(", n) + "1" + Repeat(")", n); }},
      {"case", [](int n) { return "select " + Repeat("case when 1 = 1 then ", n) + "1" + Repeat(" end", n); }},
      {"cast", [](int n) { return "select " + Repeat("cast(", n) + "1" + Repeat(" as int)", n); }},
      {"subqueries", [](int n) { return "select " + Repeat("(select ", n) + "1" + Repeat(")", n); }},
      {"exists", [](int n) { return "select 1 where " + Repeat("exists (select 1 where ", n) + "1 = 1" + Repeat(")", n); }},
      {"in", [](int n) { return "select 1 where 1 in (" + Repeat("1 in (", n) + "1" + Repeat(")", n) + ")"; }},
      {"tables", [](int n) { return "select 1 from " + Repeat("(", n) + "t" + Repeat(")", n); }},
      {"mixed", [](int n) { return "select " + Repeat("-(~abs(", n) + "1" + Repeat("))", n); }},
  };
  for (const Case& c : cases) {
    // The whole message is compared, so a shape that failed for another reason, such as a syntax
    // error, would not pass.
    EXPECT_EQ(Sql(c.make(kDeep)), "ERROR: The statement is nested too deeply.") << c.name;
    EXPECT_EQ(Sql(c.make(kFine)).rfind("ERROR", 0), std::string::npos) << c.name << ": " << Sql(c.make(kFine));
  }
}

// A fake schema: column d of t holds dates.
class DateColumns : public SchemaInfo {
 public:
  // The names are compared exactly, case included, so the statements below write them in lower
  // case.
  bool IsDateColumn(std::string_view table, std::string_view column) const override {
    return table == "t" && column == "d";
  }
  // The order matters: an INSERT without a column list is matched to these names by position. An
  // unknown table has no columns.
  std::vector<std::string> ColumnNames(std::string_view table) const override {
    if (table == "t") return {"id", "d", "name"};
    return {};
  }
};

TEST(Translator, TextsWrittenIntoDateColumnsBecomeDayNumbers) {
  DateColumns schema;
  // A failed translation that holds no statement makes at(0) throw, which fails the test.
  auto sql = [&](const char* host) { return TranslateToSqlite(host, &schema).statements.at(0).sql; };
  // The same text stands twice: the second value falls on d and is converted, the third falls on
  // name and stays text.
  EXPECT_EQ(sql("insert t values (1, '2024-05-01', '2024-05-01')"),
            "INSERT INTO t VALUES (1, kv_datetime('2024-05-01'), '2024-05-01')");
  // The list puts d first, so here the first value is the one converted, even an empty text.
  EXPECT_EQ(sql("insert into t (d, id) values ('', 2)"), "INSERT INTO t (d, id) VALUES (kv_datetime(''), 2)");
  // A number needs no conversion, and an empty text for a column that is no date is kept.
  EXPECT_EQ(sql("update t set d = 45000, name = '' where id = 1"), "UPDATE t SET d = 45000, name = '' WHERE id = 1");
  // What x holds is unknown here, so it is converted at run time. The t. before the column goes,
  // since SQLite takes bare names in SET.
  EXPECT_EQ(sql("update t set t.d = x where id = 1"), "UPDATE t SET d = kv_datetime(x) WHERE id = 1");
}

TEST(TranslationCache, KeepsTheMostRecentlyUsed) {
  TranslationCache cache(2);
  auto a = cache.Get("select 1");
  EXPECT_EQ(cache.Get("select 1"), a);  // the same translation, not made again
  cache.Get("select 2");
  // After this the order of use is 2, then 1, so the third statement pushes out 2. If a hit did
  // not count as use, 1 would go instead and the comparison with a below would meet a new
  // translation.
  cache.Get("select 1");  // 1 used last: 2 goes first
  cache.Get("select 3");
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.Get("select 1"), a);
  EXPECT_EQ(cache.Get("select 1")->statements.at(0).sql, "SELECT 1");
}

}  // namespace
}  // namespace kv::sql
