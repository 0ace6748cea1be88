/*
 * Reads a sales document's contractor with one query and writes its texts into the device's header
 * and footer lines. PutBuyerInHeader runs the query first and clears the old header only once a
 * tax number is found. The due date and payment form come from the thread's DOKUMENT_HANDLOWY
 * record, so that record must still hold the same document when the header is filled.
 */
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

std::string Town(const Buyer& buyer) { return buyer.town + " " + buyer.postalCode; }

}  // namespace

bool PrintsBuyerLines(const FPrnClass& device) {
  return FPrnCapabilitiesOf(device.M_NTYPE).buyerLines;
}

std::optional<Buyer> ReadBuyer(const SalesDocument& doc) {
  const std::string statement =
      "select nazwa, nazwaPelna, Nip,  kodPocztowy, Miejscowosc, UlicaLokal  from WIDOK_KONTRAHENT where "
      "IdKontrahenta = " +
      SqlLiteral(doc.contractor);
  if (EXECSQL(statement) != kErrNoError) {
    ShowDatabaseError();
    CLOSESQL();
    return std::nullopt;
  }
  Buyer buyer;
  // Only a failed statement gives nullopt; when no row can be fetched, the buyer keeps its empty
  // texts.
  NextVaxRow();
  if (ErrorCode() == kErrNoError) {
    const ResultFile& vax = VAX();
    // The column numbers follow the select list and the values follow the field order of Buyer, so
    // a change to one needs the others changed too.
    buyer = Buyer{Column(vax, 1), Column(vax, 2), Column(vax, 3), Column(vax, 4), Column(vax, 5), Column(vax, 6)};
  }
  CLOSESQL();
  return buyer;
}

void PutBuyerHeaderLines(FPrnClass& device, const Buyer& buyer) {
  const RecordBuffer& dokh = DOKUMENT_HANDLOWY().Record();
  device.M_CHLINE[1] = Line(buyer.taxNumber);
  device.M_CHLINE[2] = Line(buyer.fullName.empty() ? buyer.shortName : buyer.fullName);
  // Street and town share one element, and the limit covers both with the line break: a street of
  // 50 characters leaves 11 for the town and postal code.
  device.M_CHLINE[3] = Line(buyer.street + "\r\n" + Town(buyer));
  device.M_CHLINE[4] = Line(dokh.Get("TERMIN_PLAT").substr(0, 10) + "\r\n" + dokh.Get("FORMA_PLATNOSCI"));
}

void PutBuyerFooterLines(FPrnClass& device, const Buyer& buyer) {
  device.M_CLINE = {Line(buyer.shortName), Line(buyer.fullName), Line(buyer.street),
                    Line(Town(buyer)),     Line(buyer.taxNumber), std::string()};
}

bool PutBuyerInHeader(FPrnClass& device, const SalesDocument& doc) {
  const std::optional<Buyer> buyer = ReadBuyer(doc);
  if (!buyer) return false;
  // Without a tax number the header stays as it was, and this counts as success.
  if (buyer->taxNumber.empty()) return true;
  device.M_NCNTLINES = 0;
  device.M_NCNTHLINES = 2;
  for (std::string& line : device.M_CHLINE) line.clear();
  PutBuyerHeaderLines(device, *buyer);
  return true;
}

}  // namespace kv::receipt
