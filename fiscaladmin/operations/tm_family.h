#pragma once
// The device operations of the TM printers (types 205, 210, 211, 212, 217, 236).
#include <array>
#include <string>

#include "common/fprn_records.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv::admin {

const OpsFamily& TmFamily();
// The family's read-out: software, numbers, user labels, counters, the rates A-F, the fiscal
// module, the printing mechanism and the state after a power failure.
std::string TmStatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates);

}  // namespace kv::admin
