#pragma once
// The device operations of the TH printers (types 200-202, 206, 208, 209, 213-216, 218-223,
// 226, 227, 229, 230, 233-235, 238, 239, 241, 250-254, 257, 258, 262, 265).
#include <array>
#include <string>

#include "common/fprn_records.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv::admin {

const OpsFamily& ThFamily();
// The family's read-out with the rates A-F ("REZERWA" for every negative rate), and that of
// type 222 with the rates A-G ("ZWOLNIONA" for -1).
std::string ThStatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates);
std::string ThStatusText222(const FPRN_STATUS& status, const std::array<double, 8>& rates);

}  // namespace kv::admin
