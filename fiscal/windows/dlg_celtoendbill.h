#pragma once
// DlgCELTOEndBill, the window "Zatwierdzenie paragonu" of a printer with the payment terminal:
// cash and a card amount, the payment form and term of the document being issued (the thread's
// DOKUMENT_HANDLOWY buffer); a "karta kredytowa" payment is accepted only once the terminal
// authorized it. Nothing is written to the database.
#include <cstdint>

#include "fiscal/device/fprn_class.h"

namespace kv {

// Modal on the calling thread; the device is bound by the caller. due is set when the window
// opens, card 0; paid, change and card are the acceptance's. 1 when the cashier accepted.
uint8_t DlgCELTOEndBill(FPrnClass& device, double& due, double& paid, double& change, double& card);

}  // namespace kv
