// Stored documents of 10, 100 and 250 lines through XPRINTFISCALBILL, as the host prints them:
// every line a distinct article, its unit either the company's shared one or the article's own
// (the positions statement matches units by their texts). The seeded host
// database, the library started, the cashier confirming the due in the payment window, the
// simulated printer with its pacing off behind the local server or behind kvprinterd on
// loopback, the toolkit's timers on a clock that jumps.
//
// Against the SQL of the receipt run alone, in interleaved rounds (every statement the receipt
// sent, read to its last row, and the runtime's own look-ups it made: the configuration values,
// the VAT rates of the items and the fetches of the document). Times are the CPU of the whole
// process, the printer's threads included, and kvprinterd's where it serves the printer.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_daemon.h"
#include "bench/support/bench_receipts.h"
#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_stored.h"
#include "platform/toolkit/session.h"

namespace {

using kv::bench::ExecClosed;
using kv::bench::kBenchVatCodes;

constexpr int kMaxLines = 250;
constexpr int32_t kDocument = kv::bench::kStoredDocument;

class Fixture {
 public:
  Fixture(int lines, bool ownUnits, bool remote) : warehouse_(kMaxLines + 10), host_(warehouse_.path()), lines_(lines) {
    ok_ = kv::bench::SeedStoredDocument(lines, ownUnits) && (!remote || ServeRemotely());
    host_.Start();
  }
  bool ok() const { return ok_; }
  int lines() const { return lines_; }
  // The CPU of the receipt's side: this process's, and kvprinterd's when it serves the printer.
  double ReceiptCpu() const {
    return kv::bench::ProcessCpuSeconds() + (daemon_ ? kv::bench::ProcessCpuSeconds(daemon_->Pid()) : 0.0);
  }

  static bool Reset() { return kv::bench::ResetStoredDocument(); }

 private:
  // The desk's printer served by kvprinterd on loopback, as a remote workstation's is.
  bool ServeRemotely() {
    const std::filesystem::path state = std::filesystem::path(warehouse_.path()).parent_path() / "printerd";
    std::filesystem::create_directories(state);
    daemon_ = std::make_unique<kv::bench::Daemon>(KV_PRINTERD_PATH, state);
    return !daemon_->Port().empty() &&
           ExecClosed("update ECR set MODEM = 2, ADRES_IP = '127.0.0.1', NO_MASTER = " + daemon_->Port() +
                      " where ID_ECR = 1");
  }

  kv::bench::BenchWarehouse warehouse_;
  kv::bench::ReceiptBenchHost host_;
  std::unique_ptr<kv::bench::Daemon> daemon_;
  int lines_;
  bool ok_ = false;
};

// The SQL of one receipt, run alone; the rates kept for its length as the receipt keeps them.
void ReplaySql(const std::vector<std::string>& statements, int lines) {
  const kv::VatRateScope rates;
  for (const std::string& s : statements) {
    kv::EXECSQL(s);
    while (kv::NextSqlRow()) {
    }
    kv::CLOSESQL();
  }
  for (const char* key : {"DrukParagZaliczka", "DrukIdentyfNaParag"}) kv::POBIERZPARAMKONF(key, "s");
  kv::POBIERZPARAMKONF("OknoReszty", "u");
  kv::POBIERZPARAMKONF("RozDokGot", "s");
  for (int i = 0; i < lines; ++i) benchmark::DoNotOptimize(kv::POBIERZSTAWKEVAT(kBenchVatCodes[i % 4]));
  for (int fetch = 0; fetch < 2; ++fetch) kv::receipt::FetchDocument(kDocument);
}

// One receipt of the document, the cashier confirming the due; its statements are logged.
bool PrintReceipt(kv::tk::Session& session, std::vector<std::string>& statements) {
  Fixture::Reset();
  return kv::bench::PrintLogged(session, statements, [] { return XPRINTFISCALBILL(0, kDocument) == 1; });
}

// Arguments: the lines, 1 for units of the articles' own, and 1 for the printer behind kvprinterd.
void BM_StoredReceipt(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)), state.range(1) == 1, state.range(2) == 1);
  kv::tk::Session session;
  std::vector<std::string> statements;
  if (!kv::bench::ReadyForRounds(state, fixture.ok(), session, [&] { return PrintReceipt(session, statements); }))
    return;
  kv::bench::RunRounds(state,
                       {"receipt", [&] { return PrintReceipt(session, statements); },
                        [&] { return fixture.ReceiptCpu(); }},
                       {"sql", [&] {
                          Fixture::Reset();
                          ReplaySql(statements, fixture.lines());
                          return true;
                        }});
}
BENCHMARK(BM_StoredReceipt)
    ->ArgNames({"lines", "own_units", "remote"})
    ->ArgsProduct({{10, 100, 250}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
