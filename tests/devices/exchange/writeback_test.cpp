// The write-back of a cash register's tables on the small warehouse: the VAT symbols, the
// article road by PLU and by barcode, the refusals, the transaction that leaves nothing half
// written, and two workstations writing back the same things at once.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/krvrun.h"
#include "common/text.h"
#include "devices/kvscan.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

// One article as the register reports it. The member order matters, because the cases fill it by
// position: {60, "5900000000600", "Nowy", 23, 12.30} sets PLU, barcode, name, rate and gross
// price, and leaves pack at 0, which means goods. A pack of 1 makes the article packaging.
struct Reported {
  uint32_t plu = 0;
  std::string barcode;
  std::string name;
  double vat = 23;
  double price = 0;
  uint32_t pack = 0;
};

// The record starts zeroed, so a field not copied here reaches the call as 0 or an empty string.
ECR_PLU PluOf(const Reported& r) {
  ECR_PLU plu{};
  plu.NPLU = r.plu;
  PutCString(plu.CBARCODE, r.barcode);
  PutCString(plu.CNAME, r.name);
  plu.NVAT = r.vat;
  plu.NPRICE = r.price;
  plu.LPACK = r.pack;
  return plu;
}

// NID_ART stays 0 here, so a nonzero id in the record after a call was put there by that call.
// NID_CENY = 1 is the price list under which the price rows are expected.
ART_PLU ArtOf() {
  ART_PLU art{};
  art.NID_KAT = 2;
  art.NID_CENY = 1;
  art.NID_JED = 1;
  art.NID_JED_SPRZ = 1;
  return art;
}

// The helpers flatten query results into one string, so a single comparison covers whole rows,
// their number and their order. The tests use this both to tell an article exactly and to show
// that a refused call changed nothing.
class WriteBackTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  // Columns are joined with "|" and each row ends in a newline. No rows therefore give "", while
  // one row with a single empty column gives "\n", and the two cannot be confused.
  std::string Text(const std::string& query) {
    std::string text;
    for (const auto& row : Rows(query)) {
      for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i];
      text += "\n";
    }
    return text;
  }
  // The lookup goes by PLU, so it also works after a refusal, when there is no id. The result
  // reads id, name, kind, VAT symbol, home price list, net and gross purchase price, barcode. A
  // second article with the same PLU would add a line and break the comparison.
  std::string Article(uint32_t plu) {
    return Text("select ID_ARTYKULU, NAZWA, RODZAJ, VAT_SPRZEDAZY, ID_CENY_DOM, CENA_ZAKUPU_NETTO, "
                "CENA_ZAKUPU_BRUTTO, KOD_KRESKOWY from ARTYKUL where ID_MAGAZYNU = 1 and PLU = " +
                std::to_string(plu));
  }
  // The rows are not sorted, which is enough while an article has at most one price row, as in
  // these tests.
  std::string Prices(int64_t id) {
    return Text("select ID_CENY, CENA_NETTO, CENA_BRUTTO from CENA_ARTYKULU where ID_ARTYKULU = " + std::to_string(id));
  }
  // The fixed sort order makes two snapshots comparable as text. Units, categories and price lists
  // are not in it, so a test that touches those has to query them itself.
  std::string Everything() {
    return Text("select * from ARTYKUL order by ID_ARTYKULU") + Text("select * from CENA_ARTYKULU order by 1, 2") +
           Text("select * from KOD_KRESKOWY order by 1");
  }
  // Only boxes with the warning title count; the comparison adds 1 for each.
  int Warnings() {
    int n = 0;
    for (const tk::BoxRecord& b : ToolkitBoxes()) n += b.title == kWarningTitle;
    return n;
  }
};

// The rate matches a symbol within a small tolerance: 22.999 still gives "23", while 22.99 gives
// nothing. Negative values are codes and not percentages, with -1 for "ZW" and both -2 and -3 for
// "NP". An unknown rate gives an empty string, not a null pointer.
TEST_P(WriteBackTest, VatSymbolOfADeviceRate) {
  struct Case {
    double rate;
    const char* symbol;
  };
  for (const Case& c : {Case{23, "23"}, Case{6, ""}, Case{22.99, ""}, Case{22.999, "23"}, Case{-3, "NP"},
                        Case{-1, "ZW"}, Case{-2, "NP"}, Case{0, "0"}, Case{8, "8"}, Case{7, "7"}, Case{100, ""}})
    EXPECT_STREQ(VAT_GETDESC(c.rate), c.symbol) << c.rate;
}

TEST_P(WriteBackTest, ArticleRoads) {
  struct Case {
    const char* name;
    std::vector<std::string> setup;
    Reported reported;
    bool answered;          // an id, or 0
    uint32_t lookPlu;       // the PLU whose article row is told
    std::string article;    // ARTYKUL as told by Article()
    std::string prices;     // its price rows
    // How many warnings this one call adds; a refusal has to tell the user exactly once.
    int warnings;
  };
  // The expected net is gross * 100 / (100 + rate). 12.30 at 23 gives 10, 5.40 at 8 gives 5, and
  // the code -1 used as a rate gives 12.30 / 0.99 = 12.4242. At -100 the divisor is zero, so that
  // article has to be refused.
  const Case cases[] = {
      {"a new goods article: net from gross, a price row, its barcode", {},
       {60, "5900000000600", "Nowy", 23, 12.30}, true, 60, "7|Nowy|Towar|23|1|0|0|5900000000600\n",
       "1|10|12.3\n", 0},
      {"a zero-exempt rate enters the formula unchanged", {}, {61, "", "Zwolniony", -1, 12.30}, true, 61,
       "7|Zwolniony|Towar|ZW|1|0|0|\n", "1|12.4242|12.3\n", 0},
      {"an update by PLU keeps the id and updates the price row", {}, {30, "5900000000011", "Chleb nowy", 8, 5.40},
       true, 30, "1|Chleb nowy|Towar|8|1|0|0|5900000000011\n", "1|5|5.4\n", 0},
      {"PLU 0 finds the article by its main barcode", {}, {0, "5900000000028", "Masło extra", 23, 7.38}, true, 0,
       "", "", 0},
      {"packaging: no price row, every price the reported one", {}, {62, "5900000000620", "Skrzynka", 23, 3.5, 1},
       true, 62, "7|Skrzynka|Opakowanie|NP|0|3.5|3.5|5900000000620\n", "", 0},
      {"the first article of an empty table gets id 1", {"delete from ARTYKUL", "delete from CENA_ARTYKULU"}, {63, "", "Pierwszy", 8, 1.08}, true,
       63, "1|Pierwszy|Towar|8|1|0|0|\n", "1|1|1.08\n", 0},
      {"a rate of -100 cannot be turned net", {}, {64, "", "Zły", -100, 1}, false, 64, "", "", 1},
      {"an amount beyond the decimal", {}, {65, "", "Drogi", 23, 1e20}, false, 65, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt for each case, so the cases do not see each other's articles. Several
    // of them expect the new id 7, which holds only from the same starting rows.
    TearDown();
    SetUp();
    for (const std::string& s : c.setup) Exec(s);
    ART_PLU art = ArtOf();
    ECR_PLU plu = PluOf(c.reported);
    // Taken before the call, so that boxes from earlier steps do not count.
    const int warned = Warnings();
    const int32_t id = ART_INSERTPLU(&art, &plu);
    // This checks only whether there was an answer; the exact id is the first column of the
    // article text below.
    EXPECT_EQ(id != 0, c.answered) << id;
    // The record has to carry the returned id, and 0 after a refusal.
    EXPECT_EQ(art.NID_ART, static_cast<uint32_t>(id));
    EXPECT_EQ(Warnings() - warned, c.warnings);
    // With PLU 0 the row cannot be looked up by the reported PLU, so article 2 is checked by its
    // id. The net is 7.38 / 1.23 = 6. The case's article and price strings stay unused.
    if (c.reported.plu == 0) {
      EXPECT_EQ(id, 2) << "the article of that main barcode";
      EXPECT_EQ(Text("select NAZWA from ARTYKUL where ID_ARTYKULU = 2"), "Masło extra\n");
      EXPECT_EQ(Prices(2), "1|6|7.38\n");
      continue;
    }
    // For a refused case the expected text is empty, which shows that no article row was left
    // behind.
    EXPECT_EQ(Article(c.lookPlu), c.article);
    if (id != 0) {
      EXPECT_EQ(Prices(id), c.prices);
      // Exactly one row is expected on the update road too, where writing the article's own
      // barcode again must not double it.
      if (!c.reported.barcode.empty()) {
        EXPECT_EQ(Text("select count(*) from KOD_KRESKOWY where ID_ARTYKULU = " + std::to_string(id) +
                       " and KOD_KRESKOWY = '" + c.reported.barcode + "'"),
                  "1\n");
      }
    }
  }
}

// PLU 0 without a barcode would find the first article without one and overwrite it; the older
// variant's PLU 0 the first article without a PLU.
TEST_P(WriteBackTest, PluZeroWithoutItsKeyWritesNothing) {
  // These two rows are bait: article 5 matches an empty barcode and article 4 matches PLU 0. A
  // lookup run with either key would find something to overwrite, and the snapshot comparison
  // would show it.
  Exec("update ARTYKUL set KOD_KRESKOWY = '' where ID_ARTYKULU = 5");
  Exec("update ARTYKUL set PLU = 0 where ID_ARTYKULU = 4");
  const std::string before = Everything();
  ART_PLU art = ArtOf();
  // A stale id, to show that the refusal resets it to 0 and does not just leave the field alone.
  art.NID_ART = 9;
  ECR_PLU plu = PluOf({0, "", "Nadpisany", 23, 1});
  const auto sent = Sent([&] { EXPECT_EQ(ART_INSERTPLU(&art, &plu), 0); });
  EXPECT_EQ(art.NID_ART, 0u);
  art.NID_ART = 9;
  // A barcode does not help the older variant, which still refuses when the PLU is 0.
  ECR_PLU coded = PluOf({0, "5900000000599", "Nadpisany", 23, 1});
  EXPECT_EQ(ART_UPDATEPLU(&art, &coded), 0);
  EXPECT_EQ(art.NID_ART, 0u);
  // The capture covers only the first call. The message is built only when the check fails, so
  // front() is not reached on an empty list.
  EXPECT_TRUE(sent.empty()) << sent.front();
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(Warnings(), 0);
}

TEST_P(WriteBackTest, OlderVariantByPluWithThePreparedValues) {
  ART_PLU art = ArtOf();
  PutCString(art.CINDEKS_KAT, "STARY-1");
  ECR_PLU plu = PluOf({70, "5900000000700", "Stary", 8, 2.16});
  const int32_t id = ART_UPDATEPLU(&art, &plu);
  ASSERT_GT(id, 0);
  // The home list is 0 although the record says NID_CENY = 1. For goods, ART_INSERTPLU stores 1
  // there.
  EXPECT_EQ(Article(70), std::to_string(id) + "|Stary|Towar|8|0|0|0|5900000000700\n") << "home list 0";
  EXPECT_EQ(Text("select INDEKS_KATALOGOWY from ARTYKUL where PLU = 70"), "STARY-1\n") << "as the record holds it";
  EXPECT_EQ(Prices(id), "") << "no price row";
  // The same PLU again as packaging has to find the stored row and keep its id. The kind, the
  // symbol NP and both purchase prices follow the flag, and the home list becomes 1, whereas
  // ART_INSERTPLU gives packaging 0.
  plu.LPACK = 1;
  EXPECT_EQ(ART_UPDATEPLU(&art, &plu), id);
  EXPECT_EQ(Article(70), std::to_string(id) + "|Stary|Opakowanie|NP|1|2.16|2.16|5900000000700\n");
}

TEST_P(WriteBackTest, BarcodesUnitsDepartmentsAndThePriceList) {
  ART_PLU art{};
  art.NID_ART = 3;
  ECR_PLU plu = PluOf({0, "", "", 0, 0});
  EXPECT_EQ(Sent([&] { EXPECT_EQ(ART_INSERTKK(&art, &plu), 0); }).size(), 0u) << "an empty barcode runs nothing";
  PutCString(plu.CBARCODE, "5900000000777");
  EXPECT_EQ(ART_INSERTKK(&art, &plu), 3);
  // A duplicate barcode is an ordinary answer of 0, not a failure, so the check below expects no
  // warning.
  EXPECT_EQ(ART_INSERTKK(&art, &plu), 0) << "a barcode already present";
  EXPECT_EQ(Warnings(), 0);

  ECR_UNIT unit{};
  PutCString(unit.CNAME, "kg");
  EXPECT_EQ(JED_INSERTUNIT(&unit), 2) << "the first unit of that short name";
  PutCString(unit.CNAME, "l");
  const int32_t litre = JED_INSERTUNIT(&unit);
  // Only a lower bound is checked, which is enough to tell a new unit from the existing ones. The
  // next call must find it by its short name and return the same id.
  EXPECT_GT(litre, 5);
  EXPECT_EQ(JED_INSERTUNIT(&unit), litre);
  EXPECT_EQ(Text("select NAZWA, SKROT, PRZELICZNIK, PODZIELNA, ID_FIRMY from JEDNOSTKA where ID_JEDNOSTKI = " +
                 std::to_string(litre)),
            "l|l|1|0|1\n");

  EXPECT_EQ(CENA_GETID(), 1);
  // With the table empty there is no list to return, so the call has to create one and answer with
  // its id.
  Exec("delete from CENA");
  EXPECT_EQ(CENA_GETID(), 1) << "the first list of an empty table";
  EXPECT_EQ(Text("select ID_FIRMY, NAZWA, DLA_WSZYSTKICH from CENA"), "1|Detaliczna|1\n");

  ECR_DEPT dept{};
  dept.NDEPT = 2;
  PutCString(dept.CNAME, "Nabiał");
  dept.NVAT = 8;
  EXPECT_EQ(KAT_INSERTDEPT(&dept, 1), 2);
  EXPECT_EQ(Text("select NAZWA, KOD_VAT from KATEGORIA_ARTYKULU where ID_KATEGORII = 2"), "Nabiał|8\n");
  // Department 2 takes the update road, which adds no price list link. Only a new category gets
  // one, as category 6 does below.
  EXPECT_EQ(Text("select count(*) from CENA_KATEGORII where ID_KATEGORII = 2"), "0\n") << "no second link";
  // The same record with an unknown department number takes the insert road. The new category is
  // linked to list 1, the second argument.
  dept.NDEPT = 9;
  const int32_t added = KAT_INSERTDEPT(&dept, 1);
  EXPECT_EQ(added, 6) << "the highest id plus 1";
  EXPECT_EQ(Text("select ID_MAGAZYNU, MASKA_I_KATALOG, MASKA_I_HANDL, NUMER_DZIALU from KATEGORIA_ARTYKULU where "
                 "ID_KATEGORII = 6"),
            "1|######|######|9\n");
  EXPECT_EQ(Text("select ID_CENY from CENA_KATEGORII where ID_KATEGORII = 6"), "1\n");
  EXPECT_EQ(KAT_INSERTDEPT(nullptr, 1), 0);
  EXPECT_EQ(ART_INSERTPLU(nullptr, &plu), 0);
}

// A failed step leaves nothing: before, an article without its price row stayed, and a retry
// took the update road that never creates it.
TEST_P(WriteBackTest, AFailedStepLeavesNothingWritten) {
  // The trigger rejects the price row of a new article, so the article itself can be absent
  // afterwards only if the whole transaction was rolled back.
  ASSERT_TRUE(kv::testing::CreateTestTrigger(*ThreadConnection(),
      "create trigger NO_PRICE before insert on CENA_ARTYKULU begin select raise(abort, 'cena odrzucona'); end"));
  ASSERT_TRUE(kv::testing::CreateTestTrigger(*ThreadConnection(),
      "create trigger NO_LINK before insert on CENA_KATEGORII begin select raise(abort, 'link odrzucony'); end"));
  const std::string before = Everything();
  // The second attempt fails at the same step only if the first left no article under PLU 80.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ART_PLU art = ArtOf();
    ECR_PLU plu = PluOf({80, "5900000000800", "Bez ceny", 23, 1.23});
    EXPECT_EQ(ART_INSERTPLU(&art, &plu), 0);
    EXPECT_EQ(art.NID_ART, 0u);
  }
  EXPECT_EQ(Everything(), before);
  ECR_DEPT dept{};
  dept.NDEPT = 9;
  EXPECT_EQ(KAT_INSERTDEPT(&dept, 1), 0);
  // Categories are not part of Everything(), so the rollback of the department is checked on its
  // own.
  EXPECT_EQ(Text("select count(*) from KATEGORIA_ARTYKULU where NUMER_DZIALU = 9"), "0\n");
  const auto boxes = ToolkitBoxes();
  // One box for each of the two article attempts and one for the department, in that order, so
  // index 2 is the rejected link. ASSERT protects the indexing below.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].text.find("cena odrzucona"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[2].text.find("link odrzucony"), std::string::npos) << boxes[2].text;
}

// Two workstations write back the same new things at once: the second waits for the first's
// commit, then finds what it created.
TEST_P(WriteBackTest, TwoWorkstationsAtOnceAddOneRowEach) {
  constexpr int kRounds = 8;
  // Releases both threads together at the start of every round, so that their calls compete for
  // the same new keys. Without it one station could finish before the other began.
  std::barrier start(2);
  // Each thread appends only to its own vector, and both are read after the joins, so no lock is
  // needed.
  std::vector<int32_t> answers[2];
  auto station = [&](int s) {
    for (int round = 0; round < kRounds; ++round) {
      start.arrive_and_wait();
      ART_PLU art = ArtOf();
      // PLUs 100 to 107 and departments 100 to 107 are this test's own, so the counts below can
      // select them with >= 100.
      ECR_PLU plu = PluOf({static_cast<uint32_t>(100 + round), "", "Wspólny", 23, 2.46});
      answers[s].push_back(ART_INSERTPLU(&art, &plu));
      ECR_UNIT unit{};
      PutCString(unit.CNAME, "u" + std::to_string(round));
      answers[s].push_back(JED_INSERTUNIT(&unit));
      ECR_DEPT dept{};
      dept.NDEPT = static_cast<uint32_t>(100 + round);
      answers[s].push_back(KAT_INSERTDEPT(&dept, 1));
    }
    // Each station has its own connection and closes it before its thread ends.
    CloseThreadConnection();
  };
  std::thread a(station, 0), b(station, 1);
  a.join();
  b.join();
  // Both stations must get the same ids in the same order: article, unit and category for each of
  // 8 rounds, 24 answers each.
  EXPECT_EQ(answers[0], answers[1]);
  for (int32_t id : answers[0]) EXPECT_GT(id, 0);
  // Eight rows with eight distinct PLUs. If both stations had inserted every article, this would
  // read 16|8.
  EXPECT_EQ(Text("select count(*), count(distinct PLU) from ARTYKUL where PLU >= 100"), "8|8\n");
  EXPECT_EQ(Text("select count(*) from CENA_ARTYKULU where ID_ARTYKULU in (select ID_ARTYKULU from ARTYKUL where "
                 "PLU >= 100)"),
            "8\n");
  EXPECT_EQ(Text("select count(*) from JEDNOSTKA where SKROT like 'u%'"), "8\n");
  EXPECT_EQ(Text("select count(*) from KATEGORIA_ARTYKULU where NUMER_DZIALU >= 100"), "8\n");
  EXPECT_EQ(Text("select count(*) from CENA_KATEGORII where ID_KATEGORII in (select ID_KATEGORII from "
                 "KATEGORIA_ARTYKULU where NUMER_DZIALU >= 100)"),
            "8\n");
  EXPECT_EQ(Warnings(), 0);
}

TEST_P(WriteBackTest, ALockHeldPastTheBusyTimeoutWritesNothing) {
  std::unique_ptr<sql::Connection> other = sql::OpenDatabase(DatabasePath());
  ASSERT_NE(other, nullptr);
  // The second connection keeps its transaction open during the call below, so the write-back
  // waits for the lock until its timeout and then gives up.
  ASSERT_TRUE(other->RunTransactionStep(TransactionStep::Begin));
  const std::string before = Everything();
  ART_PLU art = ArtOf();
  ECR_PLU plu = PluOf({90, "", "Czeka", 23, 1});
  EXPECT_EQ(ART_INSERTPLU(&art, &plu), 0);
  EXPECT_EQ(art.NID_ART, 0u);
  // The lock is released before the tables are compared; the other connection changed nothing
  // itself.
  ASSERT_TRUE(other->RunTransactionStep(TransactionStep::Rollback));
  EXPECT_EQ(Everything(), before);
  ASSERT_EQ(Warnings(), 1);
  EXPECT_NE(ToolkitBoxes()[0].text.find("lock"), std::string::npos) << ToolkitBoxes()[0].text;
}

// A TEST_P body runs only through an instantiation, so without this line none of the tests above
// would run.
KV_ON_BOTH_BACKENDS(WriteBackTest);

}  // namespace
}  // namespace kv
