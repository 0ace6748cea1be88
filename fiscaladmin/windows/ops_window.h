#pragma once
// The device-operations window: one frame for every printer family, made by the family's
// descriptor (fiscaladmin/operations/ops_family.h). Three tabs: the reports, other operations
// and programming of the family; the articles of the warehouse with their marks (usage 305)
// and the PLU check; the printer status read-out.
#include <array>
#include <cstdint>

#include "common/fprn_records.h"
#include "fiscal/device/fprn_class.h"
#include "fiscaladmin/operations/ops_family.h"

namespace kv {

enum class PrinterFamily { None, CDF, TM, F6, TH };

// The operations window a printer type has; None for a type without one.
PrinterFamily PrinterDialogFamily(uint32_t type);

// Opens the window of the device's family and returns when it closes; nothing for a type
// without a window. Always 1.
int32_t OpenDeviceOperations(FPrnClass& device);

// The marks menu of a list with mark boxes: 1 mark all, 2 unmark all, 3 invert, else nothing chosen.
int AskMarksMenu();

// LastPrinterStatus into the caller's record.
void GetPrinterStatus(FPRN_STATUS& status);
// The printer's VAT index of the first VatRateQueue row whose rate is the rate (compared
// after rounding to 0.01); 0 when none is.
int32_t VatRateToIndex(double rate);

namespace admin {

// The frame run for one family on the calling thread; the device belongs to the caller.
// Answers 0, as every family's window does.
int32_t RunOperationsWindow(const OpsFamily& family, FPrnClass& device);

}  // namespace admin

// The windows of the families.
int32_t DlgCDF_Menu(FPrnClass& device);
int32_t DlgTM_Menu(FPrnClass& device);
int32_t DlgF6_Menu(FPrnClass& device);
int32_t DlgTH_Menu(FPrnClass& device);

}  // namespace kv
