#pragma once
// The attempts of each step fault, kept in the state file beside the device: a fault that
// strikes once stays spent across bindings, processes and restarts of kvprinterd, so the next
// attempt of the same document goes through.
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/printer/sim/db.h"
#include "platform/printer/sim/settings.h"

namespace kv::printer {

// Counts an attempt of the step against every fault set for it and answers the kind of the
// first that strikes now. line is the bill's line number for FaultStep::Item, else unused.
std::optional<FaultKind> StrikeAt(Db& db, const std::vector<StepFault>& faults, FaultStep step, int line = 0);
// Drops the counts of faults no longer set, so a fault set again later strikes again.
void PruneFaultCounts(Db& db, const std::vector<StepFault>& faults);
// Drops every count: the faults of the settings are armed afresh.
void ForgetFaultCounts(const std::filesystem::path& stateDir);

}  // namespace kv::printer
