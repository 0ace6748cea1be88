// The printer setup dialogs on the headless toolkit over a row in the thread's ECR buffer: the
// option bits each rewrites and keeps, the packed address, the connection kinds, and what
// cancelling puts back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/temra_files.h"
#include "fiscaladmin/windows/setup_dialogs.h"
#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {
namespace {

using tk::Script;
using Dialog = std::function<int32_t()>;

constexpr const char* kSetupWarning = "Korvel:Ostrzeżenie";

// Starting values for one row. The defaults give type 200 on MUX 1 and port 1 with no option bits,
// so a test names only the fields it cares about, in the order declared here.
struct RowValues {
  int32_t type = 200;
  int64_t opcje = 0;
  int64_t mux = 1;
  int64_t com = 1;
  int64_t channel = 0;
  std::string host{};
};

class SetupDialogs : public OpsTest {
 protected:
  // Rebuilds the whole record before a dialog runs, since the dialogs take no arguments and work
  // on this shared buffer. Clearing first matters in the tests that loop: a serial number or
  // edited line from the previous pass would otherwise remain.
  RecordBuffer& Row(const RowValues& v) {
    TableFile& ecr = ECR();
    ecr.Open();
    RecordBuffer& r = ecr.Record();
    r.Clear();
    r.SetLong("ID_ECR", 0);
    r.SetLong("ID_TYPU", v.type);
    r.SetLong("OPCJE", v.opcje);
    r.SetLong("MUX", v.mux);
    r.SetLong("COM", v.com);
    r.SetLong("BAUD", 9600);
    r.SetLong("CHANNEL", v.channel);
    r.SetLong("F_P1", 0);
    r.SetLong("F_P2", 0);
    r.Set("DYN_IP_HOST", v.host);
    r.Set("NR_SERYJNY", "");
    for (int i = 1; i <= 8; ++i) r.Set("LINE_" + std::to_string(i), "Stara " + std::to_string(i));
    return r;
  }
  RecordBuffer& Buffer() { return ECR().Record(); }
};

TEST(OpcjeBits, WorkOnTheWholeInteger) {
  struct Case {
    int64_t opcje, bit;
    bool on;
    int64_t expected;
  };
  // 4095 without 8 is 4087. The 1 << 40 case fails if the value is ever narrowed to 32 bits.
  const Case cases[] = {
      {0, 1, true, 1},
      {4095, 8, false, 4087},
      {65536 | 2048, 2048, false, 65536},      // a bit above the sixteen survives
      {int64_t{1} << 40, 16, true, (int64_t{1} << 40) | 16},
      {32768, 32768, true, 32768},             // setting a set bit changes nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetOpcjeBit(c.opcje, c.bit, c.on), c.expected) << c.opcje << " bit " << c.bit;
    // OpcjeBit answers 0 or 1 and not the mask itself: bit 32768 of 32768 gives 1.
    EXPECT_EQ(OpcjeBit(c.expected, c.bit), c.on ? 1 : 0);
  }
}

TEST(Ipv4Packing, RoundTripsAndRefusesNumbersOutsideAByte) {
  struct Case {
    Ipv4 address;
    bool packs;
    int64_t com;
  };
  // The first number is the highest byte: 192 * 16777216 + 168 * 65536 + 1 * 256 + 10 =
  // 3232235786. Such values do not fit a signed 32-bit integer.
  const Case cases[] = {
      {{192, 168, 1, 10}, true, 3232235786LL},
      {{255, 255, 255, 255}, true, 4294967295LL},
      {{0, 0, 0, 0}, true, 0},
      {{256, 0, 0, 1}, false, 77},
      {{1, 2, 3, -1}, false, 77},
  };
  for (const Case& c : cases) {
    // 77 is a marker: a refused address must return false and leave the caller's number untouched,
    // not half packed.
    int64_t com = 77;
    EXPECT_EQ(PackIpv4(c.address, com), c.packs);
    EXPECT_EQ(com, c.com);
    if (c.packs) {
      EXPECT_EQ(UnpackIpv4(com), c.address);
    }
  }
  EXPECT_EQ(UnpackIpv4(-5), (Ipv4{0, 0, 0, 0}));
  EXPECT_EQ(UnpackIpv4(int64_t{1} << 33), (Ipv4{255, 255, 255, 255}));
}

struct BitsCase {
  const char* name;
  const char* procedure;
  Dialog run;
  int32_t type;
  int64_t opcje;
  int64_t saved;
};
std::ostream& operator<<(std::ostream& os, const BitsCase& c) { return os << c.name; }

// What survives depends on both the dialog and the type. In the case for 204, 66587 goes in and
// 66563 comes out: 16 and 8 are dropped, while 65536 and 1024 pass through.
const BitsCase kBitsCases[] = {
    {"NothingSetStaysNothing", "DlgFPrnXXSetUp", DlgFPrnXXSetUp, 264, 0, 0},
    // Family 243: invoice and the four high boxes; not a terminal: bit 8 goes.
    {"XXKeepsItsBitsButTerminal", "DlgFPrnXXSetUp", DlgFPrnXXSetUp, 263, 65536 | 4095, 65536 | (4095 & ~8)},
    // 1024 is not its own; 204 is neither a terminal nor an invoice type.
    {"XKeepsWhatItDoesNotOwn", "DlgFPrnXSetUp", DlgFPrnXSetUp, 204, 65536 | 1024 | 16 | 8 | 2 | 1, 65536 | 1024 | 2 | 1},
    {"XClearsBit1For221", "DlgFPrnXSetUp", DlgFPrnXSetUp, 221, 64 | 1, 64},
    {"PlainKeepsHighBitsAndDropsInvoice", "DlgFPrnSetUp", DlgFPrnSetUp, 200, 3840 | 16 | 8 | 1, 3840 | 1},
    {"PlainKeepsTerminalOfATerminalType", "DlgFPrnSetUp", DlgFPrnSetUp, 223, 8 | 4, 8 | 4},
    // EP owns neither 8 nor 16.
    {"EPKeepsWhatItDoesNotOwn", "DlgEP_SetUp", DlgEP_SetUp, 219, 4096 | 16 | 8 | 1, 4096 | 16 | 8 | 1},
};

class SetupBits : public SetupDialogs, public ::testing::WithParamInterface<BitsCase> {};

// F10 pressed straight away still rewrites OPCJE, so a bit that the type does not support vanishes
// although no box was touched. The script is added before the dialog runs because the call returns
// only once the window has closed.
TEST_P(SetupBits, SaveWithoutChangesRewritesOnlyItsOwnBits) {
  const BitsCase& c = GetParam();
  Row({.type = c.type, .opcje = c.opcje});
  session_.Add(Script().Window(c.procedure).Press("F10"));
  EXPECT_EQ(c.run(), 1);
  EXPECT_EQ(Buffer().GetLong("OPCJE"), c.saved);
  EXPECT_EQ(Buffer().GetLong("MUX"), 1);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SetupBits, ::testing::ValuesIn(kBitsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupDialogs, TickedBoxesAreSavedAndDisabledOnesStayAsTheyWere) {
  Row({.type = 200, .opcje = 0});
  session_.Add(Script()
                   .Window("DlgFPrnSetUp")
                   .Tab("Dodatkowe")
                   .Click("automatycznie otwórz szufladę")
                   .Type("F_P1", "250")
                   .Click("automatycznie odetnij paragon")
                   .Press("F10"));
  EXPECT_EQ(DlgFPrnSetUp(), 1);
  // The row started with 0 in both fields, so 6 comes from the two clicks alone and 250 from the
  // typing.
  EXPECT_EQ(Buffer().GetLong("OPCJE"), 2 | 4);
  EXPECT_EQ(Buffer().GetLong("F_P1"), 250);
}

struct AddressCase {
  const char* name;
  const char* a1;
  const char* a4;
  int64_t com;
  bool warns;
};
std::ostream& operator<<(std::ostream& os, const AddressCase& c) { return os << c.name; }

const AddressCase kAddresses[] = {
    {"Packs", "192", "10", 3232235786LL, false},
    {"HighestBytes", "255", "255", 4289200639LL, false},  // 255.168.1.255
    {"ABadNumberWarnsAndKeepsCom", "300", "10", 3232235777LL, true},
};

class SetupAddress : public SetupDialogs, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SetupAddress, EthernetAddressGoesIntoCom) {
  const AddressCase& c = GetParam();
  Row({.type = 264, .mux = 11, .com = 3232235777LL, .channel = 6001});
  Script s;
  s.Window("DlgFPrnXXSetUp").Type("NIP_A1", c.a1).Type("NIP_A2", "168").Type("NIP_A3", "1").Type("NIP_A4", c.a4).Press("F10");
  // The warning comes up in response to F10, so its answer is scripted after the key. It does not
  // hold the dialog open: the call still returns 1.
  if (c.warns) s.Box(kSetupWarning).Answer("OK");
  session_.Add(s);
  EXPECT_EQ(DlgFPrnXXSetUp(), 1);
  EXPECT_EQ(Buffer().GetLong("COM"), c.com);
  EXPECT_EQ(Buffer().GetLong("MUX"), 11);
  EXPECT_EQ(Buffer().GetLong("CHANNEL"), 6001);
  EXPECT_EQ(Buffer().Get("DYN_IP_HOST"), "");
  EXPECT_EQ(session_.Boxes().size(), c.warns ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SetupAddress, ::testing::ValuesIn(kAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

// The address is unpacked into four fields on opening and packed again on saving, so an unedited
// save must give the same COM. Channel 0 does not survive that save: 1000 is stored in its place.
TEST_F(SetupDialogs, EthernetRowOpensWithItsAddressAndChannel0As1000) {
  Row({.type = 264, .mux = 11, .com = 3232235786LL, .channel = 0});
  session_.Add(Script().Window("DlgFPrnXXSetUp").Press("F10"));
  EXPECT_EQ(DlgFPrnXXSetUp(), 1);
  const std::string shown = LastShownOf("DlgFPrnXXSetUp");
  EXPECT_TRUE(Contains(shown, "NIP_A1 = \"192\"")) << shown;
  EXPECT_TRUE(Contains(shown, "NIP_A4 = \"10\"")) << shown;
  EXPECT_EQ(Buffer().GetLong("CHANNEL"), 1000);
  EXPECT_EQ(Buffer().GetLong("COM"), 3232235786LL);
}

// Unlike a bad address number, which keeps the old COM, an empty name overwrites it with 0. In
// both cases the dialog saves and returns 1.
TEST_F(SetupDialogs, BlankConnectionNameWarnsStoresCom0AndStillCloses) {
  Row({.type = 264, .mux = 11, .com = 3232235786LL, .channel = 6001});
  session_.Add(Script().Window("DlgFPrnXXSetUp").Click("Nazwa połącz.").Press("F10"));
  session_.Add(Script().Box(kSetupWarning).Answer("OK"));
  EXPECT_EQ(DlgFPrnXXSetUp(), 1);
  EXPECT_EQ(Buffer().GetLong("COM"), 0);
  EXPECT_EQ(Buffer().Get("DYN_IP_HOST"), "");
  ASSERT_EQ(session_.Boxes().size(), 1u);
  EXPECT_EQ(session_.Boxes()[0].text, "Proszę wprowadzić poprawną nazwe połączenia");
}

TEST_F(SetupDialogs, Type264SwitchesBetweenTheThreeKinds) {
  struct Case {
    const char* radio;
    std::function<void(Script&)> more;
    int64_t mux, com;
    const char* serial;
  };
  // Each case starts from port 5 on MUX 1. Only RS232C keeps the 5; US-BUS stores 1 in its place,
  // and Ethernet stores the packed address, 10 * 16777216 + 1 = 167772161.
  const Case cases[] = {
      {"US-BUS", [](Script& s) { s.Type("CSERIALNUMBER", "AB123"); }, 12, 1, "AB123"},
      {"RS232C", [](Script&) {}, 1, 5, ""},  // a port 1 to 8 stays
      {"Ethernet TCP/IP",
       [](Script& s) { s.Type("NIP_A1", "10").Type("NIP_A2", "0").Type("NIP_A3", "0").Type("NIP_A4", "1"); }, 11,
       167772161LL, ""},
  };
  for (const Case& c : cases) {
    Row({.type = 264, .mux = 1, .com = 5});
    Script s;
    s.Window("DlgFPrnXXSetUp").Choose("NMUX", std::string(c.radio));
    c.more(s);
    s.Press("F10");
    session_.Add(s);
    EXPECT_EQ(DlgFPrnXXSetUp(), 1) << c.radio;
    EXPECT_EQ(Buffer().GetLong("MUX"), c.mux) << c.radio;
    EXPECT_EQ(Buffer().GetLong("COM"), c.com) << c.radio;
    EXPECT_EQ(Buffer().Get("NR_SERYJNY"), c.serial) << c.radio;
  }
}

TEST_F(SetupDialogs, Type263OffersOnlyTheSerialKind) {
  Row({.type = 263, .mux = 1, .com = 2});
  session_.Add(Script().Window("DlgFPrnXXSetUp").Press("F10"));
  EXPECT_EQ(DlgFPrnXXSetUp(), 1);
  const std::string shown = LastShownOf("DlgFPrnXXSetUp");
  for (const char* radio : {"Ethernet TCP/IP", "US-BUS"})
    EXPECT_TRUE(Contains(shown, std::string("radio \"") + radio + "\" disabled")) << shown;
  EXPECT_FALSE(Contains(shown, "radio \"RS232C\" disabled")) << shown;
}

// The controls edit the row while the dialog is open, so leaving with Esc has to restore the
// earlier values and not merely skip a save. The script changes port and speed in each dialog,
// then expects the 3 and 9600 that Row set.
TEST_F(SetupDialogs, CancelPutsBackWhatTheControlsEdited) {
  struct Case {
    const char* procedure;
    Dialog run;
    int32_t type;
  };
  const Case cases[] = {
      {"DlgFPrnSetUp", DlgFPrnSetUp, 200},
      {"DlgFPrnXSetUp", DlgFPrnXSetUp, 222},
      {"DlgFPrnXXSetUp", DlgFPrnXXSetUp, 264},
  };
  for (const Case& c : cases) {
    Row({.type = c.type, .opcje = 0, .mux = 11, .com = 3});
    Script s;
    s.Window(c.procedure);
    // The row opens on MUX 11, which is Ethernet for type 264, so RS232C is chosen before the port
    // and speed.
    if (c.type == 264) s.Choose("NMUX", std::string("RS232C"));
    s.Choose("CTMPCOMPORT", std::string("COM7")).Choose("BAUD", 2);
    if (c.type != 264) s.Tab("Stopka").Type("LINE_4", "Nowa");  // its footer tab is off
    s.Press("Esc");
    session_.Add(s);
    EXPECT_EQ(c.run(), 0) << c.procedure;
    EXPECT_EQ(Buffer().GetLong("COM"), 3) << c.procedure;
    EXPECT_EQ(Buffer().GetLong("BAUD"), 9600) << c.procedure;
    EXPECT_EQ(Buffer().Get("LINE_4"), "Stara 4") << c.procedure;
    EXPECT_EQ(Buffer().GetLong("OPCJE"), 0) << c.procedure;
  }
}

// The window still shows "Stara 8" in the disabled field, so the emptying happens on saving and
// not on opening. LINE_5 proves that a footer line which is offered keeps what was typed.
TEST_F(SetupDialogs, EPEmptiesHeaderAndFifthFooterLineWhichItDoesNotOffer) {
  Row({.type = 219, .mux = 11});
  session_.Add(Script().Window("DlgEP_SetUp").Tab("Stopka").Type("LINE_5", "Zostaje").Press("F10"));
  EXPECT_EQ(DlgEP_SetUp(), 1);
  const std::string shown = LastShownOf("DlgEP_SetUp");
  EXPECT_TRUE(Contains(shown, "LINE_8 = \"Stara 8\" disabled")) << shown;
  for (const char* line : {"LINE_1", "LINE_2", "LINE_3", "LINE_8"}) EXPECT_EQ(Buffer().Get(line), "") << line;
  EXPECT_EQ(Buffer().Get("LINE_5"), "Zostaje");
  // Row set F_P2 to 0 and MUX to 11; saving puts 1 in both, although the script touches no control
  // for either.
  EXPECT_EQ(Buffer().GetLong("F_P2"), 1);
  EXPECT_EQ(Buffer().GetLong("MUX"), 1);
}

}  // namespace
}  // namespace kv::testing
