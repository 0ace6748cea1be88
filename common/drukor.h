#pragma once
// The local fiscal-printer server (libdrukor.so): the operations of common/fprn_operations.h
// under their own names, FPrn<name>. One binding per process, counted: every FPrnDelete undoes
// one FPrnCreate.
#include <cstdint>

#include "common/export.h"
#include "common/fprn_operations.h"
#include "common/fprn_records.h"

extern "C" {
KV_EXPORT int32_t FPrnCreate(int32_t window);
KV_EXPORT int32_t FPrnDelete(void);
#define KV_DRUKOR_DECLARE(name, code, key, result, params, args) KV_EXPORT result FPrn##name params;
KV_FPRN_OPERATIONS(KV_DRUKOR_DECLARE)
#undef KV_DRUKOR_DECLARE
}

namespace kv {
#define KV_DRUKOR_ENTRY(name, code, key, result, params, args) FPrn##name,
inline constexpr FPrnServerCalls kDrukorCalls{KV_FPRN_OPERATIONS(KV_DRUKOR_ENTRY)};
#undef KV_DRUKOR_ENTRY
}  // namespace kv
