// The document being issued at the till: a 250-line document through PRINTFISCALBILL, the
// cashier accepting the proposed payment, against the bare SQL of the statements it sent (the
// selects on the yardstick's own handle, the approval and the receipt number through the host's
// procedures, which only the runtime has), in interleaved rounds; and XPOS_PRINTITEM per line
// on an open bill. The simulated printer behind the local server with its pacing off, the
// toolkit's timers on a clock that jumps.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/bench_receipts.h"
#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/kvfprn.h"
#include "fiscal/receipts/approval.h"
#include "fiscal/receipts/document.h"
#include "platform/toolkit/session.h"

namespace {

using kv::bench::ExecClosed;

constexpr int kLines = 250;
constexpr int32_t kDocument = 600;

class IssuedFixture {
 public:
  IssuedFixture() : warehouse_(kLines + 10), host_(warehouse_.path()) {
    ok_ = kv::bench::ReceiptBenchHost::UseMainRoadPrinter() &&
          kv::bench::AddBenchDocument(kDocument, 1, "PA/600/2024", kLines);
    host_.Start();
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return warehouse_.path(); }

  // The document being issued as the sales window holds it, before its receipt.
  static bool Hold() {
    kv::receipt::SetLastApprovedDocId(0);
    if (!ExecClosed("update DOKUMENT_HANDLOWY set ZATWIERDZONY = 0, FISKALNY_OK = 0, NUMER_PARAGONU = '', "
                    "DOK_ZABLOKOWANY = 0 where ID_DOKUMENTU_HANDLOWEGO = " + kv::SqlLiteral(kDocument)))
      return false;
    kv::TableFile& type = kv::TYP_DOKUMENTU_HANDLOWEGO();
    if (!type.IsOpen() && !type.Open()) return false;
    type.Record().SetLong("ID_TYPU", 1);
    return type.Fetch("TDH:PK_TYP_DOKUMENTU_HANDLOWEGO") && kv::receipt::FetchDocument(kDocument);
  }

 private:
  kv::bench::BenchWarehouse warehouse_;
  kv::bench::ReceiptBenchHost host_;
  bool ok_ = false;
};

bool PrintIssued(kv::tk::Session& session, std::vector<std::string>& statements) {
  if (!IssuedFixture::Hold()) return false;
  return kv::bench::PrintLogged(session, statements, [] { return PRINTFISCALBILL(0, 0) == 1; });
}

void BM_IssuedReceipt250(benchmark::State& state) {
  IssuedFixture fixture;
  kv::tk::Session session;
  std::vector<std::string> statements;
  if (!kv::bench::ReadyForRounds(state, fixture.ok(), session, [&] { return PrintIssued(session, statements); }))
    return;
  kv::bench::BareSql bare(fixture.path(), statements, &IssuedFixture::Hold);
  kv::bench::RunRounds(state, {"receipt", [&] { return PrintIssued(session, statements); }},
                       {"sql", [&] { return bare.Pass(); }});
}
BENCHMARK(BM_IssuedReceipt250)->Unit(benchmark::kMillisecond)->Iterations(12);

// One more line on the open bill of a point-of-sale window.
void BM_XPosPrintItem(benchmark::State& state) {
  IssuedFixture fixture;
  kv::tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(30));
  BILL_ITEM line{};
  kv::PutCString(line.CNAME, "Pozycja 1");
  kv::PutCString(line.CUNIT, "szt.");
  line.NVAT = 23;
  line.NPRICE = line.NXPRICE = line.NBRUTTO = line.NXBRUTTO = 3.99;
  line.NQUANTITY = 1;
  if (!fixture.ok() || !IssuedFixture::Hold() || XPOS_PRINTITEM(0, &line, 1) != 1) {
    state.SkipWithError("no bill could be opened");
    return;
  }
  for (auto _ : state)
    if (XPOS_PRINTITEM(0, &line, 0) != 1) {
      state.SkipWithError("a line was not printed");
      break;
    }
  XPOS_CANCELBILL(0, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XPosPrintItem)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
