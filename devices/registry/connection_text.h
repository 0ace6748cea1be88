#pragma once
// How a device is connected, as the device lists show it: the one text for every list of both
// libraries, built from the columns of its ECR row.
#include <cstdint>
#include <string>

#include "common/export.h"

namespace kv::tk {
class Queue;
}

namespace kv::scan {

// The columns of an ECR row the text is made of.
struct DeviceConnection {
  uint32_t type = 0;         // ID_TYPU
  int64_t com = 0;           // COM: the serial port, or the packed IPv4 address (MUX 11)
  int64_t baud = 0;          // BAUD
  int32_t mux = 0;           // MUX: 1 RS232C, 11 Ethernet, 12 US-BUS; data collectors 6 infrared
  int32_t modem = 0;         // MODEM: 1 and 2 make a fiscal printer a remote one
  int64_t channel = 0;       // CHANNEL: the TCP port of an Ethernet fiscal printer
  std::string line1{};       // LINE_1: the system printer or the external label editor
  std::string dynIpHost{};   // DYN_IP_HOST: the host name used instead of the packed address
  std::string serialNumber{};  // NR_SERYJNY of a US-BUS device
};

enum class ConnectionForm {
  Full,  // the computer's device list and the printer list: network and US-BUS printers told apart
  List,  // the list to choose a device from: the serial text only
};

// The connection text (UTF-8). The serial text is "RS232 (COM" + port + "," + speed + ")" with
// the port in plain decimal and the speed right-aligned in six places.
KV_EXPORT std::string DeviceConnectionText(const DeviceConnection& device, ConnectionForm form);

// The columns of the row of a device list's queue that holds them under their own names
// (ID_TYPU, COM, BAUD, MUX, MODEM, CHANNEL, LINE_1, DYN_IP_HOST, NR_SERYJNY).
KV_EXPORT DeviceConnection DeviceConnectionOfRow(const tk::Queue& rows, int row);

// "aaa.bbb.ccc.ddd": the four bytes of a packed address, highest first, three digits each. A
// value outside 0 .. 2^32 - 1 is held to the nearer end.
std::string PackedAddressText(int64_t packed);

}  // namespace kv::scan
