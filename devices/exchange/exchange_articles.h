#pragma once
// The article selections of cash registers, fiscal printers and scales, the counts and clearing
// of the user's article marks, and the look-ups of one article's unit, VAT rate and price.
#include <cstdint>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// The device types whose article lists go by PLU first; every other one by barcode first.
bool ArtSortsByPluFirst(uint32_t deviceType);

int32_t SelectMarkedArticles(uint32_t deviceType);
int32_t SelectAllArticles();
int32_t SelectPluArticles(const ECR_PLU& plu);
int32_t GetArticleItem(ART_PLU& art, ECR_PLU& plu);
double FindArticleName(ART_PLU& art, ECR_PLU& plu);
double FindArticlePlu(ART_PLU& art, ECR_PLU& plu);
double FindArticleBarcode(ART_PLU& art, ECR_PLU& plu);
int32_t SelectMarkedArticleIds();
int32_t GetArticleId(ART_PLU& art);
void CloseSelection();
int32_t CountMarkedArticles();
int32_t CountArticles();
int32_t DeleteArticleMarks();
int32_t CountForeignPricedArticles();
double ArticleVat(const ART_PLU& art);
double ArticleGross(const ART_PLU& art);
void ArticleUnit(ART_PLU& art, ECR_PLU& plu);

}  // namespace kv::exchange
