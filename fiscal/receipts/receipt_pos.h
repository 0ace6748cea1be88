#pragma once
// The item-by-item receipt of a point-of-sale window: the first line binds this computer's
// default printer into XPosDevice and opens a bill, each further line is printed at once, the
// end takes the payment of the document being issued (the thread's DOKUMENT_HANDLOWY buffer),
// approves it and ends the bill, the cancel voids it. End and cancel give the binding back.
// Every call holds XPosDevice's lock.
#include <cstdint>

#include "common/fprn_records.h"

namespace kv {

// XPOS_PRINTITEM: 1 when the line was printed, 0 otherwise (the reason shown). A null line is
// refused.
int32_t XPosPrintItem(int32_t window, const BILL_ITEM* line, int32_t first);
// XPOS_ENDBILL: 1 when the document was approved (also when the end of the bill then failed and
// was settled), 0 otherwise.
int32_t XPosEndBill(int32_t window);
// XPOS_CANCELBILL: always 0.
int32_t XPosCancelBill(int32_t window);

// The module data beside XPosDevice, read under its lock.
int32_t XPosBillOpen();        // 1 while a bill of the first line is open
int32_t XPosCardAuthFailed();  // 1 when the last end's card payment on the terminal failed

}  // namespace kv
