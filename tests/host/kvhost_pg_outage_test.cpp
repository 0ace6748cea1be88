// The database server stops while a receipt is printing and is started again: the built kvhost
// on a scratch database of the test server, which is stopped and started through
// KORVEL_TEST_PG_CTL (scripts/pg_cluster.sh). The server is shared by the other PostgreSQL
// tests, so these run alone (RUN_SERIAL).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/kvhost_pg_desk.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using testing::Has;
using testing::Read;
using testing::ReceiptsIn;

// pg_ctl of the test server with its options, or nullptr.
const char* ServerControl() {
  const char* ctl = std::getenv("KORVEL_TEST_PG_CTL");
  return ctl && *ctl ? ctl : nullptr;
}

int Control(const std::string& action) {
  return std::system((std::string(ServerControl()) + " " + action + " >/dev/null 2>&1").c_str());
}

class KvhostPgOutage : public testing::KvhostPgTest {
 protected:
  void SetUp() override {
    if (!ServerControl() && !sql::testing::ServerRequired())
      GTEST_SKIP() << "no control of the PostgreSQL test server: run the tests through scripts/pg_cluster.sh "
                      "(KORVEL_TEST_PG_CTL)";
    ASSERT_NE(ServerControl(), nullptr) << "KORVEL_TEST_PG_CTL is not set";
    KvhostPgTest::SetUp();
  }
  // However the test ends, the server runs again for the tests after it.
  void TearDown() override {
    if (ServerControl() && Control("status") != 0) Control("start");
  }

  int CallsOf(const std::string& op) const {
    int n = 0;
    for (const printer::LoggedCall& call : printer::ReadCallLog(printer_)) n += call.op == op;
    return n;
  }
  std::string Document() {
    return Sql("select FISKALNY_OK, coalesce(SEMAFOR, 0), FLAGA_STANU, NUMER_PARAGONU from DOKUMENT_HANDLOWY "
               "where ID_DOKUMENTU_HANDLOWEGO = 1");
  }
  std::vector<std::string> PrinterEnv() const { return {"KV_PRINTER_STATE=" + printer_.string()}; }

  fs::path printer_ = desk_.dir() / "printer";
};

// The server goes while the bill is printing: the printer ends it, the write-back cannot be
// made and the cashier is told the server's reason. The document is left whole: not marked
// fiscal, still locked, its state "being printed", the record keeping the receipt. Once the
// server is back, the document's next receipt writes it back from the record without printing
// it again, and another document prints.
TEST_F(KvhostPgOutage, ServerLostMidReceiptLeavesTheDocumentWholeAndTheNextReceiptPrints) {
  fs::create_directories(printer_);
  std::ofstream(printer_ / "printer.conf") << "slow=any:300\n";  // the bill takes seconds to print
  // User 2 pays without the change window: the boxes are all the cashier meets.
  const std::string warned = desk_.Script("warned", "box \"Korvel: Ostrzeżenie\" | answer OK\n");
  int lostExit = -1;
  {
    auto run = desk_.Start(db(), {"receipt", "1", "--user", "2", "--script", warned}, "lost", PrinterEnv());
    ASSERT_TRUE(run->Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CallsOf("open_bill") == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(CallsOf("open_bill"), 0) << Read(desk_.Output("lost"));
    ASSERT_EQ(Control("stop -m fast"), 0);
    lostExit = run->Wait();
  }
  const std::string lost = Read(desk_.Output("lost"));
  ASSERT_EQ(Control("start"), 0);
  std::ofstream(printer_ / "printer.conf") << "";

  EXPECT_EQ(lostExit, 0) << "the receipt was printed: its answer stays 1\n" << lost;
  EXPECT_TRUE(Has(lost, "Korvel: Ostrzeżenie: ")) << "the cashier is told\n" << lost;
  EXPECT_EQ(ReceiptsIn(printer_), 1) << lost;
  const std::string left = Document();
  EXPECT_TRUE(Has(left, "\n0\t2\t2\tPAR/")) << "not written back, still locked by user 2, being printed\n" << left;

  const std::string no = desk_.Script("no", "box \"Korvel: Pytanie\" | answer Nie\n");
  EXPECT_EQ(desk_.Run(db(), {"receipt", "1", "--user", "2", "--script", no}, "again", PrinterEnv()), 1);
  const std::string again = Read(desk_.Output("again"));
  EXPECT_TRUE(Has(again, "Do tego dokumentu drukowano już paragon fiskalny")) << again;
  EXPECT_TRUE(Has(again, "== Printed: nothing")) << again;
  EXPECT_EQ(ReceiptsIn(printer_), 1) << "no second receipt";
  const std::string written = Document();
  EXPECT_TRUE(Has(written, "\n1\t0\t0\tPAR/")) << "written back from the record, unlocked\n" << written;

  EXPECT_EQ(desk_.Run(db(), {"receipt", "6", "--user", "2", "--script", warned}, "next", PrinterEnv()), 0)
      << Read(desk_.Output("next"));
  EXPECT_TRUE(Has(Read(desk_.Output("next")), "== FISKALNY_OK: 1")) << Read(desk_.Output("next"));
  EXPECT_EQ(ReceiptsIn(printer_), 2);
}

}  // namespace
}  // namespace kv
