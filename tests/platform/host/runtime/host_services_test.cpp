// Configuration parameters, permissions, function passwords, numbering formats, VAT and
// currency look-ups, marks and list icons, on the host schema.
#include <gtest/gtest.h>

#include "common/temra_files.h"
#include "tests/platform/host/runtime/runtime_fixture.h"

namespace kv::testing {
namespace {

// Writes rows into the host's settings tables with Exec, calls the look-up functions and checks
// their answers, above all the quiet ones given when nothing fits: empty text, 0, or arguments
// left as they were. Rows of another user often stand beside the current user's, to show that they
// are neither read nor changed. Some tests keep a selection open across a call, because a look-up
// must not disturb the caller's rows. Hooks such as the password asker are set within a test and
// must be cleared before its locals go.
class HostServicesTest : public kv::testing::OnBothBackends<RuntimeTest> {};

TEST_P(HostServicesTest, ConfigurationParametersByLevel) {
  Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values ('OknoReszty', 's', 0, 'Nie')");
  Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values ('OknoReszty', 'u', " +
       SqlLiteral(kUser) + ", 'Tak')");
  Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values ('DetalPozPoPoz', 'u', " +
       SqlLiteral(kOtherUser) + ", 'Tak')");
  Exec("insert into PARAMETR_KONF (KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC) values ('BlokDokHanPoDruk', 's', 0, 'Tak  ')");
  struct Case {
    const char* key;
    const char* level;
    const char* expected;
  };
  // Level u prefers the user's row and falls back to the system row, but s never falls back to a
  // user's. The level's letter case does not matter, and an unknown level gives empty text
  // although the key has both rows. The quote in the last key has to reach the database as part of
  // the text.
  const Case cases[] = {
      {"OknoReszty", "u", "Tak"},            // the user's own value
      {"OknoReszty", "s", "Nie"},            // the system value, whatever the user set
      {"OknoReszty", "U", "Tak"},
      {"BlokDokHanPoDruk", "u", "Tak"},      // nothing for the user: the system value, blanks cut
      {"DetalPozPoPoz", "u", ""},            // another user's value is not ours
      {"DetalPozPoPoz", "s", ""},
      {"NieMaTakiego", "s", ""},
      {"OknoReszty", "x", ""},
      {"O'Reszty", "s", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(POBIERZPARAMKONF(c.key, c.level), c.expected) << c.key << " " << c.level;
  }
}

TEST_P(HostServicesTest, PermissionsAreGrantedPerUserAndQualifier) {
  // p1 and p2 go into the statement as they stand, so the word NULL becomes a real null and 4 a
  // number. A null qualifier in the row accepts any value.
  auto grant = [&](int32_t user, const char* name, const char* p1, const char* p2) {
    Exec(std::string("insert into UPRAWNIENIE_UZYTKOWNIKA (ID_UZYTKOWNIKA, NAZWA, P1, P2) values (") +
         SqlLiteral(user) + ", " + SqlText(name) + ", " + p1 + ", " + p2 + ")");
  };
  grant(kUser, "OKasy", "NULL", "NULL");
  grant(kUser, "DokHandlFormaPlat", "4", "NULL");
  grant(kOtherUser, "UKasy", "NULL", "NULL");
  EXPECT_NE(POBIERZUPRAWNIENIE("OKasy"), 0);
  EXPECT_NE(POBIERZUPRAWNIENIE("OKasy", {1, 2, 3, 4, 5}), 0);  // granted for any qualifier
  // The first qualifier equals the granted 4 and the second is null in the row, so 12 passes. With
  // 5 in first place the next check is refused.
  EXPECT_NE(POBIERZUPRAWNIENIE("DokHandlFormaPlat", {4, 12}), 0);
  EXPECT_EQ(POBIERZUPRAWNIENIE("DokHandlFormaPlat", {5, 12}), 0);
  EXPECT_EQ(POBIERZUPRAWNIENIE("UKasy"), 0);  // another user's
  EXPECT_EQ(POBIERZUPRAWNIENIE("NieMa"), 0);
  // Refused although OKasy is granted for any qualifier: the number of qualifiers is checked as
  // well.
  EXPECT_EQ(POBIERZUPRAWNIENIE("OKasy", {1, 2, 3, 4, 5, 6}), 0);  // more than five qualifiers
}

class FunctionPasswordTest : public RuntimeTest {
 protected:
  void TearDown() override {
    // The asker stays set after a test, and one set below refers to that test's local variables.
    // Clearing it here keeps a later call from using them.
    SetFunctionPasswordAsker({});
    RuntimeTest::TearDown();
  }
};

TEST_F(FunctionPasswordTest, APasswordIsStoredOnlyAsASaltedHashAndAskedFor) {
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 1);  // no password set: allowed, nothing asked
  ASSERT_TRUE(SetFunctionPassword("DETAL_STORNO", "Tajne'1"));

  const std::string salt = FUNCSQL("select SOL from HASLO_FUNKCJI where NAZWA_FUNKCJI = 'DETAL_STORNO'");
  const std::string hash = FUNCSQL("select SKROT from HASLO_FUNKCJI where NAZWA_FUNKCJI = 'DETAL_STORNO'");
  EXPECT_EQ(salt.size(), 32u);
  EXPECT_EQ(hash.size(), 64u);
  // The search uses only the part before the quote, so the pattern needs no escaping.
  EXPECT_EQ(FUNCSQL("select count(*) from HASLO_FUNKCJI where SOL like '%Tajne%' or SKROT like '%Tajne%'"), "0");

  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 0);  // set, and nobody can ask for it

  std::vector<std::string> asked;
  // The asker holds this by reference, so each assignment below sets the reply to the next
  // question.
  std::optional<std::string> answer;
  SetFunctionPasswordAsker([&](std::string_view function) {
    asked.emplace_back(function);
    return answer;
  });
  // Differs from the password only in its first letter's case, which is enough to be refused.
  answer = "tajne'1";
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 0);
  answer = std::nullopt;  // cancelled
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 0);
  answer = "Tajne'1";
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 1);
  // Three calls, three questions: a wrong answer is not asked again within the same call, and the
  // calls made before the asker was set left no trace.
  EXPECT_EQ(asked, (std::vector<std::string>(3, "DETAL_STORNO")));

  // A new password gets a new salt; an empty one removes it.
  ASSERT_TRUE(SetFunctionPassword("DETAL_STORNO", "Tajne'1"));
  // The password is the same as before, so the different salt can only come from setting it anew.
  EXPECT_NE(FUNCSQL("select SOL from HASLO_FUNKCJI where NAZWA_FUNKCJI = 'DETAL_STORNO'"), salt);
  // The row is replaced, not joined by a second one.
  EXPECT_EQ(FUNCSQL("select count(*) from HASLO_FUNKCJI"), "1");
  ASSERT_TRUE(SetFunctionPassword("DETAL_STORNO", ""));
  // This reply would refuse the call if the question were asked, so the 1 below shows that it is
  // not.
  answer = std::nullopt;
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 1);
}

TEST_F(FunctionPasswordTest, ADamagedPasswordRowLocksTheFunction) {
  // A row that cannot be read is not the same as no row. Without one the function is allowed; here
  // any answer must be refused, or damage to the table would open it.
  Exec("insert into HASLO_FUNKCJI (NAZWA_FUNKCJI, SOL, SKROT, ITERACJE) values ('X', 'zz', 'not hex', 1)");
  SetFunctionPasswordAsker([](std::string_view) { return std::optional<std::string>("anything"); });
  EXPECT_EQ(HASLOFUNKCJI("X"), 0);
}

TEST_P(HostServicesTest, NumberingFormatExactBeforeTheGeneralOne) {
  // ID_REJESTRU 0 marks the general format of a type; the second row is the exact one for 3.
  Exec("insert into FORMAT_NUMERACJI (KLASA, ID_TYPU, ID_REJESTRU, FORMAT, FLAGA1, FLAGA2, FLAGA3) "
       "values (4, 10, 0, 'PA/#/RRRR', 1, 0, 1)");
  Exec("insert into FORMAT_NUMERACJI (KLASA, ID_TYPU, ID_REJESTRU, FORMAT, FLAGA1, FLAGA2, FLAGA3) "
       "values (4, 10, 3, 'PA/K3/#', 0, 1, 0)");
  struct Case {
    int32_t type;
    int32_t second;
    int32_t found;
    const char* format;
    uint8_t flag1, flag2, flag3;
  };
  // For 10/3 both rows could serve and the exact one wins. 10/5 has no row of its own and takes
  // the general one, while type 11 has neither.
  const Case cases[] = {
      {10, 3, 1, "PA/K3/#", 0, 1, 0},
      {10, 5, 1, "PA/#/RRRR", 1, 0, 1},
      {10, 0, 1, "PA/#/RRRR", 1, 0, 1},
      {11, 3, 0, "untouched", 9, 9, 9},
  };
  for (const Case& c : cases) {
    // These starting values appear in no stored row, so the last case can show that a failed
    // look-up leaves all four arguments alone.
    std::string format = "untouched";
    uint8_t f1 = 9, f2 = 9, f3 = 9;
    EXPECT_EQ(POBIERZFORMATNUMERACJI(4, c.type, c.second, format, f1, f2, f3), c.found) << c.type << "/" << c.second;
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(f1, c.flag1);
    EXPECT_EQ(f2, c.flag2);
    EXPECT_EQ(f3, c.flag3);
  }
}

TEST_P(HostServicesTest, VatRatesBySymbol) {
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23)");
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('8', 8)");
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('ZW', 0)");
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("23"), 23.0);
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("8  "), 8.0);  // a three-character field
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("ZW"), 0.0);
  // An unknown symbol gives the same 0.0 as ZW, so this function alone cannot tell them apart.
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("99"), 0.0);
}

// The look-up beside POBIERZSTAWKEVAT tells a symbol with no rate from a real 0 %.
TEST_P(HostServicesTest, FindVatRateTellsNoRateFromZero) {
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23)");
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('0', 0)");
  struct Case { const char* symbol; std::optional<double> rate; };
  const Case cases[] = {
      {"23", 23.0}, {"23 ", 23.0}, {"0", 0.0}, {"XX", std::nullopt}, {"", std::nullopt},
      {"2'3", std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty optional equals only another empty one, so for "0" a real 0.0 must come back. The
    // next check ties both functions together: no rate becomes 0.0.
    EXPECT_EQ(FindVatRate(c.symbol), c.rate) << c.symbol;
    EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT(c.symbol), c.rate.value_or(0.0)) << c.symbol;
  }
  // Opens a selection and leaves its row unread, so the look-up on the next line runs in the
  // middle of it.
  ASSERT_EQ(EXECSQL("select count(*) from STAWKA_VAT"), 0);
  EXPECT_FALSE(FindVatRate("XX").has_value());
  ASSERT_TRUE(NextSqlRow()) << "the open selection stays as it was";
  // The count of the two rates inserted above. A look-up that used the same selection would have
  // replaced it.
  EXPECT_EQ(VAX().Column(1), "2");
  EXPECT_EQ(ErrorCode(), 0);
  CLOSESQL();
}

// While a scope lasts the database's answers are kept, a missing rate too; a look-up that
// could not run is no answer and is asked again, so a passing failure refuses no later line.
TEST_P(HostServicesTest, VatRateScopeKeepsAnswersButNotFailures) {
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('23', 23)");
  // Lives until the end of the test, so every look-up below falls within it.
  const VatRateScope scope;
  EXPECT_FALSE(FindVatRate("8").has_value());
  Exec("insert into STAWKA_VAT (KOD_VAT, STAWKA) values ('8', 8)");
  EXPECT_FALSE(FindVatRate("8").has_value()) << "the answer of no rate is kept";

  // Renaming the table makes look-ups fail while the rates stay intact. Symbol 23 has not been
  // asked in this scope before; an answer already kept would hide the failure.
  Exec("alter table STAWKA_VAT rename to STAWKA_VAT_NA_CHWILE");
  EXPECT_FALSE(FindVatRate("23").has_value());
  EXPECT_DOUBLE_EQ(POBIERZSTAWKEVAT("23"), 0.0);
  Exec("alter table STAWKA_VAT_NA_CHWILE rename to STAWKA_VAT");
  EXPECT_EQ(FindVatRate("23"), 23.0) << "the failed look-up was not kept";
  // The failed look-ups leave no error behind for the caller either.
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_P(HostServicesTest, CurrencyRateOfTheDayOrTheLatestBefore) {
  Exec("insert into WALUTY (SYM_WALUTY, NAZWA, MNOZNIK_WALUTY) values ('EUR', 'euro', 1)");
  // HUF is quoted per 100 units: 1.10 / 100 gives the expected 0.011.
  Exec("insert into WALUTY (SYM_WALUTY, NAZWA, MNOZNIK_WALUTY) values ('HUF', 'forint', 100)");
  // Database days 45000 and 45010 (a rate published at noon holds for the whole day).
  Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values ('EUR', 45000.5, 4.30)");
  Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values ('EUR', 45010, 4.35)");
  Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values ('HUF', 45000, 1.10)");
  // The table counts database days while the function takes host days, so the offset is added once
  // here and the cases work from the result.
  const int32_t day45000 = 45000 + kHostDayOffset;
  struct Case {
    const char* symbol;
    int32_t hostDay;
    double rate;
  };
  // The day before the first rate gives 0.0. Day 45009 still uses the rate of 45000, 45010 takes
  // its own, and 400 days on the latest one holds. PLN and an empty symbol are 1.0 without any
  // row; USD has none and gives 0.0.
  const Case cases[] = {
      {"PLN", day45000, 1.0}, {"", day45000, 1.0},          {"EUR", day45000 - 1, 0.0},
      {"EUR", day45000, 4.30}, {"EUR", day45000 + 9, 4.30}, {"EUR", day45000 + 10, 4.35},
      {"EUR", day45000 + 400, 4.35}, {"HUF", day45000, 0.011}, {"USD", day45000, 0.0},
  };
  for (const Case& c : cases) {
    // The division by the multiplier may not be exact in binary, hence the small tolerance.
    EXPECT_NEAR(WAL_POBIERZPRZELICZNIK(c.symbol, "", c.hostDay), c.rate, 1e-12) << c.symbol << " " << c.hostDay;
  }
}

TEST_P(HostServicesTest, MarksOfTheCurrentUser) {
  // The same usage and id under another user. It must not stop the current user's own mark, nor
  // vanish when that user's marks are cleared.
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (" + SqlLiteral(kOtherUser) + ", 301, 1, 0)");
  EXPECT_TRUE(ZAZNACZSQL(301, 1.0));
  EXPECT_TRUE(ZAZNACZSQL(301, 1.0));  // once only
  EXPECT_TRUE(ZAZNACZSQL(301, 2.0));
  EXPECT_TRUE(ZAZNACZSQL(305, 2.0));
  auto count = [](const std::string& where) { return FUNCSQL("select count(*) from zaznaczone where " + where); };
  const std::string mine = "id_sesji = " + SqlLiteral(kUser);
  // Two, not three: marking id 1 twice left one row.
  EXPECT_EQ(count(mine + " and uzycie = 301"), "2");
  EXPECT_EQ(count(mine + " and uzycie = 301 and id = 1"), "1");
  EXPECT_TRUE(ODZNACZSQL(301, 1.0));
  EXPECT_EQ(count(mine + " and uzycie = 301"), "1");
  // Clears the rest of usage 301 only; the mark on 305 has to survive it.
  EXPECT_TRUE(ODZNACZALLSQL(301));
  EXPECT_EQ(count(mine + " and uzycie = 301"), "0");
  EXPECT_EQ(count(mine + " and uzycie = 305"), "1");  // other usages stay
  EXPECT_EQ(count("id_sesji = " + SqlLiteral(kOtherUser)), "1");  // other users' marks stay
}

TEST_P(HostServicesTest, MarksLeaveAnOpenSelectionAlone) {
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, 10, 0)");
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, 11, 0)");
  EXECSQL("select id from zaznaczone where id_sesji = 1 order by id");
  ASSERT_TRUE(NextSqlRow());
  // Writes a mark between two reads of the open selection, which has to go on to its second row,
  // 11, and not restart or close.
  EXPECT_TRUE(ZAZNACZSQL(301, 5.0));
  ASSERT_TRUE(NextSqlRow());
  EXPECT_EQ(VAX().Column(1), "11");
}

TEST(BrowserIconsTest, ThePopupGetsTheFourIconsThroughTheToolkit) {
  // Declared before the applier that refers to it, which is cleared at the end of the test while
  // this still exists.
  std::vector<std::array<std::string, 4>> applied;
  SetBrowserIconsApplier([&](PopupMenu*, const std::array<std::string, 4>& icons) { applied.push_back(icons); });
  // No menu is built here: the buffer only lends an aligned address to tell one popup from
  // another. Code that read the popup's contents could not be tested this way.
  alignas(8) char menu[8];
  auto* popup = reinterpret_cast<PopupMenu*>(menu);
  // A popup that was given no icons answers with four empty names.
  EXPECT_EQ(BrowserIconsOf(popup), (std::array<std::string, 4>{}));
  USTAW4IKONYBROWSERA(popup);
  const std::array<std::string, 4> expected = {kBrowserIcons[0], kBrowserIcons[1], kBrowserIcons[2], kBrowserIcons[3]};
  EXPECT_EQ(BrowserIconsOf(popup), expected);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], expected);
  // A null popup is ignored and does not reach the applier, so the count stays at 1.
  USTAW4IKONYBROWSERA(nullptr);
  EXPECT_EQ(applied.size(), 1u);
  SetBrowserIconsApplier({});
}

// TEST_P only defines the tests; this supplies the backends they run on.
KV_ON_BOTH_BACKENDS(HostServicesTest);

}  // namespace
}  // namespace kv::testing
