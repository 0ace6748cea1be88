#pragma once
// The fiscal-printer device object: the configuration of one printer, the data of the next job
// and the callbacks, turning each printer operation into one call of the local server or of the
// remote client (M_LREMOTEFPRN). It builds the connection record for every call and the bill
// header and footer by printer type. Texts of the object are UTF-8; records get CP1250.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "fiscal/device/fprn_bill.h"

namespace kv {

// Error of an operation refused because the printer type is not supported.
inline constexpr int32_t kFPrnErrUnsupportedType = FPrnErrorCode::kUnsupportedType;
// Error of a bind that waited in vain for another thread to release the printer.
inline constexpr int32_t kFPrnErrPrinterHeld = FPrnErrorCode::kPrinterHeld;
inline constexpr const char* kFPrnPrinterHeldText = "Drukarka fiskalna jest zajęta przez inne zadanie";

// The printer of the process is held by one thread from its first bind to its last release,
// so that nothing of another thread (a report, a status read) runs between the jobs of one
// receipt, and two wait dialogs never share the one display and mailbox. Binds on the holding
// thread nest; a bind from another thread waits for the release, up to the limit. A thread
// that ends while it holds the printer gives it back.
class FPrnHold {
 public:
  // Takes (or nests) the calling thread's hold; false when another thread kept the printer
  // past the limit.
  static bool Acquire();
  // Gives back one level of the calling thread's hold; nothing when it holds none.
  static void Release();
  static bool HeldHere();
  static int Depth();  // of the calling thread
  static int Waiters();  // threads waiting for another thread's release
  // How long a bind waits for another thread's release; returns the limit it replaces.
  static std::chrono::milliseconds SetLimit(std::chrono::milliseconds limit);
};

// Keeps one handle of the process-wide table for the progress callback; a copy registers anew.
class FPrnCallbackHandle {
 public:
  FPrnCallbackHandle() = default;
  FPrnCallbackHandle(const FPrnCallbackHandle&) {}
  FPrnCallbackHandle& operator=(const FPrnCallbackHandle&) { return *this; }
  ~FPrnCallbackHandle();
  uint32_t For(FPrnProgressFunc function);

 private:
  FPrnProgressFunc function_ = nullptr;
  uint32_t handle_ = 0;
};

class FPrnClass {
 public:
  FPrnClass() { Construct(); }

  // Configuration and auxiliary operations.
  void Construct();
  // Binds the server under the process's hold of the printer (FPrnHold); 1 bound.
  int32_t Create(int32_t window);
  // Releases one bind of the calling thread; nothing when the thread has none.
  void Delete();
  int32_t Error() const;
  std::string ErrMsg() const;
  int32_t IsInFamily(int32_t family) const;
  int32_t PrintsInvoiceNumber() const { return M_LPRNNOINVOICE == 1 ? 1 : 0; }
  int32_t AcceptsTransferPayment(std::string_view paymentForm) const;
  int32_t FillConnection(FPRN_CONNECT& connect) const;

  // The bill header and footer as sent for this printer type; the footer may empty the
  // system number of the totals handed in.
  FPRN_BILLHEAD BuildBillHead(const FPrnBillClass& bill) const;
  FPRN_BILLEND BuildBillEnd(BILL_TOTAL& total, bool wholeBill) const;

  // Printer operations: 1 when the server took the job.
  int32_t OpenBill(FPrnBillClass& bill);
  int32_t PrintBill(FPrnBillClass& bill, const BILL_TOTAL& total);
  int32_t EndBill(const BILL_TOTAL& total);
  int32_t CancelBill();
  int32_t PrintNoFisc(const FPRN_PRINTOUT& printout);
  int32_t Report(const FPRN_REPORT& report);
  int32_t ReadStatus();
  int32_t ReadVAT();
  int32_t Pgm(int32_t subcode, const FPRN_PGM& pgm);
  int32_t ToDo(int32_t task);
  int32_t OpenDrawer();
  int32_t CheckPLU(FPrnPluListClass& list);
  int32_t IsDone();
  int32_t BreakJob();

  std::string M_CNAME;
  uint32_t M_NTYPE = 0;
  uint32_t M_NCOM = 0;
  uint32_t M_NBAUD = 0;
  uint32_t M_NTIMEOUT = 0;
  uint32_t M_NREPEAT = 0;
  uint32_t M_NMUX = 0;
  uint32_t M_NCHANNEL = 0;
  uint32_t M_NSTORE = 0;
  uint32_t M_NSYSID = 0;
  uint32_t M_NEPROM = 0;
  uint32_t M_NFLAGS = 0;
  std::array<double, 8> M_AVAT{};
  std::string M_CSERIALNUMBER;
  std::string M_CDYNIP_HOSTNAME;
  uint32_t M_NJOBMODE = 0;  // 0 whole document, 1 first item, 101 further item, 3 ending item by item
  uint32_t M_LONLINE = 0;
  uint32_t M_LNOBILL = 0;
  uint32_t M_LPRNNOINVOICE = 0;
  uint32_t M_LPRINTNOSYSBARCODE = 0;
  uint32_t M_LPRNDISCOUNT = 0;
  uint32_t M_NNOLINE = 0;
  uint32_t M_LOPENDRAWER = 0;
  uint32_t M_NOPENTIMEOUT = 0;
  uint32_t M_LCUTOFF = 0;
  uint32_t M_LTERMINALCELTO = 0;
  uint32_t M_LNOAUTHORIZATION = 0;
  uint32_t M_LPRINTOUTINVOICE = 0;
  uint32_t M_LPRINTINVOICEINFO = 0;
  uint32_t M_LPRINTINVOICESIGNATURE = 0;
  uint32_t M_LFORMATLINE = 0;
  uint32_t M_LADVINVOICEPAYMENT = 0;
  uint32_t M_NCNTHLINES = 0;
  std::array<std::string, 5> M_CHLINE;
  uint32_t M_NCNTLINES = 0;
  std::array<uint32_t, 6> M_NNOMSG{};
  std::array<std::string, 6> M_CLINE;
  int32_t M_NRUN = 0;
  uint32_t M_LREMOTEFPRN = 0;
  std::string M_CNETWORKADDRESS;
  std::string M_CENDPOINT;
  uint32_t M_NERROR = 0;
  std::string M_CERRMSG;
  FPrnProgressFunc M_PPROGRESSFUNC = nullptr;
  FPrnStatusFunc M_PGETSTATUSFUNC = nullptr;
  FPrnVatFunc M_PGETVATITEMSFUNC = nullptr;
  FPrnBillClass* M_BILL = nullptr;
  BILL_TOTAL M_TOTAL{};
  FPrnPluListClass* M_PLU = nullptr;
  FPRN_REPORT M_REPORT{};
  FPRN_PRINTOUT M_PRINTOUT{};
  FPRN_PGM M_PGM{};

 private:
  struct ServerTable;
  const ServerTable& Server() const;
  // Builds the connection; on a refused type records the refusal and ends the job for the
  // progress callback, so that no caller waits for a job that never started.
  bool Connect(FPRN_CONNECT& connect);
  void Refuse();

  mutable FPrnCallbackHandle progressHandle_;
  int32_t refusedError_ = 0;
  std::string refusedText_;
};

}  // namespace kv
