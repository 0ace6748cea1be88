// The device-operations window of the TM printers: the common frame over the family's
// descriptor.
#include "fiscaladmin/operations/tm_family.h"
#include "fiscaladmin/windows/ops_window.h"

namespace kv {

int32_t DlgTM_Menu(FPrnClass& device) { return admin::RunOperationsWindow(admin::TmFamily(), device); }

}  // namespace kv
