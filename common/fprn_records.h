#pragma once
// Fixed-layout records exchanged with the fiscal-printer servers, and the callback types the
// servers call. Little-endian, 4-byte packing: every field starts where the previous one ends.
// Texts are NUL-terminated CP1250 inside their capacity. REAL fields may sit at offsets that are
// not multiples of 8: read and write them by value, never through a pointer or reference.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

struct FPRN_CONNECT {
  uint32_t NTYPE;
  uint32_t NCOM;
  uint32_t NBAUD;
  uint32_t NTIMEOUT;
  uint32_t NREPEAT;
  uint32_t NMUX;
  uint32_t NCHANNEL;
  uint32_t NEPROM;
  uint32_t NFLAGS;
  char CSERIALNUMBER[64];
  char CHOSTNAME[256];
  uint32_t PPROGRESSFUNC;  // handle of the progress callback in the process-wide handle table
};

struct FPRN_BILLHEAD {
  uint32_t NCNTLINES;
  char CLINE1[64];
  char CLINE2[64];
  char CLINE3[64];
  char CLINE4[64];
  char CLINE5[64];
  uint32_t NINVOICEMODE;
  char CNOINVOICE[64];
  char CNIPINVOICE[64];
  char CNAMEINVOICE[64];
  char CADDRESSINVOICE[64];
  char CPAYMENTINVOICE[64];
  char CSIGNISSUEINVOICE[64];
  char CSIGNRECEIVEINVOICE[64];
  char CINVOICEINFO[1024];
  uint32_t NFLAGS;
};

struct FPRN_BILLEND {
  uint32_t NNOECR;
  uint32_t NID_CASHIER;
  uint32_t NOPENDRAWER;
  uint32_t NTIMEOUT;
  uint32_t NCUTOFF;
  uint32_t NSHORTSUM;
  uint32_t NCNTLINES;
  uint32_t NNOMSG1;
  uint32_t NNOMSG2;
  uint32_t NNOMSG3;
  uint32_t NNOMSG4;
  uint32_t NNOMSG5;
  uint32_t NNOMSG6;
  char CLINE1[64];
  char CLINE2[64];
  char CLINE3[64];
  char CLINE4[64];
  char CLINE5[64];
  char CLINE6[64];
  char CCARD[64];
  char CCHECK[64];
  char CCOUPON[64];
  char CNOCHECK[64];
  char CNOCARD[64];
};

struct FPRN_STATUS {
  uint32_t NFPRNTYPE;
  uint32_t NVER;
  char CFPRNDESC[32];
  char CNOPROD[16];
  char CNOFPRN[16];
  char CFISCDATE[16];
  char CDATE[16];
  char CTIME[16];
  // The number of closed fiscal documents, receipts and invoices alike: one more after each
  // bill that ended, the same after a bill cancelled (common/fprn_operations.h).
  uint32_t NNOBILL;
  uint32_t NNOREPORT;
  uint32_t NMEMORY;
  uint32_t NNOFUNC;
  char CDAMAGETIME[16];
  uint32_t NCHANGEVAT;
  uint32_t NSTATUS_0;
  uint32_t NSTATUS_1;
  uint32_t NSTATUS_2;
  uint32_t NSTATUS_3;
};

struct FPRN_VAT {
  double NVAT_A;
  double NVAT_B;
  double NVAT_C;
  double NVAT_D;
  double NVAT_E;
  double NVAT_F;
  double NVAT_G;
  double NVAT_H;
};

struct FPRN_REPORT {
  uint32_t NTYPE;
  uint32_t NFROM;
  uint32_t NTO;
  char CFROMDATE[16];
  char CTODATE[16];
};

struct FPRN_PRINTOUT {
  uint32_t NTYPE;
  char CCASHIER[40];
  char CNOCHANGE[32];
  char CNOECR[16];
  char CDESC[32];
  char CNODOC[32];
  char CFROMNAME[32];
  char CTONAME[32];
  double NAMOUNT;
  double NTOTAL;
  char CTXTDATA[1024];
};

struct FPRN_PGM {
  char CDATE[16];
  char CTIME[16];
  int32_t NMINUTES;
  uint32_t NNOECR;
  uint32_t NNOCASHIER;
  char CID_CASHIER[8];
  uint32_t NLINEFEED;
  uint32_t NROUND;
  uint32_t NCHARCODE;
  uint32_t NONERROR;
  char CHEAD_LINE1[64];
  char CHEAD_LINE2[64];
  char CHEAD_LINE3[64];
  char CFOOT_LINE1[64];
  char CFOOT_LINE2[64];
  char CFOOT_LINE3[64];
};

struct FPRN_PLUITEM {
  char CNAME[32];
  double NVAT;
  uint32_t NINDEXVAT;
};

struct BILL_ITEM {
  char CNAME[48];
  double NVAT;
  double NPRICE;
  double NXPRICE;
  double NQUANTITY;
  double NBRUTTO;
  double NXBRUTTO;
  double NPAYOUT;
  double NDISCOUNT;
  uint32_t NMODE;
  uint32_t NFLOAT;
  char CUNIT[16];
};

// The totals that close a bill (end bill, whole bill). NTOTAL is the sale of the printed lines
// less the deposits taken on them; a total below it closes the bill only as an advance settled,
// when the payment (NCASH + NCARD + NCHECK + NCOUPON − NCHANGE) = NTOTAL = NXTOTAL
// (common/fprn_operations.h).
struct BILL_TOTAL {
  double NTOTAL;   // amount due
  double NXTOTAL;  // amount due after discounts
  double NCASH;
  double NCARD;
  double NCHECK;
  double NCOUPON;
  double NPAYOUT;
  double NPAYBACK;
  double NCHANGE;
  double NDISCOUNT;
  uint32_t NMODE;
  char CPAYMENT[64];
  char CNOBILL[32];
};

#pragma pack(pop)

static_assert(sizeof(FPRN_CONNECT) == 360);
static_assert(offsetof(FPRN_CONNECT, NFLAGS) == 32);
static_assert(offsetof(FPRN_CONNECT, CSERIALNUMBER) == 36);
static_assert(offsetof(FPRN_CONNECT, CHOSTNAME) == 100);
static_assert(offsetof(FPRN_CONNECT, PPROGRESSFUNC) == 356);

static_assert(sizeof(FPRN_BILLHEAD) == 1804);
static_assert(offsetof(FPRN_BILLHEAD, CLINE1) == 4);
static_assert(offsetof(FPRN_BILLHEAD, CLINE5) == 260);
static_assert(offsetof(FPRN_BILLHEAD, NINVOICEMODE) == 324);
static_assert(offsetof(FPRN_BILLHEAD, CNOINVOICE) == 328);
static_assert(offsetof(FPRN_BILLHEAD, CSIGNISSUEINVOICE) == 648);
static_assert(offsetof(FPRN_BILLHEAD, CINVOICEINFO) == 776);
static_assert(offsetof(FPRN_BILLHEAD, NFLAGS) == 1800);

static_assert(sizeof(FPRN_BILLEND) == 756);
static_assert(offsetof(FPRN_BILLEND, NCNTLINES) == 24);
static_assert(offsetof(FPRN_BILLEND, NNOMSG1) == 28);
static_assert(offsetof(FPRN_BILLEND, CLINE1) == 52);
static_assert(offsetof(FPRN_BILLEND, CLINE6) == 372);
static_assert(offsetof(FPRN_BILLEND, CCARD) == 436);
static_assert(offsetof(FPRN_BILLEND, CNOCHECK) == 628);
static_assert(offsetof(FPRN_BILLEND, CNOCARD) == 692);

static_assert(sizeof(FPRN_STATUS) == 172);
static_assert(offsetof(FPRN_STATUS, CFPRNDESC) == 8);
static_assert(offsetof(FPRN_STATUS, CTIME) == 104);
static_assert(offsetof(FPRN_STATUS, NNOBILL) == 120);
static_assert(offsetof(FPRN_STATUS, CDAMAGETIME) == 136);
static_assert(offsetof(FPRN_STATUS, NCHANGEVAT) == 152);
static_assert(offsetof(FPRN_STATUS, NSTATUS_0) == 156);

static_assert(sizeof(FPRN_VAT) == 64);
static_assert(offsetof(FPRN_VAT, NVAT_H) == 56);

static_assert(sizeof(FPRN_REPORT) == 44);
static_assert(offsetof(FPRN_REPORT, CFROMDATE) == 12);
static_assert(offsetof(FPRN_REPORT, CTODATE) == 28);

static_assert(sizeof(FPRN_PRINTOUT) == 1260);
static_assert(offsetof(FPRN_PRINTOUT, CCASHIER) == 4);
static_assert(offsetof(FPRN_PRINTOUT, CNOCHANGE) == 44);
static_assert(offsetof(FPRN_PRINTOUT, CNOECR) == 76);
static_assert(offsetof(FPRN_PRINTOUT, CDESC) == 92);
static_assert(offsetof(FPRN_PRINTOUT, CTONAME) == 188);
static_assert(offsetof(FPRN_PRINTOUT, NAMOUNT) == 220);
static_assert(offsetof(FPRN_PRINTOUT, NTOTAL) == 228);
static_assert(offsetof(FPRN_PRINTOUT, CTXTDATA) == 236);

static_assert(sizeof(FPRN_PGM) == 452);
static_assert(offsetof(FPRN_PGM, NMINUTES) == 32);
static_assert(offsetof(FPRN_PGM, CID_CASHIER) == 44);
static_assert(offsetof(FPRN_PGM, NLINEFEED) == 52);
static_assert(offsetof(FPRN_PGM, NONERROR) == 64);
static_assert(offsetof(FPRN_PGM, CHEAD_LINE1) == 68);
static_assert(offsetof(FPRN_PGM, CFOOT_LINE1) == 260);

static_assert(sizeof(FPRN_PLUITEM) == 44);
static_assert(offsetof(FPRN_PLUITEM, NVAT) == 32);
static_assert(offsetof(FPRN_PLUITEM, NINDEXVAT) == 40);

static_assert(sizeof(BILL_ITEM) == 136);
static_assert(offsetof(BILL_ITEM, NVAT) == 48);
static_assert(offsetof(BILL_ITEM, NXBRUTTO) == 88);
static_assert(offsetof(BILL_ITEM, NPAYOUT) == 96);
static_assert(offsetof(BILL_ITEM, NMODE) == 112);
static_assert(offsetof(BILL_ITEM, CUNIT) == 120);

static_assert(sizeof(BILL_TOTAL) == 180);
static_assert(offsetof(BILL_TOTAL, NPAYOUT) == 48);
static_assert(offsetof(BILL_TOTAL, NPAYBACK) == 56);
static_assert(offsetof(BILL_TOTAL, NMODE) == 80);
static_assert(offsetof(BILL_TOTAL, CPAYMENT) == 84);
static_assert(offsetof(BILL_TOTAL, CNOBILL) == 148);

extern "C" {
// code, text (CP1250), value 1 (percent), value 2 (error number). May run on a server thread.
typedef void (*FPrnProgressFunc)(int32_t code, const char* text, int32_t value1, int32_t value2);
// Called once during a status read.
typedef void (*FPrnStatusFunc)(FPRN_STATUS* status, FPRN_VAT* vat);
// Called once or more during a VAT-rate read.
typedef void (*FPrnVatFunc)(FPRN_VAT* vat);
}
