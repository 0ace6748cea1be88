#pragma once
// The host database's functions and collation, registered on a SQLite connection.
#include <memory>

struct sqlite3;

namespace kv::sql {

class HostCollator;

// What the registered functions share with their connection; lives as long as it.
struct HostFunctionState {
  std::unique_ptr<HostCollator> collator;
};

// Registers the functions and the KVHOST collation; false when one could not be registered.
bool RegisterHostFunctions(sqlite3* db, HostFunctionState& state);

}  // namespace kv::sql
