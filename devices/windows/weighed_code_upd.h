#pragma once
// KonfKodKreskowyWagowy_Upd, the form "Aktualizacja rekordu" of one weighted-barcode definition:
// a two-digit prefix and one of the four masks. Mode 0 adds (prefix 27 and the first mask to
// start with), mode 1 changes (the prefix stays). The answer is the prefix as two digits and
// the mask, or an empty text when the user cancelled.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::scan {

inline constexpr const char* kWeighedCodeMasks = "TTTTVWWWWWK|TTTTTWWWWWK|TTTTVCCCCCK|TTTTTCCCCCK";
inline constexpr int32_t kAddDefinition = 0;
inline constexpr int32_t kChangeDefinition = 1;

std::string KonfKodKreskowyWagowy_Upd(std::string_view structure, int32_t mode);

// The structure text of a prefix and a mask: the prefix as two digits, cut to 20 characters.
std::string WeighedCodeStructure(int64_t prefix, std::string_view mask);

}  // namespace kv::scan
