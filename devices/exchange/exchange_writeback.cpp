#include "devices/exchange/exchange_writeback.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/decimal.h"
#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/transaction.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

constexpr const char* kGoodsKind = "Towar";
constexpr const char* kRetailPriceList = "Detaliczna";

// One write-back's transaction, begun after the thread's selection was closed, so the write
// lock is held from the first look-up to the commit. A failed statement rolls back before its
// warning: no box is shown while the lock is held.
class WriteBack {
 public:
  enum class Read { Row, NoRow, Failed };

  WriteBack() : closed_(CloseSelection()) {}

  // False after the warning when no lock came within the busy timeout.
  bool Began() {
    if (transaction_.ok()) return true;
    MSG_OSTRZEZENIE(transaction_.error());
    return false;
  }
  bool Run(std::string_view statement) { return EXECSQL(statement) == kErrNoError; }
  Read First(std::string_view statement) {
    if (!Run(statement)) return Read::Failed;
    return NextSqlRow() ? Read::Row : Read::NoRow;
  }
  static uint32_t Column(int k) { return SelectionRow{}.Ulong(k); }

  // Undoes everything and answers 0; warn shows the failed statement's text afterwards.
  int32_t Fail(bool warn) {
    const std::string text = FileError();
    CLOSESQL();
    transaction_.Rollback();
    if (warn) MSG_OSTRZEZENIE(text);
    return 0;
  }
  // Keeps what was written and answers the id; 0 after the warning when the commit failed.
  int32_t Commit(int32_t id) {
    CLOSESQL();
    if (transaction_.Commit()) return id;
    MSG_OSTRZEZENIE(transaction_.error());
    return 0;
  }

 private:
  static bool CloseSelection() {
    Selection::Close();
    return true;
  }

  bool closed_;  // before the transaction: the selection goes first
  SqlTransaction transaction_;
};

// "1" for an empty table, else its highest id plus 1: the insert computes it from the table.
std::string NewIdOf(const char* table, const char* column, bool empty) {
  return empty ? std::string("1") : std::string("(select max(") + column + ") + 1 from " + table + ")";
}

// What ART_INSERTPLU step 1 prepares by the packaging flag, the prices as SQL literals.
struct PreparedArticle {
  std::string kind;
  std::string vat;
  uint32_t priceList = 0;
  std::string gross, net, purchaseNet, purchaseGross;
};

std::string Amount(Decimal value) { return value.ToString(4); }

// nullopt when the price cannot be turned net (a rate of -100) or does not fit the decimal.
std::optional<PreparedArticle> Prepare(const ART_PLU& art, const ECR_PLU& plu) {
  const std::optional<Decimal> price = Decimal::TryFromDouble(plu.NPRICE);
  if (!price) return std::nullopt;
  PreparedArticle p;
  if (plu.LPACK == 1) {
    p.kind = kPackagingKind;
    p.vat = "NP";
    p.gross = p.net = p.purchaseNet = p.purchaseGross = Amount(price->Round(4));
    return p;
  }
  const std::optional<Decimal> rate = Decimal::TryFromDouble(plu.NVAT);
  if (!rate) return std::nullopt;
  try {
    const Decimal divisor = (*rate + Decimal(100)) / Decimal(100);
    if (divisor == Decimal()) return std::nullopt;
    p.net = Amount((*price / divisor).Round(4));
  } catch (const DecimalOverflow&) {
    return std::nullopt;
  }
  p.kind = kGoodsKind;
  p.vat = VatDescription(plu.NVAT);
  p.priceList = art.NID_CENY;
  p.gross = Amount(price->Round(4));
  p.purchaseNet = p.purchaseGross = Amount(Decimal());
  return p;
}

void WarnRefused(const ECR_PLU& plu) {
  MSG_OSTRZEZENIE("Artykułu PLU " + SqlLiteral(plu.NPLU) + " nie zapisano: ceny " + SqlLiteral(plu.NPRICE) +
                  " przy stawce VAT " + SqlLiteral(plu.NVAT) + " nie można przeliczyć na netto.");
}

std::string ByPlu(const ECR_PLU& plu) {
  return "select ID_ARTYKULU from ARTYKUL where (PLU = " + SqlLiteral(plu.NPLU) +
         " and ID_MAGAZYNU = " + WarehouseLiteral() + ")";
}

std::string ByMainBarcode(const ECR_PLU& plu) {
  return "select ID_ARTYKULU from ARTYKUL where (KOD_KRESKOWY = " + SqlText(GetCString(plu.CBARCODE)) +
         " and ID_MAGAZYNU = " + WarehouseLiteral() + ")";
}

std::string InsertArticle(const ART_PLU& art, const ECR_PLU& plu, const PreparedArticle& p, uint32_t homeList,
                          bool emptyTable) {
  return "INSERT INTO ARTYKUL( ID_ARTYKULU, SEMAFOR, ID_MAGAZYNU, ID_KATEGORII, ID_CENY_DOM, ID_JEDNOSTKI, "
         "ID_JEDNOSTKI_ZAK, ID_JEDNOSTKI_SPRZ, INDEKS_KATALOGOWY, INDEKS_HANDLOWY, VAT_ZAKUPU, VAT_SPRZEDAZY, PLU, "
         "KOD_KRESKOWY, NAZWA, RODZAJ, CENA_ZAKUPU_NETTO, CENA_ZAKUPU_BRUTTO)VALUES( " +
         NewIdOf("ARTYKUL", "ID_ARTYKULU", emptyTable) + ", NULL, " + WarehouseLiteral() + ", " +
         SqlLiteral(art.NID_KAT) + ", " + SqlLiteral(homeList) + ", " + SqlLiteral(art.NID_JED) + ", NULL, NULL, " +
         SqlText(GetCString(art.CINDEKS_KAT)) + ", " + SqlText(GetCString(art.CINDEKS_HAN)) + ", " + SqlText(p.vat) +
         ", " + SqlText(p.vat) + ", " + SqlLiteral(plu.NPLU) + ", " + SqlText(GetCString(plu.CBARCODE)) + ", " +
         SqlText(GetCString(plu.CNAME)) + ", " + SqlText(p.kind) + ", " + p.purchaseNet + ", " + p.purchaseGross + ")";
}

std::string UpdateArticle(uint32_t id, const ART_PLU& art, const ECR_PLU& plu, const PreparedArticle& p) {
  return "UPDATE ARTYKUL SET ID_KATEGORII = " + SqlLiteral(art.NID_KAT) + ",ID_CENY_DOM = " + SqlLiteral(art.NID_CENY) +
         ",ID_JEDNOSTKI = " + SqlLiteral(art.NID_JED) + ",ID_JEDNOSTKI_ZAK = " + SqlLiteral(art.NID_JED) +
         ",ID_JEDNOSTKI_SPRZ = " + SqlLiteral(art.NID_JED_SPRZ) + ",VAT_ZAKUPU = " + SqlText(p.vat) +
         ",VAT_SPRZEDAZY = " + SqlText(p.vat) + ",PLU = " + SqlLiteral(plu.NPLU) +
         ",KOD_KRESKOWY = " + SqlText(GetCString(plu.CBARCODE)) + ",NAZWA = " + SqlText(GetCString(plu.CNAME)) +
         ",RODZAJ = " + SqlText(p.kind) + ",CENA_ZAKUPU_NETTO = " + p.purchaseNet +
         ",CENA_ZAKUPU_BRUTTO = " + p.purchaseGross + " where ID_ARTYKULU = " + SqlLiteral(id);
}

// The catalogue and trade index the database's procedure gives the article; false when it failed.
bool AssignIndexes(WriteBack& w, ART_PLU& art) {
  const std::string call = "CALL WX_NadajIndeksKatalogowy(" + CompanyLiteral() + ", " + WarehouseLiteral() + ", " +
                           SqlLiteral(art.NID_KAT) + ", " + SqlText(GetCString(art.CMASKA_IKAT)) + ", " +
                           SqlText(GetCString(art.CMASKA_IHAN)) + ", " + SqlText(GetCString(art.CINDEKS_KAT)) +
                           ", " + SqlText(GetCString(art.CINDEKS_HAN)) + ")";
  if (!w.Run(call)) return false;
  if (NextSqlRow()) {
    const SelectionRow row;
    row.CString(1, art.CINDEKS_KAT);
    row.CString(2, art.CINDEKS_HAN);
  }
  return true;
}

// The road both article write-backs share once the values are prepared: look up, insert or
// update, the price row where a price list is given, the barcode. The id, or 0.
struct ArticleRoad {
  std::string lookup;     // the look-up before and after the insert
  uint32_t homeList;      // ID_CENY_DOM of an insert
  uint32_t priceList;     // the price row's list; 0 writes none
};

int32_t WriteArticle(WriteBack& w, ART_PLU& art, const ECR_PLU& plu, const PreparedArticle& p,
                     const ArticleRoad& road) {
  uint32_t id = 0;
  if (w.First(road.lookup) == WriteBack::Read::Row) {
    id = WriteBack::Column(1);
    if (!w.Run(UpdateArticle(id, art, plu, p))) return w.Fail(true);
    if (road.priceList != 0 &&
        !w.Run("UPDATE CENA_ARTYKULU SET CENA_NETTO = " + p.net + ",CENA_BRUTTO = " + p.gross +
               " where ID_ARTYKULU = " + SqlLiteral(id) + " and ID_CENY = " + SqlLiteral(road.priceList)))
      return w.Fail(true);
  } else {
    if (w.First("select count(*) from ARTYKUL") != WriteBack::Read::Row) return w.Fail(true);
    const bool empty = WriteBack::Column(1) == 0;
    if (!w.Run(InsertArticle(art, plu, p, road.homeList, empty))) return w.Fail(true);
    if (w.First(road.lookup) != WriteBack::Read::Row) return w.Fail(true);
    id = WriteBack::Column(1);
    if (road.priceList != 0 &&
        !w.Run("INSERT INTO CENA_ARTYKULU( ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO)VALUES( " + SqlLiteral(id) +
               ", " + SqlLiteral(road.priceList) + ", " + p.net + ", " + p.gross + ")"))
      return w.Fail(true);
  }
  CLOSESQL();
  art.NID_ART = id;
  if (id != 0) InsertBarcode(art, plu);  // a savepoint: its failure undoes only its row
  return w.Commit(static_cast<int32_t>(id));
}

// What a look-up read: its first row's id, 0 without one.
struct Lookup {
  WriteBack::Read read;
  uint32_t id;
};
Lookup Find(WriteBack& w, const std::string& statement) {
  const WriteBack::Read read = w.First(statement);
  return {read, read == WriteBack::Read::Row ? WriteBack::Column(1) : 0};
}

// Both article write-backs once their key was checked: prepared, begun, the indexes assigned
// (withIndexes), then the road; art.NID_ART 0 after any failure.
int32_t WriteArticleBack(ART_PLU& art, const ECR_PLU& plu, bool withIndexes) {
  const std::optional<PreparedArticle> p = Prepare(art, plu);
  if (!p) {
    art.NID_ART = 0;
    WarnRefused(plu);
    return 0;
  }
  WriteBack w;
  if (!w.Began()) {
    art.NID_ART = 0;
    return 0;
  }
  if (withIndexes && !AssignIndexes(w, art)) return w.Fail(false);
  const ArticleRoad road = withIndexes
                               ? ArticleRoad{plu.NPLU > 0 ? ByPlu(plu) : ByMainBarcode(plu), p->priceList, p->priceList}
                               : ArticleRoad{ByPlu(plu), 0, 0};
  const int32_t id = WriteArticle(w, art, plu, *p, road);
  if (id == 0) art.NID_ART = 0;
  return id;
}

}  // namespace

std::string VatDescription(double rate) {
  const std::optional<Decimal> at = Decimal::TryFromDouble(rate);
  if (!at) return {};
  const Decimal r = at->Round(2);
  if (r == Decimal(-1)) return "ZW";
  if (r == Decimal(-2)) return "NP";
  if (r == Decimal(0)) return "0";
  if (r < Decimal(0)) return "NP";
  for (int symbol : {23, 8, 5, 12, 17, 22, 3, 7})
    if (r == Decimal(symbol)) return std::to_string(symbol);
  return {};
}

int32_t InsertPlu(ART_PLU& art, const ECR_PLU& plu) {
  // PLU 0 without a main barcode would find the first article without one and overwrite it.
  if (plu.NPLU == 0 && GetCString(plu.CBARCODE).empty()) {
    art.NID_ART = 0;
    return 0;
  }
  return WriteArticleBack(art, plu, true);
}

int32_t UpdatePlu(ART_PLU& art, const ECR_PLU& plu) {
  // PLU 0 would find the first article without a PLU and overwrite it.
  if (plu.NPLU == 0) {
    art.NID_ART = 0;
    return 0;
  }
  return WriteArticleBack(art, plu, false);
}

int32_t InsertBarcode(const ART_PLU& art, const ECR_PLU& plu) {
  const std::string code = GetCString(plu.CBARCODE);
  if (code.empty()) return 0;
  SqlTransaction transaction;
  if (!transaction.ok()) return 0;
  const bool added = EXECSQL("INSERT INTO KOD_KRESKOWY( KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU)VALUES( " +
                             SqlText(code) + ", " + SqlLiteral(art.NID_ART) + ", " + WarehouseLiteral() + ")") ==
                     kErrNoError;
  if (!added || !transaction.Commit()) return 0;
  return static_cast<int32_t>(art.NID_ART);
}

int32_t InsertUnit(const ECR_UNIT& unit) {
  const std::string name = GetCString(unit.CNAME);
  const std::string lookup = "select ID_JEDNOSTKI from JEDNOSTKA where SKROT = " + SqlText(name) +
                             " and ID_FIRMY = " + CompanyLiteral();
  WriteBack w;
  if (!w.Began()) return 0;
  if (const Lookup found = Find(w, lookup); found.read == WriteBack::Read::Row)
    return w.Commit(static_cast<int32_t>(found.id));
  if (!w.Run("INSERT INTO JEDNOSTKA( ID_FIRMY, PRZELICZNIK, PODZIELNA, NAZWA, SKROT)VALUES( " + CompanyLiteral() +
             ", 1, 0, " + SqlText(name) + ", " + SqlText(name) + ")"))
    return w.Fail(true);
  const Lookup added = Find(w, lookup);
  if (added.read == WriteBack::Read::Failed) return w.Fail(true);
  return w.Commit(static_cast<int32_t>(added.id));
}

int32_t InsertDepartment(const ECR_DEPT& dept, uint32_t priceList) {
  const std::string vat = VatDescription(dept.NVAT);
  const std::string name = GetCString(dept.CNAME);
  const std::string lookup = "select ID_KATEGORII from KATEGORIA_ARTYKULU where NUMER_DZIALU = " +
                             SqlLiteral(dept.NDEPT) + " and ID_MAGAZYNU = " + WarehouseLiteral();
  WriteBack w;
  if (!w.Began()) return 0;
  if (const Lookup found = Find(w, lookup); found.read == WriteBack::Read::Row) {
    if (!w.Run("UPDATE KATEGORIA_ARTYKULU SET NAZWA = " + SqlText(name) + ",KOD_VAT = " + SqlText(vat) +
               " where ID_KATEGORII = " + SqlLiteral(found.id)))
      return w.Fail(true);
    return w.Commit(static_cast<int32_t>(found.id));
  }
  if (w.First("select count(*) from KATEGORIA_ARTYKULU") != WriteBack::Read::Row) return w.Fail(true);
  const bool empty = WriteBack::Column(1) == 0;
  if (!w.Run("INSERT INTO KATEGORIA_ARTYKULU( ID_KATEGORII, ID_MAGAZYNU, MASKA_I_KATALOG, MASKA_I_HANDL, "
             "NUMER_DZIALU, NAZWA, KOD_VAT)VALUES( " + NewIdOf("KATEGORIA_ARTYKULU", "ID_KATEGORII", empty) + ", " +
             WarehouseLiteral() + ", '######', '######', " + SqlLiteral(dept.NDEPT) + ", " + SqlText(name) + ", " +
             SqlText(vat) + ")"))
    return w.Fail(true);
  const Lookup added = Find(w, lookup);
  if (added.read != WriteBack::Read::Row) return w.Fail(true);
  if (!w.Run("INSERT INTO CENA_KATEGORII( ID_KATEGORII, ID_CENY) VALUES( " + SqlLiteral(added.id) + ", " +
             SqlLiteral(priceList) + ")"))
    return w.Fail(true);
  return w.Commit(static_cast<int32_t>(added.id));
}

int32_t RetailPriceListId() {
  const std::string lookup = std::string("select ID_CENY from CENA where NAZWA = '") + kRetailPriceList +
                             "' and ID_FIRMY = " + CompanyLiteral();
  WriteBack w;
  if (!w.Began()) return 0;
  if (const Lookup found = Find(w, lookup); found.read == WriteBack::Read::Row)
    return w.Commit(static_cast<int32_t>(found.id));
  if (!w.Run("INSERT INTO CENA( ID_CENY, ID_FIRMY, NAZWA, DLA_WSZYSTKICH) select case when count(*) = 0 then 1 "
             "else max(ID_CENY) + 1 end, " + CompanyLiteral() + ", '" + kRetailPriceList + "', 1 from CENA"))
    return w.Fail(true);
  const Lookup added = Find(w, lookup);
  if (added.read == WriteBack::Read::Failed) return w.Fail(true);
  return w.Commit(static_cast<int32_t>(added.id));
}

}  // namespace kv::exchange
