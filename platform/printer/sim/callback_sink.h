/*
 * Forwards a job's reports to three C functions, any of which may be null; its reports are then
 * dropped. End goes through Progress with value1 set to 0, so the caller learns of the end by the
 * code alone.
 */
#pragma once
// Delivers a job's reports to the C callbacks of the caller, texts in CP1250.
#include "common/fprn_records.h"
#include "common/handles.h"
#include "common/text.h"
#include "platform/printer/sim/server.h"

namespace kv::printer {

inline FPrnProgressFunc ProgressFromHandle(uint32_t handle) {
  return handle ? reinterpret_cast<FPrnProgressFunc>(ResolveHandle(handle)) : nullptr;
}

class CallbackSink : public JobSink {
 public:
  CallbackSink(FPrnProgressFunc progress, FPrnStatusFunc status, FPrnVatFunc vat)
      : progress_(progress), status_(status), vat_(vat) {}

  void Progress(int code, const std::string& text, int value1, int value2) override {
    if (!progress_) return;
    // The converted text lives until the callback returns; a callee that needs it longer must copy
    // it.
    std::string cp = ToCp1250(text);
    progress_(code, cp.c_str(), value1, value2);
  }
  void End(int code, const std::string& text, int value2) override { Progress(code, text, 0, value2); }
  void Status(const FPRN_STATUS& status, const FPRN_VAT* vat) override {
    if (!status_) return;
    // The callback gets local copies, so what it writes there stays out of the job's records.
    FPRN_STATUS s = status;
    FPRN_VAT v = vat ? *vat : FPRN_VAT{};
    status_(&s, vat ? &v : nullptr);
  }
  void Vat(const FPRN_VAT& vat) override {
    if (!vat_) return;
    FPRN_VAT v = vat;
    vat_(&v);
  }

 private:
  FPrnProgressFunc progress_;
  FPrnStatusFunc status_;
  FPrnVatFunc vat_;
};

}  // namespace kv::printer
