#pragma once
// Code tables shared by everything that starts a printer job or reads its callbacks.
#include <cstdint>

#include "common/export.h"

namespace kv {

// FPrnJobCode: the job a wait dialog turns into one operation of the device object.
namespace FPrnJobCode {
inline constexpr int32_t kOpenBill = 1;  // in job mode 101: the first item as a further item
inline constexpr int32_t kCancelBill = 2;
inline constexpr int32_t kEndBill = 3;
inline constexpr int32_t kCheckPlu = 4;
inline constexpr int32_t kReadStatus = 5;
inline constexpr int32_t kReadVat = 6;
inline constexpr int32_t kReport = 7;
inline constexpr int32_t kPrintout = 8;
inline constexpr int32_t kNothing = 9;
inline constexpr int32_t kOpenDrawer = 10;
inline constexpr int32_t kPgmFirst = 21;  // 21 … 27 and 29 … 31: programming sub-code job − 20
inline constexpr int32_t kPgmNothing = 28;
inline constexpr int32_t kPgmLast = 31;
inline constexpr int32_t kTaskFirst = 51;  // 51 … 55: device task job − 50
inline constexpr int32_t kTaskLast = 55;
inline constexpr int32_t kPrintBill = 100;

// The programming sub-code of a job, or 0 when the job programs nothing.
constexpr int32_t PgmSubcode(int32_t job) {
  return job >= kPgmFirst && job <= kPgmLast && job != kPgmNothing ? job - 20 : 0;
}
// The device task of a job, or 0.
constexpr int32_t DeviceTask(int32_t job) { return job >= kTaskFirst && job <= kTaskLast ? job - 50 : 0; }
}  // namespace FPrnJobCode

// FPrnProgressCode: first argument of the progress callback; a wait dialog gets event 1024 + code.
namespace FPrnProgressCode {
inline constexpr int32_t kStart = 1;
inline constexpr int32_t kTask = 2;
inline constexpr int32_t kIgnored = 3;
inline constexpr int32_t kInfo = 4;
inline constexpr int32_t kItem = 5;
inline constexpr int32_t kError = 6;
inline constexpr int32_t kTaskAborted = 7;
inline constexpr int32_t kAborted = 8;  // end of job
inline constexpr int32_t kWaiting = 9;
inline constexpr int32_t kTaskDone = 10;
inline constexpr int32_t kDone = 11;  // end of job
inline constexpr int32_t kEventBase = 1024;
constexpr bool IsEnd(int32_t code) { return code == kAborted || code == kDone; }
}  // namespace FPrnProgressCode

// Payment-line message codes of a bill footer (NNOMSG1 … NNOMSG6).
namespace FPrnMessageCode {
inline constexpr uint32_t kPlain = 0;
inline constexpr uint32_t kChange = 49;
inline constexpr uint32_t kPaymentForm = 50;
inline constexpr uint32_t kCheque = 55;  // also the amount paid by cash credit
inline constexpr uint32_t kDepositsOut = 56;
inline constexpr uint32_t kDepositsBack = 57;
inline constexpr uint32_t kCash = 58;
inline constexpr uint32_t kSystemNumber = 60;
inline constexpr uint32_t kCard = 63;
inline constexpr uint32_t kSystemBarcode = 65;
}  // namespace FPrnMessageCode

// FPrnReportKind (FPRN_REPORT.NTYPE).
namespace FPrnReportKind {
inline constexpr uint32_t kDaily = 0;
inline constexpr uint32_t kPeriodicByDates = 1;
inline constexpr uint32_t kPeriodicByNumbers = 2;
inline constexpr uint32_t kPeriodicSummary = 3;
inline constexpr uint32_t kVatChanges = 4;
inline constexpr uint32_t kRamResets = 5;
inline constexpr uint32_t kArticleResets = 6;
inline constexpr uint32_t kBlockedNames = 7;
inline constexpr uint32_t kPrinterState = 8;
inline constexpr uint32_t kCashState = 9;
}  // namespace FPrnReportKind

// FPrnPrintoutKind (FPRN_PRINTOUT.NTYPE).
namespace FPrnPrintoutKind {
inline constexpr uint32_t kCashAmount = 0;
inline constexpr uint32_t kPayIn = 1;
inline constexpr uint32_t kPayOut = 2;
inline constexpr uint32_t kCashReport = 3;
inline constexpr uint32_t kShiftReport = 4;
inline constexpr uint32_t kCardConfirmation = 5;
inline constexpr uint32_t kCreditTransaction = 7;
inline constexpr uint32_t kDepositRefund = 8;
inline constexpr uint32_t kGoodsReturn = 9;
inline constexpr uint32_t kCashierStarts = 10;
inline constexpr uint32_t kCashierEnds = 11;
inline constexpr uint32_t kFreeText = 12;
}  // namespace FPrnPrintoutKind

// FPrnFamily: printer families, each named by one of its type ids. A code that names no family
// has no members.
KV_EXPORT bool FPrnFamilyHas(int32_t family, int32_t type);

}  // namespace kv
