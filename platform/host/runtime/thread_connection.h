#pragma once
// The calling thread's own connection, for the host's layers that run SQL directly (the host
// program, the host database, tests). The system reaches the database through common/ only.
#include "common/export.h"
#include "platform/host/sql/connection.h"

namespace kv {

// Opened on first use; nullptr when it cannot be opened (the error code and text then tell why).
KV_EXPORT sql::Connection* ThreadConnection();

}  // namespace kv
