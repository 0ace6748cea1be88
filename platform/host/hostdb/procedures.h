#pragma once
// The host database's stored procedures, as C++ handlers that run plain SQL on the connection.
#include <cstdint>
#include <string>

#include "platform/host/sql/connection.h"

namespace kv::hostdb::detail {

struct DocumentSums {
  double net = 0;
  double vat = 0;
  double gross = 0;
  double due = 0;  // gross less the advances a settling document takes into account
};

// Sums a sales document's positions per VAT code. storeBreakdown rewrites its INTER_DOKH_VAT
// rows, storeTotals its WARTOSC_NETTO, WARTOSC_VAT and WARTOSC_BRUTTO. A document without
// positions keeps its breakdown, and its sums come from it.
bool SumDocument(kv::sql::Connection& db, int64_t documentId, bool netBasis, bool storeBreakdown,
                 bool storeTotals, DocumentSums& sums, std::string& error);

// Next value of a named sequence of the database (1 for a new one).
bool NextCounter(kv::sql::Connection& db, const std::string& name, int64_t& value,
                 std::string& error);

void RegisterProcedures();

}  // namespace kv::hostdb::detail
