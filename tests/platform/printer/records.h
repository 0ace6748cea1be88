/*
 * Builds zeroed records for a connection, an article, the totals, the header and the footer, with
 * defaults that agree with each other, so that a test sets only the fields it is about. Connect()
 * and KeyOf() share the defaults 204 and 1: the key names the journal of a connection only while
 * both get the same arguments. Texts are written with PutCString, and computed amounts go through
 * RoundAmount.
 */
#pragma once
// Records for tests of the servers, filled as the device object fills them.
#include <cstring>
#include <string>
#include <vector>

#include "common/fprn_records.h"
#include "common/handles.h"
#include "common/text.h"
#include "tests/platform/printer/printer_fixture.h"

namespace kv::testing {

inline FPRN_CONNECT Connect(uint32_t type = 204, uint32_t com = 1) {
  FPRN_CONNECT c{};
  c.NTYPE = type;
  c.NCOM = com;
  c.NBAUD = 9600;
  c.NTIMEOUT = 5;
  c.NREPEAT = 3;
  c.NEPROM = 1;
  // Static, so the callback is registered at the first call only and later records reuse its
  // handle.
  static const Handle32 progress = RegisterHandle(reinterpret_cast<void*>(&Recorder::OnProgress));
  c.PPROGRESSFUNC = progress;
  return c;
}

inline std::string KeyOf(uint32_t type = 204, uint32_t com = 1) {
  return "T" + std::to_string(type) + "-C" + std::to_string(com);
}

inline BILL_ITEM Item(const std::string& name, double vat, double price, double quantity = 1) {
  BILL_ITEM item{};
  PutCString(item.CNAME, name);
  item.NVAT = vat;
  item.NPRICE = price;
  item.NXPRICE = price;
  item.NQUANTITY = quantity;
  item.NBRUTTO = RoundAmount(price * quantity);
  item.NXBRUTTO = item.NBRUTTO;
  PutCString(item.CUNIT, "szt");
  return item;
}

inline BILL_TOTAL Total(double due, double cash, const std::string& form = "gotówka") {
  BILL_TOTAL t{};
  t.NTOTAL = due;
  t.NXTOTAL = due;
  t.NCASH = cash;
  // Never negative: 5.00 paid for 2.00 gives 3.00, while cash equal to or below the amount due
  // gives 0.
  t.NCHANGE = cash > due ? RoundAmount(cash - due) : 0;
  PutCString(t.CPAYMENT, form);
  PutCString(t.CNOBILL, "PAR/1/2026");
  return t;
}

inline FPRN_BILLHEAD Head(uint32_t lines = 0) {
  FPRN_BILLHEAD h{};
  h.NCNTLINES = lines;
  PutCString(h.CLINE1, "Nagłówek pierwszy");
  PutCString(h.CLINE2, "Nagłówek drugi");
  return h;
}

inline FPRN_BILLEND End(uint32_t lines = 0) {
  FPRN_BILLEND e{};
  e.NNOECR = 99;
  e.NID_CASHIER = 64;
  e.NSHORTSUM = 1;
  e.NCNTLINES = lines;
  PutCString(e.CLINE1, "Dziękujemy za zakupy");
  PutCString(e.CLINE2, "Zapraszamy ponownie");
  PutCString(e.CNOCHECK, "1234567890123456");
  PutCString(e.CNOCARD, "123456789012345678901");
  return e;
}

}  // namespace kv::testing
