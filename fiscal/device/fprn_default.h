#pragma once
// The default fiscal printer of this computer: the first fiscal printer the device registry
// binds to this computer, switched on. Its registry row is loaded into a device object and a
// copy is cached for the whole process; the cache is shared by the host's threads and the
// printer list's thread, so every access to it holds one lock.
#include <cstdint>
#include <string>

#include "fiscal/device/fprn_class.h"

namespace kv {

// Option bits of ECR.OPCJE.
namespace FPrnOption {
inline constexpr uint32_t kNoBill = 1;                   // M_LNOBILL
inline constexpr uint32_t kOpenDrawer = 2;               // M_LOPENDRAWER
inline constexpr uint32_t kCutOff = 4;                   // M_LCUTOFF
inline constexpr uint32_t kTerminalCelto = 8;            // M_LTERMINALCELTO
inline constexpr uint32_t kPrintoutInvoice = 16;         // M_LPRINTOUTINVOICE
inline constexpr uint32_t kFormatLine = 32;              // M_LFORMATLINE
inline constexpr uint32_t kPrnNoInvoice = 64;            // M_LPRNNOINVOICE
inline constexpr uint32_t kAdvInvoicePayment = 128;      // M_LADVINVOICEPAYMENT
inline constexpr uint32_t kPrnDiscount = 256;            // M_LPRNDISCOUNT
inline constexpr uint32_t kPrintNoSysBarcode = 512;      // M_LPRINTNOSYSBARCODE
inline constexpr uint32_t kPrintInvoiceInfo = 1024;      // M_LPRINTINVOICEINFO
inline constexpr uint32_t kPrintInvoiceSignature = 2048; // M_LPRINTINVOICESIGNATURE
}  // namespace FPrnOption

// Fills the device's configuration from the calling thread's ECR record buffer; members it
// does not load stay as they were. Always 1.
int32_t FPrnLoadFromEcr(FPrnClass& device);
// Only where the printer is reached: type, port, speed, the network port's fields for the types
// that have one, and the remote service.
void FPrnLoadConnectionFromEcr(FPrnClass& device);

// Finds the default printer (GETDEFAULTDEVICE, type 200), fetches its row into the calling
// thread's ECR buffer (by ID_ECR and the current company), reloads the cache from it and copies
// the cache into the device. 1 when the device then holds the default printer's
// configuration; 0 when there is none, it is switched off, or its row cannot be fetched (the
// device is then left alone). The first argument is not read.
int32_t FPrnGetDefault(int32_t ignored, FPrnClass& device);

// Whether the printer type belongs to the family: 0 or 1.
int32_t FPrnTypeInFamily(int32_t family, int32_t type);

// The module data of the default printer, each read or written under the cache's lock.
int32_t DefaultFPrnId();     // ID_ECR of the default printer; 0 none
int32_t DefaultFPrnFound();  // 1 when a default printer is known and switched on
void SetDefaultFPrnState(int32_t id, int32_t found);
FPrnClass DefaultFPrn();     // a copy of the cached configuration
// Reloads the cached configuration from the calling thread's ECR record buffer.
void ReloadDefaultFPrn();
// Both flags and, with reload, the configuration from the buffer: one step under the lock, so
// no reader sees a new id with the old printer's configuration.
void SetDefaultFPrnState(int32_t id, int32_t found, bool reload);

// The address a remote printer is reached at: ADRES_IP, except on a terminal server when
// ADRES_IP names the session's own computer, which is reached at its own network address.
std::string RemotePrinterAddress(const std::string& adresIp, bool terminalServer,
                                           const std::string& sessionComputerName,
                                           const std::string& sessionAddress);

}  // namespace kv
