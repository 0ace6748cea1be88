/*
 * Turns the flat C arguments of each printer operation into a job. A starting member names its
 * operation, passes on the callbacks the caller gave, and hands Backend::StartJob a fill step that
 * checks the pointers and copies the records into a JobRequest. The lambdas capture the arguments
 * by reference, so a backend must run fill before StartJob returns. The remaining members ask
 * Backend::Engine() about the current job and catch every exception, because their callers are C
 * functions.
 */
#pragma once
// The seventeen printer operations of common/fprn_operations.h over one job starter: the local
// server and the remote client export the same operations, so each of their C exports is one
// call of the member of the same name (KV_FPRN_DEFINE_EXPORTS).
//
// A Backend provides:
//   template <class Fill>
//   static int32_t StartJob(const FPRN_CONNECT*, Op, FPrnStatusFunc, FPrnVatFunc, Fill fill);
//     where fill(JobRequest&) returns nullptr, or the text of why the arguments are unusable;
//   static auto& Engine();  // with IsDone(), Break(), Error(), ErrorText()
#include <cstdint>
#include <string>

#include "common/fprn_operations.h"
#include "common/fprn_records.h"
#include "common/text.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/server.h"

namespace kv::printer {

// Applies to bill lines and PLU lists alike: 100000 is accepted, 100001 is refused before any
// memory is allocated for the copy.
inline constexpr int32_t kMaxJobItems = 100000;

// The count is checked before the pointer is used. A null pointer with count 0 passes and leaves
// an empty list.
inline const char* CopyItems(JobRequest& r, const BILL_ITEM* items, int32_t count) {
  if (count < 0 || count > kMaxJobItems) return "Błędna liczba pozycji paragonu";
  if (count > 0 && !items) return "Brak pozycji paragonu";
  r.items.assign(items, items + count);
  return nullptr;
}

// Returns the given text when the record is null and nullptr once it is copied, so a fill step can
// return the result directly.
template <class T>
const char* CopyRecord(T& into, const T* from, const char* missing) {
  if (!from) return missing;
  into = *from;
  return nullptr;
}

// The fill step of operations that carry nothing but the connection; nullptr lets the job start.
inline const char* NothingToCopy(JobRequest&) { return nullptr; }

template <class Backend>
struct ServerApi {
  static int32_t OpenBill(const FPRN_CONNECT* c, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head) {
    return Backend::StartJob(c, Op::OpenBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      // The checks run in argument order, so with several unusable arguments the first one decides
      // the text.
      if (const char* p = CopyItems(r, items, count)) return p;
      return CopyRecord(r.head, head, "Brak nagłówka paragonu");
    });
  }

  static int32_t PrintItem(const FPRN_CONNECT* c, const BILL_ITEM* item) {
    return Backend::StartJob(c, Op::PrintItem, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      // There is no count here, so a null item is an error, unlike an empty list in CopyItems.
      if (!item) return "Brak pozycji paragonu";
      r.items.assign(item, item + 1);
      return nullptr;
    });
  }

  static int32_t EndBill(const FPRN_CONNECT* c, const BILL_TOTAL* total, const FPRN_BILLEND* end) {
    return Backend::StartJob(c, Op::EndBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      if (const char* p = CopyRecord(r.total, total, "Brak podsumowania paragonu")) return p;
      return CopyRecord(r.end, end, "Brak stopki paragonu");
    });
  }

  static int32_t CancelBill(const FPRN_CONNECT* c) {
    return Backend::StartJob(c, Op::CancelBill, nullptr, nullptr, NothingToCopy);
  }

  static int32_t PrintBill(const FPRN_CONNECT* c, const BILL_ITEM* items, int32_t count, const FPRN_BILLHEAD* head,
                           const BILL_TOTAL* total, const FPRN_BILLEND* end) {
    return Backend::StartJob(c, Op::PrintBill, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      if (const char* p = CopyItems(r, items, count)) return p;
      if (const char* p = CopyRecord(r.head, head, "Brak nagłówka paragonu")) return p;
      if (const char* p = CopyRecord(r.total, total, "Brak podsumowania paragonu")) return p;
      return CopyRecord(r.end, end, "Brak stopki paragonu");
    });
  }

  static int32_t PrintNoFisc(const FPRN_CONNECT* c, const FPRN_PRINTOUT* printout) {
    return Backend::StartJob(c, Op::PrintNoFisc, nullptr, nullptr,
                             [&](JobRequest& r) { return CopyRecord(r.printout, printout, "Brak danych wydruku"); });
  }

  static int32_t Report(const FPRN_CONNECT* c, const FPRN_REPORT* report) {
    return Backend::StartJob(c, Op::Report, nullptr, nullptr,
                             [&](JobRequest& r) { return CopyRecord(r.report, report, "Brak danych raportu"); });
  }

  static int32_t ReadStatus(const FPRN_CONNECT* c, FPrnStatusFunc status) {
    return Backend::StartJob(c, Op::ReadStatus, status, nullptr, NothingToCopy);
  }

  static int32_t ReadVAT(const FPRN_CONNECT* c, FPrnVatFunc vat) {
    return Backend::StartJob(c, Op::ReadVAT, nullptr, vat, NothingToCopy);
  }

  static int32_t Pgm(const FPRN_CONNECT* c, int32_t subcode, const FPRN_PGM* pgm) {
    return Backend::StartJob(c, Op::Pgm, nullptr, nullptr, [&](JobRequest& r) {
      r.arg = subcode;
      return CopyRecord(r.pgm, pgm, "Brak danych programowania");
    });
  }

  static int32_t ToDo(const FPRN_CONNECT* c, int32_t task) {
    return Backend::StartJob(c, Op::ToDo, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      r.arg = task;
      return nullptr;
    });
  }

  static int32_t OpenDrawer(const FPRN_CONNECT* c) {
    return Backend::StartJob(c, Op::OpenDrawer, nullptr, nullptr, NothingToCopy);
  }

  static int32_t CheckPLU(const FPRN_CONNECT* c, const FPRN_PLUITEM* items, int32_t count) {
    return Backend::StartJob(c, Op::CheckPLU, nullptr, nullptr, [&](JobRequest& r) -> const char* {
      if (count < 0 || count > kMaxJobItems) return "Błędna liczba towarów";
      if (count > 0 && !items) return "Brak listy towarów";
      r.plu.assign(items, items + count);
      return nullptr;
    });
  }

  static int32_t IsDone(const FPRN_CONNECT*) {
    try {
      return Backend::Engine().IsDone() ? 1 : 0;
    } catch (...) {
      // Answers "done" on an exception, so a caller polling for the end of a job does not loop
      // forever.
      return 1;
    }
  }

  static int32_t BreakJob(const FPRN_CONNECT*) {
    try {
      Backend::Engine().Break();
    } catch (...) {
    }
    // The result is 1 whether or not a job was running; IsDone tells when the job has really
    // ended.
    return 1;
  }

  static int32_t Error() {
    try {
      return Backend::Engine().Error();
    } catch (...) {
      return err::kState;
    }
  }

  // CP1250, valid until this thread's next call.
  static const char* ErrMsg() {
    // Static storage keeps the returned pointer valid after the return, and one string per thread
    // keeps another thread's call from changing it.
    thread_local std::string text;
    try {
      text = kv::ToCp1250(Backend::Engine().ErrorText());
    } catch (...) {
      text.clear();
    }
    return text.c_str();
  }
};

}  // namespace kv::printer

// Defines every export <prefix><name> of a server as the call of Api::<name>.
#define KV_FPRN_DEFINE_EXPORT_LOCAL(name, code, key, result, params, args) \
  result FPrn##name params { return Api::name args; }
// params and args bring their own parentheses: for OpenBill this defines R_FPrnOpenBill, which
// calls Api::OpenBill. An Api type must be in scope where it expands.
#define KV_FPRN_DEFINE_EXPORT_REMOTE(name, code, key, result, params, args) \
  result R_FPrn##name params { return Api::name args; }
