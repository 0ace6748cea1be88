#pragma once
// UTF-8 inside the code, code page 1250 in fixed-layout records: one converter both ways.
// Also the few text helpers every layer needs, so that each exists once (libkvbase).
#include <cstddef>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv {

// Converts UTF-8 to CP1250; a character CP1250 cannot hold becomes '?'.
KV_EXPORT std::string ToCp1250(std::string_view utf8);
// Converts CP1250 to UTF-8.
KV_EXPORT std::string FromCp1250(std::string_view cp1250);

// Fills a CSTRING(n) field: at most n - 1 bytes of CP1250, NUL-terminated, rest zeroed.
// Converts first, then cuts (CP1250 is one byte a character, so a cut is always whole).
KV_EXPORT void PutCString(char* field, std::size_t n, std::string_view utf8);
// Reads a CSTRING(n) field back as UTF-8; stops at the first NUL or after n bytes.
KV_EXPORT std::string GetCString(const char* field, std::size_t n);

template <std::size_t N>
void PutCString(char (&field)[N], std::string_view utf8) { PutCString(field, N, utf8); }
template <std::size_t N>
std::string GetCString(const char (&field)[N]) { return GetCString(field, N); }

// Without white space (blank, tab, CR, LF, VT, FF) at either end.
KV_EXPORT std::string Trim(std::string_view text);
// Without trailing blanks: the padding of the host's fixed-width texts, which its database
// ignores when it compares.
KV_EXPORT std::string TrimRight(std::string_view text);
// Without blanks at either end, line breaks and tabs kept: for texts whose lines are content.
KV_EXPORT std::string TrimBlanks(std::string_view text);
// At most maxChars characters of a UTF-8 text, cut before a whole character.
KV_EXPORT std::string CutUtf8(std::string_view text, std::size_t maxChars);

}  // namespace kv
