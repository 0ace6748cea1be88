// The exports of additional barcodes, departments and units. A null record answers 0 and
// reads no row.
#include "common/export_guard.h"
#include "devices/exchange/exchange_articles.h"
#include "devices/exchange/exchange_kk_kat_jed.h"
#include "devices/kvscan.h"

extern "C" {

int32_t KK_SELECTMARK(uint32_t deviceType) {
  return kv::GuardExport([&] { return kv::exchange::SelectMarkedBarcodes(deviceType); });
}

// Fills the same record types as ART_GETITEM but through GetBarcodeItem, so it belongs after
// KK_SELECTMARK; another select on the thread in between would replace the rows it reads.
int32_t KK_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::GetBarcodeItem(*art, *plu) : 0; });
}

void KK_CLOSE() {
  kv::GuardExport([] { kv::exchange::CloseSelection(); });
}

int32_t KAT_SELECTALL() {
  return kv::GuardExport([] { return kv::exchange::SelectAllDepartments(); });
}

// A null dept gives 0, which a caller reads as no matching department.
int32_t KAT_SELECTDEPT(kv::ECR_DEPT* dept) {
  return kv::GuardExport([&] { return dept ? kv::exchange::SelectDepartment(*dept) : 0; });
}

int32_t KAT_GETITEM(kv::ECR_DEPT* dept) {
  return kv::GuardExport([&] { return dept ? kv::exchange::GetDepartmentItem(*dept) : 0; });
}

int32_t JED_SELECTALL() {
  return kv::GuardExport([] { return kv::exchange::SelectAllUnits(); });
}

int32_t JED_GETITEM(kv::ECR_UNIT* unit) {
  return kv::GuardExport([&] { return unit ? kv::exchange::GetUnitItem(*unit) : 0; });
}

// All three records must be present. If one is null nothing is looked up, the others keep their
// contents, and the void return gives the caller no sign of it.
void ART_GETDEPT(kv::ART_PLU* art, kv::ECR_PLU* plu, kv::ECR_DEPT* dept) {
  kv::GuardExport([&] {
    if (art && plu && dept) kv::exchange::ArticleDepartment(*art, *plu, *dept);
  });
}

}  // extern "C"
