/*
 * Runs a printer job as one modal dialog call and reduces the outcome to 1 or 0. The job's data
 * goes into the device object first, because the dialog starts the job from those members. The
 * dialog kind must suit the job: kinds that do not bind the device start only bill jobs and
 * printouts.
 */
#include "fiscal/jobs/fprn_jobs.h"

#include "fiscal/device/fprn_codes.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "common/text.h"

namespace kv {
namespace {

namespace J = FPrnJobCode;

// Done means the server said the job ended and reported no error: a job that could not start,
// was given up, or whose dialog closed before its end fails whatever the last error says.
int32_t Succeeded(const WaitDlgResult& result, const FPrnClass& device) {
  // A job broken off at its limit is marked failed, so even a late end with error 0 gives 0.
  return !result.failed && result.ended && device.Error() == 0 ? 1 : 0;
}

int32_t Run(WaitDlgKind kind, FPrnClass& device, int32_t job) { return Succeeded(RunWaitDlg(kind, device, job), device); }

// M_LONLINE is 1 for as long as it lives.
class OnlineEndBill {
 public:
  explicit OnlineEndBill(FPrnClass& device) : device_(device) { device_.M_LONLINE = 1; }
  // Writes 0, not the earlier value, so a nested second object would switch the flag off too
  // early.
  ~OnlineEndBill() { device_.M_LONLINE = 0; }
  OnlineEndBill(const OnlineEndBill&) = delete;
  OnlineEndBill& operator=(const OnlineEndBill&) = delete;

 private:
  FPrnClass& device_;
};

}  // namespace

int32_t FPrnDoPrintItems(FPrnClass& device, FPrnBillClass& bill) {
  // Only the pointer is kept, so the bill must live until the dialog returns.
  device.M_BILL = &bill;
  return Run(WaitDlgKind::FXCancel, device, J::kOpenBill);
}

int32_t FPrnDoCancelBill(FPrnClass& device) { return Run(WaitDlgKind::FXCancel, device, J::kCancelBill); }

int32_t FPrnDoEndBill(FPrnClass& device, const BILL_TOTAL& totals) {
  device.M_TOTAL = totals;
  return Run(WaitDlgKind::FXCancel, device, J::kEndBill);
}

int32_t FPrnDoEndBillAuth(FPrnClass& device, const BILL_TOTAL& totals) {
  device.M_TOTAL = totals;
  double card = device.M_TOTAL.NCARD;
  // With the terminal flag at 1, a card part of 50.00 opens the terminal dialog and 0 the bill
  // dialog; M_LONLINE is set either way.
  WaitDlgKind kind = device.M_LTERMINALCELTO == 1 && card > 0 ? WaitDlgKind::FAuthorizationCreditCard
                                                              : WaitDlgKind::FXCancel;
  OnlineEndBill online(device);
  return Succeeded(RunWaitDlg(kind, device, J::kEndBill), device);
}

int32_t FPrnDoPrintBill(FPrnClass& device, FPrnBillClass& bill, const BILL_TOTAL& totals) {
  device.M_BILL = &bill;
  device.M_TOTAL = totals;
  return Run(WaitDlgKind::FXCancel, device, J::kPrintBill);
}

int32_t FPrnDoPrintout(FPrnClass& device, const FPRN_PRINTOUT& printout) {
  // Must precede the dialog, whose title for a deposit refund or free text is picked from this
  // record.
  device.M_PRINTOUT = printout;
  switch (printout.NTYPE) {
    case FPrnPrintoutKind::kCardConfirmation: return Run(WaitDlgKind::FAuthorizationCreditCard, device, J::kPrintout);
    case FPrnPrintoutKind::kDepositRefund:
    case FPrnPrintoutKind::kFreeText: return Run(WaitDlgKind::FXXCancel, device, J::kPrintout);
    default: return Run(WaitDlgKind::FCancel, device, J::kPrintout);
  }
}

int32_t FPrnDoReport(FPrnClass& device, const FPRN_REPORT& report) {
  device.M_REPORT = report;
  return Run(WaitDlgKind::FCancel, device, J::kReport);
}

int32_t FPrnDoCheckPLU(FPrnClass& device, FPrnPluListClass& list) {
  device.M_PLU = &list;
  return Run(WaitDlgKind::FCancel, device, J::kCheckPlu);
}

int32_t FPrnDoPgm(FPrnClass& device, int32_t job, const FPRN_PGM& pgm) {
  device.M_PGM = pgm;
  return Run(WaitDlgKind::FCancel, device, job);
}

int32_t FPrnDoJob(FPrnClass& device, int32_t job) {
  return Run(job == J::kOpenDrawer ? WaitDlgKind::FXXCancel : WaitDlgKind::FCancel, device, job);
}

// A limit of 3000 ms can hold the caller for about 6 s: the break comes after 3 s, then the server
// gets as long again to end the job. Zero sets no bound.
std::optional<FPRN_STATUS> FPrnReadStatusUnseen(FPrnClass& device, std::chrono::milliseconds limit) {
  if (Succeeded(RunHiddenWaitDlg(WaitDlgKind::FCancel, device, J::kReadStatus, limit), device) != 1) {
    // Discards a status that arrived before the failure, so a later FPrnFlushStatus cannot hand it
    // over.
    FPrnTakeStatusBuffer();
    return std::nullopt;
  }
  return FPrnTakeStatusBuffer();
}

void FPrnDoCashJob(FPrnClass& device, int32_t job) { RunWaitDlg(WaitDlgKind::FXXCancel, device, job); }
void FPrnDoDrawerJob(FPrnClass& device, int32_t job) { RunWaitDlg(WaitDlgKind::FXXCancel, device, job); }

int32_t PrintNonFiscalText(FPrnClass& device, std::string_view text) {
  FPRN_PRINTOUT printout{};
  printout.NTYPE = FPrnPrintoutKind::kFreeText;
  PutCString(printout.CTXTDATA, TrimBlanks(text));
  FPrnDoPrintout(device, printout);
  return 1;
}

}  // namespace kv
