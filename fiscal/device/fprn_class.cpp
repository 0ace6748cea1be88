/*
 * Carries out printer jobs by building fresh records and calling through a function table picked
 * for the local or remote server. A job first goes through Connect, which fills the connection or
 * records a refusal; bill jobs then add a header and footer shaped by the type's capabilities.
 * Create takes the process-wide hold before it binds, and Delete undoes one bind and one level of
 * the hold on the same thread. The hold is one mutex-guarded state for the process, while binds
 * are counted per thread. The jobs do not check the hold, so callers keep it from Create to
 * Delete.
 */
#include "fiscal/device/fprn_class.h"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/drukor.h"
#include "common/telzor.h"
#include "fiscal/device/fprn_capabilities.h"
#include "fiscal/device/fprn_codes.h"
#include "common/decimal.h"
#include "common/handles.h"
#include "common/text.h"

namespace kv {
namespace {

// The amount right-aligned in 14 characters, two decimals, a decimal comma.
std::string AmountField(double value) {
  // The width is a minimum: 12.5 gives nine blanks and "12,50", while a text longer than 14 goes
  // out whole.
  return fmt::format("{:>14}", FormatDecimalComma(Decimal::FromDouble(value), 2));
}

// Gives the separately named line members an index, so loops can fill them; i must be below 5.
char* HeadLine(FPRN_BILLHEAD& h, size_t i) {
  char* lines[] = {h.CLINE1, h.CLINE2, h.CLINE3, h.CLINE4, h.CLINE5};
  return lines[i];
}

// As HeadLine, for the six footer lines; i must be below 6.
char* FootLine(FPRN_BILLEND& e, size_t i) {
  char* lines[] = {e.CLINE1, e.CLINE2, e.CLINE3, e.CLINE4, e.CLINE5, e.CLINE6};
  return lines[i];
}

// Returns a reference, so an assignment writes into the record. Code i belongs to line i of
// FootLine.
uint32_t& FootCode(FPRN_BILLEND& e, size_t i) {
  uint32_t* codes[] = {&e.NNOMSG1, &e.NNOMSG2, &e.NNOMSG3, &e.NNOMSG4, &e.NNOMSG5, &e.NNOMSG6};
  return *codes[i];
}

}  // namespace

// One printer server as the device object reaches it: its bind and release, and the table of
// its operations.
struct FPrnClass::ServerTable {
  // Create takes 1 alone as bound.
  int32_t (*bind)(FPrnClass& device, int32_t window);
  void (*release)();
  const FPrnServerCalls& calls;
};

namespace {

int32_t BindLocal(FPrnClass&, int32_t window) { return FPrnCreate(window); }

// The device is not const because its endpoint is trimmed in place: the loader pads it to six
// characters. The window has no use in a remote bind.
int32_t BindRemote(FPrnClass& device, int32_t) {
  device.M_CENDPOINT = Trim(device.M_CENDPOINT);
  return BindToServer(ToCp1250(device.M_CNETWORKADDRESS).c_str(), ToCp1250(device.M_CENDPOINT).c_str());
}

void ReleaseLocal() { FPrnDelete(); }
void ReleaseRemote() { FreeBinding(); }

}  // namespace

// The choice is made anew at each call, and any value but 1 means local. M_LREMOTEFPRN must
// therefore stay as it is between Create and Delete, or the release would go to the other server.
const FPrnClass::ServerTable& FPrnClass::Server() const {
  static const ServerTable local{BindLocal, ReleaseLocal, kDrukorCalls};
  static const ServerTable remote{BindRemote, ReleaseRemote, kTelzorCalls};
  return M_LREMOTEFPRN == 1 ? remote : local;
}

FPrnCallbackHandle::~FPrnCallbackHandle() {
  if (handle_) ReleaseHandle(handle_);
}

// Registers only when the function changes, so repeated jobs with one callback reuse one handle; a
// null function gives 0. Assigning a device leaves the target's handle alone, and the next call
// here brings it in line with the new function.
uint32_t FPrnCallbackHandle::For(FPrnProgressFunc function) {
  if (function != function_) {
    if (handle_) ReleaseHandle(handle_);
    handle_ = function ? RegisterHandle(reinterpret_cast<void*>(function)) : 0;
    function_ = function;
  }
  return handle_;
}

// Resets just these members. Called on a used object, it leaves the others, such as the baud rate
// and the header lines, as they were.
void FPrnClass::Construct() {
  M_NCOM = 1;
  M_NTYPE = 202;
  M_NRUN = 1;
  M_LREMOTEFPRN = 0;
  M_CNETWORKADDRESS.clear();
  M_CENDPOINT.clear();
  M_LPRNDISCOUNT = 0;
  M_LPRINTOUTINVOICE = 0;
  M_LTERMINALCELTO = 0;
}

// ---- the hold of the printer

namespace {

// All but limitMs is guarded by the mutex. A depth of 0 goes with an empty owner; both change
// together.
struct HoldState {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  int depth = 0;
  int waiters = 0;
  std::atomic<int64_t> limitMs{10000};
};

// Built on first use. The main thread's thread_local objects are destroyed before statics, so its
// ThreadHold can still reach this state at exit.
HoldState& Hold() {
  static HoldState state;
  return state;
}

// Drops all levels at once, unlike FPrnHold::Release, and does nothing when another thread is the
// owner.
void ReleaseAll() {
  HoldState& h = Hold();
  {
    std::lock_guard lock(h.mutex);
    if (h.depth == 0 || h.owner != std::this_thread::get_id()) return;
    h.depth = 0;
    h.owner = {};
  }
  h.released.notify_all();
}

// The binds the thread made, and the hold given back when the thread ends without releasing it.
struct ThreadHold {
  ~ThreadHold() { ReleaseAll(); }
  // Empty on purpose: getting here through ThisThreadHold creates the thread's object, and with it
  // the destructor call at thread end.
  void Touch() {}
  // Counts successful Create calls of the thread over all its device objects.
  int binds = 0;
};

ThreadHold& ThisThreadHold() {
  thread_local ThreadHold hold;
  return hold;
}

}  // namespace

bool FPrnHold::Acquire() {
  HoldState& h = Hold();
  auto me = std::this_thread::get_id();
  std::unique_lock lock(h.mutex);
  // Must come before the wait: a thread that already holds the printer would otherwise wait for
  // itself until the limit.
  if (h.depth > 0 && h.owner == me) {
    ++h.depth;
    return true;
  }
  auto limit = std::chrono::milliseconds(h.limitMs.load());
  ++h.waiters;
  // The condition is checked again after each wake, so a thread that loses the race to another
  // waiter goes on waiting for the rest of its limit. A free printer is taken without waiting,
  // even with a limit of 0.
  bool free = h.released.wait_for(lock, limit, [&] { return h.depth == 0; });
  --h.waiters;
  if (!free) return false;
  h.owner = me;
  h.depth = 1;
  lock.unlock();
  // Needed for a thread that takes the hold without Create: without it no ThreadHold would exist
  // to give the printer back when the thread ends.
  ThisThreadHold().Touch();
  return true;
}

void FPrnHold::Release() {
  HoldState& h = Hold();
  {
    std::lock_guard lock(h.mutex);
    if (h.depth == 0 || h.owner != std::this_thread::get_id()) return;
    // An inner level ends quietly: from depth 2 to 1 the thread stays owner and nobody is woken.
    if (--h.depth > 0) return;
    h.owner = {};
  }
  // Notified after the mutex is free, so a woken thread does not run straight into it.
  h.released.notify_all();
}

bool FPrnHold::HeldHere() { return Depth() > 0; }

int FPrnHold::Depth() {
  HoldState& h = Hold();
  std::lock_guard lock(h.mutex);
  // A free hold has the empty id, which no running thread has, so the answer is then 0.
  return h.owner == std::this_thread::get_id() ? h.depth : 0;
}

int FPrnHold::Waiters() {
  HoldState& h = Hold();
  std::lock_guard lock(h.mutex);
  return h.waiters;
}

// Acquire reads the limit once before it waits, so a change affects later waits and not those
// under way.
std::chrono::milliseconds FPrnHold::SetLimit(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(Hold().limitMs.exchange(limit.count()));
}

// ---- binding

int32_t FPrnClass::Create(int32_t window) {
  // The hold comes before the bind, so no other thread can bind in between. A second Create on the
  // same thread nests and needs a second Delete.
  if (!FPrnHold::Acquire()) {
    refusedError_ = kFPrnErrPrinterHeld;
    refusedText_ = kFPrnPrinterHeldText;
    return 0;
  }
  // An old refusal would hide the server's own error, since Error and ErrMsg look at it first.
  refusedError_ = 0;
  refusedText_.clear();
  int32_t bound = Server().bind(*this, window);
  // Only a bound server keeps the hold; after any other result one level goes back, and the caller
  // gets the server's value.
  if (bound == 1) ++ThisThreadHold().binds;
  else FPrnHold::Release();
  return bound;
}

// Works on the calling thread's count, so it must run on the thread that called Create. The server
// is released before the hold, so a waiting thread cannot bind until that is done.
void FPrnClass::Delete() {
  ThreadHold& mine = ThisThreadHold();
  if (mine.binds == 0) return;
  --mine.binds;
  Server().release();
  FPrnHold::Release();
}

// A recorded refusal goes before the server's error until Create gets the hold or a job finds its
// type supported.
int32_t FPrnClass::Error() const { return refusedError_ != 0 ? refusedError_ : Server().calls.Error(); }

std::string FPrnClass::ErrMsg() const {
  if (refusedError_ != 0) return refusedText_;
  const char* text = Server().calls.ErrMsg();
  return text ? FromCp1250(text) : std::string();
}

int32_t FPrnClass::IsInFamily(int32_t family) const {
  return FPrnFamilyHas(family, static_cast<int32_t>(M_NTYPE)) ? 1 : 0;
}

int32_t FPrnClass::AcceptsTransferPayment(std::string_view paymentForm) const {
  // Blanks around the name do not matter, but case does: "Przelew" is not accepted.
  if (Trim(paymentForm) != "przelew") return 0;
  return FPrnCapabilitiesOf(M_NTYPE).transferPayment ? 1 : 0;
}

// On 0 the record is already partly filled and must not be sent. The method is const although it
// may register a handle, which is why progressHandle_ is mutable.
int32_t FPrnClass::FillConnection(FPRN_CONNECT& c) const {
  const FPrnCapabilities capabilities = FPrnCapabilitiesOf(M_NTYPE);
  c.PPROGRESSFUNC = progressHandle_.For(M_PPROGRESSFUNC);
  c.NTYPE = M_NTYPE;
  c.NEPROM = 1;
  c.NFLAGS = M_LFORMATLINE == 1 ? 0x20 : 0;
  c.NCOM = M_NCOM;
  c.NBAUD = M_NBAUD;
  // Timeout 5 and repeat 3 go out whatever M_NTIMEOUT and M_NREPEAT hold.
  c.NTIMEOUT = 5;
  c.NREPEAT = 3;
  if (capabilities.networkPort) {
    c.NMUX = M_NMUX;
    c.NCHANNEL = M_NCHANNEL;
    PutCString(c.CSERIALNUMBER, M_CSERIALNUMBER);
    PutCString(c.CHOSTNAME, M_CDYNIP_HOSTNAME);
  } else {
    // Cleared explicitly because a caller may hand in a used record.
    c.NMUX = 0;
    c.NCHANNEL = 0;
    PutCString(c.CSERIALNUMBER, "");
    PutCString(c.CHOSTNAME, "");
  }
  const FPrnConnectionRule& rule = capabilities.connection;
  if (!rule.supported) return 0;
  // Overrides the values set above. Type 205 sends 4800 baud whatever M_NBAUD says; a rule with
  // baud 0 keeps M_NBAUD.
  c.NTYPE = rule.sentType;
  if (rule.baud != 0) c.NBAUD = rule.baud;
  return 1;
}

FPRN_BILLHEAD FPrnClass::BuildBillHead(const FPrnBillClass& bill) const {
  FPRN_BILLHEAD h{};
  h.NCNTLINES = M_NCNTHLINES;
  // All five lines are copied first; the type's rule then mostly changes the count, so lines past
  // the count may still hold text.
  for (size_t i = 0; i < M_CHLINE.size(); ++i) PutCString(HeadLine(h, i), 64, M_CHLINE[i]);
  switch (FPrnCapabilitiesOf(M_NTYPE).header) {
    case FPrnHeaderRule::NoLines:
      h.NCNTLINES = 0;
      break;
    case FPrnHeaderRule::ThreeLines:
      h.NCNTLINES = 3;
      break;
    case FPrnHeaderRule::ThreeLinesNoFirst:
      h.NCNTLINES = 3;
      PutCString(h.CLINE1, "");
      break;
    case FPrnHeaderRule::Configured:
      break;
  }
  if (bill.M_NINVOICEMODE == 1) {
    h.NINVOICEMODE = 1;
    PutCString(h.CNOINVOICE, bill.M_CNOINVOICE);
    PutCString(h.CINVOICEINFO, bill.M_CINVOICEINFO);
    PutCString(h.CSIGNISSUEINVOICE, bill.M_CSIGNISSUEINVOICE);
    PutCString(h.CSIGNRECEIVEINVOICE, bill.M_CSIGNRECEIVEINVOICE);
    h.NFLAGS = bill.M_NFLAGS;
  }
  // Has to follow the invoice block, which assigns NFLAGS and would wipe this bit.
  if (M_LPRINTNOSYSBARCODE == 1) h.NFLAGS |= 0x200;
  return h;
}

// Starts from the configured footer and lets the type's rule rewrite it. The totals are not const
// because the three-line rule may blank their system number, so PrintBill and EndBill pass a copy.
FPRN_BILLEND FPrnClass::BuildBillEnd(BILL_TOTAL& total, bool wholeBill) const {
  FPRN_BILLEND e{};
  e.NNOECR = 99;
  e.NID_CASHIER = 64;
  e.NOPENDRAWER = M_LOPENDRAWER;
  e.NTIMEOUT = M_NOPENTIMEOUT;
  e.NCUTOFF = 0;
  e.NSHORTSUM = 1;
  e.NCNTLINES = M_NCNTLINES;
  for (size_t i = 0; i < M_CLINE.size(); ++i) {
    PutCString(FootLine(e, i), 64, M_CLINE[i]);
    FootCode(e, i) = M_NNOMSG[i];
  }
  PutCString(e.CNOCHECK, "1234567890123456");
  PutCString(e.CNOCARD, "123456789012345678901");
  std::string noBill = GetCString(total.CNOBILL);

  const FPrnCapabilities capabilities = FPrnCapabilitiesOf(M_NTYPE);
  switch (capabilities.Footer(wholeBill ? FPrnBillOperation::WholeBill : FPrnBillOperation::EndBill)) {
    case FPrnFooterRule::ThreeLines:
      e.NCNTLINES = 3;
      if (M_LNOBILL == 0) std::memset(total.CNOBILL, 0, sizeof total.CNOBILL);
      break;
    case FPrnFooterRule::SystemNumber:
      e.NCNTLINES = 5;
      if (M_LNOBILL == 1) {
        // M_NNOLINE counts from 1: 3 replaces the text of CLINE3. A value outside 2 to 5 puts the
        // number in CLINE1, with "#" for the types that want it.
        if (M_NNOLINE >= 2 && M_NNOLINE <= 5) {
          PutCString(FootLine(e, M_NNOLINE - 1), 64, "NUMER Z SYSTEMU : " + noBill);
        } else if (capabilities.hashSystemNumber) {
          PutCString(e.CLINE1, "#" + noBill);
        } else {
          PutCString(e.CLINE1, "NUMER Z SYSTEMU : " + noBill);
        }
      }
      break;
    case FPrnFooterRule::PaymentLines: {
      uint32_t n = 0;
      auto add = [&](uint32_t code, const std::string& line) {
        // Up to nine lines can be asked for and the record has six. From the seventh on they are
        // dropped, so the order of the calls below is their priority.
        if (n >= 6) return;
        FootCode(e, n) = code;
        PutCString(FootLine(e, n), 64, line);
        ++n;
      };
      // Removes the configured texts and codes copied above, which would otherwise remain behind
      // the payment lines.
      for (size_t i = 0; i < 6; ++i) {
        FootCode(e, i) = 0;
        PutCString(FootLine(e, i), 64, "");
      }
      double payout = total.NPAYOUT, payback = total.NPAYBACK, cash = total.NCASH, card = total.NCARD,
             check = total.NCHECK, coupon = total.NCOUPON, change = total.NCHANGE;
      std::string payment = GetCString(total.CPAYMENT);
      if (payout > 0) add(FPrnMessageCode::kDepositsOut, std::string(15, ' ') + AmountField(payout));
      // Printed as a negative amount: a payback of 5 gives -5,00.
      if (payback > 0) add(FPrnMessageCode::kDepositsBack, std::string(9, ' ') + AmountField(-payback));
      // With no amount in any payment kind, the payment form is printed by name.
      if (cash == 0 && card == 0 && check == 0 && coupon == 0) add(FPrnMessageCode::kPaymentForm, payment);
      if (cash > 0) add(FPrnMessageCode::kCash, std::string(14, ' ') + AmountField(cash));
      if (card > 0) {
        // Only this form prints the card amount; other forms paid as card, such as a transfer,
        // print their name instead.
        if (TrimRight(payment) == "karta kredytowa") add(FPrnMessageCode::kCard, AmountField(card));
        else add(FPrnMessageCode::kPaymentForm, payment);
      }
      if (check > 0) add(FPrnMessageCode::kCheque, AmountField(check));
      if (coupon > 0) add(FPrnMessageCode::kCheque, AmountField(coupon));
      if (change > 0) add(FPrnMessageCode::kChange, std::string(15, ' ') + AmountField(change));
      if (M_LNOBILL == 1) {
        add(FPrnMessageCode::kSystemNumber, "Z SYSTEMU : " + noBill);
        if (capabilities.systemNumberBarcode && M_LPRINTNOSYSBARCODE == 1)
          add(FPrnMessageCode::kSystemBarcode, noBill);
      }
      e.NCNTLINES = n;
      break;
    }
    case FPrnFooterRule::Configured:
      break;
  }
  return e;
}

void FPrnClass::Refuse() {
  refusedError_ = kFPrnErrUnsupportedType;
  refusedText_ = fmt::format("Nieobsługiwany typ drukarki fiskalnej: {}", M_NTYPE);
  if (M_PPROGRESSFUNC) {
    std::string text = ToCp1250(refusedText_);
    // The text lives only for these two calls, so the callback must not keep the pointer. The
    // second call ends the job for whoever waits on it.
    M_PPROGRESSFUNC(FPrnProgressCode::kError, text.c_str(), 0, refusedError_);
    M_PPROGRESSFUNC(FPrnProgressCode::kAborted, text.c_str(), 0, refusedError_);
  }
}

bool FPrnClass::Connect(FPRN_CONNECT& c) {
  // FillConnection does not promise to set each field, and callers pass an uninitialised record.
  c = FPRN_CONNECT{};
  if (FillConnection(c) == 0) {
    Refuse();
    return false;
  }
  refusedError_ = 0;
  refusedText_.clear();
  return true;
}

int32_t FPrnClass::OpenBill(FPrnBillClass& bill) {
  FPRN_CONNECT c;
  if (!Connect(c)) return 0;
  FPRN_BILLHEAD head = BuildBillHead(bill);
  // A further item goes to a bill that is already open, so no header is sent with it.
  if (M_NJOBMODE == 101) return Server().calls.PrintItem(&c, bill.M_NADDRESS());
  return Server().calls.OpenBill(&c, bill.M_NADDRESS(), static_cast<int32_t>(bill.M_NCNTITEMS()), &head);
}

int32_t FPrnClass::PrintBill(FPrnBillClass& bill, const BILL_TOTAL& total) {
  FPRN_CONNECT c;
  if (!Connect(c)) return 0;
  FPRN_BILLHEAD head = BuildBillHead(bill);
  BILL_TOTAL t = total;
  FPRN_BILLEND end = BuildBillEnd(t, true);
  return Server().calls.PrintBill(&c, bill.M_NADDRESS(), static_cast<int32_t>(bill.M_NCNTITEMS()), &head, &t, &end);
}

int32_t FPrnClass::EndBill(const BILL_TOTAL& total) {
  FPRN_CONNECT c;
  if (!Connect(c)) return 0;
  BILL_TOTAL t = total;
  FPRN_BILLEND end = BuildBillEnd(t, false);
  // Added after Connect has filled NFLAGS, and with |=, so the line-format flag survives.
  if (M_LONLINE == 1 && M_LTERMINALCELTO == 1) c.NFLAGS |= FPrnFlag::kOnlineEndBill;
  return Server().calls.EndBill(&c, &t, &end);
}

int32_t FPrnClass::CancelBill() {
  FPRN_CONNECT c;
  // The pattern of the simple jobs: on a refused type Connect has already told the callback, and 0
  // is returned without a server call.
  return Connect(c) ? Server().calls.CancelBill(&c) : 0;
}

int32_t FPrnClass::PrintNoFisc(const FPRN_PRINTOUT& printout) {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.PrintNoFisc(&c, &printout) : 0;
}

int32_t FPrnClass::Report(const FPRN_REPORT& report) {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.Report(&c, &report) : 0;
}

int32_t FPrnClass::ReadStatus() {
  FPRN_CONNECT c;
  // The status callback is passed as a function pointer, unlike the progress callback, which
  // travels in the record as a handle.
  return Connect(c) ? Server().calls.ReadStatus(&c, M_PGETSTATUSFUNC) : 0;
}

int32_t FPrnClass::ReadVAT() {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.ReadVAT(&c, M_PGETVATITEMSFUNC) : 0;
}

int32_t FPrnClass::Pgm(int32_t subcode, const FPRN_PGM& pgm) {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.Pgm(&c, subcode, &pgm) : 0;
}

int32_t FPrnClass::ToDo(int32_t task) {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.ToDo(&c, task) : 0;
}

int32_t FPrnClass::OpenDrawer() {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.OpenDrawer(&c) : 0;
}

int32_t FPrnClass::CheckPLU(FPrnPluListClass& list) {
  FPRN_CONNECT c;
  return Connect(c) ? Server().calls.CheckPLU(&c, list.M_NADDRESS(), static_cast<int32_t>(list.M_NCNTITEMS())) : 0;
}

// A refused type never started a job: it is done at once instead of keeping a caller waiting.
int32_t FPrnClass::IsDone() {
  // Uses FillConnection and not Connect, because polling must neither repeat the refusal to the
  // callback nor clear a recorded one.
  FPRN_CONNECT c{};
  if (FillConnection(c) == 0) return 1;
  return Server().calls.IsDone(&c);
}

int32_t FPrnClass::BreakJob() {
  FPRN_CONNECT c{};
  // A refused type has no job to break, so this is 0 where IsDone gives 1.
  if (FillConnection(c) == 0) return 0;
  return Server().calls.BreakJob(&c);
}

}  // namespace kv
