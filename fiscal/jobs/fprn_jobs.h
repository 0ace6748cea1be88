#pragma once
// The job runners: the one call with which the rest of the library prints. Each puts the job's
// data into the device object, runs the job in its wait dialog modally on the calling thread,
// and answers 1 when the job ran and the server reported no error, else 0. Records are copied
// into the device; bills and PLU lists are referenced and stay the caller's.
//
// FCancelDlg and FXXCancelDlg bind the device themselves; the bill jobs (print items, cancel,
// end, whole bill) and the card-confirmation printout need the caller's binding.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/fprn_records.h"
#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"

namespace kv {

int32_t FPrnDoPrintItems(FPrnClass& device, FPrnBillClass& bill);
int32_t FPrnDoCancelBill(FPrnClass& device);
int32_t FPrnDoEndBill(FPrnClass& device, const BILL_TOTAL& totals);
// The end of bill that asks the payment terminal: M_LONLINE is 1 during the job.
int32_t FPrnDoEndBillAuth(FPrnClass& device, const BILL_TOTAL& totals);
int32_t FPrnDoPrintBill(FPrnClass& device, FPrnBillClass& bill, const BILL_TOTAL& totals);
int32_t FPrnDoPrintout(FPrnClass& device, const FPRN_PRINTOUT& printout);
int32_t FPrnDoReport(FPrnClass& device, const FPRN_REPORT& report);
int32_t FPrnDoCheckPLU(FPrnClass& device, FPrnPluListClass& list);
int32_t FPrnDoPgm(FPrnClass& device, int32_t job, const FPRN_PGM& pgm);
// Job 10 opens the drawer in the small dialog; any other job runs in the full one.
int32_t FPrnDoJob(FPrnClass& device, int32_t job);
// The status job (5) for a receipt's own use: its dialog hidden, run inside the caller's
// binding, and the status kept for the caller alone (LastPrinterStatus and VatRateQueue stay
// the administration windows'). Nobody can break it: a read that has not ended within the
// limit is broken off and fails. nullopt when the job failed or delivered no status.
std::optional<FPRN_STATUS> FPrnReadStatusUnseen(FPrnClass& device, std::chrono::milliseconds limit);
void FPrnDoCashJob(FPrnClass& device, int32_t job);
void FPrnDoDrawerJob(FPrnClass& device, int32_t job);

// A free-text printout (kind 12) of the text without leading and trailing blanks; 1 whatever
// the outcome.
int32_t PrintNonFiscalText(FPrnClass& device, std::string_view text);

}  // namespace kv
