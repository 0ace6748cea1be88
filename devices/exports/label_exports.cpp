// The label-printer exports. A null record answers 0 and reads no row.
#include "common/export_guard.h"
#include "devices/exchange/exchange_labels.h"
#include "devices/kvscan.h"

extern "C" {

// Each export hands its call through the guard to one function of kv::exchange, except
// XART_SELECTFROMDOCH2, which answers 0 itself. The caller first opens a set of rows with one of
// the selects and then reads it with XART_GETITEM; XART_FINDBARCODE opens and reads its own row.
int32_t XART_SELECTMARK() {
  return kv::GuardExport([] { return kv::exchange::SelectMarkedLabels(); });
}

int32_t XART_SELECTFROMKART() {
  return kv::GuardExport([] { return kv::exchange::SelectCardLabels(); });
}

int32_t XART_SELECTFROMORDER() {
  return kv::GuardExport([] { return kv::exchange::SelectOrderLabels(); });
}

int32_t XART_SELECTFROMDOCM() {
  return kv::GuardExport([] { return kv::exchange::SelectWarehouseDocumentLabels(); });
}

int32_t XART_SELECTFROMDOCH() {
  return kv::GuardExport([] { return kv::exchange::SelectSalesDocumentLabels(); });
}

// Opens nothing, so a selection that is already open stays as it was.
int32_t XART_SELECTFROMDOCH2(double) { return 0; }

int32_t XART_SELECTFROMPROD() {
  return kv::GuardExport([] { return kv::exchange::SelectProductionLabels(); });
}

// A null count also answers 0, before any row is taken from the selection.
int32_t XART_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* count) {
  return kv::GuardExport([&] { return art && plu && count ? kv::exchange::GetLabelItem(*art, *plu, count) : 0; });
}

double XART_FINDBARCODE(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::FindLabelBarcode(*art, *plu) : 0.0; });
}

int32_t XART_MARKFROMDOCH() {
  return kv::GuardExport([] { return kv::exchange::MarkFromSalesDocuments(); });
}

}  // extern "C"
