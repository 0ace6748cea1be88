// The data-collector exports. A null record answers 0 and reads no row; a code by reference is
// read up to its first NUL, never past its capacity.
#include <cstring>
#include <string>
#include <string_view>

#include "common/export_guard.h"
#include "common/text.h"
#include "devices/exchange/exchange_collectors.h"
#include "devices/kvscan.h"

namespace {

std::string CodeOf(const char* code, uint32_t capacity) {
  return kv::FromCp1250(std::string_view(code, ::strnlen(code, capacity)));
}

}  // namespace

extern "C" {

int32_t DCOLL_SELECTMARK() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorMarks(); });
}

int32_t DCOLL_SELECTFROMKART() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorCards(); });
}

int32_t XXDCOLL_SELECTFROMKART() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorPackages(); });
}

int32_t DCOLL_SELECTFROMORDER() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorOrders(); });
}

int32_t DCOLL_SELECTFROMDOCM() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorWarehouseDocuments(); });
}

int32_t DCOLL_SELECTFROMDOCH() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorSalesDocuments(); });
}

int32_t DCOLL_SELECTFROMPROD() {
  return kv::GuardExport([] { return kv::exchange::SelectCollectorProduction(); });
}

int32_t XDCOLL_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* quantity) {
  return kv::GuardExport(
      [&] { return art && plu && quantity ? kv::exchange::GetCollectorItem(*art, *plu, *quantity) : 0; });
}

int32_t DCOLL_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::GetCollectorMarkItem(*art, *plu) : 0; });
}

int32_t DCOLL_GETARTID(const char* code, uint32_t capacity, double* id) {
  if (!code || !id) return 0;
  return kv::GuardExport([&] {
    double found = *id;
    const int32_t count = kv::exchange::CollectorArticleByCode(CodeOf(code, capacity), found);
    *id = found;
    return count;
  });
}

int32_t DCOLL_ISART(char* code, uint32_t capacity) {
  if (!code || capacity == 0) return 0;
  return kv::GuardExport([&] {
    // The decoding may rewrite the code in the caller's buffer (a 15- or 14-digit code to its 13
    // digits); the barcode table is searched for the code as it stands afterwards.
    kv::BARCODE_INFO info{};
    const int32_t decoded = GETBARCODEINFO(code, capacity, &info);
    return kv::exchange::CollectorArticle(decoded, info, CodeOf(code, capacity));
  });
}

}  // extern "C"
