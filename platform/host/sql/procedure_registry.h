#pragma once
// The stored procedures registered for the process, as every backend finds them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/sql/connection.h"

namespace kv::sql {

// The procedure registered under the name (case-blind); empty when there is none.
Procedure FindProcedure(std::string_view name);

// Runs a procedure on the connection; what it throws is its failure, with the exception's text.
bool InvokeProcedure(const Procedure& procedure, Connection& db, const std::vector<Value>& args,
                     std::optional<RowSet>& result, std::string& error);

}  // namespace kv::sql
