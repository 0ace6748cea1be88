#pragma once
// The small modal dialogs that ask for the values of a report, a printout or a programming
// job before the device-operations windows run it. Each edits copies of the caller's values
// and hands them back on "Zatwierdź" (answer 1); "Anuluj", Esc and the close box answer 0
// and hand nothing back. Dates are host day numbers, times host times (common/toolkit.h);
// texts are the caller's CSTRING fields (CP1250), cut to their capacity on the way back.
#include <cstddef>
#include <cstdint>

namespace kv {

// A CSTRING field of the caller: its bytes and its capacity (terminator included).
struct TextRef {
  char* data;
  std::size_t capacity;
  template <std::size_t N>
  TextRef(char (&field)[N]) : data(field), capacity(N) {}
  TextRef(char* field, std::size_t n) : data(field), capacity(n) {}
};

// One value.
int32_t DlgF6_pgmInvoiceSignature(uint32_t& signature);
int32_t DlgTM_pgmCharCode(uint32_t& charCode);  // writes 0 to the caller's value as it opens
int32_t DlgF6_pgmRound(uint32_t& rounding);
int32_t DlgTH_pgmOnError(uint32_t& onError);
int32_t DlgTM_pgmCashier(uint32_t& cashier);
int32_t DlgTM_pgmNoECR(uint32_t& deviceNo);
int32_t DlgF6_pgmLF(uint32_t& lineFeed);
int32_t DlgTH_pgmLF(uint32_t& lineFeed);
int32_t DlgF6_pgmClock(int32_t& minutes);
// Date and time.
int32_t DlgTH_fiscalReport(int32_t& date);
int32_t DlgTM_pgmDate(int32_t& date);
int32_t DlgTM_pgmClock(int32_t& time);
int32_t DlgTH_pgmDate(int32_t& date, int32_t& time);
// Report ranges; the kind chooses the title.
int32_t DlgF6_report(uint32_t kind, int32_t& from, int32_t& to);
int32_t DlgTH_report(uint32_t kind, int32_t& from, int32_t& to);
int32_t DlgTM_reportN(uint32_t kind, uint32_t& from, uint32_t& to);
// Texts.
int32_t DlgCDF_pgmFoot(TextRef line1, TextRef line2, TextRef line3);
int32_t DlgUP_pgmCashier(TextRef till, TextRef cashier);
int32_t DlgF6_pgmCashier(uint32_t& till, TextRef cashier);
// Mode 1: a cashier starts work (no name, no confirmation). Writes 0 to the password as it
// opens, and the typed number while it checks.
int32_t DlgGI_pgmCashier(uint32_t& cashier, TextRef name, uint32_t& password, int32_t mode);
int32_t DlgTH_cashier(uint32_t kind, TextRef cashier, TextRef shift);
// An amount.
int32_t DlgTH_payOut(uint32_t kind, double& amount);
// VAT rates: nothing leaves the window; always 0.
int32_t DlgTH_pgmVAT();

}  // namespace kv
