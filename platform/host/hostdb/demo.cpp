// The demo company: one firm with two warehouses, its articles, contractors, devices, sales
// documents and the configuration the system reads. Deterministic for a seed and a day.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/hostdb/procedures.h"
#include "platform/host/hostdb/sql_util.h"
#include "platform/host/sql/values.h"

namespace kv::hostdb {
namespace {

using detail::CivilDate;
using detail::DateOfDay;
using detail::Num;
using detail::Quote;
using kv::Decimal;
using kv::sql::Connection;

// Articles() raises a smaller requested count to this number, so the documents find these articles
// even in the smallest database. Generated articles start at the next id, 21.
constexpr int kFixedArticles = 20;  // the hand-made articles the documents use
constexpr int kBlockedArticle = 20;  // one of them that no document uses
// Also the distance between the category ids of the two warehouses, see CategoryId().
constexpr int64_t kCategoriesPerWarehouse = 8;

// ---- literals and the script ----

struct Null {};
// Values that are NULL when absent: an id of 0, a day of 0, an empty text.
struct IdOrNull { int64_t id; };
struct DayOrNull { double day; };
struct TextOrNull { std::string text; };

// The overload picks the SQL literal from the C++ type, which lets Tuple() take mixed values. Both
// long and long long are here because int64_t is one or the other depending on the platform.
std::string Lit(Null) { return "NULL"; }
std::string Lit(int v) { return std::to_string(v); }
std::string Lit(long v) { return std::to_string(v); }
std::string Lit(long long v) { return std::to_string(v); }
std::string Lit(double v) { return Num(v); }
std::string Lit(const Decimal& v) { return v.ToString(); }
std::string Lit(const std::string& v) { return Quote(v); }
std::string Lit(const char* v) { return Quote(v); }
// Zero stands for "no row" in the generator's structs; writing NULL keeps such a reference from
// pointing at a row with id 0.
std::string Lit(IdOrNull v) { return v.id != 0 ? std::to_string(v.id) : "NULL"; }
std::string Lit(DayOrNull v) { return v.day != 0 ? Num(v.day) : "NULL"; }
std::string Lit(const TextOrNull& v) { return v.text.empty() ? "NULL" : Quote(v.text); }

template <typename... T>
std::string Tuple(const T&... values) {
  // Every value is followed by a comma and the last comma is then overwritten by the closing
  // bracket: Tuple(1, Null{}, 2) gives (1,NULL,2). The values must be in the order of the column
  // list given to Insert(), as nothing here checks it.
  std::string text = "(";
  ((text += Lit(values), text += ","), ...);
  text.back() = ')';
  return text;
}

// Collects the rows per table into multi-row inserts and runs them as large scripts: few
// statements to parse, no translation. The tables are written in the order in which they
// first appeared, so rows that a trigger looks for can be written after the rows that fire it.
class Script {
 public:
  // Keeps a reference to the connection, which must outlive the script. Nothing reaches the
  // database before Flush(), called by the user or by Insert() when enough rows have piled up.
  explicit Script(Connection& db) : db_(db) {}

  void Insert(std::string_view table, std::string_view columns, const std::string& tuple) {
    // Rows share an insert when both the table and the column text are the same. A second column
    // list for one table gets a batch of its own, written at its own place in the order.
    Batch& batch = BatchFor(table, columns);
    if (batch.rows == 0) batch.pending += "INSERT INTO " + batch.table + " (" + batch.columns + ") VALUES\n";
    else batch.pending += ",\n";
    batch.pending += tuple;
    size_ += tuple.size();
    // A statement is closed at 500 rows and the next row of this batch starts a new one.
    if (++batch.rows == 500) CloseStatement(batch);
    // Past 8 MiB of row text the script is run, which bounds the memory a large article count
    // takes. The batches stay in the list, so later rows are still written in the first order of
    // the tables.
    if (size_ > (8u << 20)) Flush();
  }

  // A statement that runs after every row given so far.
  void Statement(std::string_view sql) {
    // The collected rows go into the text first, so an UPDATE given here sees them. Rows inserted
    // after this call land behind the statement.
    WriteBatches();
    text_ += sql;
    text_ += ";\n";
  }

  bool Flush() {
    WriteBatches();
    // The first error is kept and stops further runs, so callers can insert without checking and
    // ask once at the end. A flush with nothing to write succeeds.
    if (!error_.empty() || text_.empty()) return error_.empty();
    if (!db_.ExecuteScript(text_)) error_ = db_.ErrorText();
    text_.clear();
    return error_.empty();
  }

  const std::string& error() const { return error_; }

 private:
  // Rows for one table and column list. Finished statements and the open one are kept apart, so
  // that a row can be appended to the open one without searching the text.
  struct Batch {
    std::string table, columns;
    std::string statements;  // finished inserts
    std::string pending;     // the insert being filled
    int rows = 0;
  };

  Batch& BatchFor(std::string_view table, std::string_view columns) {
    for (Batch& batch : batches_)
      if (batch.table == table && batch.columns == columns) return batch;
    // The order of this list is the order in which tables are written. push_back can move the
    // batches, so a returned reference is good only until the next new table comes.
    batches_.push_back({std::string(table), std::string(columns), {}, {}, 0});
    return batches_.back();
  }

  static void CloseStatement(Batch& batch) {
    if (batch.rows == 0) return;
    // Ends the open insert with a semicolon. The row count returns to 0, which makes Insert()
    // write a new INSERT head for the next row.
    batch.statements += batch.pending + ";\n";
    batch.pending.clear();
    batch.rows = 0;
  }

  void WriteBatches() {
    for (Batch& batch : batches_) {
      // A statement below 500 rows has to be closed as well, or its rows would stay behind in the
      // batch.
      CloseStatement(batch);
      text_ += batch.statements;
      batch.statements.clear();
    }
    size_ = 0;
  }

  Connection& db_;
  std::vector<Batch> batches_;
  std::string text_;
  size_t size_ = 0;
  std::string error_;
};

// std::mt19937's sequence is fixed by the standard; the distributions are not, so the
// ranges are taken by hand.
class Random {
 public:
  // The same seed gives the same data as long as the draws come in the same order. A draw added or
  // removed anywhere shifts what every later one returns.
  explicit Random(uint32_t seed) : engine_(seed) {}
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }
  // Both ends are included: Range(0, 99) takes the remainder by 100 and gives 0 to 99. low must
  // not be above high.
  int Range(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1)); }
  // Percent(2) holds for the draws 0 and 1 out of 0 to 99. It uses up one number whatever the
  // answer.
  bool Percent(int percent) { return Range(0, 99) < percent; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) { return items[Next() % N]; }

 private:
  std::mt19937 engine_;
};

// ---- reference data ----

struct Unit {
  int64_t id;
  const char* name;
  const char* symbol;
  double factor;
  int divisible;
  int pattern;  // a reference unit ("pattern of another"), left out of position units
};
// The ids here are written to JEDNOSTKA as they stand, and the constants below repeat some of
// them, so a changed row needs its constant changed too. Rows 7 to 10 are the reference units,
// marked by the last column.
const Unit kUnits[] = {
    {1, "sztuka", "szt.", 1, 0, 0},      {2, "kilogram", "kg", 1, 1, 0},   {3, "litr", "l", 1, 1, 0},
    {4, "opakowanie", "opak.", 1, 0, 0}, {5, "metr", "m", 1, 1, 0},        {6, "usługa", "usł.", 1, 0, 0},
    {7, "kilogram", "kg", 2, 1, 1},      {8, "kilogram", "kg", 4, 1, 1},   {9, "litr", "l", 2, 1, 1},
    {10, "kilogram", "kg", 10, 1, 1},
};
constexpr int64_t kPiece = 1, kKilogram = 2, kLitre = 3, kPackage = 4, kService = 6;
// Rows 7, 8 and 9 of kUnits: kilogram with factor 2, kilogram with factor 4 and litre with factor
// 2. The fixed articles name them as their reference unit.
constexpr int64_t kRefKg500 = 7, kRefKg250 = 8, kRefLitre500 = 9;

const char* UnitSymbol(int64_t id) {
  // Knows the units of kUnits and no others. The package units that PackageUnits() adds are not in
  // it, so a position sold in packs has to carry its symbol itself.
  for (const Unit& unit : kUnits)
    if (unit.id == id) return unit.symbol;
  return "";
}

// One article category. Its slot is its place in kCategories counted from 1, and articles refer to
// it by that slot. The mask's text before the first '#' becomes the start of a catalogue index.
struct Category {
  const char* name;
  int department;
  const char* vat;
  const char* mask;
};
// Slots 1..8 of every warehouse.
const Category kCategories[kCategoriesPerWarehouse] = {
    {"Pieczywo", 1, "5", "PIE-####"},        {"Nabiał", 2, "5", "NAB-####"},
    {"Owoce i warzywa", 3, "5", "OW-####"},  {"Napoje", 4, "23", "NAP-####"},
    {"Chemia gospodarcza", 5, "23", "CHE-####"}, {"Usługi", 6, "ZW", "USL-####"},
    {"Opakowania zwrotne", 7, "NP", "OPK-####"}, {"Różne", 0, "23", ""},
};

// ZW and NP both count as a rate of 0 here, so their net price equals the gross one, but they stay
// separate codes in the rows.
const std::pair<const char*, double> kVatRates[] = {
    {"23", 23}, {"8", 8}, {"5", 5}, {"0", 0}, {"ZW", 0}, {"NP", 0}};

double VatRate(const std::string& code) {
  for (const auto& [symbol, rate] : kVatRates)
    if (code == symbol) return rate;
  // An unknown code is treated as 0 percent.
  return 0;
}

// An article as the generator holds it before it is written. The defaults make it a "Towar" by the
// piece in the main warehouse at 23 percent VAT, with a price in PLN; the makers below set what
// differs.
struct Article {
  int64_t id = 0;
  int64_t warehouse = 1;
  std::string name, name2, originalName, kind = "Towar", vat = "23", opis;
  int64_t unit = kPiece, saleUnit = 0, referenceUnit = 0;
  // 1 to 8. It is used as an index into kCategories after taking 1 off, so 0 is not allowed.
  int slot = 8;  // category slot
  int64_t plu = 0;
  std::string barcode;
  Decimal gross, purchaseGross;
  double stock = 0;
  Decimal promotion;       // 0: none
  // Both ends count as promotion days. An offset of 0 is today, a negative one lies in the past.
  int promotionFrom = 0;   // day offsets from today
  int promotionTo = 0;
  std::string currency = "PLN";
  Decimal currencyGross;   // the home-list price in that currency
  std::string catalogueIndex, tradeIndex;
  std::vector<std::string> extraBarcodes;
  // Asks WriteArticle() for pack, carton and pallet units with barcodes of their own.
  bool packageUnits = false;
};

std::string PadNumber(int64_t value, int width) {
  std::string digits = std::to_string(value);
  // Adds zeros on the left and cuts nothing: 7 at width 4 gives 0007, while 12345 at width 4 stays
  // 12345.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

// An EAN-13 of a six-digit company prefix and a six-digit item number, with its check digit.
std::string Ean13(int64_t number, const char* prefix = "590123") {
  // The remainder keeps the item part at six digits, so numbers below a million give different
  // codes under one prefix. Other prefixes let one article have several codes that do not collide.
  const std::string digits = prefix + PadNumber(number % 1000000, 6);
  int sum = 0;
  // Weights run 1, 3, 1, 3 from the left. For number 1 the digits 590123000001 sum to 5 + 27 + 0 +
  // 3 + 2 + 9 + 3 = 49, so the check digit is 1. The outer % 10 turns a result of 10 into 0.
  for (size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Rounds through Decimal, so that binary noise in a product such as gross * 0.7 does not tip the
// last grosz.
Decimal Money(double value) { return Decimal::FromDouble(value).Round(2); }

Decimal NetOf(const Decimal& gross, const std::string& vat) {
  // 5.49 at 5 percent is 5.49 / 1.05 = 5.2286, so 5.23 net. Code 0, ZW and NP divide by 1 and
  // return the gross price.
  return (gross / Decimal::FromDouble(1 + VatRate(vat) / 100)).Round(2);
}

// Fills in what the hand-made articles have in common: the PLU equals the id, the barcode is built
// from it, and the purchase price is 70 percent of the gross price, or the full price for
// packaging.
Article Fixed(int64_t id, const char* name, const char* kind, const char* vat, int64_t unit, int slot,
              double gross, double stock) {
  Article a;
  a.id = id;
  a.name = name;
  a.kind = kind;
  a.vat = vat;
  a.unit = unit;
  a.slot = slot;
  a.plu = id;
  a.barcode = Ean13(id);
  a.gross = Money(gross);
  // kind is a char pointer, so one side is made a std::string to compare the texts and not the
  // addresses.
  a.purchaseGross = kind == std::string("Opakowanie") ? a.gross : Money(gross * 0.7);
  a.stock = stock;
  return a;
}

// The articles the documents name by number. They must stay in id order from 1 without gaps,
// because ArticleById() finds an article by its place in the list.
std::vector<Article> FixedArticles() {
  std::vector<Article> list = {
      Fixed(1, "Chleb żytni 500 g", "Towar", "5", kPiece, 1, 5.49, 120),
      Fixed(2, "Masło ekstra 200 g", "Towar", "5", kPiece, 2, 7.99, 80),
      Fixed(3, "Mleko 3,2% 1 l", "Towar", "5", kPiece, 2, 3.29, 200),
      Fixed(4, "Ser żółty Gouda", "Towar", "5", kKilogram, 2, 32.90, 45.5),
      Fixed(5, "Jabłka Ligol", "Towar", "5", kKilogram, 3, 4.99, 310.25),
      Fixed(6, "Kawa mielona 250 g", "Towar", "23", kPiece, 8, 18.99, 150),
      Fixed(7, "Woda mineralna 1,5 l", "Towar", "23", kPiece, 4, 2.19, 600),
      Fixed(8, "Piwo jasne 0,5 l", "Towar", "23", kPiece, 4, 3.49, 480),
      Fixed(9, "Butelka zwrotna 0,5 l", "Opakowanie", "NP", kPiece, 7, 0.50, 1000),
      Fixed(10, "Skrzynka na butelki", "Opakowanie", "NP", kPiece, 7, 12.00, 40),
      Fixed(11, "Doładowanie GSM 50 zł", "Usługa", "23", kService, 6, 50.00, 0),
      Fixed(12, "Usługa szkoleniowa", "Usługa", "ZW", kService, 6, 250.00, 0),
      Fixed(13, "Karta podarunkowa 100 zł", "Towar", "NP", kPiece, 8, 100.00, 25),
      Fixed(14, "Obiad dnia", "Usługa", "8", kService, 6, 24.90, 0),
      Fixed(15, "Herbata Earl Grey 'Lord's' 100 g", "Towar", "23", kPiece, 8, 9.99, 60),
      Fixed(16, "Tablet edukacyjny", "Towar", "0", kPiece, 8, 899.00, 6),
      Fixed(17, "Śmietana 18% 400 g", "Towar", "5", kPiece, 2, 4.59, 70),
      Fixed(18, "Żurek staropolski 0,5 l", "Towar", "5", kPiece, 8, 5.16, 35),
      Fixed(19, "Płyn do naczyń 0,9 l", "Towar", "23", kPiece, 5, 6.49, 90),
      Fixed(20, "Proszek do prania 3 kg", "Towar", "23", kPiece, 5, 34.99, 22),
  };
  // Indexes are one below the ids: list[0] is article 1 and list[16] is article 17.
  list[0].referenceUnit = kRefKg500;
  list[0].opis = "Chleb na zakwasie.\r\nWypiekany codziennie.";
  list[2].extraBarcodes = {"5900000000031"};
  list[3].opis = "Ser dojrzewający, krojony na wagę.";
  list[5].referenceUnit = kRefKg250;
  // The invoice and the first order sell article 6 by the "pak", the unit this flag creates.
  list[5].packageUnits = true;
  list[7].referenceUnit = kRefLitre500;
  list[10].opis = "GSM Doładowanie SiećKom 50 zł";
  list[16].promotion = Money(3.99);
  // From three days ago to four days ahead, so the promotion holds today and positions of article
  // 17 cost 3.99 instead of 4.59.
  list[16].promotionFrom = -3;
  list[16].promotionTo = 4;
  list[17].currency = "EUR";
  // WriteArticle() puts this amount on the retail list in place of the 5.16 PLN gross price. At
  // the base rate of 4.30 used in Dictionaries() the two agree: 1.20 * 4.30 = 5.16.
  list[17].currencyGross = Money(1.20);
  list[18].saleUnit = kPackage;
  list[19].promotion = Money(29.99);
  list[19].promotionFrom = -20;
  // Ended five days ago: the dates are written, but PositionPrice() goes back to the full price.
  list[19].promotionTo = -5;
  list[14].name2 = "Herbata Lord's";
  list[14].originalName = "Earl Grey Tea 'Lord's'";
  return list;
}

// What Generated() starts from: it draws one of these and adds an adjective, a size and a price
// between the two limits.
struct Template {
  const char* name;
  int64_t unit;
  const char* vat;
  int slot;
  int priceLow, priceHigh;  // in grosze
};
const Template kTemplates[] = {
    {"Bułka pszenna", kPiece, "5", 1, 39, 99},        {"Chleb razowy", kPiece, "5", 1, 399, 799},
    {"Rogal maślany", kPiece, "5", 1, 129, 249},      {"Jogurt naturalny", kPiece, "5", 2, 159, 399},
    {"Twaróg półtłusty", kPiece, "5", 2, 349, 699},   {"Kefir", kPiece, "5", 2, 229, 399},
    {"Ser biały", kKilogram, "5", 2, 1599, 2999},     {"Pomidory", kKilogram, "5", 3, 599, 1499},
    {"Ogórki gruntowe", kKilogram, "5", 3, 399, 999}, {"Ziemniaki", kKilogram, "5", 3, 149, 399},
    {"Gruszki", kKilogram, "5", 3, 499, 899},         {"Sok jabłkowy", kPiece, "5", 4, 299, 699},
    {"Napój gazowany", kPiece, "23", 4, 249, 799},    {"Woda źródlana", kPiece, "23", 4, 99, 299},
    {"Piwo pszeniczne", kPiece, "23", 4, 399, 899},   {"Wino czerwone", kPiece, "23", 4, 1999, 5999},
    {"Płyn do szyb", kPiece, "23", 5, 599, 1299},     {"Mydło w płynie", kPiece, "23", 5, 399, 999},
    {"Szampon", kPiece, "23", 5, 899, 2499},          {"Pasta do zębów", kPiece, "23", 5, 499, 1499},
    {"Papier toaletowy", kPackage, "23", 5, 999, 2499}, {"Ręczniki papierowe", kPackage, "23", 5, 599, 1299},
    {"Makaron świderki", kPiece, "5", 8, 299, 699},   {"Ryż biały", kPiece, "5", 8, 349, 799},
    {"Mąka pszenna", kPiece, "5", 8, 249, 599},       {"Cukier biały", kPiece, "5", 8, 299, 599},
    {"Olej rzepakowy", kLitre, "5", 8, 699, 1299},    {"Czekolada mleczna", kPiece, "5", 8, 399, 899},
    {"Ciastka owsiane", kPiece, "5", 8, 399, 799},    {"Dżem truskawkowy", kPiece, "5", 8, 599, 999},
    {"Miód wielokwiatowy", kPiece, "5", 8, 1999, 3999}, {"Kiełbasa śląska", kKilogram, "5", 8, 1999, 3499},
    {"Szynka gotowana", kKilogram, "5", 8, 2999, 5499}, {"Łosoś wędzony", kPiece, "5", 8, 1299, 2999},
    {"Śledź w oleju", kPiece, "5", 8, 599, 1199},     {"Pączek z różą", kPiece, "5", 1, 199, 399},
    {"Baterie AA", kPackage, "23", 8, 999, 2999},     {"Żarówka LED", kPiece, "23", 8, 899, 2499},
    {"Zapałki", kPackage, "23", 8, 99, 299},          {"Kawa rozpuszczalna", kPiece, "23", 8, 1499, 3999},
    {"Pizza mrożona", kPiece, "5", 8, 999, 1999},     {"Lody waniliowe", kPiece, "5", 8, 799, 1799},
    {"Naprawa obuwia", kService, "23", 6, 1500, 6000}, {"Wypożyczenie sprzętu", kService, "23", 6, 2000, 9000},
};
// The two empty entries leave 2 draws in 14 without an adjective. Adding or removing an entry
// changes which item each draw picks, and so the generated names.
const char* const kAttributes[] = {"", "", "ekstra", "naturalny", "wiejski", "tradycyjny", "premium",
                                   "łagodny", "klasyczny", "bio", "świeży", "domowy", "lekki", "złocisty"};
const char* const kSizes[] = {"100 g", "200 g", "250 g", "400 g", "500 g", "1 kg", "0,33 l", "0,5 l", "1 l", "1,5 l"};
const char* const kPackaging[] = {"Butelka zwrotna 1 l", "Skrzynka plastikowa", "Paleta EUR", "Beczka 30 l"};

// Makes one article from the random sequence. The number of draws depends on the branches taken,
// so an article's content depends on those made before it as well as on the seed.
Article Generated(int64_t id, Random& random) {
  Article a;
  a.id = id;
  a.plu = id;
  a.barcode = Ean13(id);
  // About 2 in 100 become returnable packaging and leave early, with no description, promotion or
  // foreign price. The unit stays the default piece.
  if (random.Percent(2)) {
    a.name = random.Pick(kPackaging);
    a.kind = "Opakowanie";
    a.vat = "NP";
    a.slot = 7;
    a.gross = Money(random.Range(50, 6000) / 100.0);
    a.purchaseGross = a.gross;
    a.stock = random.Range(0, 300);
    return a;
  }
  const Template& t = random.Pick(kTemplates);
  a.name = t.name;
  const std::string attribute = random.Pick(kAttributes);
  if (!attribute.empty()) a.name += " " + attribute;
  if (t.unit == kPiece) a.name += std::string(" ") + random.Pick(kSizes);
  a.name.resize(sql::WholeCharsLength(a.name, 60));  // never inside a character
  a.kind = t.unit == kService ? "Usługa" : "Towar";
  a.vat = t.vat;
  a.unit = t.unit;
  a.slot = t.slot;
  // Makes the price end in 9: a draw of 394 is cut to 390 and becomes 399, so 3.99. A limit that
  // itself ends in 9 is not exceeded.
  a.gross = Money((random.Range(t.priceLow, t.priceHigh) / 10 * 10 + 9) / 100.0);
  a.purchaseGross = Money(a.gross.ToDouble() * 0.7);
  if (t.unit == kKilogram || t.unit == kLitre)
    a.stock = random.Range(0, 200000) / 1000.0;
  else if (t.unit != kService)
    a.stock = random.Range(0, 500);
  // The second draw is made only when the first one fails, so the long one-line description goes
  // to about 4 in 100 articles: 5 percent of the remaining 85.
  if (random.Percent(15)) a.opis = "Produkt polski.\r\nPrzechowywać w suchym miejscu.";
  else if (random.Percent(5)) a.opis = "Opis towaru w jednym długim wierszu bez podziału na linie opisu";
  // The other company prefix keeps this code different from the article's main one, though both
  // use the same id.
  if (random.Percent(10)) a.extraBarcodes.push_back(Ean13(id, "590991"));
  if (random.Percent(2)) a.extraBarcodes.push_back(Ean13(id, "590992"));
  if (random.Percent(30)) a.originalName = a.name;
  if (random.Percent(20)) a.name2 = a.name.substr(0, sql::WholeCharsLength(a.name, 20));
  // Chosen by id and not by a draw: multiples of 23 have a promotion running today, multiples of
  // 29 one that ended yesterday. Article 667 is both and gets the running one, as that test comes
  // first.
  if (id % 23 == 0) {
    a.promotion = Money(a.gross.ToDouble() * 0.9);
    a.promotionFrom = -2;
    a.promotionTo = 5;
  } else if (id % 29 == 0) {
    a.promotion = Money(a.gross.ToDouble() * 0.85);
    a.promotionFrom = -30;
    a.promotionTo = -1;
  }
  if (id % 101 == 0) {
    a.currency = "EUR";
    // The PLN price stays in gross and is still used for documents and the wholesale price; this
    // one is for the retail list. 4.3 is the base EUR rate of Dictionaries().
    a.currencyGross = Money(a.gross.ToDouble() / 4.3);
  }
  if (random.Percent(30)) a.tradeIndex = "H-" + std::to_string(100000 + id);
  return a;
}

// Catalogue indexes follow the category masks ("PIE-0001"); the rest get six digits.
void AssignCatalogueIndexes(std::vector<Article>& articles) {
  // One running number per slot; index 0 is unused because slots start at 1.
  int64_t counters[kCategoriesPerWarehouse + 1] = {};
  for (Article& a : articles) {
    const Category& category = kCategories[a.slot - 1];
    const int64_t n = ++counters[a.slot];
    const std::string mask = category.mask;
    // Butter (article 2) is the first in slot 2 and gets NAB-0001, milk (article 3) NAB-0002. Slot
    // 8 has no mask, so article 18 gets 000018. The copies for the second warehouse are made later
    // and keep these indexes.
    a.catalogueIndex = mask.empty() ? PadNumber(a.id, 6) : mask.substr(0, mask.find('#')) + PadNumber(n, 4);
  }
}

// ---- devices ----

// Drawer, invoices and discounts printed: option bits 2, 16 and 256.
constexpr int kReceiptPrinterOptions = 2 | 16 | 256;

// Writes one ECR row. The owner lands in ID_MAGAZYNU, where callers give a company id for
// printers, a warehouse id for cash registers and PLU scales, and 0 for devices without an owner.
// The id also serves as NO_ECR and the endpoint goes into NO_MASTER.
void InsertDevice(Script& script, int64_t id, int64_t owner, const std::string& name, int type, int com,
                  const std::string& computer, int modem, int options, const std::string& address, int endpoint,
                  bool printerLines, int mux = 1) {
  const char* columns =
      "ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, NO_ECR, NO_MASTER, OPCJE, COM, BAUD, NAZWA_KOMPUTERA, MUX, CHANNEL, "
      "MODEM, F_P1, F_P2, LINE_1, LINE_2, LINE_3, LINE_4, LINE_5, ADRES_IP";
  script.Insert("ECR", columns,
                Tuple(id, owner, name, type, id, endpoint, options, com, 9600, computer, mux, 0, modem,
                      printerLines ? 200 : 0, printerLines ? 5 : 0, printerLines ? "Korvel Demo Sp. z o.o." : "",
                      printerLines ? "ul. Przykładowa 1" : "", printerLines ? "00-001 Warszawa" : "",
                      printerLines ? "Dziękujemy za zakupy!" : "", printerLines ? "Zapraszamy ponownie" : "",
                      address));
}

// Ties a device to a workstation by computer name. The on flag goes into P2; with 0 the row is
// there but switched off.
void InsertBinding(Script& script, const std::string& computer, int64_t device, int on) {
  script.Insert("ECRINI", "NAZWA_KOMPUTERA, ID_ECR, P2", Tuple(computer, device, on));
}

// ---- the generator ----

class DemoBuilder {
 public:
  // Fixes the day, the year and month texts and the computer name once, so that rows written at
  // different moments agree even when the run passes midnight. The options are kept by reference
  // and must outlive the builder.
  DemoBuilder(Connection& db, const DemoOptions& options)
      : db_(db), options_(options), script_(db), random_(options.seed) {
    today_ = options.today > 0 ? options.today : TodayDayNumber();
    const CivilDate date = DateOfDay(today_);
    year_ = std::to_string(date.year);
    month_ = PadNumber(date.month, 2);
    computer_ = options.computerName.empty() ? DefaultComputerName() : options.computerName;
    // Cut here, before any row is written, so that the device rows and their bindings hold the
    // same name.
    if (computer_.size() > 19) computer_.resize(19);
  }

  // The order matters in two ways. Documents() looks its articles up in the list that Articles()
  // fills, and Dictionaries() takes random numbers before Articles() does, so swapping steps
  // changes the generated articles.
  bool Build(std::string& error) {
    Company();
    Configuration();
    Dictionaries();
    Devices();
    Contractors();
    Articles();
    if (options_.documents) Documents();
    // Flushed before the sums, because SumDocuments() reads the documents through the connection
    // and not through the script.
    if (!script_.Flush()) return error = script_.error(), false;
    if (options_.documents && !SumDocuments(error)) return false;
    return true;
  }

 private:
  // A day counted from today, as a number for the date columns. Callers add a fraction for the
  // time: 0.25 is six in the morning, 0.5 is noon.
  double Day(int offset) const { return static_cast<double>(today_ + offset); }
  // The same day shifted by kHostDayOffset. The promotion dates of an article are written in this
  // count, while the other dates use Day(); mixing them up would move a promotion far away from
  // today.
  int64_t HostDay(int offset) const { return today_ + offset + detail::kHostDayOffset; }

  void Company() {
    script_.Insert("FIRMA", "ID_FIRMY, NAZWA, NIP, ULICA_LOKAL, MIEJSCOWOSC, KOD_POCZTOWY",
                   Tuple(demo::kCompanyId, "Korvel Demo Sp. z o.o.", "123-456-32-18", "ul. Przykładowa 1",
                         "Warszawa", "00-001"));
    script_.Insert("MAGAZYN", "ID_MAGAZYNU, ID_FIRMY, SYMBOL, NAZWA",
                   Tuple(demo::kWarehouseId, demo::kCompanyId, "MG", "Magazyn główny"));
    script_.Insert("MAGAZYN", "ID_MAGAZYNU, ID_FIRMY, SYMBOL, NAZWA",
                   Tuple(demo::kSecondWarehouseId, demo::kCompanyId, "SK", "Sklep"));
    script_.Insert("KASA", "ID_KASY, ID_FIRMY, ID_MAGAZYNU, NAZWA",
                   Tuple(demo::kCashDeskId, demo::kCompanyId, demo::kWarehouseId, "Kasa 1"));
    script_.Insert("KASA", "ID_KASY, ID_FIRMY, ID_MAGAZYNU, NAZWA",
                   Tuple(2, demo::kCompanyId, demo::kWarehouseId, "Kasa 2"));
    // Employees get the ids 1 to 3 in this order. The two users refer to 1 and 2, and the
    // documents name 1, 2 and 3 as issuers.
    const char* staff[][2] = {{"Anna", "Kowalska"}, {"Jan", "Nowak"}, {"Zofia", "Wiśniewska"}};
    for (int i = 0; i < 3; ++i)
      script_.Insert("PRACOWNIK", "ID_PRACOWNIKA, ID_FIRMY, IMIE_1, NAZWISKO",
                     Tuple(i + 1, demo::kCompanyId, staff[i][0], staff[i][1]));
    script_.Insert("UZYTKOWNIK", "ID_UZYTKOWNIKA, LOGIN, IMIE, NAZWISKO, ID_PRACOWNIKA",
                   Tuple(demo::kUserId, "admin", "Anna", "Kowalska", 1));
    script_.Insert("UZYTKOWNIK", "ID_UZYTKOWNIKA, LOGIN, IMIE, NAZWISKO, ID_PRACOWNIKA",
                   Tuple(demo::kCashierUserId, "kasjer", "Jan", "Nowak", 2));
    script_.Insert("GRUPAUZYTKOWNIKOW", "ID_GRUPY, NAZWA", Tuple(1, "Administratorzy"));
    script_.Insert("GRUPAUZYTKOWNIKOW", "ID_GRUPY, NAZWA", Tuple(2, "Kasjerzy"));
    script_.Insert("UZYTKOWNIKGRUPY", "ID_UZYTKOWNIKA, ID_GRUPY", Tuple(demo::kUserId, 1));
    script_.Insert("UZYTKOWNIKGRUPY", "ID_UZYTKOWNIKA, ID_GRUPY", Tuple(demo::kCashierUserId, 2));
    // The demo user gets three permissions and the cashier just OKasy, which leaves two users
    // whose rights differ.
    for (const char* permission : {"DokHandlFormaPlat", "OKasy", "UKasy"})
      script_.Insert("UPRAWNIENIE_UZYTKOWNIKA", "ID_UZYTKOWNIKA, NAZWA", Tuple(demo::kUserId, permission));
    script_.Insert("UPRAWNIENIE_UZYTKOWNIKA", "ID_UZYTKOWNIKA, NAZWA", Tuple(demo::kCashierUserId, "OKasy"));
    script_.Insert("AKTYWNOSC_UZYTKOWNIKA", "ID_UZYTKOWNIKA, KOD_OPERACJI, DATA, NAZWA_KOMPUTERA, OPIS",
                   Tuple(demo::kUserId, 4, Day(0), computer_, ""));
  }

  // Level "s" goes with user 0 and holds for the system; level "u" carries the id of the user it
  // is for.
  void Parameter(const char* key, const char* level, int64_t user, const std::string& value) {
    script_.Insert("PARAMETR_KONF", "KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC", Tuple(key, level, user, value));
  }

  void Configuration() {
    Parameter("DekodujKodyWazone", "s", 0, "Tak");
    Parameter("KodWIloscZnakowPLU", "s", 0, "4");
    Parameter("DrukujEtykDKK", "s", 0, "Nie");
    Parameter("DrukParagZaliczka", "s", 0, "Tak");
    Parameter("DrukIdentyfNaParag", "s", 0, "brak");
    // These values are contractor ids: 3 is Bank Kredytowy and 4 is Operator Kart in
    // Contractors(). Renumbering the contractors means changing them here.
    Parameter("PłatnikKredyt", "s", 0, "3");
    Parameter("PłatnikKarta", "s", 0, "4");
    Parameter("PłatnikSprzRat", "s", 0, "3");
    Parameter("FIFO_LIFO", "s", 0, "FIFO");
    Parameter("BlokDokHanPoDruk", "s", 0, "Tak");
    Parameter("TermPlatOdDaty", "s", 0, "Wystawienia");
    Parameter("RozDokGot", "s", 0, "automatycznie");
    Parameter("BlokFuncHaslo", "s", 0, "Nie");
    // The two users differ in this setting, so the same sale can be tried both ways.
    Parameter("OknoReszty", "u", demo::kUserId, "Tak");
    Parameter("OknoReszty", "u", demo::kCashierUserId, "Nie");
    Parameter("DetalPozPoPoz", "u", demo::kUserId, "Nie");
    Parameter("DetalPozPoPoz", "u", demo::kCashierUserId, "Nie");
    const char* columns = "KLASA, ID_TYPU, ID_REJESTRU, FORMAT, FLAGA1, FLAGA2, FLAGA3";
    // The numbers in Documents() are put together by hand and have to match these patterns:
    // PA/#/RRRR gives PA/1 and the year, FV/###/MM/RRRR gives FV/001, the month and the year.
    script_.Insert("FORMAT_NUMERACJI", columns, Tuple(4, demo::kReceiptTypeId, 0, "PA/#/RRRR", 0, 0, 0));
    script_.Insert("FORMAT_NUMERACJI", columns, Tuple(4, demo::kInvoiceTypeId, 0, "FV/###/MM/RRRR", 1, 0, 0));
    script_.Insert("FORMAT_NUMERACJI", columns, Tuple(4, demo::kAdvanceInvoiceTypeId, 0, "FZ/#/RRRR", 0, 0, 0));
    script_.Insert("FORMAT_NUMERACJI", columns, Tuple(4, demo::kNumberedReceiptTypeId, 0, "PR/#/RRRR", 0, 0, 0));
  }

  void Dictionaries() {
    for (const auto& [code, rate] : kVatRates)
      script_.Insert("STAWKA_VAT", "KOD_VAT, STAWKA, OPIS, AKTYWNA",
                     Tuple(code, rate, std::string(code) == "ZW" ? "zwolniona" : std::string(code) == "NP" ? "nie podlega" : "", 1));
    // Old rates are kept as inactive rows. They are not in kVatRates, so VatRate() would return 0
    // for them, and the demo articles do not use them.
    for (const char* old : {"22", "7", "3"})
      script_.Insert("STAWKA_VAT", "KOD_VAT, STAWKA, OPIS, AKTYWNA", Tuple(old, std::stod(old), "archiwalna", 0));

    struct Currency { const char* symbol; const char* name; double units; int number; double rate; };
    // units says how much of the currency a rate is for: 1.09 is the price of 100 forints. A rate
    // of 0 means that no rate rows are written.
    const Currency currencies[] = {{"PLN", "złoty polski", 1, 985, 0},   {"EUR", "euro", 1, 978, 4.30},
                                   {"USD", "dolar amerykański", 1, 840, 3.95}, {"GBP", "funt szterling", 1, 826, 5.05},
                                   {"CHF", "frank szwajcarski", 1, 756, 4.50}, {"HUF", "forint węgierski", 100, 348, 1.09},
                                   {"CZK", "korona czeska", 1, 203, 0}};  // never had a rate
    int64_t currencyId = 0;
    for (const Currency& c : currencies) {
      script_.Insert("WALUTY", "ID_WALUTY, SYM_WALUTY, NAZWA, MNOZNIK_WALUTY, NUMER",
                     Tuple(++currencyId, c.symbol, c.name, c.units, c.number));
      // Skips PLN and the currency without a rate, after its own row and id have been written, so
      // the ids still run from 1 without gaps.
      if (c.rate == 0) continue;
      // There is no rate for today itself; the newest is from yesterday.
      for (int offset : {-20, -10, -1}) {
        // Moves the base rate by up to 1.5 percent either way and rounds to four places. For 4.30
        // a draw of 100 gives 4.30 * 1.01 = 4.343. Buying and selling rates lie 2 percent below
        // and above it.
        const double average = std::round(c.rate * (1 + random_.Range(-150, 150) / 10000.0) * 10000) / 10000;
        script_.Insert("KURSY_WALUT", "SYM_WALUTY, DATA, KURS_SREDNI, KURS_KUPNA, KURS_SPRZEDAZY",
                       Tuple(c.symbol, Day(offset), average, average * 0.98, average * 1.02));
      }
    }
    struct Form { const char* name; int days; int active; };
    // Ids follow the position in this list. The documents store the name and not the id, so the
    // texts they use, such as "gotówka" and "przelew", must be spelled as here.
    const Form forms[] = {{"gotówka", 0, 1},          {"karta kredytowa", 0, 1},   {"przelew", 14, 1},
                          {"pobranie", 0, 1},         {"kredyt gotówkowy", 30, 1}, {"sprzedaż ratalna", 30, 1},
                          {"czek", 0, 1},             {"akredytywa", 30, 0},       {"przekaz pocztowy", 7, 1},
                          {"zaliczenie pocztowe", 0, 1}};
    int formId = 0;
    for (const Form& f : forms)
      script_.Insert("forma_platnosci", "ID_FORMY, NAZWA, DNI_NALEZNOSCI, AKTYWNA", Tuple(++formId, f.name, f.days, f.active));

    const char* types[][3] = {{"PA", "Paragon", "1"}, {"FV", "Faktura VAT", "1"}, {"FZ", "Faktura zaliczkowa", "1"},
                              {"PR", "Paragon rejestrowy", "1"}, {"KFV", "Korekta faktury VAT", "0"}};
    // Types are numbered 1 to 5 in the order of the list. The type ids in the demo namespace and
    // the counter names in Documents() rely on this order.
    for (int i = 0; i < 5; ++i)
      script_.Insert("TYP_DOKUMENTU_HANDLOWEGO", "ID_TYPU, SYGNATURA, NAZWA, FISKALNY",
                     Tuple(i + 1, types[i][0], types[i][1], std::stoi(types[i][2])));
    script_.Insert("TYP_DOKUMENTU_FINANSOWEGO", "ID_TYPU, SYGNATURA, NAZWA", Tuple(1, "KP", "Kasa przyjmie"));
    script_.Insert("TYP_DOKUMENTU_FINANSOWEGO", "ID_TYPU, SYGNATURA, NAZWA", Tuple(2, "KW", "Kasa wyda"));

    // The retail list is open to everyone (DLA_WSZYSTKICH 1); the wholesale list with id 2 is not.
    // WriteArticle() writes its second price under that 2.
    script_.Insert("CENA", "ID_CENY, ID_FIRMY, NAZWA, DLA_WSZYSTKICH", Tuple(demo::kRetailPriceListId, demo::kCompanyId, "Detaliczna", 1));
    script_.Insert("CENA", "ID_CENY, ID_FIRMY, NAZWA, DLA_WSZYSTKICH", Tuple(2, demo::kCompanyId, "Hurtowa", 0));
    for (const Unit& u : kUnits)
      script_.Insert("JEDNOSTKA", "ID_JEDNOSTKI, ID_FIRMY, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, WZORZEC_INNEJ",
                     Tuple(u.id, demo::kCompanyId, u.name, u.symbol, u.factor, u.divisible, u.pattern));
    // Both warehouses get the same eight categories under different ids, each linked to the retail
    // price list.
    for (int64_t warehouse : {demo::kWarehouseId, demo::kSecondWarehouseId})
      for (int64_t slot = 1; slot <= kCategoriesPerWarehouse; ++slot) {
        const Category& c = kCategories[slot - 1];
        const int64_t id = CategoryId(warehouse, static_cast<int>(slot));
        script_.Insert("KATEGORIA_ARTYKULU",
                       "ID_KATEGORII, ID_MAGAZYNU, MASKA_I_KATALOG, MASKA_I_HANDL, NUMER_DZIALU, NAZWA, KOD_VAT",
                       Tuple(id, warehouse, c.mask, "", c.department, c.name, c.vat));
        script_.Insert("CENA_KATEGORII", "ID_KATEGORII, ID_CENY", Tuple(id, demo::kRetailPriceListId));
      }
    // DLUGOSC is the length of STRUKTURA and N_PLU the number of T places in it. 27TTTTVWWWWWK has
    // 2 + 4 + 1 + 5 + 1 = 13 characters and four T; 28 has five T and no V.
    const char* columns = "PREFIKS, DLUGOSC, TYP, N_PLU, STRUKTURA, AKTYWNY, ID_FIRMY";
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("27", 13, 2, 4, "27TTTTVWWWWWK", 1, demo::kCompanyId));
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("28", 13, 2, 5, "28TTTTTWWWWWK", 1, demo::kCompanyId));
    // Type 3 has C places where the type 2 codes have W places.
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("23", 13, 3, 4, "23TTTTVCCCCCK", 1, demo::kCompanyId));
    // For KodWIloscZnakowPLU "X": 14-digit codes of 98 become 13-digit codes of 29; 26 is switched off.
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("29", 13, 2, 4, "29TTTTVWWWWWK", 1, demo::kCompanyId));
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("98", 14, 2, 4, "98TTTTVVWWWWWK", 1, demo::kCompanyId));
    script_.Insert("KOD_KRESKOWY_WAGOWY", columns, Tuple("26", 13, 2, 4, "26TTTTVWWWWWK", 0, demo::kCompanyId));
  }

  static int64_t CategoryId(int64_t warehouse, int slot) {
    // Slot 3 is category 3 in the main warehouse and 3 + 8 = 11 in the other one.
    return (warehouse == demo::kWarehouseId ? 0 : kCategoriesPerWarehouse) + slot;
  }

  void Device(int64_t id, int64_t owner, const std::string& name, int type, int com, const std::string& computer,
              int modem, int options, const std::string& address, int endpoint, bool printerLines, int mux = 1) {
    InsertDevice(script_, id, owner, name, type, com, computer, modem, options, address, endpoint, printerLines, mux);
  }

  void Binding(const std::string& computer, int64_t device, int on) { InsertBinding(script_, computer, device, on); }

  // Registers the devices of this computer and of two others, then the bindings that say which
  // workstation uses which. A device without a binding is known but not assigned.
  void Devices() {
    const int printerOptions = kReceiptPrinterOptions;
    Device(demo::kFiscalPrinterId, demo::kCompanyId, "Drukarka fiskalna", demo::kFiscalPrinterType, 1, computer_, 0,
           printerOptions, "", 0, true);
    // This printer belongs to another computer: it has modem 1 and the address and port from the
    // options, the same setup AddDemoWorkstations() gives to a printer with an address.
    Device(demo::kRemoteFiscalPrinterId, demo::kCompanyId, "Drukarka KASA2", demo::kFiscalPrinterType, 1,
           options_.remoteComputerName, 1, printerOptions, options_.remotePrinterAddress, options_.remotePrinterPort,
           true);
    Device(demo::kScannerId, 0, "Czytnik kk " + computer_, 400, 2, computer_, 0, 0, "", 0, false);
    Device(demo::kScaleId, 0, "Waga elekt. " + computer_, 601, 3, computer_, 0, 0, "", 0, false);
    Device(demo::kLabelPrinterId, 0, "Drukarka etykiet", 302, 0, computer_, 0, 0, "", 0, false);
    Device(demo::kCashRegisterId, demo::kWarehouseId, "Kasa " + computer_, demo::kCashRegisterType, 4, computer_, 0, 0,
           "", 0, false);
    Device(demo::kPluScaleId, demo::kWarehouseId, "Waga PLU " + computer_, demo::kPluScaleType, 5, computer_, 0, 0, "",
           0, false);
    Device(demo::kBoundCollectorId, demo::kWarehouseId, "Kolektor " + computer_, 500, 6, computer_, 0, 0, "", 0, false);
    // Registered here, not bound: a second scanner on the fiscal printer's port, and a collector on USB.
    Device(demo::kSecondScannerId, 0, "Czytnik kk COM1", 402, 1, computer_, 0, 0, "", 0, false);
    Device(demo::kDataCollectorId, 0, "Kolektor danych", 531, 4, computer_, 0, 0, "", 0, false, 6);
    Binding(computer_, demo::kFiscalPrinterId, 1);
    Binding(computer_, demo::kScannerId, 1);
    // Bound but switched off, the one binding here with 0.
    Binding(computer_, demo::kScaleId, 0);
    Binding(computer_, demo::kLabelPrinterId, 1);
    Binding(computer_, demo::kCashRegisterId, 1);
    Binding(computer_, demo::kPluScaleId, 1);
    Binding(computer_, demo::kBoundCollectorId, 1);
    // Stored under the other computer's name, so it does not count as a printer of this
    // workstation.
    Binding(options_.remoteComputerName, demo::kRemoteFiscalPrinterId, 1);
    // A third workstation whose printer works with the payment terminal (option bit 8).
    Device(demo::kTerminalPrinterId, demo::kCompanyId, "Drukarka KASA3", demo::kFiscalPrinterType, 1,
           demo::kTerminalComputerName, 0, printerOptions | 8, "", 0, true);
    Binding(demo::kTerminalComputerName, demo::kTerminalPrinterId, 1);
    if (options_.familyPrinters) FamilyPrinters();
    if (options_.listedPrinters) ListedPrinters();
  }

  // What the printer list shows on this computer and what it leaves out.
  void ListedPrinters() {
    const int printerOptions = 2 | 16 | 256;
    Device(demo::kSharedFiscalPrinterId, demo::kCompanyId, "Drukarka wspólna KASA2", demo::kFiscalPrinterType, 2,
           options_.remoteComputerName, 2, printerOptions, options_.remotePrinterAddress, options_.remotePrinterPort,
           true);
    const char* columns = "ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, NO_ECR, COM, BAUD, NAZWA_KOMPUTERA, MUX, CHANNEL, MODEM";
    // A network printer fills the columns differently: its address goes into COM and its port into
    // CHANNEL, with MUX 11 and modem 0. That is why this row has its own column list and does not
    // go through Device().
    script_.Insert("ECR", columns,
                   Tuple(demo::kNetworkFiscalPrinterId, demo::kCompanyId, "Drukarka sieciowa",
                         demo::kNetworkFiscalPrinterType, demo::kNetworkFiscalPrinterId, demo::kNetworkPrinterAddress,
                         9600, computer_, 11, demo::kNetworkPrinterPort, 0));
    Device(demo::kOtherCompanyPrinterId, demo::kOtherCompanyId, "Drukarka innej firmy", demo::kFiscalPrinterType, 3,
           computer_, 2, printerOptions, "", 0, true);
  }

  // Each on a port of its own, so that the simulator keeps a device for each.
  void FamilyPrinters() {
    struct Printer {
      int64_t id;
      const char* name;
      int type;
    };
    static constexpr Printer kPrinters[] = {
        {demo::kTmPrinterId, "TM 217", 217},      {demo::kF6PrinterId, "F6 204", 204},
        {demo::kGiPrinterId, "F6 231", 231},      {demo::kUpPrinterId, "F6 255", 255},
        {demo::kF6FooterPrinterId, "F6 260", 260}, {demo::kThPrinterId, "TH 200", 200},
        {demo::kThDatedPrinterId, "TH 221", 221}, {demo::kTh222PrinterId, "TH 222", 222},
    };
    // The device id doubles as the port number, which keeps the ports apart as long as the ids
    // differ. These printers get option bit 2 alone, without the invoice and discount bits of the
    // main printer.
    for (const Printer& p : kPrinters)
      Device(p.id, demo::kCompanyId, std::string("Drukarka ") + p.name, p.type, static_cast<int>(p.id), computer_, 0,
             2, "", 0, true);
  }

  void Contractor(int64_t id, const std::string& name, const std::string& fullName, const std::string& nip,
                  const std::string& street, const std::string& town, const std::string& postcode, int term,
                  int64_t deliveryPlace = 0) {
    // The barcode is made from the id under a prefix of its own and left empty for a contractor
    // without a NIP. A delivery place of 0 is written as NULL.
    script_.Insert("KONTRAHENT",
                   "ID_KONTRAHENTA, ID_FIRMY, NAZWA, NAZWA_PELNA, NIP, KOD_KRESKOWY, ULICA_LOKAL, MIEJSCOWOSC, "
                   "KOD_POCZTOWY, ID_MIEJSCA_DOSTAWY_DOM, TERMIN_ZOBOWIAZAN",
                   Tuple(id, demo::kCompanyId, name, fullName, nip, nip.empty() ? std::string() : Ean13(id, "590555"),
                         street, town, postcode, IdOrNull{deliveryPlace}, term));
  }

  void Contractors() {
    Contractor(demo::kRetailContractorId, demo::kRetailContractorName, demo::kRetailContractorName, "", "", "", "", 0);
    // Its default delivery place is row 1 of MIEJSCE_DOSTAWY, written further down; contractor 6
    // uses row 3 in the same way.
    Contractor(2, "Hurtownia Ziarenko", "Hurtownia Spożywcza Ziarenko Sp. z o.o.", "526-104-08-28", "ul. Polna 12",
               "Kraków", "30-001", 14, 1);
    Contractor(3, "Bank Kredytowy", "Bank Kredytowy S.A.", "108-000-12-34", "ul. Bankowa 3", "Warszawa", "00-950", 30);
    Contractor(4, "Operator Kart", "Operator Kart Płatniczych Sp. z o.o.", "951-200-55-66", "ul. Kartowa 7",
               "Warszawa", "02-676", 2);
    Contractor(5, "Jan Kowalski", "Jan Kowalski", "", "ul. Łąkowa 5 m. 2", "Łódź", "90-001", 0);
    Contractor(6, "O'Neill Trading", "O'Neill Trading Sp. z o.o.", "583-300-11-22", "ul. Długa 44", "Gdańsk",
               "80-827", 21, 3);
    // Goes through Statement(), which puts the contractor rows before it; the update would
    // otherwise find no contractor 2. It gives this one a separate correspondence address.
    script_.Statement("UPDATE KONTRAHENT SET ULICA_LOKAL_KOR = 'ul. Pocztowa 3', MIEJSCOWOSC_KOR = 'Kraków', "
                      "KOD_POCZTOWY_KOR = '30-002' WHERE ID_KONTRAHENTA = 2");
    const char* towns[] = {"Poznań", "Wrocław", "Szczecin", "Lublin", "Białystok", "Rzeszów", "Toruń",
                           "Kielce", "Opole", "Zielona Góra", "Olsztyn", "Katowice", "Bydgoszcz", "Płock"};
    const char* surnames[] = {"Zieliński", "Wójcik", "Kamińska", "Lewandowski", "Dąbrowski", "Szymańska", "Woźniak",
                              "Kozłowski", "Jankowska", "Mazur", "Krawczyk", "Piotrowski", "Grabowska", "Pawłowski"};
    // Ids 7 to 20, built from the index without random draws. For i = 0 the NIP is 7000000137 and
    // the postcode 10-100; payment terms repeat as 0, 7, 14 and 21 days.
    for (int i = 0; i < 14; ++i)
      Contractor(7 + i, std::string("FH ") + surnames[i], std::string("Firma Handlowa ") + surnames[i],
                 PadNumber(7000000000 + 137 * (i + 1), 10), "ul. Handlowa " + std::to_string(i + 1), towns[i],
                 PadNumber(10 + 5 * i, 2) + "-" + PadNumber(100 + i, 3), 7 * (i % 4));
    const char* columns = "ID_MIEJSCA_DOSTAWY, ID_KONTRAHENTA, ULICA_LOKAL, MIEJSCOWOSC, KOD_POCZTOWY";
    script_.Insert("MIEJSCE_DOSTAWY", columns, Tuple(1, 2, "ul. Magazynowa 5", "Kraków", "30-100"));
    script_.Insert("MIEJSCE_DOSTAWY", columns, Tuple(2, 2, "ul. Sklepowa 8", "Wieliczka", "32-020"));
    script_.Insert("MIEJSCE_DOSTAWY", columns, Tuple(3, 6, "ul. Portowa 1", "Gdynia", "81-337"));
  }

  // Builds the article list, writes it, adds copies for the second warehouse and notes when two
  // devices were last programmed with the first 40 articles.
  void Articles() {
    articles_ = FixedArticles();
    const int count = std::max(options_.articleCount, kFixedArticles);
    articles_.reserve(static_cast<size_t>(count));
    // Ids go up by one without gaps, which ArticleById() depends on.
    for (int64_t id = kFixedArticles + 1; id <= count; ++id) articles_.push_back(Generated(id, random_));
    AssignCatalogueIndexes(articles_);
    for (const Article& a : articles_) WriteArticle(a);
    if (options_.secondWarehouseShare > 0) {
      // Copies are numbered after the last article and are not added to articles_, so looking up
      // by id still works and no document sells a copy.
      int64_t next = count + 1;
      for (const Article& a : articles_) {
        // A share of 3 copies articles 1, 4, 7 and so on. A share of 0 is kept out by the test
        // above, which also prevents a division by zero.
        if ((a.id - 1) % options_.secondWarehouseShare != 0) continue;
        Article copy = a;
        copy.id = next++;
        copy.warehouse = demo::kSecondWarehouseId;
        copy.stock = a.stock / 2;
        copy.packageUnits = false;
        WriteArticle(copy);
      }
    }
    // Blocked by another user: the operations window refuses to mark it. No document sells it.
    script_.Statement("UPDATE ARTYKUL SET SEMAFOR = 1 WHERE ID_ARTYKULU = " + std::to_string(kBlockedArticle));
    // Sets the last programming of the fiscal printer to six in the morning twenty days ago.
    for (const Article& a : articles_)
      if (a.id <= 40)
        script_.Insert("ART_ECR", "ID_ARTYKULU, ID_ECR, LAST_PGM", Tuple(a.id, demo::kFiscalPrinterId, Day(-20) + 0.25));
    // The cash register was programmed ten days ago: the articles changed since then are its
    // changes; one article it never had.
    for (const Article& a : articles_)
      if (a.id <= 40 && a.id != demo::kNeverProgrammedArticleId)
        script_.Insert("ART_ECR", "ID_ARTYKULU, ID_ECR, LAST_PGM", Tuple(a.id, demo::kCashRegisterId, Day(-10) + 0.25));
  }

  // Writes an article with its prices, barcodes and, when asked for, package units. It serves both
  // the originals and the second-warehouse copies, so it takes ids and warehouse from the argument
  // and not from articles_.
  void WriteArticle(const Article& a) {
    // Packaging has no row on a price list, and its ID_CENY_DOM is 0 to match.
    const bool packaging = a.kind == "Opakowanie";
    const double rate = VatRate(a.vat);
    const Decimal purchaseNet = (a.purchaseGross / Decimal::FromDouble(1 + rate / 100)).Round(2);
    // Prices go first: their trigger then finds no article row to stamp as changed.
    if (!packaging) {
      const bool foreign = a.currency != "PLN";
      // The retail list holds the foreign price together with its currency; the net price is
      // worked out from that same amount.
      const Decimal gross = foreign ? a.currencyGross : a.gross;
      script_.Insert("CENA_ARTYKULU", "ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO, SYM_WAL",
                     Tuple(a.id, demo::kRetailPriceListId, NetOf(gross, a.vat), gross, a.currency));
      // The wholesale price goes to the first 50 articles of the main warehouse, at 90 percent of
      // the gross price and in PLN even when the retail price is not: 5.49 gives 4.94.
      if (a.id <= 50 && a.warehouse == demo::kWarehouseId) {
        const Decimal wholesale = Money(a.gross.ToDouble() * 0.9);
        script_.Insert("CENA_ARTYKULU", "ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO, SYM_WAL",
                       Tuple(a.id, 2, NetOf(wholesale, a.vat), wholesale, "PLN"));
      }
    }
    script_.Insert(
        "ARTYKUL",
        "ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, ID_CENY_DOM, ID_JEDNOSTKI, ID_JEDNOSTKI_ZAK, ID_JEDNOSTKI_SPRZ, "
        "ID_JEDNOSTKI_REF, INDEKS_KATALOGOWY, INDEKS_HANDLOWY, VAT_ZAKUPU, VAT_SPRZEDAZY, PLU, KOD_KRESKOWY, NAZWA, "
        "NAZWA2, NAZWA_ORYG, RODZAJ, OPIS, CENA_ZAKUPU_NETTO, CENA_ZAKUPU_BRUTTO, STAN, CENA_PROMOCJI_B, "
        "PROMOCJA_OD, PROMOCJA_DO, ECR_LAST_MODIFIED",
        Tuple(a.id, a.warehouse, CategoryId(a.warehouse, a.slot), packaging ? 0 : demo::kRetailPriceListId, a.unit,
              a.unit, IdOrNull{a.saleUnit}, IdOrNull{a.referenceUnit}, a.catalogueIndex, a.tradeIndex, a.vat, a.vat, a.plu, a.barcode, a.name,
              a.name2, a.originalName, a.kind, a.opis, purchaseNet, a.purchaseGross, a.stock, a.promotion,
              a.promotion == Decimal() ? 0 : HostDay(a.promotionFrom),
              a.promotion == Decimal() ? 0 : HostDay(a.promotionTo), Day(-static_cast<int>(a.id % 45)) + 0.5));
    const char* barcodeColumns = "KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU, ID_JEDNOSTKI, DOM_ILOSC";
    // The main barcode has no quantity (NULL), while the extra ones carry a quantity of 1.
    script_.Insert("KOD_KRESKOWY", barcodeColumns, Tuple(a.barcode, a.id, a.warehouse, a.unit, Null{}));
    for (const std::string& extra : a.extraBarcodes)
      script_.Insert("KOD_KRESKOWY", barcodeColumns, Tuple(extra, a.id, a.warehouse, a.unit, 1));
    if (a.packageUnits) PackageUnits(a);
  }

  // An article sold in packages, cartons and pallets: units of its own, each with a barcode.
  void PackageUnits(const Article& a) {
    struct Own { const char* symbol; const char* name; double factor; int slot; const char* prefix; };
    const Own units[] = {{"pak", "pakiet", 6, 1, "590996"}, {"kart", "karton", 24, 2, "590997"},
                         {"pal", "paleta", 960, 3, "590998"}};
    for (const Own& u : units) {
      // Article 6 gets the unit ids 1061, 1062 and 1063. Starting above 1000 keeps clear of
      // kUnits, and with slots below 10 two articles cannot share an id.
      const int64_t unitId = 1000 + a.id * 10 + u.slot;
      script_.Insert("JEDNOSTKA", "ID_JEDNOSTKI, ID_FIRMY, ID_ARTYKULU, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, WZORZEC_INNEJ",
                     Tuple(unitId, demo::kCompanyId, a.id, u.name, u.symbol, u.factor, 0, 0));
      script_.Insert("KOD_KRESKOWY", "KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU, ID_JEDNOSTKI, DOM_ILOSC",
                     Tuple(Ean13(a.id, u.prefix), a.id, a.warehouse, unitId, u.factor));
    }
  }

  // Works by position, so it holds for ids from 1 to the number of articles in the main list;
  // there is no check for others.
  const Article& ArticleById(int64_t id) const { return articles_[static_cast<size_t>(id - 1)]; }

  // ---- documents ----

  struct Position {
    // Lets a document list its lines briefly: {3, 24} is 24 of article 3, and {6, 12, 6, "pak"} is
    // article 6 priced per pack of six.
    Position(int64_t article, double quantity, double factor = 1, std::string unit = {})
        : article(article), quantity(quantity), factor(factor), unit(std::move(unit)) {}
    int64_t article;
    double quantity;          // in the base unit
    double factor;            // base units per position unit
    std::string unit;         // empty: the article's unit
    double discount = 0;      // RABAT
    double discount2 = 0;     // RABAT2
    // 'R' for goods going out. 'P' marks goods coming in: the lines of the delivery and the crates
    // taken back on a receipt.
    char kind = 'R';
    int64_t delivery = 0;     // the delivery position it is taken from
    std::string serial;
    double bestBefore = 0;
  };

  // A sales document before it is written. By default it is approved, not printed and has a
  // warehouse document; Documents() changes the fields that make each one different.
  struct Document {
    Document(int64_t id, int64_t type, std::string number, int64_t sequence, int64_t contractor,
             std::string paymentForm, int dueDays = 0)
        : id(id), type(type), number(std::move(number)), sequence(sequence), contractor(contractor),
          paymentForm(std::move(paymentForm)), dueDays(dueDays) {}
    int64_t id;
    int64_t type;
    std::string number;
    int64_t sequence;
    int64_t contractor;
    std::string paymentForm;
    int dueDays;
    // When false, the document is still being issued: WriteDocument() stores user 0 and leaves
    // approval and the stock flags at 0.
    bool approved = true;
    int fiscal = 0;
    std::string receiptNumber;
    int kind = 0;
    double advances = 0;
    int64_t settlement = 0;
    std::string information, receivedBy;
    std::vector<Position> positions;
    bool warehouseDocument = true;
  };

  Decimal PositionPrice(const Article& a) const {
    // The days count from today, so the test holds when 0 lies between the two offsets, both
    // included. Article 17 (-3 to 4) costs 3.99, article 20 (-20 to -5) its full 34.99.
    if (a.promotion > Decimal() && a.promotionFrom <= 0 && a.promotionTo >= 0) return a.promotion;
    return a.gross;
  }

  // Returns the new position's id, so that a delivery line can be kept and named later by the sale
  // that takes from it. Either document id may be 0 and is then stored as NULL.
  int64_t WritePosition(int64_t document, int64_t warehouseDocument, const Position& p) {
    const Article& a = ArticleById(p.article);
    const int64_t id = ++positionId_;
    // The price is for one position unit: a pack of six of article 6 costs 18.99 * 6 = 113.94. It
    // is rounded before the net price is taken from it.
    const Decimal unitPrice = (PositionPrice(a) * Decimal::FromDouble(p.factor)).Round(2);
    script_.Insert("POZYCJA_DOKUMENTU_MAGAZYNOWEGO",
                   "ID_POZ_DOK_MAG, ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, NAZWA, OPIS, KOD_VAT, JEDNOSTKA, "
                   "ILOSC, PRZELICZNIK, CENA_NETTO, CENA_BRUTTO, RABAT, RABAT2, RODZAJ_POZYCJI, NR_SERII, "
                   "DATA_WAZNOSCI, ID_POZ_DOSTAWY",
                   Tuple(id, IdOrNull{warehouseDocument}, IdOrNull{document}, a.id, a.name, a.opis, a.vat,
                         p.unit.empty() ? std::string(UnitSymbol(a.unit)) : p.unit, p.quantity, p.factor,
                         NetOf(unitPrice, a.vat), unitPrice, p.discount, p.discount2, std::string(1, p.kind),
                         TextOrNull{p.serial}, DayOrNull{p.bestBefore}, IdOrNull{p.delivery}));
    return id;
  }

  // Writes the trade document, its warehouse document if it has one, the positions and the extra
  // rows some articles need, then remembers the id for SumDocuments().
  void WriteDocument(const Document& d) {
    script_.Insert(
        "DOKUMENT_HANDLOWY",
        "ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_REJESTRU, ID_KASY, NUMER, LP_DOKUMENTU, "
        "NUMER_PARAGONU, FISKALNY_OK, FORMA_PLATNOSCI, INFORMACJA, ODEBRAL, DATA_DOKUMENTU, DATA_WYSTAWIENIA, "
        "DATA_SPRZEDAZY, TERMIN_PLAT, ID_KONTRAHENTA, ID_PLATNIKA, ID_PRACOWNIKA, ID_UZYTKOWNIKA, LICZONY_OD, "
        "RODZAJ_DOKUMENTU, WARTOSC_ZALICZKI, ID_DOKUMENTU_ROZLICZENIA, ZATWIERDZONY, AKTUALIZUJ_STANY, "
        "STANY_ZAKSIEGOWANE, METODA_ROZCHODU",
        Tuple(d.id, d.type, demo::kCompanyId, demo::kWarehouseId, 0, demo::kCashDeskId, d.number, d.sequence,
              d.receiptNumber, d.fiscal, d.paymentForm, d.information, d.receivedBy, Day(0), Day(0), Day(0),
              Day(d.dueDays), d.contractor, d.contractor, d.type == demo::kInvoiceTypeId ? 1 : 2,
              d.approved ? demo::kUserId : 0, "Brutto", d.kind, d.advances, d.settlement, d.approved ? 1 : 0,
              d.approved ? 1 : 0, d.approved ? 1 : 0, "FIFO"));
    int64_t warehouseDocument = 0;
    if (d.warehouseDocument) {
      // The warehouse document takes the same id as the trade document. Orders() relies on this
      // when it links a delivery to the invoice, and no sales document may use 100, the id
      // Delivery() takes.
      warehouseDocument = d.id;
      script_.Insert("DOKUMENT_MAGAZYNOWY",
                     "ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU, ID_KONTRAHENTA, SYGNATURA, NUMER, "
                     "DATA, ZATWIERDZONY",
                     Tuple(d.id, d.id, demo::kWarehouseId, d.contractor, "WZ", "WZ/" + std::to_string(d.id) + "/" + year_,
                           Day(0), d.approved ? 1 : 0));
    }
    for (const Position& p : d.positions) {
      const int64_t id = WritePosition(d.id, warehouseDocument, p);
      // Tablets sold in twos or more get a code for each piece: a quantity of 2 writes SN-TAB-0001
      // and SN-TAB-0002.
      if (p.article == 16 && p.quantity >= 2)
        for (int copy = 1; copy <= static_cast<int>(p.quantity); ++copy)
          script_.Insert("kod_egzemplarza", "ID_POZYCJI_DOK_MAG, KOD_EGZEMPLARZA",
                         Tuple(id, "SN-TAB-" + PadNumber(copy, 4)));
      // A phone top-up needs its code, serial number and expiry date next to the position; this
      // one is valid for a year from today.
      if (p.article == 11)
        script_.Insert("DOLADOWANIE_GSM", "ID_POZ_DOK_MAG, OPERATOR, KOD, NUMER_SERYJNY, WAZNY_DO",
                       Tuple(id, "SiećKom", "1234-5678-9012", "GSM0000001", Day(365)));
    }
    documents_.push_back(d.id);
  }

  // A delivery (warehouse receipt) that the documents' issues are taken from.
  void Delivery() {
    // Has no trade document, so it is not put into documents_ and SumDocuments() leaves it alone.
    const int64_t id = 100;
    script_.Insert("DOKUMENT_MAGAZYNOWY",
                   "ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU, ID_KONTRAHENTA, SYGNATURA, NUMER, DATA, "
                   "ZATWIERDZONY",
                   Tuple(id, Null{}, demo::kWarehouseId, 2, "PZ", "PZ/1/" + year_, Day(-7), 1));
    Position cheese(4, 20);
    cheese.kind = 'P';
    cheese.serial = "S-" + year_ + "-001";
    cheese.bestBefore = Day(30);
    // Kept for the discount receipt, whose cheese and cream lines name these positions. Delivery()
    // must therefore run before that receipt is built, or both would be stored as NULL.
    cheeseDelivery_ = WritePosition(0, id, cheese);
    Position cream(17, 50);
    cream.kind = 'P';
    cream.serial = "SM-0042";
    cream.bestBefore = Day(10);
    creamDelivery_ = WritePosition(0, id, cream);
  }

  std::string Number(const char* prefix, int64_t n) const { return std::string(prefix) + "/" + std::to_string(n) + "/" + year_; }

  // Writes one document for each situation worth trying, then the number counters and the rows
  // that lean on these documents. The sequence numbers are given by hand and must agree with the
  // counters below.
  void Documents() {
    Delivery();
    using namespace demo;
    Document receipt(kReceiptDocumentId, kReceiptTypeId, Number("PA", 1), 1, kRetailContractorId, "gotówka");
    receipt.positions = {{1, 2}, {2, 1}, {3, 3}, {6, 1}, {15, 1}};
    WriteDocument(receipt);

    Document printed(kPrintedReceiptId, kReceiptTypeId, Number("PA", 2), 2, kRetailContractorId, "karta kredytowa");
    // Marked as already printed, with its receipt number; the PARAGON counter below stands at 1
    // for it.
    printed.fiscal = 1;
    printed.receiptNumber = "PAR/1/1/" + year_;
    printed.positions = {{7, 6}, {8, 4}};
    WriteDocument(printed);

    Document invoice(kInvoiceDocumentId, kInvoiceTypeId, "FV/001/" + month_ + "/" + year_, 1, 2, "przelew", 14);
    invoice.information = "Zamówienie ZAM/1/" + year_;
    invoice.receivedBy = "Piotr Zieliński";
    // The first two lines repeat those of order ZAM/1, which the information text names. The two
    // tablets also bring in the codes for single pieces.
    invoice.positions = {{3, 24}, {6, 12, 6, "pak"}, {12, 1}, {16, 2}, {14, 3}};
    WriteDocument(invoice);

    Document advance(kAdvanceInvoiceId, kAdvanceInvoiceTypeId, Number("FZ", 1), 1, 2, "przelew", 7);
    advance.kind = 3;
    advance.advances = 500;
    // An advance has no goods, so there are no positions and no warehouse document. Its VAT rows
    // are written by hand instead: 325.20 + 74.80 and 92.59 + 7.41 make 400 + 100, the 500 of the
    // advance.
    advance.warehouseDocument = false;
    WriteDocument(advance);
    const char* vatColumns = "ID_DOKUMENTU_HANDLOWEGO, KOD_VAT, NETTO, VAT, BRUTTO";
    script_.Insert("INTER_DOKH_VAT", vatColumns, Tuple(kAdvanceInvoiceId, "23", 325.20, 74.80, 400.00));
    script_.Insert("INTER_DOKH_VAT", vatColumns, Tuple(kAdvanceInvoiceId, "8", 92.59, 7.41, 100.00));

    Document deposit(kDepositReceiptId, kReceiptTypeId, Number("PA", 3), 3, kRetailContractorId, "gotówka");
    Position crate(10, 1);
    crate.kind = 'P';
    // Twenty beers with their twenty returnable bottles, and a crate coming back on the same
    // receipt.
    deposit.positions = {{8, 20}, {9, 20}, crate};
    WriteDocument(deposit);

    Document discount(kDiscountReceiptId, kReceiptTypeId, Number("PA", 4), 4, kRetailContractorId, "gotówka");
    Position cheese(4, 0.755);
    // Taken from the delivery position, which carries the serial number and best-before date.
    cheese.delivery = cheeseDelivery_;
    Position apples(5, 1.25);
    apples.discount = -10;
    Position butter(2, 2);
    // Two discounts on one line, beside the apples with one and the cheese with none.
    butter.discount = -5;
    butter.discount2 = -5;
    Position cream(17, 1);
    cream.delivery = creamDelivery_;
    discount.positions = {cheese, apples, butter, cream};
    WriteDocument(discount);

    // Not yet approved, so it has no number and a sequence of 0; it does not count toward the PA
    // counter.
    Document issued(kUnapprovedReceiptId, kReceiptTypeId, "", 0, kRetailContractorId, "gotówka");
    issued.approved = false;
    issued.positions = {{1, 1}, {7, 2}};
    WriteDocument(issued);

    Document prepaid(kPrepaidReceiptId, kReceiptTypeId, Number("PA", 5), 5, kRetailContractorId, "gotówka");
    prepaid.positions = {{11, 1}, {7, 1}};
    WriteDocument(prepaid);

    Document settlement(kSettlementInvoiceId, kInvoiceTypeId, "FV/002/" + month_ + "/" + year_, 2, 2, "przelew", 14);
    // Uses the 500 of the advance invoice above; the settlement id is the invoice's own.
    settlement.advances = 500;
    settlement.settlement = kSettlementInvoiceId;
    settlement.positions = {{6, 36}, {14, 20}};
    WriteDocument(settlement);

    Document numbered(10, kNumberedReceiptTypeId, Number("PR", 1), 1, kRetailContractorId, "gotówka");
    numbered.positions = {{13, 1}, {3, 2}};
    WriteDocument(numbered);

    // Documents being issued at the till: bottles in a crate sold and a crate taken back, and a
    // sale paid by card.
    Document bottles(kIssuedDepositReceiptId, kReceiptTypeId, "", 0, kRetailContractorId, "gotówka");
    bottles.approved = false;
    Position crateBack(10, 1);
    crateBack.kind = 'P';
    bottles.positions = {{8, 6}, {9, 6}, crateBack};
    WriteDocument(bottles);

    Document card(kIssuedCardReceiptId, kReceiptTypeId, "", 0, kRetailContractorId, "karta kredytowa");
    card.approved = false;
    card.positions = {{3, 2}, {6, 1}, {7, 3}};
    WriteDocument(card);

    // The last number used per document type, with the type id first in the name: five PA
    // receipts, one FZ and one PR. Adding a numbered document above means raising its counter, or
    // the next one issued would repeat a number.
    const char* counters[][2] = {{"NUMER/1/0/", "5"}, {"NUMER/3/0/", "1"}, {"NUMER/4/0/", "1"}};
    for (const auto& c : counters)
      script_.Insert("LICZNIK", "NAZWA, WARTOSC", Tuple(std::string(c[0]) + year_, std::stoll(c[1])));
    // Invoices are counted per month, as their number has the month in it, so this counter's name
    // ends in the month.
    script_.Insert("LICZNIK", "NAZWA, WARTOSC", Tuple("NUMER/2/0/" + year_ + "/" + month_, 2));
    script_.Insert("LICZNIK", "NAZWA, WARTOSC", Tuple("PARAGON/1/" + year_, 1));

    // These come last because they refer to documents, positions and devices written above.
    Orders();
    Marks();
    QueuedReceipts();
    InvoicePrinting();
  }

  // Receipts another program queued for this workstation's background printing, out of order:
  // they print lowest id first.
  void QueuedReceipts() {
    // Rows are marked under this usage number in the order given, which is not the order of their
    // ids.
    constexpr int kQueuedReceiptUsage = 333;
    for (int64_t id : {demo::kDiscountReceiptId, demo::kReceiptDocumentId, demo::kDepositReceiptId})
      Mark(kQueuedReceiptUsage, id);
  }

  // What the invoice and the group printing find: two marked invoices and a marked receipt of
  // the demo user (the receipt is skipped with a warning), the invoices' issuer and receiver,
  // and this computer's printer printing the invoice's information and signatures.
  void InvoicePrinting() {
    // The other marked invoice comes from Marks(), under the same usage 4, so both methods are
    // needed for the pair.
    Mark(4, demo::kSettlementInvoiceId);
    Mark(4, demo::kPrintedReceiptId);
    // Replaces the issuer that WriteDocument() set (employee 1) by employee 3 and gives both
    // invoices the same receiver. As a Statement() it runs after the document rows.
    script_.Statement("UPDATE DOKUMENT_HANDLOWY SET ID_PRACOWNIKA = 3, ODEBRAL = 'Piotr Zieliński' "
                      "WHERE ID_DOKUMENTU_HANDLOWEGO IN (" + std::to_string(demo::kInvoiceDocumentId) + ", " +
                      std::to_string(demo::kSettlementInvoiceId) + ")");
    // Adds the two bits to what the printer has: 2 | 16 | 256 is 274, and with 1024 and 2048 it
    // becomes 3346.
    script_.Statement("UPDATE ECR SET OPCJE = OPCJE | 1024 | 2048 WHERE ID_ECR = " +
                      std::to_string(demo::kFiscalPrinterId));
  }

  // Writes two customer orders, three deliveries and a production order with its components, using
  // the contractors, delivery places and articles made earlier.
  void Orders() {
    script_.Insert("zamowienie", "ID_ZAMOWIENIA, ID_MAGAZYNU, ID_KONTRAHENTA, NUMER, DATA",
                   Tuple(1, demo::kWarehouseId, 2, "ZAM/1/" + year_, Day(-2)));
    script_.Insert("zamowienie", "ID_ZAMOWIENIA, ID_MAGAZYNU, ID_KONTRAHENTA, NUMER, DATA",
                   Tuple(2, demo::kWarehouseId, 6, "ZAM/2/" + year_, Day(-1)));
    const char* columns = "ID_ZAMOWIENIA, ID_ARTYKULU, JEDNOSTKA, ZAMOWIONO, PRZELICZNIK, CENA_NETTO, CENA_BRUTTO";
    auto line = [&](int64_t order, int64_t article, const char* unit, double quantity, double factor) {
      const Article& a = ArticleById(article);
      // Orders use the full gross price and not a promotion, unlike the sales documents. The price
      // is per ordered unit, so a "pak" with factor 6 costs 113.94.
      const Decimal price = (a.gross * Decimal::FromDouble(factor)).Round(2);
      script_.Insert("pozycja_zamowienia", columns,
                     Tuple(order, article, unit, quantity, factor, NetOf(price, a.vat), price));
    };
    line(1, 3, "szt.", 24, 1);
    line(1, 6, "pak", 12, 6);
    line(1, 5, "kg", 10.5, 1);
    line(2, 7, "szt.", 12, 1);
    // The first two deliveries belong to an order and have no warehouse document yet; the third is
    // the other way round, with the invoice's warehouse document and no order.
    script_.Insert("DOSTAWA", "ID_DOSTAWY, ID_ZAMOWIENIA, ID_DOK_MAGAZYNOWEGO, ID_MIEJSCA_DOSTAWY", Tuple(1, 1, Null{}, 1));
    script_.Insert("DOSTAWA", "ID_DOSTAWY, ID_ZAMOWIENIA, ID_DOK_MAGAZYNOWEGO, ID_MIEJSCA_DOSTAWY", Tuple(2, 2, Null{}, 3));
    script_.Insert("DOSTAWA", "ID_DOSTAWY, ID_ZAMOWIENIA, ID_DOK_MAGAZYNOWEGO, ID_MIEJSCA_DOSTAWY",
                   Tuple(3, Null{}, demo::kInvoiceDocumentId, 2));
    script_.Insert("ZLECENIE_PRODUKCYJNE", "ID_ZLECENIA, ID_MAGAZYNU, NUMER, ID_ARTYKULU, ILOSC",
                   Tuple(1, demo::kWarehouseId, "ZP/1/" + year_, 1, 100));
    const char* components = "ID_ZLECENIA, ID_ARTYKULU, ILOSC";
    script_.Insert("SKLADNIK_ZLECENIA", components, Tuple(1, 3, 10));
    script_.Insert("SKLADNIK_ZLECENIA", components, Tuple(1, 2, 5));
    script_.Insert("SKLADNIK_ZLECENIA", components, Tuple(1, 17, 4));
  }

  // Marks a row for a purpose. The demo user's id is the session, so the marks are found when that
  // user works; the usage number tells the purposes apart, and the same id may be marked under
  // several.
  void Mark(int usage, int64_t id, double quantity = 0) {
    script_.Insert("zaznaczone", "id_sesji, uzycie, id, ilosc", Tuple(demo::kUserId, usage, id, quantity));
  }

  void Marks() {
    // The quantity equals the article number, so ten articles give ten different quantities from 1
    // to 10.
    for (int64_t article = 1; article <= 10; ++article) Mark(305, article, static_cast<double>(article));
    for (int64_t article = 1; article <= 3; ++article) Mark(102, article);
    Mark(4, demo::kInvoiceDocumentId);
    Mark(202, 1);
    // The same invoice as under usage 4 above, marked a second time for another purpose.
    Mark(1, demo::kInvoiceDocumentId);
    Mark(120, 2);
    Mark(120, 6);
    Mark(kProductionOrderUsage, 1);
  }

  // Totals and VAT breakdowns as the database's own procedure computes them.
  bool SumDocuments(std::string& error) {
    for (int64_t id : documents_) {
      detail::DocumentSums sums;
      if (!detail::SumDocument(db_, id, false, true, true, sums, error)) return false;
    }
    // Runs after the sums, since it copies WARTOSC_BRUTTO into the amount paid. Approved cash
    // documents count as paid in full; card, transfer and unapproved ones are left as they are.
    std::string update = "update DOKUMENT_HANDLOWY set ZAPLACONO_GOTOWKA = WARTOSC_BRUTTO "
                         "where FORMA_PLATNOSCI = 'gotówka' and ZATWIERDZONY = 1";
    if (!db_.Execute(update)) return error = db_.ErrorText(), false;
    return true;
  }

  Connection& db_;
  const DemoOptions& options_;
  Script script_;
  Random random_;
  // Shared by the whole run: the day that Day() and HostDay() count from, and the texts built from
  // it.
  int64_t today_ = 0;
  std::string year_, month_, computer_;
  std::vector<Article> articles_;
  // Ids of the trade documents in the order written, which is the order they are summed in.
  std::vector<int64_t> documents_;
  // The last position id given out. Delivery and sales lines draw on the same counter, so an id is
  // unique over both.
  int64_t positionId_ = 0;
  int64_t cheeseDelivery_ = 0, creamDelivery_ = 0;
};

}  // namespace

// Workstations count from 1. Number 3 is STANOWISKO-03 with the printer id two above the first
// one; numbers of three digits are kept whole.
DemoWorkstation DemoWorkstationOf(int n) {
  DemoWorkstation workstation;
  const std::string number = std::to_string(n);
  workstation.computerName = "STANOWISKO-" + std::string(number.size() < 2 ? 2 - number.size() : 0, '0') + number;
  workstation.printerId = demo::kFirstWorkstationPrinterId + n - 1;
  return workstation;
}

// Registers a fiscal printer and a binding for each workstation. The statements are collected and
// run together inside one transaction, which is committed after they have succeeded.
bool AddDemoWorkstations(Connection& db, const std::vector<DemoWorkstation>& workstations, std::string& error) {
  kv::Transaction<Connection> transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  Script script(db);
  for (const DemoWorkstation& w : workstations) {
    // Run again, a workstation's printer is where this run serves it.
    script.Statement("DELETE FROM ECRINI WHERE NAZWA_KOMPUTERA = " + Quote(w.computerName));
    // The old rows go first, since inserting the same printer again would clash or leave two.
    // Statement() also writes the previous workstation's rows before these deletions, which keeps
    // the order of the list.
    script.Statement("DELETE FROM ECR WHERE ID_ECR = " + Num(w.printerId));
    // With an address the printer is reached over the network and gets modem 1; without one it is
    // a local printer with modem 0.
    const bool remote = !w.printerAddress.empty();
    InsertDevice(script, w.printerId, demo::kCompanyId, "Drukarka " + w.computerName, demo::kFiscalPrinterType, 1,
                 w.computerName, remote ? 1 : 0, kReceiptPrinterOptions, w.printerAddress, w.printerPort, true);
    InsertBinding(script, w.computerName, w.printerId, 1);
  }
  if (!script.Flush()) return error = script.error(), false;
  if (!transaction.Commit()) return error = transaction.error(), false;
  return true;
}

// Fills an empty database with the demo company. On failure it returns false with the reason in
// error and does not commit.
bool GenerateDemoData(Connection& db, const DemoOptions& options, std::string& error) {
  // The whole generation is one transaction, with a cache that holds what it builds.
  if (db.IsSqlite() && !db.ExecuteScript("PRAGMA cache_size = -262144")) return error = db.ErrorText(), false;
  // Opened after the cache setting and before the builder, so the rows, the sums and the cash
  // payments are committed together.
  kv::Transaction<Connection> transaction(db);
  if (!transaction.ok()) return error = transaction.error(), false;
  DemoBuilder builder(db, options);
  if (!builder.Build(error)) return false;
  if (!transaction.Commit()) return error = transaction.error(), false;
  return true;
}

}  // namespace kv::hostdb
