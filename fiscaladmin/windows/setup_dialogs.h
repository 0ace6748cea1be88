#pragma once
// The setup dialogs of one fiscal printer: its connection and the option bits of ECR.OPCJE.
// Each edits the calling thread's ECR record buffer in place and writes nothing to the
// database (the printer form saves the row). "Zapisz" answers 1, "Anuluj" 0; "Anuluj" puts
// back every column the dialog edited, so a later save of the form cannot store a cancelled
// port or line.
#include <array>
#include <cstdint>

namespace kv {

int32_t DlgFPrnXXSetUp();  // Ethernet TCP/IP, RS232C or US-BUS, all twelve bits
int32_t DlgFPrnXSetUp();   // RS232C, every bit but 1024
int32_t DlgFPrnSetUp();    // RS232C, bits 1 to 128 (16 always 0), the system number's footer line
int32_t DlgEP_SetUp();     // RS232C, bits 1, 2, 4, 64, 128; no header lines

// One bit of OPCJE, read and written on the whole integer: no other bit ever changes, also
// those above the sixteen the dialogs know.
int32_t OpcjeBit(int64_t opcje, int64_t bit);
int64_t SetOpcjeBit(int64_t opcje, int64_t bit, bool on);

// An IPv4 address packed into COM (0 to 2^32 - 1), the first number the highest byte.
using Ipv4 = std::array<int32_t, 4>;
Ipv4 UnpackIpv4(int64_t com);  // a value outside the range is held to the nearer end
// False, and nothing written, when a number lies outside 0 to 255.
bool PackIpv4(const Ipv4& address, int64_t& com);

}  // namespace kv
