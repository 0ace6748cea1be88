#pragma once
// The local fiscal-printer server (libdrukor.so). Every job-starting call copies what it is
// given and returns at once; the job runs on a thread of the server, reports through the
// progress callback of the connection and ends with exactly one end code (8 or 11). One binding
// per process, counted: every FPrnDelete undoes one FPrnCreate.
#include <cstdint>

#include "common/export.h"
#include "common/fprn_records.h"

extern "C" {
KV_EXPORT int32_t FPrnCreate(int32_t window);
KV_EXPORT int32_t FPrnDelete(void);
KV_EXPORT int32_t FPrnOpenBill(const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count,
                               const FPRN_BILLHEAD* head);
KV_EXPORT int32_t FPrnPrintItem(const FPRN_CONNECT* connect, const BILL_ITEM* item);
KV_EXPORT int32_t FPrnEndBill(const FPRN_CONNECT* connect, const BILL_TOTAL* total, const FPRN_BILLEND* end);
KV_EXPORT int32_t FPrnCancelBill(const FPRN_CONNECT* connect);
KV_EXPORT int32_t FPrnPrintBill(const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count,
                                const FPRN_BILLHEAD* head, const BILL_TOTAL* total, const FPRN_BILLEND* end);
KV_EXPORT int32_t FPrnPrintNoFisc(const FPRN_CONNECT* connect, const FPRN_PRINTOUT* printout);
KV_EXPORT int32_t FPrnReport(const FPRN_CONNECT* connect, const FPRN_REPORT* report);
KV_EXPORT int32_t FPrnReadStatus(const FPRN_CONNECT* connect, FPrnStatusFunc status);
KV_EXPORT int32_t FPrnReadVAT(const FPRN_CONNECT* connect, FPrnVatFunc vat);
KV_EXPORT int32_t FPrnPgm(const FPRN_CONNECT* connect, int32_t subcode, const FPRN_PGM* pgm);
KV_EXPORT int32_t FPrnToDo(const FPRN_CONNECT* connect, int32_t task);
KV_EXPORT int32_t FPrnOpenDrawer(const FPRN_CONNECT* connect);
KV_EXPORT int32_t FPrnCheckPLU(const FPRN_CONNECT* connect, const FPRN_PLUITEM* items, int32_t count);
KV_EXPORT int32_t FPrnIsDone(const FPRN_CONNECT* connect);
KV_EXPORT int32_t FPrnBreakJob(const FPRN_CONNECT* connect);
KV_EXPORT int32_t FPrnError(void);
// CP1250 text of the last error, without a final period; valid until this thread's next call.
KV_EXPORT const char* FPrnErrMsg(void);
}
