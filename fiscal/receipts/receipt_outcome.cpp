/*
 * Works out whether a bill was printed from two readings of the printer's closed-document counter
 * and the answer to a cancel. OutcomeSince takes the second reading, lets ProbeDecides say whether
 * a cancel can settle the matter, and passes all three values to DecideOutcome. A reading or
 * answer that is missing leads to Unknown, not to a guess.
 */
#include "fiscal/receipts/receipt_outcome.h"

#include <chrono>
#include <thread>

#include "common/fprn_codes.h"
#include "common/temra.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"

namespace kv::receipt {
namespace {

constexpr int32_t kDefaultStatusTries = 5;
constexpr int32_t kMaxStatusTries = 60;
constexpr auto kStatusRetryPause = std::chrono::seconds(1);
// A status read answers within a second or two; one that hangs is given up after this.
constexpr int32_t kDefaultStatusSeconds = 10;
constexpr int32_t kMaxStatusSeconds = 120;

// A whole number of the settings' [Fiscal] section, within 1 … most.
int32_t FiscalSetting(const char* key, int32_t byDefault, int32_t most) {
  IniClass* settings = FPrnCurrentSettings();
  if (!settings) return byDefault;
  const std::string text = settings->Fetch("Fiscal", key);
  try {
    // With a maximum of 60, "0" becomes 1 and "500" becomes 60. Text that std::stoi cannot read,
    // or a number too big for an int, throws and gives the default.
    const int32_t value = text.empty() ? byDefault : std::stoi(text);
    return value < 1 ? 1 : (value > most ? most : value);
  } catch (...) {
    return byDefault;
  }
}

}  // namespace

bool ProbeDecides(std::optional<uint32_t> before, std::optional<uint32_t> after) {
  // From 41, a counter of 41 or 42 decides, 40 or 43 does not. The >= test matters because the
  // subtraction is unsigned: a step from 4294967295 to 0 would otherwise count as one.
  return before && after && *after >= *before && *after - *before <= 1;
}

ReceiptOutcome DecideOutcome(std::optional<uint32_t> before, std::optional<uint32_t> after,
                             std::optional<OpenBillProbe> probe) {
  if (!ProbeDecides(before, after) || !probe || *probe == OpenBillProbe::NoAnswer) return ReceiptOutcome::Unknown;
  const bool moved = *after != *before;
  if (!moved) return ReceiptOutcome::NotPrinted;
  // One more closed document and no bill open: ours closed. With a bill open the one closed
  // may be another desk's on a shared printer.
  return *probe == OpenBillProbe::NoBill ? ReceiptOutcome::Printed : ReceiptOutcome::Unknown;
}

int32_t StatusTriesAfterFailure() { return FiscalSetting("FiscalStatusTries", kDefaultStatusTries, kMaxStatusTries); }

std::chrono::milliseconds StatusReadLimit() {
  return std::chrono::seconds(FiscalSetting("FiscalStatusSeconds", kDefaultStatusSeconds, kMaxStatusSeconds));
}

std::optional<uint32_t> ReadClosedCount(FPrnClass& device, int32_t tries) {
  for (int32_t i = 0; i < tries; ++i) {
    // The pause comes only between tries, so a single try does not sleep. With the defaults of 5
    // tries and 10 seconds a read, a silent printer can hold the caller for about 54 seconds.
    if (i > 0) std::this_thread::sleep_for(kStatusRetryPause);
    if (std::optional<FPRN_STATUS> status = FPrnReadStatusUnseen(device, StatusReadLimit())) return status->NNOBILL;
  }
  return std::nullopt;
}

OpenBillProbe ProbeOpenBill(FPrnClass& device) {
  if (FPrnDoCancelBill(device) == 1) return OpenBillProbe::Cancelled;
  // Of the failed cancels only kNoBill is an answer about the bill; other errors leave its state
  // open.
  return device.Error() == FPrnErrorCode::kNoBill ? OpenBillProbe::NoBill : OpenBillProbe::NoAnswer;
}

ReceiptOutcome OutcomeSince(FPrnClass& device, std::optional<uint32_t> before, int32_t tries) {
  if (!before) return ReceiptOutcome::Unknown;
  const std::optional<uint32_t> after = ReadClosedCount(device, tries);
  // Checked before probing because the cancel really ends an open bill, which must not happen when
  // the counters already rule out a decision.
  if (!ProbeDecides(before, after)) return ReceiptOutcome::Unknown;
  return DecideOutcome(before, after, ProbeOpenBill(device));
}

bool PrinterShared(const FPrnClass& device) { return device.M_LREMOTEFPRN == 1; }

SharedCount CountOnSharedPrinter(FPrnClass& device, std::optional<uint32_t> before) {
  if (!before) return SharedCount::Unknown;
  const std::optional<uint32_t> after = ReadClosedCount(device, 1);
  return after && *after == *before ? SharedCount::Unchanged : SharedCount::Unknown;
}

ReceiptOutcome OutcomeAfterFailedEnd(FPrnClass& device, std::optional<uint32_t> before) {
  return OutcomeSince(device, before, StatusTriesAfterFailure());
}

}  // namespace kv::receipt
