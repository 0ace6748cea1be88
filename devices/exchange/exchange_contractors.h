#pragma once
// The contractor selections: one row per contractor of the user's marked contractors, orders,
// warehouse or sales documents, with the main and correspondence addresses and, in the
// delivery variant, a delivery address; read into the records' contractor view.
#include <cstdint>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// Where the contractors come from.
enum class ContractorSource { Cards, Orders, WarehouseDocuments, SalesDocuments };

// delivery 1 selects the delivery variant; any other value the plain one.
int32_t SelectContractors(ContractorSource source, uint32_t delivery);
// Reads the next contractor row; count receives column 18 (always 0).
int32_t GetContractorItem(ART_PLU& art, ECR_PLU& plu, uint32_t& count);

}  // namespace kv::exchange
