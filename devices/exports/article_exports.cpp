// The article exports of cash registers, fiscal printers and scales. A null record answers 0
// and reads no row.
#include "common/export_guard.h"
#include "devices/exchange/exchange_articles.h"
#include "devices/kvscan.h"

extern "C" {

// The guard hands back the lambda's result, so the lambda has finished before the export returns
// and may take deviceType by reference.
int32_t ART_SELECTMARK(uint32_t deviceType) {
  return kv::GuardExport([&] { return kv::exchange::SelectMarkedArticles(deviceType); });
}

int32_t ART_SELECTALL() {
  return kv::GuardExport([] { return kv::exchange::SelectAllArticles(); });
}

// The record is input to the select. A null plu gives the same 0 as a selection without rows, so
// the caller cannot tell the two apart.
int32_t ART_SELECTPLU(kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return plu ? kv::exchange::SelectPluArticles(*plu) : 0; });
}

// Both pointers are tested before either is dereferenced, so with one null the other record keeps
// its contents and the selection stays on its current row.
int32_t ART_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::GetArticleItem(*art, *plu) : 0; });
}

double ART_FINDNAME(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::FindArticleName(*art, *plu) : 0.0; });
}

double ART_FINDPLU(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::FindArticlePlu(*art, *plu) : 0.0; });
}

double ART_FINDBARCODE(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::FindArticleBarcode(*art, *plu) : 0.0; });
}

int32_t ART_SELECTID() {
  return kv::GuardExport([] { return kv::exchange::SelectMarkedArticleIds(); });
}

int32_t ART_GETID(kv::ART_PLU* art) {
  return kv::GuardExport([&] { return art ? kv::exchange::GetArticleId(*art) : 0; });
}

// Takes no argument to say which selection is meant; KK_CLOSE ends in the same CloseSelection.
void ART_CLOSE() {
  kv::GuardExport([] { kv::exchange::CloseSelection(); });
}

int32_t ART_COUNT() {
  return kv::GuardExport([] { return kv::exchange::CountMarkedArticles(); });
}

int32_t ART_RECORDS() {
  return kv::GuardExport([] { return kv::exchange::CountArticles(); });
}

int32_t ART_DELETEMARK() {
  return kv::GuardExport([] { return kv::exchange::DeleteArticleMarks(); });
}

int32_t ART_CZYCENAWALUTOWA() {
  return kv::GuardExport([] { return kv::exchange::CountForeignPricedArticles(); });
}

double ART_GETVAT(kv::ART_PLU* art) {
  return kv::GuardExport([&] { return art ? kv::exchange::ArticleVat(*art) : 0.0; });
}

double ART_GETBRUTTO(kv::ART_PLU* art) {
  return kv::GuardExport([&] { return art ? kv::exchange::ArticleGross(*art) : 0.0; });
}

// With no return value, a null record goes unreported: the call is skipped and the record that was
// passed stays as it was.
void ART_GETUNIT(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  kv::GuardExport([&] {
    if (art && plu) kv::exchange::ArticleUnit(*art, *plu);
  });
}

}  // extern "C"
