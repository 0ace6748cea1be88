#pragma once
// KonfKodKreskowyWagowy_Brw, the window "Kod kreskowy wagowy": the list of the company's
// weighted-barcode definitions (WeighedCodeQueue, loaded again as it opens), with adding,
// changing and deleting through KonfKodKreskowyWagowy_Upd. Every change goes to
// KOD_KRESKOWY_WAGOWY first; only a change the database took reaches the list and the decoder.
#include <string>

namespace kv::scan {

inline constexpr const char* kWeighedCodeBrwTitle = "Kod kreskowy wagowy";

void KonfKodKreskowyWagowy_Brw();

}  // namespace kv::scan
