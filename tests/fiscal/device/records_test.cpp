// The byte layout of the printer-server records and how texts are put into them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "common/fprn_records.h"
#include "common/text.h"

namespace kv {
namespace {

// Serves both tables below: the size member holds a sizeof in the first test and an offset in the
// second.
struct Layout {
  const char* name;
  size_t size;
  size_t expected;
};

// FPRN_CONNECT also shows the width of its callback field: 360 bytes with PPROGRESSFUNC at 356
// leaves four bytes for it.
TEST(Records, Sizes) {
  const Layout sizes[] = {
      {"FPRN_CONNECT", sizeof(FPRN_CONNECT), 360},   {"FPRN_BILLHEAD", sizeof(FPRN_BILLHEAD), 1804},
      {"FPRN_BILLEND", sizeof(FPRN_BILLEND), 756},   {"FPRN_STATUS", sizeof(FPRN_STATUS), 172},
      {"FPRN_VAT", sizeof(FPRN_VAT), 64},            {"FPRN_PGM", sizeof(FPRN_PGM), 452},
      {"FPRN_PRINTOUT", sizeof(FPRN_PRINTOUT), 1260}, {"FPRN_REPORT", sizeof(FPRN_REPORT), 44},
      {"FPRN_PLUITEM", sizeof(FPRN_PLUITEM), 44},    {"BILL_ITEM", sizeof(BILL_ITEM), 136},
      {"BILL_TOTAL", sizeof(BILL_TOTAL), 180},
  };
  for (const Layout& l : sizes) EXPECT_EQ(l.size, l.expected) << l.name;
}

// NAMOUNT at 220 is the clearest case: 220 is not a multiple of 8, so a double aligned to eight
// bytes would move to 224 and shift the fields behind it.
TEST(Records, OffsetsThatDefaultAlignmentWouldMove) {
  const Layout offsets[] = {
      {"FPRN_PRINTOUT.NAMOUNT", offsetof(FPRN_PRINTOUT, NAMOUNT), 220},
      {"FPRN_PRINTOUT.CTXTDATA", offsetof(FPRN_PRINTOUT, CTXTDATA), 236},
      {"FPRN_PLUITEM.NINDEXVAT", offsetof(FPRN_PLUITEM, NINDEXVAT), 40},
      {"BILL_TOTAL.CPAYMENT", offsetof(BILL_TOTAL, CPAYMENT), 84},
      {"BILL_TOTAL.CNOBILL", offsetof(BILL_TOTAL, CNOBILL), 148},
      {"BILL_ITEM.CUNIT", offsetof(BILL_ITEM, CUNIT), 120},
      {"FPRN_BILLEND.CNOCARD", offsetof(FPRN_BILLEND, CNOCARD), 692},
      {"FPRN_PGM.CFOOT_LINE3", offsetof(FPRN_PGM, CFOOT_LINE3), 388},
      {"FPRN_STATUS.NSTATUS_3", offsetof(FPRN_STATUS, NSTATUS_3), 168},
      {"FPRN_CONNECT.PPROGRESSFUNC", offsetof(FPRN_CONNECT, PPROGRESSFUNC), 356},
  };
  for (const Layout& l : offsets) EXPECT_EQ(l.size, l.expected) << l.name;
}

TEST(Records, RealsAtOddOffsetsKeepTheirValue) {
  FPRN_PRINTOUT p{};
  p.NAMOUNT = 123.45;
  double read = p.NAMOUNT;
  EXPECT_EQ(read, 123.45);
  double raw;
  // Copies the bytes out because a double may not be read through a pointer to a misaligned
  // address. It also shows that the field stores an ordinary double.
  std::memcpy(&raw, reinterpret_cast<const char*>(&p) + 220, sizeof raw);
  EXPECT_EQ(raw, 123.45);
}

TEST(Records, LongTextIsCutInsideItsFieldAndNeverLeaks) {
  FPRN_BILLHEAD h{};
  // Fills the neighbouring field, so that one byte written past CLINE1 would be seen.
  std::memset(h.CLINE2, 'Z', sizeof h.CLINE2);
  // Of 101 characters, 63 fit, with the terminating zero at index 63.
  PutCString(h.CLINE1, std::string(100, 'a') + "ż");
  EXPECT_EQ(h.CLINE1[62], 'a');
  EXPECT_EQ(h.CLINE1[63], '\0');
  EXPECT_EQ(h.CLINE2[0], 'Z') << "the next field is untouched";
  PutCString(h.CLINE1, "Zażółć");
  EXPECT_EQ(GetCString(h.CLINE1), "Zażółć");
  // The same text takes ten bytes in UTF-8, so a length of 6 proves that it was converted.
  EXPECT_EQ(std::strlen(h.CLINE1), 6u) << "one byte a character in CP1250";
}

}  // namespace
}  // namespace kv
