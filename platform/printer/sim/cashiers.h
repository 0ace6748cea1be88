#pragma once
// The cashiers a printer of the log-in kind (type 231) keeps: number, name and the password as
// a salted hash. The password is never kept, printed or answered in clear.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/printer/sim/db.h"

namespace kv::printer {

inline constexpr uint32_t kLogInPrinterType = 231;

void EnsureCashierSchema(Db& db);
// Programs (or reprograms) the cashier under its number.
void ProgramCashier(Db& db, const std::string& device, uint32_t number, const std::string& name, uint32_t password);
// The cashier's name when the password is the one programmed; nullopt for a wrong password or
// a number never programmed.
std::optional<std::string> CheckCashier(Db& db, const std::string& device, uint32_t number, uint32_t password);

// A value programmed into a device beyond its row (the cashier identifier of a till).
void KeepValue(Db& db, const std::string& device, const std::string& name, const std::string& value);

}  // namespace kv::printer
