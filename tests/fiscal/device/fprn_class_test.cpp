// The device object's connection, header and footer per printer type.
#include <gtest/gtest.h>

#include <map>

#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_codes.h"
#include "common/handles.h"
#include "common/text.h"

namespace kv {
namespace {

// Does nothing. Only its address matters, as a value that can be recognised after a round trip
// through a handle.
void NoProgress(int32_t, const char*, int32_t, int32_t) {}

struct ConnectionCase {
  uint32_t type;
  int32_t result;
  uint32_t sentType;
  uint32_t baud;
};

// Every device is set to 19200, so a different baud in the result comes from the type: 205 and 225
// force 4800, and 236 forces 9600. A sentType that differs from the type is the family's number,
// as with 246, which goes out as 243. Types without a rule give 0.
TEST(FillConnection, ByType) {
  const ConnectionCase cases[] = {
      {204, 1, 204, 19200}, {200, 1, 200, 19200}, {265, 1, 265, 19200}, {205, 1, 205, 4800},
      {225, 1, 225, 4800},  {236, 1, 236, 9600},  {212, 0, 0, 0},       {218, 1, 206, 19200},
      {246, 1, 243, 19200}, {249, 1, 243, 19200}, {250, 1, 238, 19200}, {251, 1, 238, 19200},
      {254, 1, 219, 19200}, {255, 1, 232, 19200}, {224, 0, 0, 0},       {228, 0, 0, 0},
      {256, 0, 0, 0},       {199, 0, 0, 0},
  };
  for (const ConnectionCase& k : cases) {
    SCOPED_TRACE(k.type);
    FPrnClass device;
    device.M_NTYPE = k.type;
    device.M_NBAUD = 19200;
    FPRN_CONNECT c{};
    ASSERT_EQ(device.FillConnection(c), k.result);
    // For an unsupported type only the result is checked, not the contents of the structure.
    if (k.result == 0) continue;
    EXPECT_EQ(c.NTYPE, k.sentType);
    EXPECT_EQ(c.NBAUD, k.baud);
    EXPECT_EQ(c.NTIMEOUT, 5u);
    EXPECT_EQ(c.NREPEAT, 3u);
    EXPECT_EQ(c.NEPROM, 1u);
  }
}

// Both devices carry the same settings, so what differs between the two structures is due to the
// type alone. Type 204 must leave the network fields at zero or empty even though the device has
// values for them.
TEST(FillConnection, EthernetFieldsOnlyForTypes263And264AndTheCallbackHandle) {
  for (uint32_t type : {264u, 204u}) {
    FPrnClass device;
    device.M_NTYPE = type;
    device.M_NMUX = 11;
    device.M_NCHANNEL = 6001;
    device.M_CSERIALNUMBER = "SN123";
    device.M_CDYNIP_HOSTNAME = "drukarka.local";
    device.M_LFORMATLINE = 1;
    device.M_PPROGRESSFUNC = &NoProgress;
    FPRN_CONNECT c{};
    ASSERT_EQ(device.FillConnection(c), 1);
    bool ethernet = type == 264;
    EXPECT_EQ(c.NMUX, ethernet ? 11u : 0u);
    EXPECT_EQ(c.NCHANNEL, ethernet ? 6001u : 0u);
    EXPECT_EQ(GetCString(c.CSERIALNUMBER), ethernet ? "SN123" : "");
    EXPECT_EQ(GetCString(c.CHOSTNAME), ethernet ? "drukarka.local" : "");
    // With M_LFORMATLINE set, the flag appears for both types and does not depend on the network
    // fields.
    EXPECT_EQ(c.NFLAGS, 0x20u);
    // The structure carries a handle and not the pointer itself, so it has to be resolved before
    // it can be compared with the function.
    EXPECT_EQ(ResolveHandle(c.PPROGRESSFUNC), reinterpret_cast<void*>(&NoProgress));
  }
}

// One printer type with the number of header lines it must get, and whether its first line is sent
// empty.
struct HeadCase {
  uint32_t type;
  uint32_t lines;
  bool firstEmptied;
};

TEST(BillHead, LineCountByType) {
  const HeadCase cases[] = {
      {222, 0, false}, {241, 0, false}, {200, 3, false}, {238, 3, false}, {258, 3, false}, {219, 3, true},
      {239, 3, true},  {203, 4, false}, {243, 4, false}, {262, 4, false}, {250, 3, false}, {251, 3, false},
      {999, 4, false}, {246, 4, false},
  };
  for (const HeadCase& k : cases) {
    SCOPED_TRACE(k.type);
    FPrnClass device;
    device.M_NTYPE = k.type;
    // Four lines are counted although five texts are set. This separates the rules: types with a
    // configured header take the 4, while the three-line types give 3 regardless of it.
    device.M_NCNTHLINES = 4;
    device.M_CHLINE = {"Sklep", "ul. Długa 1", "Gdańsk", "NIP 123", "piąta"};
    FPrnBillClass bill;
    FPRN_BILLHEAD h = device.BuildBillHead(bill);
    EXPECT_EQ(h.NCNTLINES, k.lines);
    EXPECT_EQ(GetCString(h.CLINE1), k.firstEmptied ? "" : "Sklep");
    // The fifth text is copied even where fewer lines are counted. NCNTLINES tells how many are
    // used, not how many are filled.
    EXPECT_EQ(GetCString(h.CLINE5), "piąta");
    EXPECT_EQ(h.NINVOICEMODE, 0u);
  }
}

// The invoice fields are taken from the bill, with the exception of M_CNIPINVOICE, which stays
// empty in the header.
TEST(BillHead, InvoicePartAndBarcodeFlag) {
  FPrnClass device;
  device.M_NTYPE = 204;
  device.M_LPRINTNOSYSBARCODE = 1;
  FPrnBillClass bill;
  bill.M_NINVOICEMODE = 1;
  bill.M_CNOINVOICE = "FV/7/2026";
  bill.M_CNIPINVOICE = "not sent";
  bill.M_CSIGNISSUEINVOICE = "Jan Kowalski";
  bill.M_CINVOICEINFO = "Uwagi";
  bill.M_NFLAGS = 0x400;
  FPRN_BILLHEAD h = device.BuildBillHead(bill);
  EXPECT_EQ(h.NINVOICEMODE, 1u);
  EXPECT_EQ(GetCString(h.CNOINVOICE), "FV/7/2026");
  EXPECT_EQ(GetCString(h.CSIGNISSUEINVOICE), "Jan Kowalski");
  EXPECT_EQ(GetCString(h.CINVOICEINFO), "Uwagi");
  EXPECT_EQ(GetCString(h.CNIPINVOICE), "");
  // The bill's own 0x400 is kept and 0x200 is added for the barcode setting: 0x400 | 0x200 =
  // 0x600.
  EXPECT_EQ(h.NFLAGS, 0x600u);
}

struct FootLine {
  uint32_t code;
  std::string text;
};

// Turns the six numbered text and code fields into a list, so that tests can index them. Only
// counted lines are returned, and never more than the six that exist.
std::vector<FootLine> Lines(const FPRN_BILLEND& e) {
  const char* texts[] = {e.CLINE1, e.CLINE2, e.CLINE3, e.CLINE4, e.CLINE5, e.CLINE6};
  const uint32_t codes[] = {e.NNOMSG1, e.NNOMSG2, e.NNOMSG3, e.NNOMSG4, e.NNOMSG5, e.NNOMSG6};
  std::vector<FootLine> out;
  // The array of pointers has lost the size of the text fields, so the limit of 64 is passed
  // explicitly.
  for (uint32_t i = 0; i < e.NCNTLINES && i < 6; ++i) out.push_back({codes[i], GetCString(texts[i], 64)});
  return out;
}

// A device whose five footer lines can be told apart, which shows at once whether a line was kept,
// replaced or cut off.
FPrnClass Configured(uint32_t type) {
  FPrnClass device;
  device.M_NTYPE = type;
  device.M_NCNTLINES = 5;
  device.M_CLINE = {"stopka 1", "stopka 2", "stopka 3", "stopka 4", "stopka 5", ""};
  return device;
}

// The amounts not named here stay zero, so by default only cash, change and the payment form can
// cause payment lines.
BILL_TOTAL Paid(double cash, double change, const char* form = "gotówka") {
  BILL_TOTAL t{};
  t.NCASH = cash;
  t.NCHANGE = change;
  PutCString(t.CPAYMENT, form);
  PutCString(t.CNOBILL, "PAR/42");
  return t;
}

// Only the drawer values come from the device settings here. The register, cashier, cheque and
// card numbers are constants that do not depend on the bill.
TEST(BillEnd, FixedValues) {
  FPrnClass device = Configured(204);
  device.M_LOPENDRAWER = 1;
  device.M_NOPENTIMEOUT = 300;
  BILL_TOTAL t = Paid(1, 0);
  FPRN_BILLEND e = device.BuildBillEnd(t, false);
  EXPECT_EQ(e.NNOECR, 99u);
  EXPECT_EQ(e.NID_CASHIER, 64u);
  EXPECT_EQ(e.NOPENDRAWER, 1u);
  EXPECT_EQ(e.NTIMEOUT, 300u);
  EXPECT_EQ(e.NSHORTSUM, 1u);
  EXPECT_EQ(GetCString(e.CNOCHECK), "1234567890123456");
  EXPECT_EQ(GetCString(e.CNOCARD), "123456789012345678901");
  EXPECT_EQ(GetCString(e.CCARD), "");
}

// Type 221 has this footer in its own right, while 250, 263 and 252 get it through their families.
TEST(BillEnd, GroupAThreeLinesAndNoSystemNumberUnlessAsked) {
  for (uint32_t type : {221u, 250u, 263u, 252u}) {
    SCOPED_TRACE(type);
    FPrnClass device = Configured(type);
    // BuildBillEnd takes the total by reference and empties its CNOBILL when M_LNOBILL is off. The
    // second call therefore needs a fresh total: the first one has already lost its number.
    BILL_TOTAL t = Paid(10, 0);
    FPRN_BILLEND e = device.BuildBillEnd(t, false);
    EXPECT_EQ(e.NCNTLINES, 3u);
    EXPECT_EQ(GetCString(e.CLINE1), "stopka 1");
    EXPECT_EQ(GetCString(t.CNOBILL), "") << "the printer prints no system number";
    device.M_LNOBILL = 1;
    BILL_TOTAL kept = Paid(10, 0);
    device.BuildBillEnd(kept, false);
    EXPECT_EQ(GetCString(kept.CNOBILL), "PAR/42");
  }
}

// The second argument tells a whole bill from a separate end of bill. With true the type gets
// three lines. With false it gets all five, and M_NNOLINE = 2 puts the system number into the
// second.
TEST(BillEnd, Type230IsGroupAForAWholeBillAndGroupBOnEndBill) {
  FPrnClass device = Configured(230);
  device.M_LNOBILL = 1;
  device.M_NNOLINE = 2;
  BILL_TOTAL t = Paid(10, 0);
  EXPECT_EQ(device.BuildBillEnd(t, true).NCNTLINES, 3u);
  BILL_TOTAL t2 = Paid(10, 0);
  FPRN_BILLEND e = device.BuildBillEnd(t2, false);
  EXPECT_EQ(e.NCNTLINES, 5u);
  EXPECT_EQ(GetCString(e.CLINE2), "NUMER Z SYSTEMU : PAR/42");
}

// noLine is the setting and counts from 1, while lineIndex counts from 0 in the list returned by
// Lines().
struct GroupBCase {
  uint32_t type;
  uint32_t noLine;
  int lineIndex;
  const char* text;
};

TEST(BillEnd, GroupBPutsTheSystemNumberIntoItsLine) {
  const GroupBCase cases[] = {
      {200, 3, 2, "NUMER Z SYSTEMU : PAR/42"}, {200, 5, 4, "NUMER Z SYSTEMU : PAR/42"},
      {200, 7, 0, "NUMER Z SYSTEMU : PAR/42"}, {219, 1, 0, "#PAR/42"},
      {239, 0, 0, "#PAR/42"},                  {219, 4, 3, "NUMER Z SYSTEMU : PAR/42"},
  };
  for (const GroupBCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " line " << k.noLine);
    FPrnClass device = Configured(k.type);
    device.M_LNOBILL = 1;
    device.M_NNOLINE = k.noLine;
    BILL_TOTAL t = Paid(10, 0);
    FPRN_BILLEND e = device.BuildBillEnd(t, false);
    // Asserted, because lineIndex goes up to 4 and is used without a further check.
    ASSERT_EQ(e.NCNTLINES, 5u);
    EXPECT_EQ(Lines(e)[k.lineIndex].text, k.text);
  }
  FPrnClass plain = Configured(200);
  BILL_TOTAL t = Paid(10, 0);
  EXPECT_EQ(Lines(plain.BuildBillEnd(t, false))[0].text, "stopka 1") << "without M_LNOBILL the footer stays";
}

// These types build the footer from the payment and ignore the configured lines. Each expected
// line is a message code with its text.
TEST(BillEnd, GroupCPaymentLines) {
  struct Case {
    const char* name;
    uint32_t type;
    BILL_TOTAL total;
    uint32_t noBill;
    uint32_t barcode;
    std::vector<FootLine> expected;
  };
  BILL_TOTAL cash = Paid(50, 7.5);
  BILL_TOTAL none = Paid(0, 0, "przelew");
  BILL_TOTAL card = Paid(0, 0, "karta kredytowa");
  // The exact form "karta kredytowa" gives code 63 with the amount. Another card name, as in the
  // next total, gives code 50 with the name and no amount.
  card.NCARD = 120;
  BILL_TOTAL otherCard = Paid(0, 0, "karta Visa");
  otherCard.NCARD = 12.5;
  BILL_TOTAL deposits = Paid(20, 0);
  deposits.NPAYOUT = 10;
  // A positive payback is printed as a negative amount: 2 becomes -2,00.
  deposits.NPAYBACK = 2;
  BILL_TOTAL cheque = Paid(0, 0, "czek");
  cheque.NCHECK = 33.3;
  cheque.NCOUPON = 1;
  // Amounts are right-aligned in 14 columns with a decimal comma. The blanks before them depend on
  // the code: 14 for 58, 15 for 49 and 56, 9 for 57, none for 55 and 63. They are written as
  // separate literals so that both widths can be counted.
  const Case cases[] = {
      {"cash and change", 204, cash, 0, 0,
       {{58, "              " "         50,00"}, {49, "               " "          7,50"}}},
      {"cash, change, system number", 203, cash, 1, 0,
       {{58, "              " "         50,00"}, {49, "               " "          7,50"}, {60, "Z SYSTEMU : PAR/42"}}},
      {"nothing paid", 240, none, 0, 0, {{50, "przelew"}}},
      {"credit card", 231, card, 0, 0, {{63, "        120,00"}}},
      {"another card", 259, otherCard, 0, 0, {{50, "karta Visa"}}},
      {"deposits", 260, deposits, 0, 0,
       {{56, "               " "         10,00"}, {57, "         " "         -2,00"}, {58, "              " "         20,00"}}},
      {"cheque and credit", 204, cheque, 0, 0, {{55, "         33,30"}, {55, "          1,00"}}},
      {"barcode of the number", 260, cash, 1, 1,
       {{58, "              " "         50,00"}, {49, "               " "          7,50"}, {60, "Z SYSTEMU : PAR/42"},
        {65, "PAR/42"}}},
      {"barcode only on 259 and 260", 204, cash, 1, 1,
       {{58, "              " "         50,00"}, {49, "               " "          7,50"}, {60, "Z SYSTEMU : PAR/42"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FPrnClass device = Configured(k.type);
    device.M_LNOBILL = k.noBill;
    device.M_LPRINTNOSYSBARCODE = k.barcode;
    // A copy, because BuildBillEnd may change the total and the cases are const.
    BILL_TOTAL t = k.total;
    std::vector<FootLine> got = Lines(device.BuildBillEnd(t, false));
    // Asserted before the loop, which indexes both lists by the same number.
    ASSERT_EQ(got.size(), k.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, k.expected[i].code) << i;
      EXPECT_EQ(got[i].text, k.expected[i].text) << i;
    }
  }
}

// Seven amounts, the system number and its barcode all ask for a line, but the structure has room
// for six. The sixth carries 55, the code used for NCHECK and NCOUPON.
TEST(BillEnd, GroupCNeverMoreThanSixLines) {
  FPrnClass device = Configured(260);
  device.M_LNOBILL = 1;
  device.M_LPRINTNOSYSBARCODE = 1;
  BILL_TOTAL t = Paid(50, 5, "karta kredytowa");
  t.NPAYOUT = 1;
  t.NPAYBACK = 1;
  t.NCARD = 3;
  t.NCHECK = 4;
  t.NCOUPON = 5;
  FPRN_BILLEND e = device.BuildBillEnd(t, false);
  EXPECT_EQ(e.NCNTLINES, 6u);
  EXPECT_EQ(e.NNOMSG6, 55u);
}

// Even with M_LNOBILL set, these types do not put the system number into the footer. CNOBILL is
// left in the total. Type 999 stands for ids without any rule.
TEST(BillEnd, GroupDKeepsTheConfiguredFooter) {
  for (uint32_t type : {205u, 232u, 237u, 999u}) {
    FPrnClass device = Configured(type);
    device.M_LNOBILL = 1;
    BILL_TOTAL t = Paid(10, 0);
    FPRN_BILLEND e = device.BuildBillEnd(t, false);
    EXPECT_EQ(e.NCNTLINES, 5u) << type;
    EXPECT_EQ(GetCString(e.CLINE5), "stopka 5");
    EXPECT_EQ(GetCString(t.CNOBILL), "PAR/42");
  }
}

// The first three checks fix the values a new device starts with, before anything has been set.
TEST(FPrnClassAux, FamiliesTransferAndConstruct) {
  FPrnClass device;
  EXPECT_EQ(device.M_NTYPE, 202u);
  EXPECT_EQ(device.M_NCOM, 1u);
  EXPECT_EQ(device.M_NRUN, 1);
  device.M_NTYPE = 263;
  EXPECT_EQ(device.IsInFamily(243), 1);
  EXPECT_EQ(device.IsInFamily(200), 0);
  device.M_NTYPE = 200;
  EXPECT_EQ(device.IsInFamily(200), 0) << "200 names no family";
  EXPECT_TRUE(FPrnFamilyHas(206, 218));
  int accepted = 0;
  for (uint32_t type = 200; type < 300; ++type) {
    device.M_NTYPE = type;
    // The blanks around the word must not matter. Each accepted type adds 1, so the sum counts the
    // types from 200 to 299 that take a transfer.
    accepted += device.AcceptsTransferPayment("  przelew ");
  }
  EXPECT_EQ(accepted, 40);
  device.M_NTYPE = 204;
  // Type 204 accepts a transfer, so the 0 here is due to the payment form and not to the type.
  EXPECT_EQ(device.AcceptsTransferPayment("gotówka"), 0);
  device.M_LPRNNOINVOICE = 1;
  EXPECT_EQ(device.PrintsInvoiceNumber(), 1);
}

// A family is named by one of its own types, and no type belongs to two families: FillConnection
// sends a member out under the first family it finds.
TEST(FamilyTable, EachFamilyHoldsItsNameAndTypesBelongToOneFamily) {
  // Records the family in which each type was first seen. emplace reports false when the type is
  // already there, which reveals a type listed in two families.
  std::map<int32_t, int32_t> familyOf;
  for (const FPrnFamilyList& family : kFPrnFamilies) {
    SCOPED_TRACE(family.code);
    EXPECT_TRUE(FPrnFamilyHas(family.code, family.code));
    for (int32_t i = 0; i < family.count; ++i)
      EXPECT_TRUE(familyOf.emplace(family.types[i], family.code).second) << family.types[i] << " in two families";
  }
  // Compares the lookup with the table it should reflect: the number of families that claim a type
  // must be 1 if the table lists it and 0 if not.
  for (int32_t type = 200; type < 300; ++type) {
    size_t member = 0;
    for (const FPrnFamilyList& family : kFPrnFamilies) member += FPrnFamilyHas(family.code, type) ? 1 : 0;
    EXPECT_EQ(member, familyOf.count(type)) << type;
  }
}

// The subcodes checked here are the job number minus 20, so 21 gives 1 and 31 gives 11. Job 28 is
// a gap that does not shift those after it: 29 still gives 9. Numbers without a task answer 0.
TEST(JobCodes, ProgrammingAndTasks) {
  EXPECT_EQ(FPrnJobCode::PgmSubcode(21), 1);
  EXPECT_EQ(FPrnJobCode::PgmSubcode(27), 7);
  EXPECT_EQ(FPrnJobCode::PgmSubcode(28), 0) << "job 28 starts nothing";
  EXPECT_EQ(FPrnJobCode::PgmSubcode(29), 9);
  EXPECT_EQ(FPrnJobCode::PgmSubcode(31), 11);
  EXPECT_EQ(FPrnJobCode::PgmSubcode(9), 0);
  EXPECT_EQ(FPrnJobCode::DeviceTask(53), 3);
  EXPECT_EQ(FPrnJobCode::DeviceTask(56), 0);
}

}  // namespace
}  // namespace kv
