/*
 * Decides from counters in the database whether a configured fault hits this attempt of a step.
 * StrikeAt counts the attempt against each matching fault in one transaction and compares the new
 * count with the fault's threshold. PruneFaultCounts and ForgetFaultCounts delete rows, after
 * which counting starts again at 1.
 */
#include "platform/printer/sim/fault_counts.h"

#include <algorithm>

#include "platform/printer/sim/printer.h"

namespace kv::printer {
namespace {

// The attempts counted so far, this one included.
int64_t CountAttempt(Db& db, const std::string& spec) {
  Stmt add = db.Prepare(
      "INSERT INTO fault_count(spec, attempts) VALUES(?, 1) "
      "ON CONFLICT(spec) DO UPDATE SET attempts = attempts + 1 RETURNING attempts");
  add.Bind(1, spec);
  return add.Step() ? add.Int(0) : 1;
}

}  // namespace

std::optional<FaultKind> StrikeAt(Db& db, const std::vector<StepFault>& faults, FaultStep step, int line) {
  bool any = std::any_of(faults.begin(), faults.end(), [&](const StepFault& f) { return f.step == step; });
  if (!any) return std::nullopt;
  Transaction tx(db);
  std::optional<FaultKind> strike;
  for (const StepFault& f : faults) {
    if (f.step != step) continue;
    // An item fault names its line; its attempts are those of that line.
    if (step == FaultStep::Item && line != f.n) continue;
    // With n = 2 a one-time fault strikes at count 2 and lets attempt 3 pass, while an always
    // fault strikes from 2 onward. For items n is the line number, so the threshold is 1.
    int64_t threshold = step == FaultStep::Item ? 1 : f.n;
    int64_t attempts = CountAttempt(db, f.spec);
    bool strikes = f.always ? attempts >= threshold : attempts == threshold;
    // Later matching faults are still counted after the first strike, so no count depends on their
    // order.
    if (strikes && !strike) strike = f.kind;
  }
  tx.Commit();
  return strike;
}

void PruneFaultCounts(Db& db, const std::vector<StepFault>& faults) {
  std::lock_guard guard(db.Lock());
  std::vector<std::string> gone;
  Stmt q = db.Prepare("SELECT spec FROM fault_count");
  while (q.Step()) {
    std::string spec = q.Text(0);
    bool set = std::any_of(faults.begin(), faults.end(), [&](const StepFault& f) { return f.spec == spec; });
    if (!set) gone.push_back(spec);
  }
  for (const std::string& spec : gone) {
    Stmt drop = db.Prepare("DELETE FROM fault_count WHERE spec = ?");
    drop.Bind(1, spec);
    drop.Run();
  }
}

void ForgetFaultCounts(const std::filesystem::path& stateDir) {
  std::filesystem::create_directories(stateDir);
  Db db(StateFile(stateDir));
  EnsureSchema(db);
  db.Exec("DELETE FROM fault_count");
}

}  // namespace kv::printer
