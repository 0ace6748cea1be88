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
  // Built on the first call from any export; the language makes that first construction happen
  // once even when threads race.
  static Server server;
  return server;
}

// Starts a job built by fill(); refuses bad arguments with the end sequence.
template <class Fill>
int32_t StartJob(const FPRN_CONNECT* connect, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
  try {
    // The sink comes before the checks, since a refusal is reported through it; without a connect
    // record it has no progress function to call.
    auto sink = std::make_shared<CallbackSink>(connect ? ProgressFromHandle(connect->PPROGRESSFUNC) : nullptr,
                                               status, vat);
    if (!connect) return TheServer().Refuse(*sink, err::kBadRecord, "Brak rekordu połączenia");
    JobRequest request;
    request.op = op;
    request.connect = *connect;
    request.statusCallback = status != nullptr;
    request.vatCallback = vat != nullptr;
    // fill completes the request and returns null, or returns the text of what is wrong with the
    // arguments.
    if (const char* problem = fill(request)) return TheServer().Refuse(*sink, err::kBadRecord, problem);
    return TheServer().Start(std::move(request), std::move(sink));
  } catch (...) {
    // No exception may cross the C interface, so a failure becomes 0.
    return 0;
  }
}

struct Local {
  template <class Fill>
  static int32_t StartJob(const FPRN_CONNECT* c, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
    // The qualified name is needed: a plain StartJob would find this member itself and recurse.
    return kv::printer::StartJob(c, op, status, vat, fill);
  }
  static Server& Engine() { return TheServer(); }
};
using Api = ServerApi<Local>;

}  // namespace
}  // namespace kv::printer

using namespace kv::printer;

extern "C" {

int32_t FPrnCreate(int32_t window) {
  try {
    return TheServer().Bind(window);
  } catch (...) {
    return 0;
  }
}

int32_t FPrnDelete(void) {
  try {
    TheServer().Release();
  } catch (...) {
  }
  // The caller gets 1 even when Release throws.
  return 1;
}

KV_FPRN_OPERATIONS(KV_FPRN_DEFINE_EXPORT_LOCAL)

}  // extern "C"
