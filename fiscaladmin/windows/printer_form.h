#pragma once
// FPrn_upd, the form of one fiscal printer (one row of ECR) as the printer list adds or
// changes it: the name, the type, where the printer is attached, and the type's setup dialog.
// It edits the calling thread's ECR record buffer in place and writes the row on "Zapisz"
// through the thread's ECR table manager; a failed write is reported by it and the form stays
// open with everything typed.
#include <cstdint>
#include <string>

namespace kv {

inline constexpr int kFPrnTypeListCount = 61;

// The type drop list's items joined by "|", in the list's fixed order.
std::string FPrnTypeListText();
// The type id at a list position 1 to 61; 0 for any other position.
int32_t FPrnTypeFromListPos(int32_t position);

enum class FPrnSetupKind { None, XX, X, Plain, EP };
// The setup dialog of a printer type: the first matching line of the table, then the family.
FPrnSetupKind FPrnSetupDialogOf(int32_t type);
// Runs the type's dialog on the thread's ECR buffer; 0 when the type has none.
int32_t FPrnRunSetupDialog(int32_t type);

// Takes the request from the host's request word (insert 1, change 2, view 6) and answers in
// the response word: completed 1 or cancelled 2.
void FPrn_upd();

}  // namespace kv
