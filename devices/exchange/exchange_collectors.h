#pragma once
// The data-collector selections: the articles a collector is loaded with, one row per article
// and barcode with the quantity expected (and the document's number where the rows come from
// documents); and the look-up of a code scanned on a collector.
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/barcode/scan_records.h"
#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// Rows read with GetCollectorMarkItem.
int32_t SelectCollectorMarks();
// Label rows, one per barcode of the marked article cards (read with the label reader).
int32_t SelectCollectorCards();
// Rows read with GetCollectorItem.
int32_t SelectCollectorPackages();
int32_t SelectCollectorOrders();
int32_t SelectCollectorWarehouseDocuments();
int32_t SelectCollectorSalesDocuments();
int32_t SelectCollectorProduction();

// The document-like rows; quantity receives column 18's whole part (0 when negative).
int32_t GetCollectorItem(ART_PLU& art, ECR_PLU& plu, uint32_t& quantity);
// The rows of the marked articles.
int32_t GetCollectorMarkItem(ART_PLU& art, ECR_PLU& plu);

// How many articles of the current warehouse carry the code in the barcode table; id receives
// one of theirs (left alone when none does; 0 after a failed read).
int32_t CollectorArticleByCode(std::string_view code, double& id);
// The same by PLU: PLU 0 looks nothing up.
int32_t CollectorArticleByPlu(uint32_t plu, double& id);
// The article of a scanned code after its decoding (its answer and info, the code as the
// decoding left it): by PLU for a weight or price code, else by the barcode table; 0 when none.
int32_t CollectorArticle(int32_t decoded, const BARCODE_INFO& info, std::string_view code);

}  // namespace kv::exchange
