#pragma once
// The device operations of the CDF printers (types 242-249, 261, 263, 264).
#include <array>
#include <string>

#include "common/fprn_records.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv::admin {

const OpsFamily& CdfFamily();
// The status read-out of the family: the device, the clock, the last receipt and the rates A-G.
std::string CdfStatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates);

}  // namespace kv::admin
