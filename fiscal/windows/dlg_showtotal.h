#pragma once
// DlgFPrnXExtShowTotal, the window "Paragon zatwierdzony" shown once a receipt has been ended
// on the printer: the due, the amount paid and the change in large type, the paid amount in
// the payment currency when the customer paid in another one. It only shows; "Zamknij" (Esc)
// is the only way out.
#include <string_view>


namespace kv {

inline constexpr const char* kShowTotalTitle = "Paragon zatwierdzony";

// currency: the payment currency's symbol, empty or "PLN" for the home currency; rate: its
// rate, 0 for the home currency; the amounts are in the home currency.
void DlgFPrnXExtShowTotal(std::string_view currency, const double& rate, double change, double paid,
                                    double due);

}  // namespace kv
