#pragma once
// The label-printer selections: one row per label kind with its label count, from the user's
// marked articles, article cards, orders, warehouse and sales documents or production orders.
#include <cstdint>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

int32_t SelectMarkedLabels();
int32_t SelectCardLabels();
int32_t SelectOrderLabels();
int32_t SelectWarehouseDocumentLabels();
int32_t SelectSalesDocumentLabels();
int32_t SelectProductionLabels();
// Reads the next label row; count, when given, receives the label count.
int32_t GetLabelItem(ART_PLU& art, ECR_PLU& plu, uint32_t* count);
// The first article carrying plu.CBARCODE over the warehouses of art (NID_MAG or the list in
// CSTRING1, else every warehouse of the company), priced by art.NID_CENY or the home list.
double FindLabelBarcode(ART_PLU& art, ECR_PLU& plu);
// Marks the warehouse's articles found on the marked sales documents; the marked count.
int32_t MarkFromSalesDocuments();

// The text of the configuration that asks for a label per barcode.
inline constexpr const char* kLabelPerBarcodeKey = "DrukujEtykDKK";
inline constexpr const char* kBadWarehouseId = "Niepoprawny identyfikator magazynu: ";

}  // namespace kv::exchange
