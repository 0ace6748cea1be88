// libdrukor.so: the local fiscal-printer server over the simulated printer.
#include "common/drukor.h"

#include <memory>
#include <string>

#include "platform/printer/sim/callback_sink.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/server.h"
#include "platform/printer/sim/server_api.h"

namespace kv::printer {
namespace {

// The one binding of this process.
Server& TheServer() {
  static Server server;
  return server;
}

// Starts a job built by fill(); refuses bad arguments with the end sequence.
template <class Fill>
int32_t StartJob(const FPRN_CONNECT* connect, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
  try {
    auto sink = std::make_shared<CallbackSink>(connect ? ProgressFromHandle(connect->PPROGRESSFUNC) : nullptr,
                                               status, vat);
    if (!connect) return TheServer().Refuse(*sink, err::kBadRecord, "Brak rekordu połączenia");
    JobRequest request;
    request.op = op;
    request.connect = *connect;
    request.statusCallback = status != nullptr;
    request.vatCallback = vat != nullptr;
    if (const char* problem = fill(request)) return TheServer().Refuse(*sink, err::kBadRecord, problem);
    return TheServer().Start(std::move(request), std::move(sink));
  } catch (...) {
    return 0;
  }
}

struct Local {
  template <class Fill>
  static int32_t StartJob(const FPRN_CONNECT* c, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
    return kv::printer::StartJob(c, op, status, vat, fill);
  }
  static Server& Engine() { return TheServer(); }
};
using Api = ServerApi<Local>;

}  // namespace
}  // namespace kv::printer

using namespace kv::printer;

extern "C" {

int32_t FPrnCreate(int32_t) {
  try {
    return TheServer().Bind();
  } catch (...) {
    return 0;
  }
}

int32_t FPrnDelete(void) {
  try {
    TheServer().Release();
  } catch (...) {
  }
  return 1;
}

int32_t FPrnOpenBill(const FPRN_CONNECT* c, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head) {
  return Api::OpenBill(c, items, count, head);
}
int32_t FPrnPrintItem(const FPRN_CONNECT* c, const BILL_ITEM* item) { return Api::PrintItem(c, item); }
int32_t FPrnEndBill(const FPRN_CONNECT* c, const BILL_TOTAL* total, const FPRN_BILLEND* end) {
  return Api::EndBill(c, total, end);
}
int32_t FPrnCancelBill(const FPRN_CONNECT* c) { return Api::CancelBill(c); }
int32_t FPrnPrintBill(const FPRN_CONNECT* c, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head,
                      const BILL_TOTAL* total, const FPRN_BILLEND* end) {
  return Api::PrintBill(c, items, count, head, total, end);
}
int32_t FPrnPrintNoFisc(const FPRN_CONNECT* c, const FPRN_PRINTOUT* printout) { return Api::PrintNoFisc(c, printout); }
int32_t FPrnReport(const FPRN_CONNECT* c, const FPRN_REPORT* report) { return Api::Report(c, report); }
int32_t FPrnReadStatus(const FPRN_CONNECT* c, FPrnStatusFunc status) { return Api::ReadStatus(c, status); }
int32_t FPrnReadVAT(const FPRN_CONNECT* c, FPrnVatFunc vat) { return Api::ReadVAT(c, vat); }
int32_t FPrnPgm(const FPRN_CONNECT* c, int32_t subcode, const FPRN_PGM* pgm) { return Api::Pgm(c, subcode, pgm); }
int32_t FPrnToDo(const FPRN_CONNECT* c, int32_t task) { return Api::ToDo(c, task); }
int32_t FPrnOpenDrawer(const FPRN_CONNECT* c) { return Api::OpenDrawer(c); }
int32_t FPrnCheckPLU(const FPRN_CONNECT* c, const FPRN_PLUITEM* items, int32_t count) {
  return Api::CheckPLU(c, items, count);
}
int32_t FPrnIsDone(const FPRN_CONNECT*) { return Api::IsDone(); }
int32_t FPrnBreakJob(const FPRN_CONNECT*) { return Api::BreakJob(); }
int32_t FPrnError(void) { return Api::Error(); }
const char* FPrnErrMsg(void) { return Api::ErrMsg(); }

}  // extern "C"
