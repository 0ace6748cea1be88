// Several workstations on one PostgreSQL database: the built kvhost as separate processes on a
// scratch database of the test server, each workstation with a simulated printer of its own.
// Skipped with a message without a server (scripts/pg_cluster.sh gives one).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/kvhost_pg_desk.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockedBox = "Korvel: Ostrzeżenie: Dokument jest niezatwierdzony - brak możliwości fiskalizacji";
constexpr const char* kShopHolds = "every document fiscalized once, every receipt recorded on its document";

using KvhostPg = testing::KvhostPgTest;
using testing::Desk;
using testing::Has;
using testing::Read;
using testing::ReceiptsIn;
using testing::Sequence;

// Two computers of one user print the same document at the same moment, again and again: one
// of them prints it on its own printer, the other is refused by the lock and told so.
TEST_F(KvhostPg, TwoWorkstationsPrintingOneDocumentAtOnceGiveOneReceipt) {
  ASSERT_TRUE(Has(Sql("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('KASA-A', 1, 1), ('KASA-B', 1, 1)"),
                  "Changed rows: 2"));
  const std::string cashier = desk_.Script("desk", "box \"Korvel: Ostrzeżenie\" | answer OK\n");
  const std::string names[2] = {"KASA-A", "KASA-B"};
  const fs::path printers[2] = {desk_.dir() / "printer-a", desk_.dir() / "printer-b"};
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const int64_t before = ReceiptsIn(printers[0]) + ReceiptsIn(printers[1]);
    int exits[2];
    {
      std::unique_ptr<testing::KvhostProcess> runs[2];
      for (int k = 0; k < 2; ++k)
        // Paced, so that each receipt is still printing when the other desk comes.
        runs[k] = desk_.Start(db(), {"receipt", "1", "--user", "2", "--computer", names[k], "--script", cashier},
                              names[k], {"KV_PRINTER_STATE=" + printers[k].string(), "KV_PRINTER_PACE_MS=15"});
      for (int k = 0; k < 2; ++k) exits[k] = runs[k]->Wait();
    }
    const std::string out[2] = {Read(desk_.Output(names[0])), Read(desk_.Output(names[1]))};
    ASSERT_EQ(ReceiptsIn(printers[0]) + ReceiptsIn(printers[1]), before + 1) << out[0] << out[1];
    const int winner = exits[0] == 0 ? 0 : 1;
    EXPECT_EQ(exits[winner], 0) << out[winner];
    EXPECT_EQ(exits[1 - winner], 1) << out[1 - winner];
    EXPECT_TRUE(Has(out[1 - winner], kLockedBox)) << out[1 - winner];
    EXPECT_TRUE(Has(out[1 - winner], "== Printed: nothing")) << out[1 - winner];
    EXPECT_TRUE(Has(out[winner], "== FISKALNY_OK: 1")) << out[winner];
    if (::testing::Test::HasFailure()) break;
    Sql("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0 where ID_DOKUMENTU_HANDLOWEGO = 1");
  }
}

// What a shop run told: per workstation, the documents it printed in its order.
struct ShopRun {
  int64_t first = 0, last = 0;
  std::map<std::string, std::vector<std::pair<int64_t, std::string>>> printed;  // workstation -> (document, receipt)
};

ShopRun ParseShop(const std::string& out) {
  static const std::regex kRange(R"((\d+) workstations print documents (\d+) to (\d+) of )");
  static const std::regex kLine(R"(^(STANOWISKO-\d+): document (\d+) .*: receipt (\S+)$)");
  ShopRun run;
  std::smatch m;
  if (std::regex_search(out, m, kRange)) {
    run.first = std::stoll(m[2].str());
    run.last = std::stoll(m[3].str());
  }
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (std::regex_match(line, m, kLine)) run.printed[m[1].str()].emplace_back(std::stoll(m[2].str()), m[3].str());
  return run;
}

struct ShopCase {
  const char* name;
  int workstations;
  int documents;
  bool remote;
};

void PrintTo(const ShopCase& c, std::ostream* os) { *os << c.name; }

class KvhostPgShop : public KvhostPg, public ::testing::WithParamInterface<ShopCase> {};

// Every document of the run printed once between the workstations, each receipt number given
// once and rising on each printer, each recorded on its document, each printer's memory holding
// what its workstation told.
TEST_P(KvhostPgShop, EveryDocumentIsPrintedOnceBetweenTheWorkstations) {
  const ShopCase& c = GetParam();
  std::vector<std::string> args = {"demo", "--workstations", std::to_string(c.workstations), "--documents",
                                   std::to_string(c.documents)};
  if (c.remote) args.push_back("--remote");
  const int exit = desk_.Run(db(), args, "shop");
  const std::string out = Read(desk_.Output("shop"));
  ASSERT_EQ(exit, 0) << out;
  EXPECT_TRUE(Has(out, kShopHolds)) << out;

  const ShopRun run = ParseShop(out);
  ASSERT_EQ(run.last - run.first + 1, c.documents) << out;
  ASSERT_EQ(run.printed.size(), static_cast<std::size_t>(c.workstations)) << "every workstation printed\n" << out;
  std::map<int64_t, std::string> receiptOf;
  std::set<std::string> receipts;
  int64_t inPrinters = 0;
  for (const auto& [workstation, printed] : run.printed) {
    SCOPED_TRACE(workstation);
    int64_t previous = 0;
    for (const auto& [id, receipt] : printed) {
      EXPECT_TRUE(receiptOf.emplace(id, receipt).second) << "document " << id << " printed twice";
      EXPECT_TRUE(receipts.insert(receipt).second) << receipt << " given twice";
      EXPECT_GT(Sequence(receipt), previous) << receipt;
      previous = Sequence(receipt);
    }
    const fs::path state = desk_.dir() / ".local/share/korvel/workstations" / workstation;
    EXPECT_EQ(ReceiptsIn(state), static_cast<int64_t>(printed.size())) << state;
    inPrinters += ReceiptsIn(state);
  }
  EXPECT_EQ(inPrinters, c.documents);

  // The database's own record of every document of the run.
  const std::string rows = Sql("select ID_DOKUMENTU_HANDLOWEGO, FISKALNY_OK, NUMER_PARAGONU from DOKUMENT_HANDLOWY "
                               "where ID_DOKUMENTU_HANDLOWEGO between " + std::to_string(run.first) + " and " +
                               std::to_string(run.last) + " order by ID_DOKUMENTU_HANDLOWEGO");
  std::istringstream lines(rows);
  std::string line;
  std::getline(lines, line);  // the header
  int64_t seen = 0;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string id, fiscal, receipt;
    std::getline(cells, id, '\t');
    std::getline(cells, fiscal, '\t');
    std::getline(cells, receipt, '\t');
    ++seen;
    EXPECT_EQ(fiscal, "1") << line;
    const auto told = receiptOf.find(std::stoll(id));
    ASSERT_NE(told, receiptOf.end()) << "no workstation printed " << line;
    EXPECT_EQ(receipt, told->second) << line;
  }
  EXPECT_EQ(seen, c.documents) << rows;
}

INSTANTIATE_TEST_SUITE_P(Shops, KvhostPgShop,
                         ::testing::Values(ShopCase{"FourLocalPrinters", 4, 200, false},
                                           ShopCase{"ThreePrintersThroughKvprinterd", 3, 30, true}),
                         [](const ::testing::TestParamInfo<ShopCase>& info) { return info.param.name; });

// Several workstations need a database they all share: on a SQLite file the run is refused.
TEST(KvhostShop, ASqliteFileIsRefusedForSeveralWorkstations) {
  Desk desk;
  const std::string file = (desk.dir() / "demo.db").string();
  ASSERT_EQ(desk.Run(file, {"init-db", "--demo"}), 0) << Read(desk.Output("output"));
  EXPECT_EQ(desk.Run(file, {"demo", "--workstations", "2"}), 2);
  EXPECT_TRUE(Has(Read(desk.Output("output")), "give --db postgresql://")) << Read(desk.Output("output"));
}

}  // namespace
}  // namespace kv
