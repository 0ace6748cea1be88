// Group printing: 100 marked sales invoices of 20 lines each through FPRNFROMDOCH, every one a
// whole bill in one job, against the bare SQL of the statements the group sent, in interleaved
// rounds. The figures per receipt are each side's pass over the hundred. The simulated printer
// behind the local server with its pacing off, the toolkit's timers on a clock that jumps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/bench_receipts.h"
#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "fiscal/kvfprn.h"
#include "platform/toolkit/session.h"

namespace {

using kv::bench::ExecClosed;

constexpr int kInvoices = 100;
constexpr int kLines = 20;
constexpr int32_t kFirstInvoice = 1000;
constexpr int64_t kInvoiceType = 2;  // "FV"

std::string InvoiceIds() {
  return "ID_DOKUMENTU_HANDLOWEGO between " + kv::SqlLiteral(kFirstInvoice) + " and " +
         kv::SqlLiteral(kFirstInvoice + kInvoices - 1);
}

bool AddMarkedInvoice(int32_t id) {
  return kv::bench::AddBenchDocument(id, kInvoiceType, "FV/" + std::to_string(id) + "/2024", kLines) &&
         kv::bench::PaidInCash(id) &&
         ExecClosed("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 4, " + kv::SqlLiteral(id) + ", 1)");
}

class GroupFixture {
 public:
  GroupFixture() : warehouse_(kLines + 10), host_(warehouse_.path()) {
    ok_ = kv::bench::ReceiptBenchHost::UseMainRoadPrinter() && ExecClosed("delete from zaznaczone where uzycie = 4");
    for (int i = 0; ok_ && i < kInvoices; ++i) ok_ = AddMarkedInvoice(kFirstInvoice + i);
    host_.Start();
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return warehouse_.path(); }

  // The invoices as they stood before their first receipts.
  static bool Unprinted() {
    return ExecClosed("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0, NUMER_PARAGONU = '' where " + InvoiceIds());
  }

 private:
  kv::bench::BenchWarehouse warehouse_;
  kv::bench::ReceiptBenchHost host_;
  bool ok_ = false;
};

// One group of the hundred, its statements logged; true when every invoice was printed.
bool PrintGroup(std::vector<std::string>& statements) {
  if (!GroupFixture::Unprinted()) return false;
  kv::ClearStatementLog();
  kv::EnableStatementLog(true);
  FPRNFROMDOCH(0);
  kv::EnableStatementLog(false);
  statements = kv::StatementLog();
  return kv::FUNCSQL("select count(*) from DOKUMENT_HANDLOWY where FISKALNY_OK = 1 and " + InvoiceIds()) ==
         std::to_string(kInvoices);
}

void BM_GroupOf100Invoices(benchmark::State& state) {
  GroupFixture fixture;
  kv::tk::Session session;  // nobody answers: the wait dialogs close by themselves
  session.SetIdleLimit(std::chrono::seconds(30));
  std::vector<std::string> statements;
  if (!fixture.ok() || !PrintGroup(statements)) {
    state.SkipWithError("the hundred invoices were not seeded and printed");
    return;
  }
  kv::bench::BareSql bare(fixture.path(), statements, &GroupFixture::Unprinted);
  kv::bench::RunRounds(state, {"group", [&] { return PrintGroup(statements); }},
                       {"sql", [&] { return bare.Pass(); }});
  state.counters["receipt_ms"] = state.counters["group_ms"] / kInvoices;
  state.counters["receipt_sql_ms"] = state.counters["sql_ms"] / kInvoices;
  state.counters["receipt_wall_ms"] = state.counters["group_wall_ms"] / kInvoices;
  state.counters["receipt_sql_wall_ms"] = state.counters["sql_wall_ms"] / kInvoices;
}
BENCHMARK(BM_GroupOf100Invoices)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
