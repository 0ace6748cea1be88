#pragma once
// The device registry: table ECR (one row per device) and table ECRINI (NAZWA_KOMPUTERA,
// ID_ECR, P2), which binds a device to a computer and says whether it is switched on there
// (P2 = 1). The default device of a group for a computer is the first ECRINI row of that
// computer and group that the database returns; fiscal printers further belong to the
// current company.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/export.h"


namespace kv {

// Device groups by ECR.ID_TYPU.
enum class DeviceGroup {
  None,             // outside every range
  CashRegister,     // 1-99
  PluScale,         // 100-199
  FiscalPrinter,    // 200-299
  LabelPrinter,     // 300-399, and 1300-1314 repeating 300-314
  BarcodeScanner,   // 400-499
  DataCollector,    // 500-599
  ElectronicScale,  // 600-699
  PriceChecker,     // 700-799
};
DeviceGroup DeviceGroupOf(uint32_t type);

// The condition on ECR (as e) that picks a type's group for the default device; the groups no
// default is kept for get "e.id_typu = 0", which matches no registered device.
std::string DefaultDeviceCondition(uint32_t type, int32_t company);

// Usage codes of the marks table zaznaczone (id_sesji = user, uzycie, id, ilosc).
namespace MarkUsage {
inline constexpr int32_t kWarehouseDocuments = 1;
inline constexpr int32_t kSalesDocuments = 4;
inline constexpr int32_t kArticleCards = 102;
inline constexpr int32_t kContractors = 120;
inline constexpr int32_t kOrders = 202;
inline constexpr int32_t kDevices = 301;            // devices marked in a device list
inline constexpr int32_t kExchangeArticles = 305;   // device exchange, labels, data collectors
inline constexpr int32_t kBackgroundReceipts = 333; // queue of background receipt printing
}  // namespace MarkUsage

struct DefaultDevice {
  uint32_t id = 0;  // 0: none
  uint32_t on = 0;  // 1 when switched on for this computer
};

// The default device of the type's group for this computer. Stamps unowned fiscal printers
// with the current company first when the type is a fiscal printer's. A failure shows the
// warning and answers none.
DefaultDevice GetDefaultDevice(uint32_t type);

// Switches the device on (or off) for this computer, binding it first when it has no row here;
// id 0 sends nothing; two rows of one device change nothing. A failed count shows the warning
// and changes nothing.
void SwitchDevice(uint32_t id, bool on);

// Binds the device to the computer, switched on; nothing for an id not above 0.
KV_EXPORT void EcrIniInsert(int64_t newId, std::string_view computer);
// Moves the computer's binding from the old device to the new one and switches it on;
// nothing for a new id not above 0.
KV_EXPORT void EcrIniUpdate(int64_t oldId, int64_t newId, std::string_view computer);

// The warning of a failed registry statement: the runtime's file-error text, titled
// "Korvel: Ostrzeżenie", information icon, OK.
void ShowRegistryWarning();

// One device-operations window at a time, for all device groups of the process.
void SetOperationsWindowOpen(bool open);
int32_t OperationsWindowOpen();
void ShowOperationsWindowOpenMessage();

}  // namespace kv
