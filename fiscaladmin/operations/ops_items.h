#pragma once
// The short forms the family descriptors write their items and actions with.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/fprn_codes.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv::admin::items {

namespace J = FPrnJobCode;
namespace R = FPrnReportKind;
namespace P = FPrnPrintoutKind;
using D = OpsDialog;
using S = OpsSet;
using Run = OpsRunner;

inline OpsItem Item(int32_t value, std::vector<std::string> lines, std::vector<OpsAction> actions) {
  return {value, std::move(lines), false, true, std::move(actions)};
}
// Stands disabled and does nothing.
inline OpsItem Disabled(int32_t value, std::vector<std::string> lines) { return {value, std::move(lines), false, false, {}}; }

inline OpsAction Report(uint32_t kind, D dialog = D::None, std::vector<S> sets = {S::ReportType}) {
  return {.dialog = dialog, .kind = kind, .after = std::move(sets), .runner = Run::Report};
}
inline OpsAction Job(int32_t job) { return {.runner = Run::Job, .job = job}; }
// Programming sub-code n, the whole record sent.
inline OpsAction Pgm(D dialog, int32_t subcode, std::vector<uint32_t> types = {}, std::vector<S> sets = {}) {
  return {.types = std::move(types), .dialog = dialog, .after = std::move(sets), .runner = Run::Pgm,
          .job = J::kPgmFirst - 1 + subcode};
}
// An amount asked and printed with the record's kind.
inline OpsAction Amount(uint32_t kind, std::vector<S> sets = {S::PrintoutType, S::PrintoutAmount}) {
  return {.dialog = D::Amount, .kind = kind, .after = std::move(sets), .runner = Run::Printout};
}

}  // namespace kv::admin::items
