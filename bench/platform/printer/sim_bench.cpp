// One receipt as the stored-document road sends it (status read, open bill with its lines, end
// of bill) on the simulated printer, pacing off: through the local server and through the
// remote service on loopback (served in this process, so its threads count too), each round
// paired with the bare SQL of the statements the device runs for that receipt. CPU is the
// process's, every thread of it (getrusage RUSAGE_SELF).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/decimal.h"
#include "common/drukor.h"
#include "common/fprn_codes.h"
#include "common/handles.h"
#include "common/telzor.h"
#include "common/text.h"
#include "platform/printer/net/remote_server.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/printer.h"

namespace {

// User and system time added together; 2 s and 250000 µs in a timeval become 2.25. The callers use
// the difference of two readings, not the value itself.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process id keeps two runs at the same time apart, and the name keeps apart the directories
// within one run. What an earlier use left under the same name is removed first, so the state file
// starts empty.
std::filesystem::path FreshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("kvsim-bench-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The end of the running job, told by the progress callback: no polling thread burns CPU.
class JobEnds {
 public:
  // The progress callback has no parameter for a caller's own object, so it finds the shared state
  // through this single instance.
  static JobEnds& Get() {
    static JobEnds ends;
    return ends;
  }
  // Progress codes that are not an end are passed over. For an end, the flag and the error are set
  // under one lock, so a waiter that sees the flag also sees the error that belongs to it.
  static void OnProgress(int32_t code, const char*, int32_t, int32_t value2) {
    if (!kv::FPrnProgressCode::IsEnd(code)) return;
    JobEnds& e = Get();
    {
      std::lock_guard lk(e.lock_);
      e.ended_ = true;
      e.error_ = code == kv::FPrnProgressCode::kDone ? 0 : value2;
    }
    // Told after the lock is released, so the woken thread does not run straight into a mutex
    // still held here.
    e.changed_.notify_all();
  }
  // Must come before the job is started. Without it the flag of the previous job would let Wait
  // return at once; called after the start, it could wipe out an end already told. The old error
  // may stay, because the next end overwrites it together with the flag.
  void Arm() {
    std::lock_guard lk(lock_);
    ended_ = false;
  }
  // The job's error, 0 when it went through.
  int Wait() {
    std::unique_lock lk(lock_);
    // The condition covers an end told before the wait began as well as a spurious wake-up. There
    // is no time limit, so call this only for a job that was accepted.
    changed_.wait(lk, [&] { return ended_; });
    return error_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
  int error_ = 0;
};

// The records of one receipt, used by both sides of a round and again in the following rounds. The
// server's calls get pointers into it, so it has to outlive the jobs.
struct Receipt {
  std::vector<BILL_ITEM> items;
  FPRN_BILLHEAD head{};
  BILL_TOTAL total{};
  FPRN_BILLEND end{};
};

Receipt MakeReceipt(int lines) {
  static const double kRates[] = {23, 8, 5, 0};
  Receipt r;
  kv::Decimal sum;
  for (int i = 0; i < lines; ++i) {
    BILL_ITEM item{};
    kv::PutCString(item.CNAME, "Artykuł numer " + std::to_string(i + 1));
    kv::PutCString(item.CUNIT, "szt");
    item.NVAT = kRates[i % 4];
    item.NPRICE = item.NXPRICE = 1.25 + i % 7;
    item.NQUANTITY = 2;
    item.NBRUTTO = item.NXBRUTTO = kv::RoundAmount(2 * (1.25 + i % 7));
    // The total is summed from the rounded line amounts in Decimal and turned into a double once,
    // after the loop, so that it agrees with the lines.
    sum += kv::Decimal::FromDouble(item.NXBRUTTO);
    r.items.push_back(item);
  }
  r.total.NTOTAL = r.total.NXTOTAL = r.total.NCASH = sum.ToDouble();
  kv::PutCString(r.total.CPAYMENT, "gotówka");
  kv::PutCString(r.total.CNOBILL, "PAR/1/2026");
  return r;
}

// Type 204 on port 1 is the printer whose row the bare SQL keeps under the key 'T204-C1'. The
// callback is registered once per process, and later calls reuse the handle.
FPRN_CONNECT MakeConnect() {
  FPRN_CONNECT c{};
  c.NTYPE = 204;
  c.NCOM = 1;
  static const kv::Handle32 progress = kv::RegisterHandle(reinterpret_cast<void*>(&JobEnds::OnProgress));
  c.PPROGRESSFUNC = progress;
  return c;
}

// The status call takes a callback for its result. The benchmark needs just the end of the job,
// which comes through the progress callback.
void Ignore(FPRN_STATUS*, FPRN_VAT*) {}

// A receipt through one server's calls; false when a job failed.
bool PrintReceipt(const FPrnServerCalls& calls, Receipt& r) {
  // The same connection record serves all three jobs. It may live on the stack because a started
  // job is waited for before the next one starts or the function returns.
  FPRN_CONNECT c = MakeConnect();
  // Arms, starts, then waits. If the start does not return 1 the wait is skipped, since no end
  // might ever be told.
  auto run = [&](auto start) {
    JobEnds::Get().Arm();
    return start() == 1 && JobEnds::Get().Wait() == 0;
  };
  // The order is that of a receipt, and && stops at the first failure: no bill is opened after a
  // failed status read, and none is ended that did not open.
  return run([&] { return calls.ReadStatus(&c, &Ignore); }) &&
         run([&] { return calls.OpenBill(&c, r.items.data(), static_cast<int32_t>(r.items.size()), &r.head); }) &&
         run([&] { return calls.EndBill(&c, &r.total, &r.end); });
}

// The statements the device runs for one receipt, prepared once on a connection opened as the
// simulator opens its own, each step committed where the device commits it.
class BareSql {
 public:
  // Expects a fresh directory, as the device row is put in with a plain INSERT.
  explicit BareSql(const std::filesystem::path& dir) {
    std::filesystem::path file = kv::printer::StateFile(dir);
    {
      // The simulator's own schema function makes the tables, so both sides work on the same
      // layout. The block closes this connection before the bare one is opened.
      kv::printer::Db db(file);
      kv::printer::EnsureSchema(db);
    }
    // NOMUTEX leaves out SQLite's lock on the connection, so it must not be used by two threads at
    // once.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open the bare state file");
    // The WAL mode is stored in the file, but synchronous belongs to the connection and has to be
    // set here. With WAL and NORMAL a commit does not sync the log each time, which weighs heavily
    // on the cost of the many small transactions below.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // Gives the first job a device row to read; SaveDevice replaces it later under the same key.
    Exec("INSERT INTO device(key, type, com, receipts, invoices, reports, printouts, vat, np_letter, "
         "special_letter, header, footer, clock_offset, cashier, cashier_no, till_no, line_feed, rounding, "
         "char_code, invoice_signature, cash, last_func, damage_time, power_fault, vat_changes, fiscal_date) "
         "VALUES('T204-C1',204,1,0,0,0,0,'23,8,5,0,-1,-2,-2,-2','G','F','\n\n','\n\n',0,'',0,1,0,0,0,0,0,0,'',0,0,'')");
  }
  ~BareSql() {
    // Statements go before the connection: sqlite3_close refuses to close while one is still
    // alive. A slot left null by a failed prepare does no harm here.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  BareSql(const BareSql&) = delete;
  BareSql& operator=(const BareSql&) = delete;

  // Follows the three jobs of PrintReceipt: status, open, end. The type is written ::Receipt
  // because inside the class this method hides the struct's name. A receipt of n lines makes n + 5
  // writing transactions: three call records that commit on their own, the bill, n lines and the
  // end. Ten lines make 15.
  void Receipt(const ::Receipt& r) {
    Job("read_status", std::string(sizeof(FPRN_CONNECT), '\0'));
    ReadBillOpen();
    // Zero bytes take the room of the connection record, so the logged blob has the length of the
    // call's records: connection, items, then head.
    std::string records(sizeof(FPRN_CONNECT), '\0');
    for (const BILL_ITEM& item : r.items) records.append(reinterpret_cast<const char*>(&item), sizeof item);
    records.append(reinterpret_cast<const char*>(&r.head), sizeof r.head);
    Job("open_bill", records);
    ReadBillOpen();
    // IMMEDIATE takes the write lock at the start and not at the first write inside the
    // transaction.
    Exec("BEGIN IMMEDIATE");
    Run(Use("INSERT INTO bill(key, head, opened) VALUES(?, ?, ?)"), [&](sqlite3_stmt* s) {
      BindKey(s);
      sqlite3_bind_blob(s, 2, &r.head, sizeof r.head, SQLITE_STATIC);
      sqlite3_bind_text(s, 3, "2026-01-01 12:00:00", -1, SQLITE_STATIC);
    });
    SaveDevice(1);
    Exec("COMMIT");
    // A transaction for each line, not one for the whole bill, so the commit cost grows with the
    // length of the receipt.
    for (size_t i = 0; i < r.items.size(); ++i) {
      Exec("BEGIN IMMEDIATE");
      Run(Use("INSERT INTO bill_item(key, seq, item) VALUES(?, ?, ?)"), [&](sqlite3_stmt* s) {
        BindKey(s);
        sqlite3_bind_int64(s, 2, static_cast<int64_t>(i));
        sqlite3_bind_blob(s, 3, &r.items[i], sizeof r.items[i], SQLITE_STATIC);
      });
      // Just the first line changes last_func, from the 1 saved at opening to 2; the end of the
      // bill saves 3. The key is the second parameter here, so BindKey, which fills the first,
      // does not fit.
      if (i == 0) Run(Use("UPDATE device SET last_func = ? WHERE key = ?"), [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, 2);
        sqlite3_bind_text(s, 2, "T204-C1", -1, SQLITE_STATIC);
      });
      Exec("COMMIT");
    }
    // assign drops the bytes of the opening call before the closing records are added.
    records.assign(sizeof(FPRN_CONNECT), '\0');
    records.append(reinterpret_cast<const char*>(&r.total), sizeof r.total);
    records.append(reinterpret_cast<const char*>(&r.end), sizeof r.end);
    Job("end_bill", records);
    ReadBillOpen();
    Exec("BEGIN IMMEDIATE");
    // Reads the whole bill back before closing it, so this part too grows with the number of
    // lines.
    Rows(Use("SELECT head FROM bill WHERE key = ?"));
    Rows(Use("SELECT item FROM bill_item WHERE key = ? ORDER BY seq"));
    Rows(Use("SELECT letter, gross FROM day_total WHERE key = ?"));
    // The first round inserts the four letters and later rounds add to them: after three rounds
    // each gross is 3,000,000. The read of day_total above thus finds no rows in the first round
    // and four afterwards.
    for (int64_t letter = 0; letter < 4; ++letter)
      Run(Use("INSERT INTO day_total(key, letter, gross) VALUES(?, ?, ?) "
              "ON CONFLICT(key, letter) DO UPDATE SET gross = gross + excluded.gross"),
          [&](sqlite3_stmt* s) {
            BindKey(s);
            sqlite3_bind_int64(s, 2, letter);
            sqlite3_bind_int64(s, 3, 1000000);
          });
    SaveDevice(3);
    // The number goes up with each receipt, so the rows of successive rounds differ in it.
    Run(Use("INSERT INTO receipt(key, no, invoice, total, system_no, at) VALUES(?,?,?,?,?,?)"), [&](sqlite3_stmt* s) {
      BindKey(s);
      sqlite3_bind_int64(s, 2, ++receipts_);
      sqlite3_bind_int64(s, 3, 0);
      sqlite3_bind_int64(s, 4, 100000);
      sqlite3_bind_text(s, 5, "PAR/1/2026", -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 6, "2026-01-01 12:00:00", -1, SQLITE_STATIC);
    });
    // Leaves no open bill under the key, so the next round can insert its head and number its
    // lines from 0 again. What does grow is one receipt row and three call_log rows a round.
    Run(Use("DELETE FROM bill_item WHERE key = ?"), [&](sqlite3_stmt* s) { BindKey(s); });
    Run(Use("DELETE FROM bill WHERE key = ?"), [&](sqlite3_stmt* s) { BindKey(s); });
    Exec("COMMIT");
  }

 private:
  // For statements without parameters. sqlite3_exec compiles its text on every call, so BEGIN and
  // COMMIT do not go through cache_.
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  // The reference points at the map's own slot, null on first use and filled by the prepare. With
  // 250 lines the bill_item insert is compiled once and then found by its text. The statement
  // still belongs to cache_; callers reset it but never finalize it.
  sqlite3_stmt* Use(const std::string& sql) {
    sqlite3_stmt*& stmt = cache_[sql];
    if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    return stmt;
  }
  // Works for statements whose first parameter is the key. The literal lives as long as the
  // program, so SQLite need not copy it.
  static void BindKey(sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "T204-C1", -1, SQLITE_STATIC); }
  template <class Bind>
  void Run(sqlite3_stmt* s, Bind bind) {
    // The callback binds with SQLITE_STATIC, so the bound memory has to stay unchanged until the
    // stepping is over.
    bind(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    // A statement must be reset before it can be bound again; the reset also ends its hold on a
    // read or write transaction.
    sqlite3_reset(s);
  }
  // Reads every column of every row, as the device copies what it reads.
  void Rows(sqlite3_stmt* s) {
    // The fault_count query has no parameter; SQLite answers this bind with an error code and the
    // query runs as it is.
    BindKey(s);
    while (sqlite3_step(s) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(s); ++i) benchmark::DoNotOptimize(sqlite3_column_blob(s, i));
    sqlite3_reset(s);
  }
  // Every job: the call written down, the fault counts looked over, the device row read.
  void Job(const char* op, const std::string& records) {
    // Called outside BEGIN and COMMIT, so the call record is committed by itself before the job's
    // own work starts.
    Run(Use("INSERT INTO call_log(pid, op, args, data) VALUES(?, ?, ?, ?)"), [&](sqlite3_stmt* s) {
      sqlite3_bind_int64(s, 1, getpid());
      sqlite3_bind_text(s, 2, op, -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 3, "count=0 arg=0", -1, SQLITE_STATIC);
      sqlite3_bind_blob(s, 4, records.data(), static_cast<int>(records.size()), SQLITE_STATIC);
    });
    Rows(Use("SELECT spec FROM fault_count"));
    Rows(Use("SELECT receipts, invoices, reports, printouts, vat, np_letter, special_letter, header, footer, "
             "clock_offset, cashier, cashier_no, till_no, line_feed, rounding, char_code, invoice_signature, cash, "
             "last_func, damage_time, power_fault, vat_changes, fiscal_date FROM device WHERE key = ?"));
  }
  void ReadBillOpen() {
    // ?1 stands in both subqueries, so one bind serves the two. The result is a single row even
    // without a bill, then with two zeros.
    Rows(Use("SELECT (SELECT count(*) FROM bill WHERE key = ?1), (SELECT count(*) FROM bill_item WHERE key = ?1)"));
  }
  // Rewrites the full row, replacing the one with the same key, although few of its values change
  // during a receipt.
  void SaveDevice(int64_t lastFunc) {
    Run(Use("INSERT OR REPLACE INTO device(key, type, com, receipts, invoices, reports, printouts, vat, np_letter, "
            "special_letter, header, footer, clock_offset, cashier, cashier_no, till_no, line_feed, rounding, "
            "char_code, invoice_signature, cash, last_func, damage_time, power_fault, vat_changes, fiscal_date) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        [&](sqlite3_stmt* s) {
          BindKey(s);
          int64_t ints[] = {204, 1, receipts_, 0, 0, 0};
          // Counts the parameters on from 2, after the key, so the binds must keep the order of
          // the column list: integers 2 to 7, texts 8 to 12, and so on to 26. A new column needs
          // its bind at the same place.
          int i = 2;
          for (int64_t v : ints) sqlite3_bind_int64(s, i++, v);
          for (const char* t : {"23,8,5,0,-1,-2,-2,-2", "G", "F", "\n\n", "\n\n"}) sqlite3_bind_text(s, i++, t, -1, SQLITE_STATIC);
          sqlite3_bind_int64(s, i++, 0);
          sqlite3_bind_text(s, i++, "", -1, SQLITE_STATIC);
          // Eight integers for parameters 15 to 22, from cashier_no to last_func, which is why
          // lastFunc comes at the end.
          for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}, lastFunc})
            sqlite3_bind_int64(s, i++, v);
          sqlite3_bind_text(s, i++, "", -1, SQLITE_STATIC);
          sqlite3_bind_int64(s, i++, 0);
          sqlite3_bind_int64(s, i++, 0);
          sqlite3_bind_text(s, i++, "01.01.2026", -1, SQLITE_STATIC);
        });
  }

  sqlite3* db_ = nullptr;
  // Keyed by the SQL text, so two texts that differ in a single space are prepared separately.
  std::map<std::string, sqlite3_stmt*> cache_;
  int64_t receipts_ = 0;
};

// Takes a copy because it sorts. 3, 1, 2 give 2; 4, 1, 3, 2 give 2.5, the mean of the middle two;
// an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds of one receipt on the server and one of its bare SQL, interleaved; the counters are
// medians: CPU per receipt (ms) of each side, and their ratio.
void MeasureRounds(benchmark::State& state, const FPrnServerCalls& calls, const std::filesystem::path& bareDir) {
  Receipt receipt = MakeReceipt(static_cast<int>(state.range(0)));
  // Lives through all rounds, so the first round alone pays for preparing the statements.
  BareSql bare(bareDir);
  std::vector<double> sim, sql, ratio;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    bare.Receipt(receipt);
    // Ends the SQL side and begins the server side, so nothing falls between the two. With 2 ms of
    // SQL and 5 ms on the server, the round's ratio is 2.5.
    double t1 = CpuSeconds();
    // A failed job leaves without counters; the caller still unbinds and removes the directories.
    if (!PrintReceipt(calls, receipt)) {
      state.SkipWithError("a job of the receipt failed");
      return;
    }
    double t2 = CpuSeconds();
    sql.push_back((t1 - t0) * 1e3);
    sim.push_back((t2 - t1) * 1e3);
    // A round in which the CPU clock did not move is left out of the ratios, which avoids dividing
    // by zero.
    if (t1 > t0) ratio.push_back((t2 - t1) / (t1 - t0));
  }
  state.counters["cpu_ms"] = Median(sim);
  state.counters["bare_sql_ms"] = Median(sql);
  // The median of the ratios taken round by round, which may differ from the ratio of the two
  // medians above.
  state.counters["ratio"] = Median(ratio);
  // Items are receipt lines, not receipts, which makes the three lengths comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReceiptLocal(benchmark::State& state) {
  auto dir = FreshDir("local");
  auto bareDir = FreshDir("local-bare");
  // Both variables are set before the bind. The bare SQL has a directory of its own, so the two
  // sides never wait for each other's lock on a state file.
  setenv("KV_PRINTER_STATE", dir.c_str(), 1);
  setenv("KV_PRINTER_PACE_MS", "0", 1);
  if (FPrnCreate(0) != 1) {
    state.SkipWithError("bind failed");
  } else {
    MeasureRounds(state, kv::kDrukorCalls, bareDir);
    // Undone only after a successful bind, and before the state directory is removed.
    FPrnDelete();
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(bareDir);
}

void BM_ReceiptRemote(benchmark::State& state) {
  auto dir = FreshDir("remote");
  auto bareDir = FreshDir("remote-bare");
  setenv("KV_PRINTER_PACE_MS", "0", 1);
  {
    kv::printer::net::RemoteOptions options;
    // The served state directory is passed as an option here, not through the environment as in
    // the local benchmark.
    options.stateDir = dir;
    kv::printer::net::RemoteServer server(options);
    server.Start();
    // Asked for after Start, and handed to the client as text.
    std::string port = std::to_string(server.Port());
    if (BindToServer("127.0.0.1", port.c_str()) != 1) {
      state.SkipWithError("bind failed");
    } else {
      MeasureRounds(state, kv::kTelzorCalls, bareDir);
      // The client lets go of its connection before the server is stopped.
      FreeBinding();
    }
    // Reached whether or not the bind worked. The block then destroys the server before its state
    // directory is deleted.
    server.Stop();
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(bareDir);
}

}  // namespace

int main(int argc, char** argv) {
  // Rounds enough for a steady median at each length, without growing the state file much.
  const std::pair<int, int> kLengths[] = {{10, 200}, {100, 60}, {250, 30}};
  // Registered at run time because the number of rounds depends on the length: two benchmarks at
  // three lengths, six in all.
  for (auto [lines, rounds] : kLengths) {
    // The reported time is the wall clock of a whole round, bare SQL included; the CPU figures of
    // each side are in the counters.
    benchmark::RegisterBenchmark("BM_ReceiptLocal", BM_ReceiptLocal)->Arg(lines)->Iterations(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReceiptRemote", BM_ReceiptRemote)->Arg(lines)->Iterations(rounds)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows; whatever is left over, such as a mistyped filter,
  // ends the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
