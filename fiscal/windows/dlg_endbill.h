#pragma once
// XDlgFPrnEndBill, the window "Zatwierdzenie paragonu" before a stored document's receipt or
// invoice is ended: the cashier confirms the due and, where the document is paid in cash on
// the spot, enters the cash paid; the window computes the change.
#include <cstdint>
#include <string_view>


namespace kv {

inline constexpr const char* kEndBillTitle = "Zatwierdzenie paragonu";
inline constexpr const char* kEndBillInvoiceTitle = "Zatwierdzenie wydruku faktury";
inline constexpr const char* kEndBillAmountTooLow = "Proszę wprowadzić kwotę większą od należności.";
inline constexpr const char* kEndBillAmountTooLowOnAccept = "Proszę wprowadzić kwotę większą od należności!";

// Modal on the calling thread, over the thread's DOKUMENT_HANDLOWY buffer. due: in, the due
// the caller computed; out, the due the window showed. paid and change are written only when
// the cashier accepts (result 1). A failed sum of the document closes the window at once with
// result 0: the receipt must not be ended with a due nobody knows.
uint8_t XDlgFPrnEndBill(double& due, double& paid, double& change, int32_t advanceMode, int32_t givenDue,
                                  int32_t invoiceMode);

}  // namespace kv
