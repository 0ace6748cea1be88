#pragma once
// The script that creates the host's functions in a PostgreSQL database (idempotent).
#include <string>

#include "common/export.h"

namespace kv::sql {

KV_EXPORT const std::string& PostgresHostFunctions();

}  // namespace kv::sql
