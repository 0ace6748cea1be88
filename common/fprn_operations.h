#pragma once
// The printer-server contract, written once. The local server exports each operation as
// FPrn<name>, the remote client as R_FPrn<name>, with the same arguments and result; the
// device object calls them through one FPrnServerCalls table per server, and the wire
// protocol to kvprinterd names each job-starting operation by its code below. Binding
// (FPrnCreate / FPrnDelete, BindToServer / FreeBinding) takes different arguments on the
// two servers and stays outside the list.
//
// Job-starting operations copy what they are given and return at once (1 started); the job
// runs on a thread of the server, reports through the progress callback of the connection and
// ends with exactly one end code (FPrnProgressCode::kAborted or kDone). Success is read
// afterwards from Error.
//
// EndBill and PrintBill close a bill with its BILL_TOTAL. NTOTAL is the bill's sale: the printed
// lines without the deposits taken on them (NPAYOUT), within 0.01. One road closes a bill for
// less: a document that settles its own advances prints every item of the sale while NTOTAL =
// NXTOTAL = what is left to pay after the advances. The records carry no mark of that road, so
// the server takes a total below the sale as an advance settled only when the payment (NCASH +
// NCARD + NCHECK + NCOUPON − NCHANGE) equals NTOTAL and NXTOTAL; it then prints the sale, the
// advance settled (sale − NTOTAL) and the amount paid. Any other total that differs from the
// sale is refused and the bill stays open.
//
// ReadStatus hands the status to its callback before the end code. Its FPRN_STATUS.NNOBILL
// counts the closed fiscal documents, receipts and invoices alike: an EndBill or PrintBill
// that printed raises it by one, a cancelled bill leaves it. A caller that reads it before a
// bill opens and again after a failed end of bill can tell whether the bill was printed.
//
// No amount a server is handed may exceed kFPrnMaxAmount, nor be other than finite: an amount
// field of an item or a total, an item's price × quantity, the sum of a bill's lines. Such a
// record is refused (kTotal, or kQuantity for the quantity) before anything is printed.
#include <cstdint>

#include "common/fprn_records.h"

// The largest amount, in PLN, a server takes in any one amount or sum of a bill.
inline constexpr double kFPrnMaxAmount = 1e12;

// X(name, wire code, log name, result, (parameters), (arguments)) for each operation that
// starts a job. The wire code names the job in the protocol to kvprinterd; the log name is how
// the server's call log and fault settings name it.
#define KV_FPRN_JOB_OPERATIONS(X)                                                                           \
  X(OpenBill, 1, "open_bill", int32_t,                                                                      \
    (const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head),       \
    (connect, items, count, head))                                                                          \
  X(PrintItem, 2, "print_item", int32_t, (const FPRN_CONNECT* connect, const BILL_ITEM* item), (connect, item)) \
  X(EndBill, 3, "end_bill", int32_t,                                                                        \
    (const FPRN_CONNECT* connect, const BILL_TOTAL* total, const FPRN_BILLEND* end), (connect, total, end)) \
  X(CancelBill, 4, "cancel_bill", int32_t, (const FPRN_CONNECT* connect), (connect))                        \
  X(PrintBill, 5, "print_bill", int32_t,                                                                    \
    (const FPRN_CONNECT* connect, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head,        \
     const BILL_TOTAL* total, const FPRN_BILLEND* end),                                                     \
    (connect, items, count, head, total, end))                                                              \
  X(PrintNoFisc, 6, "print_nofisc", int32_t, (const FPRN_CONNECT* connect, const FPRN_PRINTOUT* printout), \
    (connect, printout))                                                                                    \
  X(Report, 7, "report", int32_t, (const FPRN_CONNECT* connect, const FPRN_REPORT* report), (connect, report)) \
  X(ReadStatus, 8, "read_status", int32_t, (const FPRN_CONNECT* connect, FPrnStatusFunc status),           \
    (connect, status))                                                                                      \
  X(ReadVAT, 9, "read_vat", int32_t, (const FPRN_CONNECT* connect, FPrnVatFunc vat), (connect, vat))        \
  X(Pgm, 10, "pgm", int32_t, (const FPRN_CONNECT* connect, int32_t subcode, const FPRN_PGM* pgm),          \
    (connect, subcode, pgm))                                                                                \
  X(ToDo, 11, "todo", int32_t, (const FPRN_CONNECT* connect, int32_t task), (connect, task))                \
  X(OpenDrawer, 12, "open_drawer", int32_t, (const FPRN_CONNECT* connect), (connect))                       \
  X(CheckPLU, 13, "check_plu", int32_t,                                                                     \
    (const FPRN_CONNECT* connect, const FPRN_PLUITEM* items, int32_t count), (connect, items, count))

// The operations that ask about the running job or the last error; they never start a job and
// have no wire code (0). IsDone is 1 once the job has ended; BreakJob asks for an abort (result
// ignored); Error is the last error, 0 none; ErrMsg its CP1250 text without a final period,
// valid until the calling thread's next call.
#define KV_FPRN_QUERY_OPERATIONS(X)                                                  \
  X(IsDone, 0, "is_done", int32_t, (const FPRN_CONNECT* connect), (connect))         \
  X(BreakJob, 0, "break_job", int32_t, (const FPRN_CONNECT* connect), (connect))     \
  X(Error, 0, "error", int32_t, (void), ())                                          \
  X(ErrMsg, 0, "err_msg", const char*, (void), ())

// All seventeen, jobs first.
#define KV_FPRN_OPERATIONS(X) KV_FPRN_JOB_OPERATIONS(X) KV_FPRN_QUERY_OPERATIONS(X)

// Calls of one server, by operation name.
struct FPrnServerCalls {
#define KV_FPRN_MEMBER(name, code, key, result, params, args) result(*name) params;
  KV_FPRN_OPERATIONS(KV_FPRN_MEMBER)
#undef KV_FPRN_MEMBER
};
