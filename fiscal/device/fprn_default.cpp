/*
 * Loads printer configurations from the ECR table and keeps the default printer in a process-wide
 * cache. FPrnGetDefault finds the default's id, fetches its row, fills the cached device from it
 * and hands the caller a copy. The FPrnLoad functions and the reloads fetch nothing: they read the
 * row already in the calling thread's ECR buffer, so a fetch must come first. One mutex guards the
 * cached device, its id and its found flag.
 */
#include "fiscal/device/fprn_default.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "common/platvo.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/kvscan.h"
#include "fiscal/device/fprn_capabilities.h"

namespace kv {
namespace {

// DefaultFPrn, DefaultFPrnId and DefaultFPrnFound, behind one lock.
struct DefaultPrinterCache {
  std::mutex lock;
  FPrnClass DefaultFPrn;
  int32_t DefaultFPrnId = 0;
  int32_t DefaultFPrnFound = 0;
};

DefaultPrinterCache& Cache() {
  static DefaultPrinterCache cache;
  return cache;
}

// A REAL column holding a whole number, truncated into a ULONG; a packed IPv4 address uses
// the whole range. Values outside it are held at its ends.
uint32_t RealToUlong(double value) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(value > 0)) return 0;
  const double whole = std::trunc(value);
  // Must come before the cast, which is undefined for a value that does not fit.
  if (whole >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(whole);
}

// A LONG column as the ULONG member it is copied to.
uint32_t LongToUlong(int64_t value) { return static_cast<uint32_t>(static_cast<int32_t>(value)); }

std::string Text(const RecordBuffer& ecr, const char* field, std::size_t capacity) {
  // The capacity counts the closing zero of a C string: 64 leaves 63 for the text.
  return CutUtf8(ecr.Get(field), capacity - 1);
}

// Gives 1 and not the masked bit, because the device compares its flags with 1.
uint32_t Bit(uint32_t options, uint32_t bit) { return (options & bit) != 0 ? 1 : 0; }

// Sets each of these flags to 0 or 1, so a device loaded again keeps none from the previous row.
void LoadOptions(FPrnClass& d, uint32_t options) {
  d.M_LNOBILL = Bit(options, FPrnOption::kNoBill);
  d.M_LOPENDRAWER = Bit(options, FPrnOption::kOpenDrawer);
  d.M_LCUTOFF = Bit(options, FPrnOption::kCutOff);
  d.M_LTERMINALCELTO = Bit(options, FPrnOption::kTerminalCelto);
  d.M_LPRINTOUTINVOICE = Bit(options, FPrnOption::kPrintoutInvoice);
  d.M_LFORMATLINE = Bit(options, FPrnOption::kFormatLine);
  d.M_LPRNNOINVOICE = Bit(options, FPrnOption::kPrnNoInvoice);
  d.M_LADVINVOICEPAYMENT = Bit(options, FPrnOption::kAdvInvoicePayment);
  d.M_LPRNDISCOUNT = Bit(options, FPrnOption::kPrnDiscount);
  d.M_LPRINTNOSYSBARCODE = Bit(options, FPrnOption::kPrintNoSysBarcode);
  d.M_LPRINTINVOICEINFO = Bit(options, FPrnOption::kPrintInvoiceInfo);
  d.M_LPRINTINVOICESIGNATURE = Bit(options, FPrnOption::kPrintInvoiceSignature);
}

void LoadRemote(FPrnClass& d, const RecordBuffer& ecr) {
  const uint32_t modem = RealToUlong(ecr.GetReal("MODEM"));
  if (modem == 1 || modem == 2) {
    d.M_LREMOTEFPRN = 1;
    const std::string address = Text(ecr, "ADRES_IP", 101);
    const bool terminal = KVX_IsRunOnTerminalServerV(0) == 1;
    const std::string session = terminal ? KVX_GetComputerNameV() : std::string();
    // The session's address is looked up only when the stored address is the session's own
    // computer name.
    const std::string sessionAddress = terminal && session == address ? KVX_GetComputerIP_AddressV() : std::string();
    d.M_CNETWORKADDRESS = RemotePrinterAddress(address, terminal, session, sessionAddress);
    // Right-aligned in 6; the blanks go when the device binds.
    d.M_CENDPOINT = fmt::format("{:>6}", RealToUlong(ecr.GetReal("NO_MASTER")));
  } else {
    // Cleared because the cached device is loaded again and again and may have been remote before.
    d.M_LREMOTEFPRN = 0;
    d.M_CNETWORKADDRESS.clear();
    d.M_CENDPOINT.clear();
  }
}

// Fetches the default printer's row into the calling thread's ECR buffer.
bool FetchEcrRow(int32_t id) {
  TableFile& ecr = ECR();
  if (!ecr.Open()) return false;
  ecr.Record().SetLong("ID_ECR", id);
  // The company is part of the key, so a printer id of another company finds no row.
  ecr.Record().SetLong("ID_MAGAZYNU", Glo().ID_FIRMY);
  const bool found = ecr.Fetch("ECR:PK_ECR");
  // Closed whether or not the row was found; the loaders read the record buffer afterwards.
  ecr.Close();
  return found;
}

}  // namespace

std::string RemotePrinterAddress(const std::string& adresIp, bool terminalServer,
                                 const std::string& sessionComputerName, const std::string& sessionAddress) {
  // Off a terminal server, or when the names differ, the stored address is used unchanged.
  return terminalServer && sessionComputerName == adresIp ? sessionAddress : adresIp;
}

void FPrnLoadConnectionFromEcr(FPrnClass& d) {
  const RecordBuffer& ecr = ECR().Record();
  // The type has to be read first, since it decides whether the network fields are taken from the
  // row or cleared.
  d.M_NTYPE = RealToUlong(ecr.GetReal("ID_TYPU"));
  d.M_NCOM = RealToUlong(ecr.GetReal("COM"));
  d.M_NBAUD = RealToUlong(ecr.GetReal("BAUD"));
  if (FPrnCapabilitiesOf(d.M_NTYPE).networkPort) {
    d.M_NMUX = RealToUlong(ecr.GetReal("MUX"));
    d.M_NCHANNEL = RealToUlong(ecr.GetReal("CHANNEL"));
    d.M_CDYNIP_HOSTNAME = Text(ecr, "DYN_IP_HOST", 256);
    d.M_CSERIALNUMBER = Text(ecr, "NR_SERYJNY", 64);
  } else {
    d.M_NMUX = 0;
    d.M_NCHANNEL = 0;
    d.M_CDYNIP_HOSTNAME.clear();
    d.M_CSERIALNUMBER.clear();
  }
  LoadRemote(d, ecr);
}

int32_t FPrnLoadFromEcr(FPrnClass& d) {
  const RecordBuffer& ecr = ECR().Record();
  d.M_CNAME = CutUtf8(ecr.Get("NAZWA"), 15);
  FPrnLoadConnectionFromEcr(d);
  LoadOptions(d, RealToUlong(ecr.GetReal("OPCJE")));
  d.M_NNOLINE = LongToUlong(ecr.GetLong("F_P2"));
  d.M_NOPENTIMEOUT = LongToUlong(ecr.GetLong("F_P1"));
  static const char* const kHeader[] = {"LINE_1", "LINE_2", "LINE_3"};
  static const char* const kFooter[] = {"LINE_4", "LINE_5", "LINE_6", "LINE_7", "LINE_8"};
  // The row has three header lines; entries 3 and 4 of M_CHLINE stay as they were, and the count
  // of 3 covers only the loaded ones.
  for (std::size_t i = 0; i < 3; ++i) d.M_CHLINE[i] = Text(ecr, kHeader[i], 64);
  d.M_NCNTHLINES = 3;
  for (std::size_t i = 0; i < 5; ++i) d.M_CLINE[i] = Text(ecr, kFooter[i], 64);
  d.M_CLINE[5].clear();
  d.M_NCNTLINES = 5;
  d.M_NNOMSG.fill(0);
  return 1;
}

int32_t FPrnGetDefault(int32_t /*ignored*/, FPrnClass& device) {
  uint32_t id = 0;
  uint32_t on = 0;
  GETDEFAULTDEVICE(200, &id, &on);
  // An id alone is not enough: the device must also be switched on.
  const int32_t defaultId = id > 0 && on == 1 ? static_cast<int32_t>(id) : 0;
  // A row that cannot be fetched (a printer of another company) is no default: the cache
  // would otherwise hand out a configuration loaded earlier for another printer.
  const bool fetched = defaultId != 0 && FetchEcrRow(defaultId);
  DefaultPrinterCache& cache = Cache();
  // Taken after the fetch, so other threads do not wait for the database. The buffer belongs to
  // this thread, so the row cannot change in between.
  std::lock_guard guard(cache.lock);
  cache.DefaultFPrnId = fetched ? defaultId : 0;
  cache.DefaultFPrnFound = fetched ? 1 : 0;
  // The caller's device is left untouched, and the cached configuration stays but is marked as not
  // found.
  if (!fetched) return 0;
  FPrnLoadFromEcr(cache.DefaultFPrn);
  // Replaces the caller's whole configuration, callbacks included. The cached device has none, so
  // callbacks must be set after this call.
  device = cache.DefaultFPrn;
  return 1;
}

int32_t FPrnTypeInFamily(int32_t family, int32_t type) {
  FPrnClass device;
  device.M_NTYPE = static_cast<uint32_t>(type);
  return device.IsInFamily(family) != 0 ? 1 : 0;
}

// Id and found flag are read under separate locks, so two calls are not one snapshot.
int32_t DefaultFPrnId() {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  return cache.DefaultFPrnId;
}

int32_t DefaultFPrnFound() {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  return cache.DefaultFPrnFound;
}

// Changes the id and flag together and leaves the cached configuration alone.
void SetDefaultFPrnState(int32_t id, int32_t found) {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  cache.DefaultFPrnId = id;
  cache.DefaultFPrnFound = found;
}

FPrnClass DefaultFPrn() {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  // The copy is made while the lock is held, so the caller can use it freely afterwards.
  return cache.DefaultFPrn;
}

// Needs the wanted row in this thread's ECR buffer; id and found flag do not change.
void ReloadDefaultFPrn() {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  FPrnLoadFromEcr(cache.DefaultFPrn);
}

void SetDefaultFPrnState(int32_t id, int32_t found, bool reload) {
  DefaultPrinterCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  cache.DefaultFPrnId = id;
  cache.DefaultFPrnFound = found;
  // Loads directly because ReloadDefaultFPrn would lock the same non-recursive mutex again. Under
  // one lock, other threads never see the new id with the old configuration.
  if (reload) FPrnLoadFromEcr(cache.DefaultFPrn);
}

}  // namespace kv
