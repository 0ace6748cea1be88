// The write-back exports of a cash register's tables and the change tracking of articles. A
// null record answers 0 and writes nothing.
#include <string>

#include "common/export_guard.h"
#include "common/text.h"
#include "devices/exchange/exchange_tracking.h"
#include "devices/exchange/exchange_writeback.h"
#include "devices/kvscan.h"

extern "C" {

// Each export that takes a record tests its pointer inside the guard and passes the record on to
// kv::exchange by reference. The insert and update exports write a register's rows to the
// database, while the last three exports track changes of articles against the device given by its
// id.
int32_t ART_INSERTPLU(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::InsertPlu(*art, *plu) : 0; });
}

int32_t ART_UPDATEPLU(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::UpdatePlu(*art, *plu) : 0; });
}

int32_t ART_INSERTKK(kv::ART_PLU* art, kv::ECR_PLU* plu) {
  return kv::GuardExport([&] { return art && plu ? kv::exchange::InsertBarcode(*art, *plu) : 0; });
}

int32_t JED_INSERTUNIT(kv::ECR_UNIT* unit) {
  return kv::GuardExport([&] { return unit ? kv::exchange::InsertUnit(*unit) : 0; });
}

int32_t KAT_INSERTDEPT(kv::ECR_DEPT* dept, uint32_t priceList) {
  return kv::GuardExport([&] { return dept ? kv::exchange::InsertDepartment(*dept, priceList) : 0; });
}

int32_t CENA_GETID() {
  return kv::GuardExport([] { return kv::exchange::RetailPriceListId(); });
}

const char* VAT_GETDESC(double rate) {
  // The returned pointer points into this string, so it has to outlive the call; one string per
  // thread keeps threads from overwriting each other's text.
  thread_local std::string text;
  return kv::GuardExport([&] {
    // The assignment may move the buffer, so a pointer from this thread's earlier call must not be
    // used afterwards.
    text = kv::ToCp1250(kv::exchange::VatDescription(rate));
    return text.c_str();
  });
}

int32_t ART_GETMODIFIDDATE(uint32_t deviceId, kv::ART_PLU* art) {
  return kv::GuardExport([&] { return art ? kv::exchange::ArticleModifiedDates(deviceId, *art) : 0; });
}

int32_t ART_MARKNEWMODIFID(uint32_t deviceId) {
  return kv::GuardExport([&] { return kv::exchange::MarkModifiedSinceProgrammed(deviceId); });
}

int32_t ART_MARKLASTMODIFID(uint32_t deviceId, uint32_t days) {
  return kv::GuardExport([&] { return kv::exchange::MarkModifiedWithinDays(deviceId, days); });
}

}  // extern "C"
