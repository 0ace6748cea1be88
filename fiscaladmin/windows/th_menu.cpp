// The device-operations window of the TH printers: the common frame over the family's
// descriptor.
#include "fiscaladmin/operations/th_family.h"
#include "fiscaladmin/windows/ops_window.h"

namespace kv {

int32_t DlgTH_Menu(FPrnClass& device) { return admin::RunOperationsWindow(admin::ThFamily(), device); }

}  // namespace kv
