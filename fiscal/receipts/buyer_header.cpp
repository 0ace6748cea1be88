#include "fiscal/receipts/buyer_header.h"

#include <string>
#include <string_view>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/exchange/selection.h"
#include "fiscal/device/fprn_capabilities.h"
#include "fiscal/receipts/messages.h"
#include "common/text.h"

namespace kv::receipt {
namespace {

constexpr std::size_t kHeaderLineChars = 63;

std::string Line(std::string_view text) { return CutUtf8(text, kHeaderLineChars); }

std::string Column(const ResultFile& vax, int k) { return Trim(vax.Column(k)); }

void FillHeader(FPrnClass& device, const ResultFile& vax) {
  const RecordBuffer& dokh = DOKUMENT_HANDLOWY().Record();
  const std::string full = Column(vax, 2);
  device.M_NCNTLINES = 0;
  device.M_NCNTHLINES = 2;
  for (std::string& line : device.M_CHLINE) line.clear();
  device.M_CHLINE[1] = Line(Column(vax, 3));
  device.M_CHLINE[2] = Line(full.empty() ? Column(vax, 1) : full);
  device.M_CHLINE[3] = Line(Column(vax, 6) + "\r\n" + Column(vax, 5) + " " + Column(vax, 4));
  device.M_CHLINE[4] = Line(dokh.Get("TERMIN_PLAT").substr(0, 10) + "\r\n" + dokh.Get("FORMA_PLATNOSCI"));
}

}  // namespace

bool PrintsBuyerLines(const FPrnClass& device) {
  return FPrnCapabilitiesOf(device.M_NTYPE).buyerLines;
}

bool PutBuyerInHeader(FPrnClass& device, const SalesDocument& doc) {
  const std::string statement =
      "select nazwa, nazwaPelna, Nip,  kodPocztowy, Miejscowosc, UlicaLokal  from WIDOK_KONTRAHENT where "
      "IdKontrahenta = " +
      SqlLiteral(doc.contractor);
  if (EXECSQL(statement) != kErrNoError) {
    ShowDatabaseError();
    CLOSESQL();
    return false;
  }
  NextVaxRow();
  if (ErrorCode() == kErrNoError && !Trim(VAX().Column(3)).empty()) FillHeader(device, VAX());
  CLOSESQL();
  return true;
}

}  // namespace kv::receipt
