#pragma once
// The code tables of the printer-server contract, shared by the system (everything that starts
// a printer job or reads its callbacks) and by the printer servers. Every value is part of the
// contract: change none.
#include <cstdint>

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
inline constexpr int32_t kPgmSubcodeCount = kPgmLast - kPgmFirst + 1;  // sub-codes 1 … 11
inline constexpr int32_t kTaskCount = kTaskLast - kTaskFirst + 1;       // device tasks 1 … 5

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

// Bits of FPRN_CONNECT.NFLAGS and FPRN_BILLHEAD.NFLAGS.
namespace FPrnFlag {
inline constexpr uint32_t kOnlineEndBill = 0x08;   // connection, end bill: the payment terminal authorizes
inline constexpr uint32_t kTwoLineItems = 0x20;    // connection: receipt items on two lines
inline constexpr uint32_t kSystemBarcode = 0x200;  // bill header: the system number as a barcode
}  // namespace FPrnFlag

// Special VAT rates of BILL_ITEM.NVAT; any other negative rate names no letter.
namespace FPrnVatRate {
inline constexpr int32_t kExempt = -1;  // "ZW"
inline constexpr int32_t kNotSubject = -2;  // "NP"
inline constexpr int32_t kSpecial = -4;  // the document's special rate
}  // namespace FPrnVatRate

// Error numbers answered by FPrnError (0: none). The servers' own, then those the device object
// answers for a call it never handed to a server.
namespace FPrnErrorCode {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kNotBound = 1;
inline constexpr int32_t kBusy = 2;
inline constexpr int32_t kBadRecord = 3;
inline constexpr int32_t kBillOpen = 10;
inline constexpr int32_t kNoBill = 11;
inline constexpr int32_t kVat = 12;
inline constexpr int32_t kQuantity = 13;
inline constexpr int32_t kTotal = 14;
inline constexpr int32_t kHeadLines = 15;
inline constexpr int32_t kFootLines = 16;
inline constexpr int32_t kText = 17;
inline constexpr int32_t kReportKind = 18;
inline constexpr int32_t kPrintoutKind = 19;
inline constexpr int32_t kSubcode = 20;
inline constexpr int32_t kTask = 21;
inline constexpr int32_t kDate = 23;
inline constexpr int32_t kCount = 24;
inline constexpr int32_t kState = 30;
inline constexpr int32_t kNoServer = 50;
inline constexpr int32_t kServerSilent = 51;
inline constexpr int32_t kRefused = 52;
inline constexpr int32_t kProtocol = 53;
inline constexpr int32_t kAddress = 54;
inline constexpr int32_t kFault = 101;
inline constexpr int32_t kPaperOut = 102;
inline constexpr int32_t kNoAnswer = 103;
inline constexpr int32_t kCardDeclined = 104;
inline constexpr int32_t kCardTimeout = 105;
inline constexpr int32_t kAborted = 106;
inline constexpr int32_t kUnsupportedType = 1001;  // the printer type is not supported
inline constexpr int32_t kPrinterHeld = 1002;      // another thread kept the printer past the limit
}  // namespace FPrnErrorCode

// FPrnFamily: printer families, each named by one of its type ids; a type belongs to a family
// when it is in the family's list. A code that names no family has no members.
struct FPrnFamilyList {
  int32_t code;
  int32_t count;
  int32_t types[10];
};

inline constexpr FPrnFamilyList kFPrnFamilies[] = {
    {240, 3, {240, 259, 260}},
    {243, 10, {243, 244, 245, 246, 247, 248, 249, 261, 263, 264}},
    {238, 3, {238, 250, 251}},
    {253, 3, {252, 253, 265}},
    {206, 2, {206, 218}},
    {219, 2, {219, 254}},
    {232, 2, {232, 255}},
};

}  // namespace kv
