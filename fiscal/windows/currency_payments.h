#pragma once
// Payments in other currencies: the list "Wpłaty w innych walutach" of the ZAPLATA_WIELO_WAL rows
// of one sales document (or one settlement) with their sum in the home currency against the
// due, and the form of one row.
#include <cstdint>

namespace kv {

inline constexpr const char* kCurrencyListProcedure = "FPrn_Zaplaty_wielo_wal_brw";
inline constexpr const char* kCurrencyFormProcedure = "Zaplaty_wielo_wal_upd";
inline constexpr const char* kCurrencyListTitle = "Wpłaty w innych walutach";

// 1 when the cashier confirmed while the list held a row. Closed otherwise, every row of the
// document (or settlement) is deleted, also rows that were there before.
uint8_t FPrn_Zaplaty_wielo_wal_brw(double due, double settlementId, double documentId);

// The form of one row; the request word says insert, change, delete or view, and the response
// word tells whether the row was stored. Change and delete work on the calling thread's
// ZAPLATA_WIELO_WAL record buffer, which holds the row.
void Zaplaty_wielo_wal_upd(double remaining, double settlementId, double documentId);

}  // namespace kv
