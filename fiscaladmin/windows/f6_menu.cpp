// The device-operations window of the F6 printers: the common frame over the family's
// descriptor.
#include "fiscaladmin/operations/f6_family.h"
#include "fiscaladmin/windows/ops_window.h"

namespace kv {

int32_t DlgF6_Menu(FPrnClass& device) { return admin::RunOperationsWindow(admin::F6Family(), device); }

}  // namespace kv
