#pragma once
// SQLite-only: lets the host database's own functions (scalar and table-valued) be added to
// every SQLite connection as it opens.
#include <functional>
#include <string>

#include "common/export.h"

struct sqlite3;

namespace kv::sql {

// Called for each new SQLite connection after the built-in host functions are registered.
// Registered once per process, before the first connection opens.
KV_EXPORT void RegisterSqliteHook(std::function<void(sqlite3* db)> hook);

}  // namespace kv::sql
