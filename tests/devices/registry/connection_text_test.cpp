// The connection text of a device in both forms, from the columns of its row: one table over
// the device groups, the connection kinds and the remote mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "devices/registry/connection_text.h"

namespace kv::scan {
namespace {

constexpr ConnectionForm kFull = ConnectionForm::Full;
constexpr ConnectionForm kList = ConnectionForm::List;
// The first part of the address sits in the highest byte. The LL is needed because 192 << 24 is
// 3221225472, more than a 32-bit int can hold.
constexpr int64_t kAddress = (192LL << 24) | (168 << 16) | (1 << 8) | 10;  // 192.168.1.10

// One device row, the form asked for and the expected text. The cases fill it by position, so the
// member order must match the table. The name also becomes part of the test's name, so it has to
// be unique and made of letters and digits.
struct Case {
  const char* name;
  uint32_t type;
  ConnectionForm form;
  // The connection kind. In the full form 11 gives a fiscal printer its network address, 12 gives
  // US-BUS, and 6 gives type 510 infrared and type 531 USB. Other groups ignore it: the cash
  // register with 11 still gets the serial text.
  int32_t mux;
  // Both 1 and 2 add the remote mark to a fiscal printer, in either form. The cash register with 2
  // gets no mark.
  int32_t modem;
  // A port number on a serial line but a packed address on the network, which is why it is wider
  // than 32 bits.
  int64_t com;
  int64_t baud;
  int64_t channel;
  // A host name takes precedence over the address, but one of blanks only counts as missing.
  const char* dynIpHost;
  // The name shown for a system printer or a label editor, without its trailing blanks. When it is
  // blank, a fixed text stands in.
  const char* line1;
  const char* serialNumber;
  const char* text;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// The speed is padded to six places, so 9600 gets two blanks after the comma and 115200 none. In
// the list form, network and US-BUS printers fall back to the serial text, as do editors 313 and
// 314, while 312 keeps its editor text.
const Case kCases[] = {
    // Fiscal printers on the network, by address or by host name, and on US-BUS.
    {"EthernetAddress", 243, kFull, 11, 0, kAddress, 9600, 6001, "", "", "", "IP Adres <192.168.001.010>,6001"},
    {"EthernetHostName", 243, kFull, 11, 0, kAddress, 9600, 6001, "fp1", "", "", "Host -> fp1,6001"},
    {"EthernetBlankHostName", 243, kFull, 11, 0, kAddress, 9600, 6001, "   ", "", "", "IP Adres <192.168.001.010>,6001"},
    {"EthernetShared", 243, kFull, 11, 2, kAddress, 9600, 6001, "", "", "",
     "IP Adres <192.168.001.010>,6001(drukarka zdalna)"},
    {"EthernetInTheList", 243, kList, 11, 0, 3, 9600, 6001, "fp1", "", "", "RS232 (COM3,  9600)"},
    {"UsBus", 250, kFull, 12, 0, 0, 9600, 0, "", "", "A1B2C3", "US-BUS Nr.A1B2C3"},
    {"UsBusInTheList", 250, kList, 12, 0, 2, 19200, 0, "", "", "A1B2C3", "RS232 (COM2, 19200)"},
    {"SerialPrinter", 243, kFull, 1, 0, 1, 9600, 0, "", "", "", "RS232 (COM1,  9600)"},
    {"PrinterOfAnotherComputer", 243, kFull, 1, 1, 1, 9600, 0, "", "", "", "RS232 (COM1,  9600)(drukarka zdalna)"},
    {"SharedPrinterInTheList", 243, kList, 11, 2, 4, 9600, 0, "", "", "", "RS232 (COM4,  9600)(drukarka zdalna)"},
    {"PrinterPortInThreeDigits", 201, kFull, 1, 0, 105, 115200, 0, "", "", "", "RS232 (COM105,115200)"},
    // Label printers: the system printer and the external label editors.
    {"SystemPrinterNamed", 302, kFull, 1, 0, 1, 9600, 0, "", "HP LaserJet  ", "", "HP LaserJet"},
    {"SystemPrinterUnnamed", 302, kList, 1, 0, 1, 9600, 0, "", "", "", "drukarka systemowa"},
    {"EditorUnnamed", 312, kList, 1, 0, 1, 9600, 0, "", " ", "", "zewn. edytor etykiet"},
    {"Editor313", 313, kFull, 1, 0, 1, 9600, 0, "", "", "", "zewn. edytor etykiet"},
    {"Editor313InTheList", 313, kList, 1, 0, 1, 9600, 0, "", "", "", "RS232 (COM1,  9600)"},
    {"Editor314Named", 314, kFull, 1, 0, 1, 9600, 0, "", "Edytor X", "", "Edytor X"},
    {"Editor314InTheList", 314, kList, 1, 0, 1, 9600, 0, "", "Edytor X", "", "RS232 (COM1,  9600)"},
    {"OtherLabelPrinter", 301, kFull, 1, 0, 2, 9600, 0, "", "Nazwa", "", "RS232 (COM2,  9600)"},
    // Data collectors.
    {"TextFile505", 505, kFull, 6, 0, 1, 9600, 0, "", "", "", "Plik tekstowy zformatowany"},
    {"TextFile513", 513, kList, 1, 0, 1, 9600, 0, "", "", "", "Plik tekstowy zformatowany"},
    {"Reader520", 520, kFull, 6, 0, 1, 9600, 0, "", "", "", "Czytnik kodów kreskowych"},
    {"Usb531", 531, kFull, 6, 0, 4, 9600, 0, "", "", "", "Połączenie poprzez USB"},
    {"Serial531", 531, kList, 1, 0, 4, 9600, 0, "", "", "", "RS232 (COM4,  9600)"},
    {"Infrared", 510, kFull, 6, 0, 3, 19200, 0, "", "", "", "RS232 IR (COM3, 19200)"},
    {"SerialCollector", 510, kFull, 1, 0, 3, 19200, 0, "", "", "", "RS232 (COM3, 19200)"},
    // Everything else: the serial text.
    {"ScannerAboveCom9", 400, kFull, 1, 0, 12, 115200, 0, "", "", "", "RS232 (COM12,115200)"},
    {"Scale", 601, kList, 1, 0, 3, 9600, 0, "", "", "", "RS232 (COM3,  9600)"},
    {"CashRegister", 5, kFull, 11, 2, 1, 4800, 0, "fp1", "", "", "RS232 (COM1,  4800)"},
    {"RepeatedLabelRange", 1302, kFull, 1, 0, 1, 9600, 0, "", "", "", "RS232 (COM1,  9600)"},
    {"NoSpeed", 600, kFull, 1, 0, 0, 0, 0, "", "", "", "RS232 (COM0,     0)"},
};

class ConnectionText : public ::testing::TestWithParam<Case> {};

// Every column is handed over, including those the device's group should ignore, so a column used
// by mistake shows up in the text.
TEST_P(ConnectionText, OfTheRow) {
  const Case& c = GetParam();
  DeviceConnection d;
  d.type = c.type;
  d.mux = c.mux;
  d.modem = c.modem;
  d.com = c.com;
  d.baud = c.baud;
  d.channel = c.channel;
  d.dynIpHost = c.dynIpHost;
  d.line1 = c.line1;
  d.serialNumber = c.serialNumber;
  EXPECT_EQ(DeviceConnectionText(d, c.form), c.text);
}

// The generator names each test after its row, so a failure or a filter points to the case and not
// to its index.
INSTANTIATE_TEST_SUITE_P(Devices, ConnectionText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PackedAddress, FourBytesHighestFirstEachInThreeDigits) {
  const std::pair<int64_t, const char*> cases[] = {
      {kAddress, "192.168.001.010"},
      {0, "000.000.000.000"},
      {0xFFFFFFFFLL, "255.255.255.255"},
      {(10LL << 24) | 7, "010.000.000.007"},
      {-5, "000.000.000.000"},                // held to the range
      {0x1FFFFFFFFLL, "255.255.255.255"},
  };
  for (const auto& [packed, text] : cases) EXPECT_EQ(PackedAddressText(packed), text) << packed;
}

}  // namespace
}  // namespace kv::scan
