#include "fiscal/jobs/printer_requests.h"

#include "common/decimal.h"
#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "devices/kvscan.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_stored.h"

namespace kv {
namespace {

// The default printer into the device; what was found is what the item-by-item receipt reads
// next.
bool LoadDefaultPrinter(FPrnClass& device) {
  const int32_t found = FPrnGetDefault(0, device);
  SetLastFPrnFound(found);
  return found != 0;
}

// One printout of the kind and amount, bound with the given window or the module's. Without a
// default printer nothing is shown: the look-up has said what it had to.
int32_t SendAmountPrintout(int32_t window, uint32_t kind, double amount) {
  FPrnClass device;
  if (!LoadDefaultPrinter(device)) return 0;
  receipt::PrinterBinding binding(device);
  if (!binding.Bind(window != 0 ? window : FPrnDefaultHwnd())) {
    MSG_OSTRZEZENIE(receipt::kBindFailedText);
    return 0;
  }
  FPRN_PRINTOUT printout{};
  printout.NTYPE = kind;
  // A non-finite amount throws here: the binding is given back and the export answers 0.
  printout.NAMOUNT = RoundAmount(amount);
  return FPrnDoPrintout(device, printout) == 1 ? 1 : 0;
}

}  // namespace

int32_t PrintFiscalPayback(int32_t window, double amount) {
  return SendAmountPrintout(window, FPrnPrintoutKind::kDepositRefund, amount);
}

int32_t AuthorizeCardPayment(int32_t window, double amount) {
  return SendAmountPrintout(window, FPrnPrintoutKind::kCardConfirmation, amount);
}

void OpenDefaultDrawer() {
  FPrnClass device;
  if (!LoadDefaultPrinter(device)) return;
  // The scanner's own check warns when it owns the port: an impulse there would reach it.
  if (ISSCANERRUN(device.M_NCOM) != 0) return;
  FPrnDoJob(device, FPrnJobCode::kOpenDrawer);
}

int32_t IsDefaultFPrn() {
  FPrnClass device;
  return FPrnGetDefault(0, device);
}

void TelzorSetHwnd(int32_t window) { SetFPrnDefaultHwnd(window); }

}  // namespace kv
