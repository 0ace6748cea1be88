#pragma once
// The device operations of the F6 printers (types 203, 204, 231, 232, 237, 240, 255, 259, 260).
#include <array>
#include <string>

#include "common/fprn_records.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv::admin {

const OpsFamily& F6Family();
// The read-out of every type but 237 (which has the short one): the model by NFPRNTYPE, the
// rates A-F, and the fiscal module, the printer, the display and the drawers by their bits.
std::string F6StatusText(const FPRN_STATUS& status, const std::array<double, 8>& rates);

}  // namespace kv::admin
