// libdrukor.so: the local fiscal-printer server over the simulated printer.
#include "common/drukor.h"

#include <memory>
#include <string>

#include "platform/printer/sim/callback_sink.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/server.h"

namespace kv::printer {
namespace {

// The one binding of this process.
Server& TheServer() {
  static Server server;
  return server;
}

constexpr int32_t kMaxItems = 100000;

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

const char* CopyItems(JobRequest& r, const BILL_ITEM* items, int32_t count) {
  if (count < 0 || count > kMaxItems) return "Błędna liczba pozycji paragonu";
  if (count > 0 && !items) return "Brak pozycji paragonu";
  r.items.assign(items, items + count);
  return nullptr;
}

template <class T>
const char* Copy(T& into, const T* from, const char* missing) {
  if (!from) return missing;
  into = *from;
  return nullptr;
}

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
  return StartJob(c, Op::OpenBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    if (const char* p = CopyItems(r, items, count)) return p;
    return Copy(r.head, head, "Brak nagłówka paragonu");
  });
}

int32_t FPrnPrintItem(const FPRN_CONNECT* c, const BILL_ITEM* item) {
  return StartJob(c, Op::PrintItem, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    if (!item) return "Brak pozycji paragonu";
    r.items.assign(item, item + 1);
    return nullptr;
  });
}

int32_t FPrnEndBill(const FPRN_CONNECT* c, const BILL_TOTAL* total, const FPRN_BILLEND* end) {
  return StartJob(c, Op::EndBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    if (const char* p = Copy(r.total, total, "Brak podsumowania paragonu")) return p;
    return Copy(r.end, end, "Brak stopki paragonu");
  });
}

int32_t FPrnCancelBill(const FPRN_CONNECT* c) {
  return StartJob(c, Op::CancelBill, nullptr, nullptr, [](JobRequest&) -> const char* { return nullptr; });
}

int32_t FPrnPrintBill(const FPRN_CONNECT* c, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head,
                      const BILL_TOTAL* total, const FPRN_BILLEND* end) {
  return StartJob(c, Op::PrintBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    if (const char* p = CopyItems(r, items, count)) return p;
    if (const char* p = Copy(r.head, head, "Brak nagłówka paragonu")) return p;
    if (const char* p = Copy(r.total, total, "Brak podsumowania paragonu")) return p;
    return Copy(r.end, end, "Brak stopki paragonu");
  });
}

int32_t FPrnPrintNoFisc(const FPRN_CONNECT* c, const FPRN_PRINTOUT* printout) {
  return StartJob(c, Op::PrintNoFisc, nullptr, nullptr,
                  [&](JobRequest& r) { return Copy(r.printout, printout, "Brak danych wydruku"); });
}

int32_t FPrnReport(const FPRN_CONNECT* c, const FPRN_REPORT* report) {
  return StartJob(c, Op::Report, nullptr, nullptr,
                  [&](JobRequest& r) { return Copy(r.report, report, "Brak danych raportu"); });
}

int32_t FPrnReadStatus(const FPRN_CONNECT* c, FPrnStatusFunc status) {
  return StartJob(c, Op::ReadStatus, status, nullptr, [](JobRequest&) -> const char* { return nullptr; });
}

int32_t FPrnReadVAT(const FPRN_CONNECT* c, FPrnVatFunc vat) {
  return StartJob(c, Op::ReadVat, nullptr, vat, [](JobRequest&) -> const char* { return nullptr; });
}

int32_t FPrnPgm(const FPRN_CONNECT* c, int32_t subcode, const FPRN_PGM* pgm) {
  return StartJob(c, Op::Pgm, nullptr, nullptr, [&](JobRequest& r) {
    r.arg = subcode;
    return Copy(r.pgm, pgm, "Brak danych programowania");
  });
}

int32_t FPrnToDo(const FPRN_CONNECT* c, int32_t task) {
  return StartJob(c, Op::ToDo, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    r.arg = task;
    return nullptr;
  });
}

int32_t FPrnOpenDrawer(const FPRN_CONNECT* c) {
  return StartJob(c, Op::OpenDrawer, nullptr, nullptr, [](JobRequest&) -> const char* { return nullptr; });
}

int32_t FPrnCheckPLU(const FPRN_CONNECT* c, const FPRN_PLUITEM* items, int32_t count) {
  return StartJob(c, Op::CheckPlu, nullptr, nullptr, [&](JobRequest& r) -> const char* {
    if (count < 0 || count > kMaxItems) return "Błędna liczba towarów";
    if (count > 0 && !items) return "Brak listy towarów";
    r.plu.assign(items, items + count);
    return nullptr;
  });
}

int32_t FPrnIsDone(const FPRN_CONNECT*) {
  try {
    return TheServer().IsDone() ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

int32_t FPrnBreakJob(const FPRN_CONNECT*) {
  try {
    TheServer().Break();
  } catch (...) {
  }
  return 1;
}

int32_t FPrnError(void) {
  try {
    return TheServer().Error();
  } catch (...) {
    return err::kState;
  }
}

const char* FPrnErrMsg(void) {
  thread_local std::string text;
  try {
    text = kv::ToCp1250(TheServer().ErrorText());
  } catch (...) {
    text.clear();
  }
  return text.c_str();
}

}  // extern "C"
