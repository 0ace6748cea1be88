#pragma once
// Whether a receipt whose end of bill failed was printed. The printer's counter of closed
// fiscal documents (FPRN_STATUS.NNOBILL) is read before the bill opens and again after the
// failure; an open bill is told by the answer to a cancel, never by status bits, which differ
// by printer family. Every receipt that ends a bill decides through here.
#include <chrono>
#include <cstdint>
#include <optional>

#include "fiscal/device/fprn_class.h"

namespace kv::receipt {

enum class ReceiptOutcome { Printed, NotPrinted, Unknown };

// What the cancel that probes for an open bill answered.
enum class OpenBillProbe {
  Cancelled,  // a bill was open, and is cancelled now
  NoBill,     // the printer has no open bill
  NoAnswer,   // the printer could not be asked
};

// The rule itself: the counter before the bill (nullopt: it could not be read), the counter
// now (nullopt: the printer cannot be asked) and the probe's answer (nullopt: not probed).
ReceiptOutcome DecideOutcome(std::optional<uint32_t> before, std::optional<uint32_t> after,
                             std::optional<OpenBillProbe> probe);

// True when the counters alone leave the probe worth making: both known, moved by 0 or 1.
bool ProbeDecides(std::optional<uint32_t> before, std::optional<uint32_t> after);

// The printer's counter now, through the receipt's unseen status read inside the caller's
// binding; a printer that does not answer is asked again, a second apart, for as many tries
// as the settings give (FiscalStatusTries in the settings' [Fiscal] section, 5 by default).
std::optional<uint32_t> ReadClosedCount(FPrnClass& device, int32_t tries = 1);
int32_t StatusTriesAfterFailure();
// How long one read may take before it is broken off and counts as failed
// (FiscalStatusSeconds in [Fiscal], 10 by default).
std::chrono::milliseconds StatusReadLimit();

// The cancel as a probe: only when a bill of this receipt may be open.
OpenBillProbe ProbeOpenBill(FPrnClass& device);

// What was printed since the counter stood at before: reads the counter (tries as
// ReadClosedCount), probes when that can decide, and answers by the rule.
ReceiptOutcome OutcomeSince(FPrnClass& device, std::optional<uint32_t> before, int32_t tries);

// Whether the printer serves several desks (a printer server on the network): another desk's
// bill may be the one open on it.
bool PrinterShared(const FPrnClass& device);

// What the counter alone tells of a receipt on a shared printer, where no cancel may probe
// (it could end another desk's open bill): moved by one is no proof, since another desk may
// have closed it; unchanged proves ours was not closed, though our bill may still be open.
enum class SharedCount { Unchanged, Unknown };
SharedCount CountOnSharedPrinter(FPrnClass& device, std::optional<uint32_t> before);

// After a failed end of bill (job 3, or a whole bill in one job): OutcomeSince with the tries
// the settings give for a printer that may be coming back.
ReceiptOutcome OutcomeAfterFailedEnd(FPrnClass& device, std::optional<uint32_t> before);

}  // namespace kv::receipt
