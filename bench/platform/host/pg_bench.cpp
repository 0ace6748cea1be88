// The host runtime on PostgreSQL, on databases of their own on the server of the tests
// (scripts/pg_cluster.sh: KORVEL_TEST_PG and the PG* variables; without it the benchmarks are
// skipped):
//  - a warehouse of 100,000 articles read through EXECSQL and the next-row step, every column
//    as text, against bare libpq stepping the same translated statement through the same kind
//    of cursor (declared WITH HOLD, fetched 1000 rows at a time), numbers printed as the host
//    prints them;
//  - the stored-document receipt of 250 lines through XPRINTFISCALBILL on PostgreSQL against
//    the same receipt on SQLite, each side on a connection that has printed it before.
// Times are the CPU of this process and of the server process of the side's connection, and
// the wall clock; the ratios are PostgreSQL's over its yardstick's.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_warehouse.h"
#include "bench/support/rounds.h"
#include "bench/support/bench_receipts.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "fiscal/module/kvfprn_main.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"
#include "platform/host/sql/values.h"
#include "platform/toolkit/session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoServer = "no PostgreSQL server: run the benchmark through scripts/pg_cluster.sh";

struct PgConnDeleter {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;
struct PgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// A database of its own on the server, with the host schema and the demo data of one warehouse;
// dropped at the end. The PG* variables name the server.
class ServerDatabase {
 public:
  ServerDatabase(const std::string& label, int articles) {
    const char* base = std::getenv("KORVEL_TEST_PG");
    if (!base || !*base) return;
    name_ = "kvbench_" + label + "_" + std::to_string(::getpid());
    if (!Admin("DROP DATABASE IF EXISTS " + name_) ||
        !Admin("CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0"))
      throw std::runtime_error("the benchmark's database cannot be made: " + error_);
    address_ = "postgresql:///" + name_;
    kv::hostdb::RegisterHostObjects();
    std::unique_ptr<kv::sql::Connection> db = kv::sql::OpenPostgres(address_, &error_);
    kv::hostdb::DemoOptions options;
    options.articleCount = articles;
    options.secondWarehouseShare = 0;
    options.documents = false;
    if (!db || !kv::hostdb::ApplyPostgresSchema(*db, error_) || !kv::hostdb::GenerateDemoData(*db, options, error_))
      throw std::runtime_error("demo data: " + error_);
  }
  ~ServerDatabase() {
    if (!name_.empty()) Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  ServerDatabase(const ServerDatabase&) = delete;
  ServerDatabase& operator=(const ServerDatabase&) = delete;

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  bool Admin(const std::string& statement) {
    PgConn conn(PQconnectdb(std::getenv("KORVEL_TEST_PG")));
    if (PQstatus(conn.get()) != CONNECTION_OK) return error_ = PQerrorMessage(conn.get()), false;
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    PgResult r(PQexec(conn.get(), statement.c_str()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return error_ = PQerrorMessage(conn.get()), false;
    return true;
  }

  std::string name_, address_, error_;
};

// The server process of the calling thread's runtime connection.
pid_t RuntimeBackend() {
  const std::string pid = [] {
    std::string value;
    if (kv::EXECSQL("select pg_backend_pid()") == 0 && kv::NextSqlRow()) value = std::string(kv::VAX().Column(1));
    kv::CLOSESQL();
    return value;
  }();
  return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
}

// ---- 100,000 articles: EXECSQL and the next-row step against bare libpq

constexpr int kArticles = 100000;
constexpr const char* kStatement = "select * from ARTYKUL with (nolock) where ID_MAGAZYNU = 1";
constexpr int kFetchRows = 1000;

bool ReadAllThroughRuntime() {
  if (kv::EXECSQL(kStatement) != 0) return false;
  kv::ResultFile& vax = kv::VAX();
  const int columns = vax.ColumnCount();
  std::size_t bytes = 0;
  int rows = 0;
  for (; kv::NextSqlRow(); ++rows)
    for (int k = 1; k <= columns; ++k) bytes += vax.Column(k).size();
  kv::CLOSESQL();
  benchmark::DoNotOptimize(bytes);
  return rows == kArticles;
}

// The translated statement through a cursor of bare libpq, each cell's text as the server sent
// it, a number's as the host prints it.
class BareLibpq {
 public:
  explicit BareLibpq(const std::string& address) : conn_(PQconnectdb(address.c_str())) {
    if (PQstatus(conn_.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_.get()));
    const kv::sql::Translation translation = kv::sql::Translate(kStatement, kv::sql::Dialect::Postgres);
    if (!translation.ok() || translation.statements.size() != 1)
      throw std::runtime_error("the statement does not translate");
    declare_ = "DECLARE bare NO SCROLL CURSOR WITH HOLD FOR " + translation.statements[0].sql +
               "; FETCH FORWARD " + std::to_string(kFetchRows) + " FROM bare";
  }
  pid_t Backend() const { return PQbackendPID(conn_.get()); }

  bool ReadAll() {
    PgResult batch(PQexec(conn_.get(), declare_.c_str()));
    std::size_t bytes = 0;
    int rows = 0;
    char number[kv::sql::kNumberChars];
    while (PQresultStatus(batch.get()) == PGRES_TUPLES_OK) {
      const int count = PQntuples(batch.get()), columns = PQnfields(batch.get());
      for (int row = 0; row < count; ++row, ++rows)
        for (int k = 0; k < columns; ++k) bytes += Cell(batch.get(), row, k, number).size();
      if (count < kFetchRows) break;
      batch.reset(PQexec(conn_.get(), "FETCH FORWARD 1000 FROM bare"));
    }
    PgResult closed(PQexec(conn_.get(), "CLOSE bare"));
    benchmark::DoNotOptimize(bytes);
    return rows == kArticles;
  }

 private:
  static std::string_view Cell(const PGresult* r, int row, int column, char* buf) {
    if (PQgetisnull(r, row, column)) return {};
    const char* text = PQgetvalue(r, row, column);
    const Oid type = PQftype(r, column);
    if (type == 700 || type == 701 || type == 1700) return kv::sql::FormatReal(std::strtod(text, nullptr), buf);
    return {text, static_cast<std::size_t>(PQgetlength(r, row, column))};
  }

  PgConn conn_;
  std::string declare_;
};

void BM_PgExecsqlNextRowAgainstLibpq(benchmark::State& state) {
  if (!std::getenv("KORVEL_TEST_PG")) {
    state.SkipWithError(kNoServer);
    return;
  }
  ServerDatabase warehouse("articles", kArticles);
  kv::SetDatabasePath(warehouse.address());
  const pid_t runtimeServer = RuntimeBackend();
  BareLibpq bare(warehouse.address());
  const pid_t bareServer = bare.Backend();
  kv::bench::Side runtime{"runtime", ReadAllThroughRuntime,
                          [&] { return kv::bench::ProcessCpuSeconds() + kv::bench::ProcessCpuSeconds(runtimeServer); }};
  kv::bench::Side libpq{"libpq", [&] { return bare.ReadAll(); },
                        [&] { return kv::bench::ProcessCpuSeconds() + kv::bench::ProcessCpuSeconds(bareServer); }};
  kv::bench::RunRounds(state, runtime, libpq);
  state.SetItemsProcessed(state.iterations() * kArticles);
  kv::CloseThreadConnection();
  kv::SetDatabasePath({});
}
BENCHMARK(BM_PgExecsqlNextRowAgainstLibpq)->Unit(benchmark::kMillisecond)->Iterations(15);

// ---- the stored-document receipt of 250 lines: PostgreSQL against SQLite

constexpr int kLines = 250;

// The library started over the process's database, the printer's state in a folder of its own,
// the toolkit's timers on a clock that jumps.
class ReceiptDesk {
 public:
  explicit ReceiptDesk(const fs::path& dir) {
    kv::bench::SetUpReceiptDesk(dir);
    kvfprnInit(&hostError_, &hostIni_);
    kv::tk::SetClock(&clock_);
    session_.SetIdleLimit(std::chrono::seconds(30));
  }
  ~ReceiptDesk() {
    kv::tk::SetClock(nullptr);
    kv::CloseThreadConnection();
    kv::SetDatabasePath({});
  }
  ReceiptDesk(const ReceiptDesk&) = delete;
  ReceiptDesk& operator=(const ReceiptDesk&) = delete;

  // The document printed afresh, the cashier confirming the due.
  bool Print() {
    kv::bench::ResetStoredDocument();
    session_.Add(kv::tk::Script().Window("Zatwierdzenie paragonu").Press("F10"));
    return XPRINTFISCALBILL(0, kv::bench::kStoredDocument) == 1;
  }

 private:
  kv::ErrorClass hostError_;
  kv::IniClass hostIni_;
  kv::tk::TestClock clock_;
  kv::tk::Session session_;
};

void BM_PgStoredReceiptAgainstSqlite(benchmark::State& state) {
  if (!std::getenv("KORVEL_TEST_PG")) {
    state.SkipWithError(kNoServer);
    return;
  }
  kv::bench::BenchWarehouse sqlite(kLines + 10);
  ServerDatabase postgres("receipt", kLines + 10);
  for (const std::string& path : {sqlite.path(), postgres.address()}) {
    kv::SetDatabasePath(path);
    if (!kv::bench::SeedStoredDocument(kLines, false)) {
      state.SkipWithError(("the document cannot be stored: " + kv::FileError()).c_str());
      return;
    }
  }
  ReceiptDesk desk(fs::path(sqlite.path()).parent_path());
  // Each side on its own database, on a connection that has printed the receipt before.
  pid_t server = 0;
  bool warm = true;
  auto onto = [&](const std::string& path) {
    kv::SetDatabasePath(path);
    warm = desk.Print() && warm;
    server = path == postgres.address() ? RuntimeBackend() : 0;
  };
  kv::bench::Side pg{"postgres", [&] { return warm && desk.Print(); },
                     [&] { return kv::bench::ProcessCpuSeconds() + kv::bench::ProcessCpuSeconds(server); },
                     [&] { onto(postgres.address()); }};
  kv::bench::Side lite{"sqlite", [&] { return warm && desk.Print(); }, [] { return kv::bench::ProcessCpuSeconds(); },
                       [&] { onto(sqlite.path()); }};
  kv::bench::RunRounds(state, pg, lite);
}
BENCHMARK(BM_PgStoredReceiptAgainstSqlite)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
