#pragma once
// The small requests the host makes of the default fiscal printer outside a receipt: a deposit
// refund, a card authorization on the payment terminal, the cash drawer, whether there is a
// default printer, and the window later bindings use when a print export is given none. Each
// request loads the default printer into a device object of its own and runs one job.
#include <cstdint>

namespace kv {

// A deposit refund printout of the amount: 1 when the job reported no error, else 0.
int32_t PrintFiscalPayback(int32_t window, double amount);
// A card payment confirmation of the amount on the payment terminal: 1 when the terminal
// authorized it and the job reported no error, else 0. An amount of 0 is sent as it is.
int32_t AuthorizeCardPayment(int32_t window, double amount);
// Opens the drawer, unless a scanner of this computer works on the printer's port (its warning
// is shown) or there is no default printer (nothing is shown).
void OpenDefaultDrawer();
// 1 when this computer has a switched-on default fiscal printer, else 0; binds nothing.
int32_t IsDefaultFPrn();
// The window a print export binds with when it is given window 0.
void TelzorSetHwnd(int32_t window);

}  // namespace kv
