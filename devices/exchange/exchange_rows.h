#pragma once
// What the article, label and barcode families share: the unit rule, the article row and the
// label row with their statements and readers, the description lines, the best-before text.
// Every statement piece is written here once; values go in through the literal helper.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/exchange/exchange_records.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {

inline constexpr const char* kPackagingKind = "Opakowanie";

// Mark usage codes of the article lists.
inline constexpr int32_t kMarkedArticles = 305;
inline constexpr int32_t kArticleCards = 102;
inline constexpr int32_t kMarkedOrders = 202;
inline constexpr int32_t kWarehouseDocuments = 1;
inline constexpr int32_t kSalesDocuments = 4;

// The sales unit when the article has one (a sales unit of 0 means none), else its base unit.
std::string UnitRule();

// "a.id_artykulu in (select id from zaznaczone where (uzycie = U and id_sesji = <user>))"
std::string MarkedByUser(int32_t usage);

// The current warehouse, company and user as literals.
std::string WarehouseLiteral();
std::string CompanyLiteral();
std::string UserLiteral();

// The user's marked articles of the current warehouse; 0 when the count fails, without a
// message.
std::string MarkedArticlesOfWarehouse();  // "from artykul where (...)"
int32_t MarkedArticleCount();
// The user's marked article cards of the current warehouse, as t (idart, ilosc).
std::string MarkedArticleCards();

// Today as a host day number (local date).
int32_t HostToday();

// 1 for the packaging kind, else 0 (the host's texts compare blind to trailing blanks).
uint32_t PackagingFlag(std::string_view kind);

// Each barcode row of an article (one row without a barcode when it has none), as kkk, and its
// barcode column; the reference unit of each article of the warehouse ("= 1", "<> 0"), as jed_ref.
extern const char* const kBarcodeSubquery;
extern const char* const kBarcodeColumn;
std::string ReferenceUnits(const std::string& warehouse);

// Columns 1 to 6, alike in the article, label and collector rows: id, name, PLU, barcode, kind,
// VAT.
void ReadLeadingColumns(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu);

// ---- the article row: ART_SELECTMARK, ART_SELECTALL, ART_SELECTPLU, ART_FINDNAME ----

struct ArticleMember {
  std::string conditions;         // after the kind test, in both halves
  std::string afterUnitRule;      // after the unit rule, in both halves
  std::string price;              // column 12 of the goods half
  std::string packagingKind = kPackagingKind;  // the text of the kind tests
};

// Column 12 of the goods half: the running promotion's price, else the home-list price in the
// home currency today.
std::string SalesPriceExpression(int32_t hostToday);

std::string ArticleRowQuery(const ArticleMember& member);

// Copies an article row into the records (and the constants the reader stores).
void ReadArticleRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu);
// Columns 7 to 19 of an article row, alike in the collector's rows of marked articles: the ids,
// prices, unit, department, description lines and stock.
void ReadArticleColumns7To19(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu);

// The eight description lines of a text: at most 24 characters each, a CR LF within them
// ending a line early; the rest is dropped.
std::array<std::string, 8> SplitDescriptionLines(std::string_view text);

// ---- the label row: the XART_ family, ART_FINDBARCODE ----

struct LabelMember {
  std::string warehouse;          // "= 1", "<> 0", "in (1,2)": both halves and jed_ref
  bool perBarcode = false;        // column 4 from kkk, kkk joined in both halves
  std::string barcodeEquals;      // a literal: kkk's barcode equals it (per-barcode only)
  std::string goodsSource;        // ",<subquery>" of each half
  std::string packagingSource;
  std::string goodsLink;          // the member's link of each half
  std::string packagingLink;
  std::string price = "(c.id_ceny=a.id_ceny_dom)";
  bool documentColumns = false;   // columns 8 to 10 from t
  std::string goodsColumn11 = "c.cena_netto";
  std::string goodsColumn12 = "c.cena_brutto";
  std::string goodsUnit = "j.skrot";
  std::string packagingUnit = "j.skrot";
  bool referenceIsNullTest = false;  // column 16 tests "jed_ref.id_jednostki_ref IS NULL"
  bool emptyName2 = false;           // column 17 "'' nazwa2"
  std::string goodsCount;         // column 18
  std::string packagingCount;
  std::string goodsColumn21;      // a 21st column, when given
  std::string packagingColumn21;
};

// Column 16 of the goods half: the gross price per reference unit, "12.50/kg".
std::string ReferenceUnitPriceText(bool isNullTest = false);

std::string LabelRowQuery(const LabelMember& member);

// The data statement of the label selections: by name, then barcode.
std::string LabelRowsByName(std::string_view q);
// The first row of a label statement, without an order.
std::string FirstLabelRow(std::string_view q);

// Columns 8 to 14 of a label row, alike in the collector's document rows: series, copy code,
// best-before date, purchase price, price, unit, divisibility.
void ReadLabelColumns8To14(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu);

// Copies a label row into the records; count, when given, receives the label count.
void ReadLabelRow(const SelectionRow& row, ART_PLU& art, ECR_PLU& plu, uint32_t* count);

// What a label row (and a contractor row) stores for the ids and the device's own fields: 0,
// and an empty bound PLU.
void ClearIdsAndDeviceFields(ART_PLU& art, ECR_PLU& plu);

// The label count of column 18: its whole part; none for a negative value.
uint32_t LabelCount(double quantity);

// A best-before column as "@D10-" shows it (yyyy-mm-dd): a database day number, or a date
// text as the database prints a date; empty for an empty or zero value.
std::string BestBeforeText(std::string_view column);

}  // namespace kv::exchange
