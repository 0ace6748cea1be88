#pragma once
// The host database's functions on one SQLite connection.
struct sqlite3;

namespace kv::hostdb::detail {

void RegisterFunctions(sqlite3* db);

}  // namespace kv::hostdb::detail
