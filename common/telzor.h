#pragma once
// The client of a remote fiscal-printer server (libtelzor.so): the operations of
// common/fprn_operations.h prefixed R_, reaching kvprinterd over TCP. BindToServer takes the
// server's network address and its endpoint (TCP port as decimal text); the shared token, when
// the server wants one, comes from the setting KV_PRINTER_TOKEN.
#include <cstdint>

#include "common/export.h"
#include "common/fprn_operations.h"
#include "common/fprn_records.h"

extern "C" {
KV_EXPORT int32_t BindToServer(const char* address, const char* endpoint);
KV_EXPORT int32_t FreeBinding(void);
#define KV_TELZOR_DECLARE(name, code, key, result, params, args) KV_EXPORT result R_FPrn##name params;
KV_FPRN_OPERATIONS(KV_TELZOR_DECLARE)
#undef KV_TELZOR_DECLARE
}

namespace kv {
#define KV_TELZOR_ENTRY(name, code, key, result, params, args) R_FPrn##name,
inline constexpr FPrnServerCalls kTelzorCalls{KV_FPRN_OPERATIONS(KV_TELZOR_ENTRY)};
#undef KV_TELZOR_ENTRY
}  // namespace kv
