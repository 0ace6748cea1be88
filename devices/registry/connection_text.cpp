/*
 * Builds the text that tells a user how a device is attached. A row of a list's queue is first
 * copied into a plain record, then the hundreds of its type id choose the fiscal printer, label
 * printer or data collector rules; whatever these do not single out ends in the common serial port
 * text.
 */
#include "devices/registry/connection_text.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "common/toolkit_list.h"

namespace kv::scan {
namespace {

constexpr int32_t kMuxInfrared = 6;
constexpr int32_t kMuxEthernet = 11;
constexpr int32_t kMuxUsBus = 12;

// The number passes through a double, so whole values are exact up to 2^53 and a fraction is cut
// towards zero.
int64_t Whole(const tk::Queue& rows, int row, std::string_view field) {
  return static_cast<int64_t>(rows.GetNumber(row, field).ToDouble());
}

std::string Speed(int64_t baud) {
  std::string digits = std::to_string(baud);
  // Pads on the left without ever cutting: 9600 becomes two blanks and 9600, while 115200 fills
  // the six places as it is.
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, ' ') + digits;
}

std::string Serial(const char* prefix, const DeviceConnection& d) {
  return prefix + std::to_string(d.com) + "," + Speed(d.baud) + ")";
}

std::string DefaultText(const DeviceConnection& d) { return Serial("RS232 (COM", d); }

bool Blank(const std::string& text) { return Trim(text).empty(); }

// A text column or, when it is blank, what stands for it.
std::string OrElse(const std::string& text, const char* fallback) {
  // Only trailing blanks are dropped from a filled column; leading ones stay.
  return Blank(text) ? fallback : TrimRight(text);
}

std::string FiscalPrinterText(const DeviceConnection& d, ConnectionForm form) {
  std::string text;
  if (form == ConnectionForm::Full && d.mux == kMuxEthernet) {
    text = Blank(d.dynIpHost) ? "IP Adres <" + PackedAddressText(d.com) + ">" : "Host -> " + TrimRight(d.dynIpHost);
    text += "," + std::to_string(d.channel);
  } else if (form == ConnectionForm::Full && d.mux == kMuxUsBus) {
    text = "US-BUS Nr." + TrimRight(d.serialNumber);
  } else {
    text = DefaultText(d);
  }
  // Added after any of the three texts, so the List form carries it too.
  if (d.modem == 1 || d.modem == 2) text += "(drukarka zdalna)";
  return text;
}

bool ExternalEditor(uint32_t type, ConnectionForm form) {
  // Types 313 and 314 count as external editors in the Full form alone; in the List form they fall
  // through to the serial text.
  return form == ConnectionForm::Full ? type >= 312 && type <= 314 : type == 312;
}

std::string LabelPrinterText(const DeviceConnection& d, ConnectionForm form) {
  if (d.type == 302) return OrElse(d.line1, "drukarka systemowa");
  if (ExternalEditor(d.type, form)) return OrElse(d.line1, "zewn. edytor etykiet");
  return DefaultText(d);
}

std::string DataCollectorText(const DeviceConnection& d) {
  // The type tests come before the MUX test, so these devices get their fixed text whatever their
  // connection columns hold.
  if (d.type == 505 || d.type == 513) return "Plik tekstowy zformatowany";
  if (d.type == 520) return "Czytnik kodów kreskowych";
  if (d.mux != kMuxInfrared) return DefaultText(d);
  // Reached only with the infrared MUX; a 531 with another value has already got the serial text.
  if (d.type == 531) return "Połączenie poprzez USB";
  return Serial("RS232 IR (COM", d);
}

}  // namespace

std::string PackedAddressText(int64_t packed) {
  const auto value = static_cast<uint32_t>(std::clamp<int64_t>(packed, 0, 0xFFFFFFFFLL));
  // Four groups of three digits, three dots and the closing null make exactly 16.
  char text[16];
  std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", (value >> 24) & 0xFFu, (value >> 16) & 0xFFu,
                (value >> 8) & 0xFFu, value & 0xFFu);
  return text;
}

std::string DeviceConnectionText(const DeviceConnection& device, ConnectionForm form) {
  switch (device.type / 100) {
    case 2: return FiscalPrinterText(device, form);
    case 3: return LabelPrinterText(device, form);
    case 5: return DataCollectorText(device);
    default: return DefaultText(device);
  }
}

DeviceConnection DeviceConnectionOfRow(const tk::Queue& rows, int row) {
  DeviceConnection d;
  d.type = static_cast<uint32_t>(Whole(rows, row, "ID_TYPU"));
  d.com = Whole(rows, row, "COM");
  d.baud = Whole(rows, row, "BAUD");
  d.mux = static_cast<int32_t>(Whole(rows, row, "MUX"));
  d.modem = static_cast<int32_t>(Whole(rows, row, "MODEM"));
  d.channel = Whole(rows, row, "CHANNEL");
  d.line1 = rows.Get(row, "LINE_1");
  d.dynIpHost = rows.Get(row, "DYN_IP_HOST");
  d.serialNumber = rows.Get(row, "NR_SERYJNY");
  return d;
}

}  // namespace kv::scan
