#pragma once
// What the receipts tell the cashier: their own warnings, the database's error text and the
// yes/no question.
#include <string>
#include <string_view>


namespace kv::receipt {

inline constexpr const char* kPrinterErrorText = "Błąd komunikacji z drukarką fiskalną!";
inline constexpr const char* kBindFailedText = "Błąd inicjacji urządzeń zewnętrznych!";
inline constexpr const char* kLockedText = "Dokument jest niezatwierdzony - brak możliwości fiskalizacji dokumentu!";
inline constexpr const char* kTooManyItemsText =
    "Dokument ma więcej niż 250 pozycji - brak możliwości fiskalizacji dokumentu!";

// A position whose unit factor is zero has no quantity to print.
std::string ZeroUnitFactorText(std::string_view articleName);

// Shows the runtime's file-error text as a warning.
void ShowDatabaseError();

// A question of the receipt code: "Tak" / "Nie", "Nie" the default; true for "Tak".
bool AskYesNo(std::string_view text);

}  // namespace kv::receipt
