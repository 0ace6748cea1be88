/*
 * Runs the barcode, department and unit selections and copies their rows into records. Each select
 * function passes Selection a count statement and a row statement built on the same conditions,
 * and the matching get function then reads columns by position. Column order in the SQL and the
 * numbers in the reader must therefore change together, and a get belongs after its own select.
 * ArticleDepartment works apart from this, through a keyed fetch from the category table.
 */
#include "devices/exchange/exchange_kk_kat_jed.h"

#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

// With additionalOnly, an article whose main code is 111 and whose rows are 111 and 222 yields
// only 222; without it, both.
std::string MarkedBarcodeConditions(bool additionalOnly) {
  return std::string(additionalOnly ? "(a.kod_kreskowy <> k.kod_kreskowy) and " : "") +
         "(k.id_artykulu=a.id_artykulu) and (a.ID_MAGAZYNU = " + WarehouseLiteral() +
         ") and k.id_artykulu in (select id from zaznaczone where (uzycie = 305 and id_sesji = " + UserLiteral() + "))";
}

// The argument carries its own operator, such as "> 0" or "= 5".
std::string Departments(const std::string& number) {
  return " from KATEGORIA_ARTYKULU where NUMER_DZIALU " + number + " AND ID_MAGAZYNU = " + WarehouseLiteral();
}

int32_t SelectDepartments(const std::string& number) {
  const std::string from = Departments(number);
  return Selection::Select("select count(*)" + from, "select NUMER_DZIALU,NAZWA,KOD_VAT" + from);
}

}  // namespace

BarcodeVariant BarcodeVariantOf(uint32_t deviceType) {
  switch (deviceType) {
    case 61:
    case 73:
      return BarcodeVariant::All;
    case 60:
    case 71:
    case 72:
      return BarcodeVariant::Pairs;
    // Device types not listed above get the additional barcodes only.
    default:
      return BarcodeVariant::Additional;
  }
}

int32_t SelectMarkedBarcodes(uint32_t deviceType) {
  const BarcodeVariant variant = BarcodeVariantOf(deviceType);
  const std::string from =
      " from artykul a, kod_kreskowy k where " + MarkedBarcodeConditions(variant != BarcodeVariant::All);
  const std::string count = "select count(*)" + from;
  switch (variant) {
    case BarcodeVariant::All:
      // DOMYSLNY is 0 for the main barcode, so sorting by it puts that row first within the
      // article. As the fifth column it reaches CBINDPLU.
      return Selection::Select(count, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,k.KOD_KRESKOWY, case when a.kod_kreskowy = "
                                      "k.kod_kreskowy then 0 else 1 end DOMYSLNY" + from +
                                          " order by a.PLU, a.ID_ARTYKULU, DOMYSLNY");
    // The main code is column 4 and lands in CBARCODE; the additional one is column 5 and lands in
    // CBINDPLU.
    case BarcodeVariant::Pairs:
      return Selection::Select(count, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,a.KOD_KRESKOWY, k.KOD_KRESKOWY" + from +
                                          " order by a.KOD_KRESKOWY, k.KOD_KRESKOWY, a.PLU, a.ID_ARTYKULU");
    case BarcodeVariant::Additional:
      break;
  }
  return Selection::Select(count, "select a.ID_ARTYKULU,a.NAZWA,a.PLU,k.KOD_KRESKOWY" + from);
}

int32_t GetBarcodeItem(ART_PLU& art, ECR_PLU& plu) {
  return Selection::GetItem([&](const SelectionRow& row) {
    art.NID_ART = row.Ulong(1);
    row.CString(2, plu.CNAME);
    plu.NPLU = row.Ulong(3);
    row.CString(4, plu.CBARCODE);
    // The additional barcodes come in four columns: the fifth beyond the row reads empty, never
    // a column an earlier statement left.
    row.CString(5, plu.CBINDPLU);
    art.NID_KODK = 0;
  });
}

int32_t SelectAllDepartments() { return SelectDepartments("> 0"); }

int32_t SelectDepartment(const ECR_DEPT& dept) { return SelectDepartments("= " + SqlLiteral(dept.NDEPT)); }

int32_t GetDepartmentItem(ECR_DEPT& dept) {
  return Selection::GetItem([&](const SelectionRow& row) {
    dept.NDEPT = row.Ulong(1);
    row.CString(2, dept.CNAME);
    dept.NVAT = VatSymbolRate(row.Text(3));
  });
}

int32_t SelectAllUnits() {
  // Units sharing a short name give one row, so the count has to wrap the distinct select instead
  // of counting the table.
  const std::string units = "select distinct SKROT from JEDNOSTKA where ID_FIRMY = " + CompanyLiteral();
  return Selection::Select("select count(*) from (" + units + ") j", units);
}

int32_t GetUnitItem(ECR_UNIT& unit) {
  return Selection::GetItem([&](const SelectionRow& row) {
    row.CString(1, unit.CNAME);
    unit.NUNIT = 1;
  });
}

void ArticleDepartment(const ART_PLU& art, ECR_PLU& plu, ECR_DEPT& dept) {
  TableFile& categories = KATEGORIA_ARTYKULU();
  bool found = false;
  if (categories.Open()) {
    categories.Record().SetLong("ID_KATEGORII", art.NID_KAT);
    // An unopened table and a missing category both leave found false and take the fallback below.
    found = categories.Fetch("PK_KATEGORIA_ARTYKULU");
  }
  if (found) {
    const RecordBuffer& row = categories.Record();
    dept.NDEPT = ToUlong(row.Get("NUMER_DZIALU"));
    PutCString(dept.CNAME, row.Get("NAZWA"));
    dept.NVAT = VatSymbolRate(TrimRight(CutUtf8(row.Get("KOD_VAT"), 3)));
  } else {
    dept.NDEPT = 0;
    PutCString(dept.CNAME, "");
    dept.NVAT = -3;
  }
  // Both branches have set the number, so the article gets 0 when it has no department.
  plu.NDEPT = dept.NDEPT;
  categories.Close();
}

}  // namespace kv::exchange
