// Records a cash register sends back, as bytes: texts without their terminating zero, NaN,
// infinities and 1e308 in the amounts. Each write-back either answers the id it wrote, which
// is then in its table, or answers 0 and leaves its tables as they were. Every input runs in
// a transaction rolled back afterwards, so each starts from the seeded database.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/krvrun.h"
#include "devices/exchange/exchange_records.h"
#include "devices/exchange/exchange_writeback.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"

namespace {

using kv::fuzz::Check;
using kv::fuzz::Value;

std::string Count(const char* table) { return Value(std::string("select count(*) from ") + table); }

bool Exists(const std::string& query) { return Value(query) != "0"; }

// The ids a record names are kept small, so that they meet the seeded rows.
kv::ART_PLU ArticleOf(kv::fuzz::Input& in) {
  kv::ART_PLU art{};
  art.NID_KAT = in.Byte() % 4;
  art.NID_CENY = in.Byte() % 3;
  art.NID_JED = in.Byte() % 4;
  art.NID_JED_SPRZ = in.Byte() % 4;
  return art;
}

void CheckVat(double rate) {
  const std::string vat = kv::exchange::VatDescription(rate);
  Check(vat.empty() || vat == "ZW" || vat == "NP" || vat.find_first_not_of("0123456789") == std::string::npos,
        "VAT symbol", vat);
}

void WriteArticle(kv::fuzz::Input& in, bool withIndexes) {
  kv::ART_PLU art = ArticleOf(in);
  const auto plu = in.Record<kv::ECR_PLU>();
  CheckVat(plu.NVAT);
  const std::string articles = Count("ARTYKUL"), barcodes = Count("KOD_KRESKOWY");
  const int32_t id = withIndexes ? kv::exchange::InsertPlu(art, plu) : kv::exchange::UpdatePlu(art, plu);
  Check(static_cast<uint32_t>(id) == art.NID_ART, "the answer is not the article written");
  if (id != 0) {
    Check(Exists("select count(*) from ARTYKUL where ID_ARTYKULU = " + kv::SqlLiteral(id)), "the article is missing");
    const int32_t again = kv::exchange::InsertBarcode(art, plu);
    Check(again == 0 || again == id, "a barcode added to another article");
  } else {
    Check(Count("ARTYKUL") == articles && Count("KOD_KRESKOWY") == barcodes, "a failed write-back left rows");
  }
}

void WriteUnit(kv::fuzz::Input& in) {
  const auto unit = in.Record<kv::ECR_UNIT>();
  const std::string units = Count("JEDNOSTKA");
  const int32_t id = kv::exchange::InsertUnit(unit);
  if (id != 0) Check(Exists("select count(*) from JEDNOSTKA where ID_JEDNOSTKI = " + kv::SqlLiteral(id)), "unit");
  else Check(Count("JEDNOSTKA") == units, "a failed unit left rows");
}

void WriteDepartment(kv::fuzz::Input& in) {
  const uint32_t list = in.Byte() % 3;
  const auto dept = in.Record<kv::ECR_DEPT>();
  CheckVat(dept.NVAT);
  const std::string categories = Count("KATEGORIA_ARTYKULU");
  const int32_t id = kv::exchange::InsertDepartment(dept, list);
  if (id != 0)
    Check(Exists("select count(*) from KATEGORIA_ARTYKULU where ID_KATEGORII = " + kv::SqlLiteral(id) +
                 " and NUMER_DZIALU = " + kv::SqlLiteral(dept.NDEPT)),
          "the department is missing");
  else Check(Count("KATEGORIA_ARTYKULU") == categories, "a failed department left rows");
}

}  // namespace

// Input: the write-back (first byte), then its record's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::fuzz::HostDb db("kvfuzz-writeback");
  kv::fuzz::Input in(data, size);
  kv::sql::Connection* connection = kv::ThreadConnection();
  Check(connection != nullptr, "connection");
  Check(connection->RunTransactionStep(kv::TransactionStep::Begin), "begin", connection->ErrorText());
  switch (in.Byte() % 5) {
    case 0: WriteArticle(in, true); break;
    case 1: WriteArticle(in, false); break;
    case 2: WriteUnit(in); break;
    case 3: WriteDepartment(in); break;
    default: {
      double rate;
      in.Bytes(&rate, sizeof rate);
      CheckVat(rate);
      CheckVat(static_cast<double>(static_cast<int8_t>(in.Byte())));
      Check(kv::exchange::RetailPriceListId() != 0, "the retail price list");
    }
  }
  Check(connection->RunTransactionStep(kv::TransactionStep::Rollback), "rollback", connection->ErrorText());
  kv::fuzz::ForgetBoxes();
  return 0;
}
