// The contractor exports. The first argument of each select is not read. A null record answers
// 0 and reads no row.
#include "common/export_guard.h"
#include "devices/exchange/exchange_contractors.h"
#include "devices/kvscan.h"

namespace {

int32_t Select(kv::exchange::ContractorSource source, uint32_t delivery) {
  return kv::GuardExport([&] { return kv::exchange::SelectContractors(source, delivery); });
}

}  // namespace

extern "C" {

int32_t KONT_SELECTFROMKART(uint32_t, uint32_t delivery) {
  return Select(kv::exchange::ContractorSource::Cards, delivery);
}

int32_t KONT_SELECTFROMORDER(uint32_t, uint32_t delivery) {
  return Select(kv::exchange::ContractorSource::Orders, delivery);
}

int32_t KONT_SELECTFROMDOCM(uint32_t, uint32_t delivery) {
  return Select(kv::exchange::ContractorSource::WarehouseDocuments, delivery);
}

int32_t KONT_SELECTFROMDOCH(uint32_t, uint32_t delivery) {
  return Select(kv::exchange::ContractorSource::SalesDocuments, delivery);
}

int32_t KONT_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* count) {
  return kv::GuardExport([&] { return art && plu && count ? kv::exchange::GetContractorItem(*art, *plu, *count) : 0; });
}

}  // extern "C"
