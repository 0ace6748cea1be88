#pragma once
// DlgFPrnXExtEndBill, the window "Zatwierdzenie paragonu" in which the cashier settles the
// payment of the document being issued (the thread's DOKUMENT_HANDLOWY buffer) before its bill
// is ended: cash, a card or transfer amount, a payment in another currency at its latest rate,
// cash in several currencies through the currency-payment list, the payment form and term; the
// card amount can be authorized on the printer's terminal.
#include <cstdint>
#include <string>

#include "fiscal/device/fprn_class.h"

namespace kv {

// Modal on the calling thread; the device is bound by the caller. due is set when the window
// opens (the document's gross value), card 0, rate 0 and currency empty; paid, change, rate,
// currency and card are the acceptance's (all in the home currency; rate and currency those of
// the chosen currency, 0 and empty for the home one). 1 when the cashier accepted.
uint8_t DlgFPrnXExtEndBill(FPrnClass& device, double& due, double& paid, double& change, double& rate,
                           std::string& currency, double& card);

}  // namespace kv
