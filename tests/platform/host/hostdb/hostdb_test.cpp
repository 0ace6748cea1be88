// The schema, the keys of the table access objects and the demo data.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/host/hostdb/hostdb_fixture.h"

namespace kv::hostdb::testing {
namespace {

class SchemaTest : public HostDbTest {};

// SetUp has already applied the schema, so this is a second application over filled tables; the 20
// articles must survive it.
TEST_F(SchemaTest, AppliesAgainOnAnExistingDatabase) {
  LoadDemo(20);
  std::string error;
  EXPECT_TRUE(ApplySchema(*db_, error)) << error;
  EXPECT_EQ(Scalar("select count(*) from ARTYKUL where ID_MAGAZYNU = 1"), "20");
}

// No demo data is loaded, so an existing table or view counts 0 rows. For a missing one, Column
// records the database's error and Scalar returns NONE.
TEST_F(SchemaTest, HasEveryTableAndViewTheSystemNames) {
  const char* objects[] = {
      "ECR", "ECRINI", "KOD_KRESKOWY_WAGOWY", "zaznaczone", "ARTYKUL", "ART_ECR_MAG_V", "ART_ECR", "kod_kreskowy",
      "jednostka", "KATEGORIA_ARTYKULU", "CENA", "CENA_ARTYKULU", "cena_artykulu_v", "CENA_KATEGORII", "magazyn",
      "KONTRAHENT", "WIDOK_KONTRAHENT", "MIEJSCE_DOSTAWY", "DOSTAWA_V", "zamowienie", "zamowienie_v",
      "pozycja_zamowienia", "dokument_magazynowy", "dokument_magazynowy_v", "pozycja_dokumentu_magazynowego",
      "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "kod_egzemplarza", "dokument_handlowy", "WIDOK_DOKUMENTHANDLOWY",
      "typ_dokumentu_handlowego", "INTER_DOKH_VAT_V", "forma_platnosci", "waluty", "KURSY_WALUT",
      "ZAPLATA_WIELO_WAL", "PRACOWNIK", "AKTYWNOSC_UZYTKOWNIKA", "KOSZT_DOK_HANDL", "KOREKTA_DOK_HANDL_V",
      "RAPORT_KAS_BANK", "INTERMAGAZYNGRUPA", "INTER_FIN_ROZRACH", "UZYTKOWNIK", "DOKUMENT_FINANSOWY",
      "TYP_DOKUMENTU_FINANSOWEGO", "UZYTKOWNIKGRUPY", "GRUPAUZYTKOWNIKOW", "PARAMETR_KONF",
      "UPRAWNIENIE_UZYTKOWNIKA", "HASLO_FUNKCJI", "FORMAT_NUMERACJI", "STAWKA_VAT", "LICZNIK"};
  for (const char* object : objects) EXPECT_EQ(Scalar(std::string("select count(*) from ") + object), "0") << object;
}

TEST_F(SchemaTest, EveryKeyNamesColumnsOfItsTable) {
  for (const TableKey& key : Keys()) {
    std::string columns;
    for (const std::string& column : key.columns) columns += (columns.empty() ? "" : ", ") + column;
    // The condition 1 = 0 returns no rows but still makes the database resolve the table and
    // column names, which is what is being tested.
    auto cursor = db_->Query("select " + columns + " from " + key.table + " where 1 = 0");
    EXPECT_TRUE(cursor) << key.table << ":" << key.name << " " << db_->ErrorText();
  }
  // Table and key names are found regardless of case, and an unknown key gives a null pointer. The
  // order of the columns matters too, as the vectors are compared element by element.
  ASSERT_NE(FindKey("ecr", "pk_ecr"), nullptr);
  EXPECT_EQ(FindKey("ECR", "PK_ECR")->columns, (std::vector<std::string>{"ID_ECR", "ID_MAGAZYNU"}));
  EXPECT_EQ(FindKey("ECR", "PK_NONE"), nullptr);
}

// Text columns compare as the host database compares: blind to case and trailing blanks.
TEST_F(SchemaTest, TextColumnsUseTheHostCollation) {
  ASSERT_TRUE(db_->Execute("insert into KONTRAHENT (ID_KONTRAHENTA, NAZWA) values (1, 'ŁÓDŹ Żółć')"));
  EXPECT_EQ(Scalar("select count(*) from KONTRAHENT where NAZWA = 'łódź żółć  '"), "1");
  // Polish letters are not reduced to their base letters: ł and l stay different even though case
  // is ignored.
  EXPECT_EQ(Scalar("select count(*) from KONTRAHENT where NAZWA = 'lodz zolc'"), "0");
}

// The database stamps an article when what a device is programmed with changes, and only then.
TEST_F(SchemaTest, ArticleChangesForDevicesAreStamped) {
  LoadDemo(20);
  const std::string before = Scalar("select ECR_LAST_MODIFIED from ARTYKUL where ID_ARTYKULU = 5");
  // A change of stock alone must leave the stamp as it was.
  ASSERT_TRUE(db_->Execute("update ARTYKUL set STAN = STAN + 1 where ID_ARTYKULU = 5"));
  EXPECT_EQ(Scalar("select ECR_LAST_MODIFIED from ARTYKUL where ID_ARTYKULU = 5"), before);
  // Assigning the name to itself is an update without a change, so the trigger for a stamp is a
  // differing value, not the mention of the column.
  ASSERT_TRUE(db_->Execute("update ARTYKUL set NAZWA = NAZWA where ID_ARTYKULU = 5"));
  EXPECT_EQ(Scalar("select ECR_LAST_MODIFIED from ARTYKUL where ID_ARTYKULU = 5"), before);
  // The price lives in another table, yet changing it has to stamp the article it belongs to.
  ASSERT_TRUE(db_->Execute("update CENA_ARTYKULU set CENA_BRUTTO = CENA_BRUTTO + 1 where ID_ARTYKULU = 5 and ID_CENY = 1"));
  // The stamp takes the day the test runs, not the fixed kToday of the demo data. The cast to int
  // below compares whole days and leaves out the time.
  const int64_t today = TodayDayNumber();
  EXPECT_EQ(Scalar("select cast(ECR_LAST_MODIFIED as int) from ARTYKUL where ID_ARTYKULU = 5"), std::to_string(today));
  // A stamp set by the statement itself wins: the name changes in the same update, but 45000 stays
  // instead of today's number.
  ASSERT_TRUE(db_->Execute("update ARTYKUL set ECR_LAST_MODIFIED = 45000, NAZWA = 'Jabłka' where ID_ARTYKULU = 5"));
  EXPECT_EQ(Scalar("select cast(ECR_LAST_MODIFIED as int) from ARTYKUL where ID_ARTYKULU = 5"), "45000");
}

class DemoTest : public HostDbTest {};

TEST_F(DemoTest, HoldsTheCompanyTheSystemWorksWith) {
  LoadDemo(60);
  EXPECT_EQ(Scalar("select count(*) from ARTYKUL where ID_MAGAZYNU = 1"), "60");
  EXPECT_EQ(Scalar("select count(*) from ARTYKUL where ID_MAGAZYNU = 2"), "20");
  EXPECT_EQ(Scalar("select count(*) from MAGAZYN where ID_FIRMY = 1"), "2");
  // The rates are text and sort as text, which puts 23 before 5 and the letter codes last.
  // Articles up to 20 already cover the six values, so the smaller demo sets used by other tests
  // have them too.
  EXPECT_EQ(Column("select distinct VAT_SPRZEDAZY from ARTYKUL where ID_ARTYKULU <= 20 order by 1"),
            (std::vector<std::string>{"0", "23", "5", "8", "NP", "ZW"}));
  EXPECT_EQ(Scalar("select lower(nazwa) from kontrahent where id_kontrahenta=1"), "sprzedaż detaliczna");
  // Every article has its main barcode in the barcode table, and some more.
  EXPECT_EQ(Scalar("select count(*) from ARTYKUL a where not exists (select 1 from KOD_KRESKOWY k "
                   "where k.ID_ARTYKULU = a.ID_ARTYKULU and k.KOD_KRESKOWY = a.KOD_KRESKOWY)"),
            "0");
  // The unit has to belong to the same article as the barcode; a barcode pointing to another
  // article's unit would drop out of the count.
  EXPECT_EQ(Scalar("select count(*) from KOD_KRESKOWY k join JEDNOSTKA j on j.ID_JEDNOSTKI = k.ID_JEDNOSTKI "
                   "where j.SKROT in ('pak', 'kart', 'pal') and j.ID_ARTYKULU = k.ID_ARTYKULU"),
            "3");
  EXPECT_EQ(Scalar("select count(*) from CENA_ARTYKULU where SYM_WAL = 'EUR'"), "1");
}

// LoadDemo names this computer KOMP1, and ECRINI links computer names to devices in ECR. KOMP1
// must reach the printer with id kFiscalPrinterId, while KASA2 reaches a device whose MODEM is 1.
TEST_F(DemoTest, BindsAFiscalPrinterHereAndARemoteOneToTheSecondWorkstation) {
  LoadDemo(20);
  EXPECT_EQ(Scalar("select e.ID_ECR from ECRINI i join ECR e on e.ID_ECR = i.ID_ECR where i.NAZWA_KOMPUTERA = "
                   "'KOMP1' and e.ID_TYPU between 200 and 299 and i.P2 = 1 and e.ID_MAGAZYNU = 1"),
            std::to_string(demo::kFiscalPrinterId));
  EXPECT_EQ(Scalar("select e.MODEM from ECRINI i join ECR e on e.ID_ECR = i.ID_ECR where i.NAZWA_KOMPUTERA = 'KASA2'"),
            "1");
  EXPECT_EQ(Scalar("select ADRES_IP from ECR where ID_ECR = 2"), "127.0.0.1");
  EXPECT_EQ(Scalar("select NO_MASTER from ECR where ID_ECR = 2"), "6789");
  EXPECT_EQ(Scalar("select MODEM from ECR where ID_ECR = 1"), "0");
}

// The documents are looked up by fixed ids, so the generator must keep creating them in the same
// order; inserting a new one before these would shift the cases.
TEST_F(DemoTest, DocumentsCoverTheReceiptCases) {
  LoadDemo(20);
  // Totals are the database's own sums of the positions.
  EXPECT_EQ(Number("select WARTOSC_BRUTTO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), 57.82);
  EXPECT_EQ(Scalar("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), "0");
  // The receipt number is an empty text, not NULL: Scalar would return NULL as the word, and NONE
  // if the document were absent.
  EXPECT_EQ(Scalar("select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), "");
  EXPECT_EQ(Scalar("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 2"), "1");
  EXPECT_EQ(Scalar("select RODZAJ_DOKUMENTU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 4"), "3");
  EXPECT_EQ(Scalar("select count(*) from INTER_DOKH_VAT_V where ID_DOKUMENTU_HANDLOWEGO = 4"), "2");
  EXPECT_EQ(Scalar("select count(*) from POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V where ID_DOK_HANDLOWEGO = 5 and "
                   "RODZAJ_ARTYKULU = 'O'"),
            "2");
  EXPECT_EQ(Scalar("select count(*) from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 6 and RABAT < 0"),
            "2");
  EXPECT_EQ(Number("select ILOSC from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 6 and ID_ARTYKULU = 4"),
            0.755);
  EXPECT_EQ(Scalar("select ZATWIERDZONY from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 7"), "0");
  // The comparison covers the first three characters, leaving the rest of the function's text free
  // to change.
  EXPECT_EQ(Scalar("select dbo.KV_Func_PrePaidGSM(p.ID_POZ_DOK_MAG) from POZYCJA_DOKUMENTU_MAGAZYNOWEGO p "
                   "where p.ID_DOK_HANDLOWEGO = 8 and p.ID_ARTYKULU = 11").substr(0, 3),
            "GSM");
  EXPECT_EQ(Scalar("select NUMER from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), "PA/1/2024");
  // The date is kToday, day number 45425, at midnight; the year in the document number above
  // agrees with it.
  EXPECT_EQ(Scalar("select DATA_WYSTAWIENIA from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"),
            "2024-05-15 00:00:00.000");
}

// Two databases of one seed and day are the same; another seed gives other articles.
TEST_F(DemoTest, IsDeterministic) {
  const std::string snapshot =
      "select NAZWA, KOD_KRESKOWY, STAN, ECR_LAST_MODIFIED from ARTYKUL order by ID_ARTYKULU";
  // Builds a database in its own file, apart from db_, and returns its contents as one text. Name,
  // day and article count stay fixed, so the seed is the one input that differs between calls. The
  // two query results are joined with # to keep them apart.
  auto build = [&](const std::string& file, uint32_t seed) {
    auto db = Open(file);
    std::string error;
    EXPECT_TRUE(ApplySchema(*db, error)) << error;
    DemoOptions options;
    options.seed = seed;
    options.articleCount = 80;
    options.today = kToday;
    options.computerName = "KOMP1";
    EXPECT_TRUE(GenerateDemoData(*db, options, error)) << error;
    return testing::Rows(*db, snapshot) + "#" +
           testing::Rows(*db, "select ID_DOKUMENTU_HANDLOWEGO, WARTOSC_BRUTTO from DOKUMENT_HANDLOWY");
  };
  const std::string first = build("a.db", 7);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(build("b.db", 7), first);
  // Guards the equality above as well: if the seed were ignored or both queries failed alike, the
  // texts would be equal here too.
  EXPECT_NE(build("c.db", 8), first);
}

// The generation is one transaction: a failure leaves nothing of it behind.
TEST_F(DemoTest, FailureLeavesNothingBehind) {
  LoadDemo(20);
  const std::string articles = Scalar("select count(*) from ARTYKUL");
  DemoOptions options;
  options.articleCount = 40;
  std::string error;
  // The tables already hold a generated company, and generating over it must return false with a
  // message.
  EXPECT_FALSE(GenerateDemoData(*db_, options, error));
  EXPECT_FALSE(error.empty());
  // The second run asked for 40 articles against the 20 present, so rows left over from it would
  // change this count.
  EXPECT_EQ(Scalar("select count(*) from ARTYKUL"), articles);
  EXPECT_EQ(Scalar("select count(*) from ECR"), "6");
  // The connection is usable afterwards: no transaction was left open.
  EXPECT_TRUE(db_->Execute("insert into LICZNIK (NAZWA, WARTOSC) values ('x', 1)"));
}

// The name given has 25 characters; the first 19 end with the N of NUMER, which gives
// STANOWISKO-KASOWE-N.
TEST_F(DemoTest, CutsTheComputerNameTo19Characters) {
  DemoOptions options;
  options.articleCount = 20;
  options.today = kToday;
  options.computerName = "STANOWISKO-KASOWE-NUMER-1";
  std::string error;
  ASSERT_TRUE(GenerateDemoData(*db_, options, error)) << error;
  EXPECT_EQ(Scalar("select NAZWA_KOMPUTERA from ECR where ID_ECR = 1"), "STANOWISKO-KASOWE-N");
  // The default name depends on the machine running the test, so its length limit and its not
  // being empty are checked rather than its text.
  EXPECT_LE(DefaultComputerName().size(), 19u);
  EXPECT_FALSE(DefaultComputerName().empty());
}

}  // namespace
}  // namespace kv::hostdb::testing
