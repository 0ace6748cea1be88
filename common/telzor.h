#pragma once
// The client of a remote fiscal-printer server (libtelzor.so): the same operations as the local
// server, prefixed R_, reaching kvprinterd over TCP. BindToServer takes the server's network
// address and its endpoint (TCP port as decimal text); the shared token, when the server wants
// one, comes from the setting KV_PRINTER_TOKEN.
#include <cstdint>

#include "common/export.h"
#include "common/fprn_records.h"

extern "C" {
KV_EXPORT int32_t BindToServer(const char* address, const char* endpoint);
KV_EXPORT int32_t FreeBinding(void);
KV_EXPORT int32_t R_FPrnOpenBill(const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count,
                                 const FPRN_BILLHEAD* head);
KV_EXPORT int32_t R_FPrnPrintItem(const FPRN_CONNECT* connect, const BILL_ITEM* item);
KV_EXPORT int32_t R_FPrnEndBill(const FPRN_CONNECT* connect, const BILL_TOTAL* total, const FPRN_BILLEND* end);
KV_EXPORT int32_t R_FPrnCancelBill(const FPRN_CONNECT* connect);
KV_EXPORT int32_t R_FPrnPrintBill(const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count,
                                  const FPRN_BILLHEAD* head, const BILL_TOTAL* total, const FPRN_BILLEND* end);
KV_EXPORT int32_t R_FPrnPrintNoFisc(const FPRN_CONNECT* connect, const FPRN_PRINTOUT* printout);
KV_EXPORT int32_t R_FPrnReport(const FPRN_CONNECT* connect, const FPRN_REPORT* report);
KV_EXPORT int32_t R_FPrnReadStatus(const FPRN_CONNECT* connect, FPrnStatusFunc status);
KV_EXPORT int32_t R_FPrnReadVAT(const FPRN_CONNECT* connect, FPrnVatFunc vat);
KV_EXPORT int32_t R_FPrnPgm(const FPRN_CONNECT* connect, int32_t subcode, const FPRN_PGM* pgm);
KV_EXPORT int32_t R_FPrnToDo(const FPRN_CONNECT* connect, int32_t task);
KV_EXPORT int32_t R_FPrnOpenDrawer(const FPRN_CONNECT* connect);
KV_EXPORT int32_t R_FPrnCheckPLU(const FPRN_CONNECT* connect, const FPRN_PLUITEM* items, int32_t count);
KV_EXPORT int32_t R_FPrnIsDone(const FPRN_CONNECT* connect);
KV_EXPORT int32_t R_FPrnBreakJob(const FPRN_CONNECT* connect);
KV_EXPORT int32_t R_FPrnError(void);
KV_EXPORT const char* R_FPrnErrMsg(void);
}
