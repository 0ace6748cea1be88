#pragma once
// The write-back of a cash register's tables: its articles, barcodes, units and departments
// found or created in the warehouse, the retail price list, and the VAT symbol of a device rate.
// Each write-back runs in one transaction of the calling thread's connection, begun before its
// first statement, so its look-ups and new ids hold until it commits.
#include <cstdint>
#include <string>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// The VAT symbol of a device rate (taken at 2 decimals): "ZW", "NP", "0", "23", ..., or empty.
std::string VatDescription(double rate);

// The article by PLU (or, for PLU 0, by its main barcode) inserted or updated with its retail
// price row and its barcode. Writes art.NID_ART (0 after a failure) and the indexes.
int32_t InsertPlu(ART_PLU& art, const ECR_PLU& plu);
// The older variant: by PLU only, no index procedure and no price row.
int32_t UpdatePlu(ART_PLU& art, const ECR_PLU& plu);
// The barcode added to art.NID_ART: NID_ART, or 0 (an empty barcode runs nothing).
int32_t InsertBarcode(const ART_PLU& art, const ECR_PLU& plu);
// The company's unit of that short name, found or created: its id, or 0.
int32_t InsertUnit(const ECR_UNIT& unit);
// The warehouse's category of that department number renamed, or created with its price-list
// link: its id, or 0.
int32_t InsertDepartment(const ECR_DEPT& dept, uint32_t priceList);
// The company's price list "Detaliczna", found or created: its id, or 0.
int32_t RetailPriceListId();

}  // namespace kv::exchange
