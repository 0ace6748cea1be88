// The device-operations window of the CDF printers: the common frame over the family's
// descriptor.
#include "fiscaladmin/operations/cdf_family.h"
#include "fiscaladmin/windows/ops_window.h"

namespace kv {

int32_t DlgCDF_Menu(FPrnClass& device) { return admin::RunOperationsWindow(admin::CdfFamily(), device); }

}  // namespace kv
