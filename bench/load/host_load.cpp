/*
 * Runs worker threads that loop over a full article selection and, when due, a round of
 * write-backs, then verifies what they wrote. Start sets the database path and the globals before
 * it launches the threads; Run is each thread's loop and calls WriteBack. Each worker writes a PLU
 * range of its own and keeps its own figures, so the threads share only the stop flag and the pace
 * from this class. Stop raises the flag, joins the threads, and only then reads the workers,
 * compares their last round with the database and adds up the figures.
 */
#include "bench/load/host_load.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/exchange/exchange_records.h"
#include "devices/kvscan.h"
#include "platform/host/runtime/msgbox_recorder.h"

namespace kv::load {

namespace {
// Must not exceed 100, the distance between two workers' PLU ranges.
constexpr int kArticlesPerThread = 8;
constexpr uint32_t kFirstPlu = 800000;
constexpr size_t kErrorTextsKept = 5;

// The round is part of the name, so CheckLastWrites can tell the last write from an earlier one:
// PLU 800003 in round 2 is "Towar 800003 r2".
std::string ArticleName(uint32_t plu, int64_t round) {
  return "Towar " + std::to_string(plu) + " r" + std::to_string(round);
}
// A write-back tells its failure in a warning; the warnings are forgotten once read, so that
// they do not pile up.
std::string LastWarning() {
  const std::vector<RecordedBox> boxes = MessageBoxRecord().Boxes();
  MessageBoxRecord().Clear();
  return boxes.empty() ? FileError() : boxes.back().box.text;
}

}  // namespace

struct HostLoad::Worker {
  int index = 0;
  int64_t rounds = 0;  // write-back rounds done: each wrote every article of the thread once
  HostFigures figures;

  // Worker 3, article 5 gives 800000 + 300 + 5 = 800305.
  uint32_t Plu(int i) const { return kFirstPlu + static_cast<uint32_t>(index * 100 + i); }
  // Each error is counted, but only the first texts are kept, so a long failing run does not grow
  // the memory.
  void Error(const std::string& text) {
    ++figures.errors;
    if (figures.errorTexts.size() < kErrorTextsKept) figures.errorTexts.push_back(text);
  }
};

HostLoad::HostLoad(std::string database, int threads, HostPace pace)
    : database_(std::move(database)), pace_(pace), workers_(threads) {
  for (size_t i = 0; i < workers_.size(); ++i) workers_[i].index = static_cast<int>(i);
}

// Stop empties threads_, so this acts only when it was not called; destroying a joinable
// std::thread would end the process.
HostLoad::~HostLoad() {
  if (!threads_.empty()) Stop();
}

void HostLoad::Start() {
  SetDatabasePath(database_);
  HostGlobals globals;
  globals.ID_FIRMY = globals.ID_MAGAZYNU = globals.ID_UZYTKOWNIKA = globals.ID_KASY = 1;
  SetHostGlobals(globals);
  // The threads hold references into workers_, so the vector must not be resized while they run.
  for (Worker& w : workers_) threads_.emplace_back([this, &w] { Run(w); });
}

void HostLoad::Run(Worker& w) {
  auto nextWriteBack = std::chrono::steady_clock::now();
  // The flag is looked at once per pass, so a round of write-backs that has begun is finished
  // before the thread ends.
  while (!stop_.load()) {
    ECR_PLU plu{};
    ART_PLU art{};
    const int32_t count = ART_SELECTALL();
    int32_t got = 0;
    for (int32_t i = 0; i < count; ++i) got += ART_GETITEM(&art, &plu);
    ART_CLOSE();
    ++w.figures.selections;
    w.figures.rows += got;
    // An empty selection is an error too, not just a short one.
    if (count <= 0 || got != count) w.Error("selection: " + std::to_string(got) + " of " + std::to_string(count));
    if (std::chrono::steady_clock::now() >= nextWriteBack) {
      WriteBack(w);
      // Counted from the planned time, not from now: with 1000 ms and a round taking 2500 ms, the
      // rounds due at 1000 and 2000 follow without waiting for a new interval. With zero the test
      // above always holds.
      nextWriteBack += pace_.writeBackEvery;
    }
    std::this_thread::sleep_for(pace_.pause);
  }
  // Has to run on this thread, whose connection it closes.
  CloseThreadConnection();
}

// Every article of the thread written once, its name telling the round.
void HostLoad::WriteBack(Worker& w) {
  for (int i = 0; i < kArticlesPerThread; ++i) {
    ECR_PLU written{};
    ART_PLU into{};
    written.NPLU = w.Plu(i);
    PutCString(written.CBARCODE, "29" + std::to_string(1000000000 + written.NPLU));
    PutCString(written.CNAME, ArticleName(written.NPLU, w.rounds));
    written.NVAT = 23;
    // Cycles from 1.00 to 1.99: round 137 gives 1.37.
    written.NPRICE = 1 + static_cast<double>(w.rounds % 100) / 100;
    into.NID_KAT = into.NID_JED = into.NID_CENY = 1;
    const auto began = std::chrono::steady_clock::now();
    // Nonzero means success here, the reverse of EXECSQL.
    if (ART_INSERTPLU(&into, &written) != 0) {
      ++w.figures.writeBacks;
      continue;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    w.Error("write-back of PLU " + std::to_string(written.NPLU) + " (round " + std::to_string(w.rounds) + ", " +
            std::to_string(took.count()) + " ms): " + LastWarning());
  }
  // Advances even if some writes failed, so a failure in the final round shows up again in
  // CheckLastWrites.
  ++w.rounds;
}

// Returns the first mismatch, or an empty string if all is well or no round was finished. The last
// round written is rounds - 1.
std::string HostLoad::CheckLastWrites(const Worker& w) {
  for (int i = 0; i < kArticlesPerThread && w.rounds > 0; ++i) {
    const std::string query = "select NAZWA from ARTYKUL where ID_MAGAZYNU = 1 and PLU = " + SqlLiteral(int64_t{w.Plu(i)});
    if (EXECSQL(query) != 0) return "the check's query: " + FileError();
    std::string name;
    int rows = 0;
    // Reads to the end to count the rows, as a duplicate PLU is a failure as well.
    while (NextSqlRow()) {
      name = std::string(VAX().Column(1));
      ++rows;
    }
    CLOSESQL();
    const std::string expected = ArticleName(w.Plu(i), w.rounds - 1);
    if (rows != 1 || TrimRight(name) != expected)
      return "PLU " + std::to_string(w.Plu(i)) + ": " + std::to_string(rows) + " rows, \"" + name + "\", not \"" +
             expected + "\"";
  }
  return {};
}

HostFigures HostLoad::Stop() {
  // Set before the first join, so all threads wind down together.
  stop_ = true;
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  HostFigures all;
  for (Worker& w : workers_) {
    // Comes before the sums, so that a lost write is included in the errors.
    if (std::string lost = CheckLastWrites(w); !lost.empty()) w.Error("last write: " + lost);
    all.selections += w.figures.selections;
    all.rows += w.figures.rows;
    all.writeBacks += w.figures.writeBacks;
    all.errors += w.figures.errors;
    for (const std::string& t : w.figures.errorTexts)
      if (all.errorTexts.size() < kErrorTextsKept) all.errorTexts.push_back(t);
  }
  return all;
}

}  // namespace kv::load
