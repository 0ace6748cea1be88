#pragma once
// The receipt of the document the host is issuing at the till (its DOKUMENT_HANDLOWY buffer on
// the calling thread): PRINTFISCALBILL prints the positions on this computer's default printer,
// takes the payment in the end-of-bill window, approves the document, gives it its receipt
// number, ends the bill, locks the document when the settings say so and shows the change.
#include <cstdint>
#include <string>

#include "common/fprn_records.h"
#include "fiscal/receipts/document.h"

namespace kv {

inline constexpr const char* kNoDefaultPrinterText = "Brak domyślnej drukarki fiskalnej!";
inline constexpr const char* kDidItPrintQuestion =
    "Podczas zatwierdzania paragonu wystąpił błąd komunikacji z drukarką fiskalną !|Czy paragon fiskalny wydrukował "
    "się prawidłowo ?|Jeśli tak, to w systemie zostanie ustawiony znacznik fiskalizacji.";
inline constexpr const char* kNotFiscalizedText =
    "Podczas zatwierdzania paragonu wystąpił błąd komunikacji z drukarką fiskalną !|Znacznik fiskalizacji nie "
    "zostanie ustawiony.";

// PRINTFISCALBILL: 1 when the document was approved and its bill ended (also when the end
// failed after the approval and was settled), 0 otherwise (the reason shown).
int32_t PrintIssuedBill(int32_t window);

// What the end-of-bill window settled, for the change window.
struct SettledPayment {
  std::string currency;
  double rate = 0;
  double change = 0;
  double paid = 0;
  double due = 0;
};

// After the printed receipt of the document being issued: locked as BlokDokHanPoDruk says,
// then the change shown for a cash payment due at once, or for a card or transfer payment.
void AfterIssuedReceipt(const BILL_TOTAL& total, const SettledPayment& payment);

}  // namespace kv
