#pragma once
// The stored procedures registered for the process, as every backend finds them.
#include <string_view>

#include "platform/host/sql/connection.h"

namespace kv::sql {

// The procedure registered under the name (case-blind); empty when there is none.
Procedure FindProcedure(std::string_view name);

}  // namespace kv::sql
