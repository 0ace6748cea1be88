#pragma once
// Small text helpers of the runtime.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::runtime {

std::string AsciiLower(std::string_view text);
std::string TrimRight(std::string_view text);  // trailing blanks
std::string Trim(std::string_view text);       // blanks and tabs at both ends
// A number as the database prints it; 0 when it is none. A long takes the whole part.
double ParseDouble(std::string_view text);
int64_t ParseLong(std::string_view text);
// At most maxChars UTF-8 characters of the text.
std::string CutUtf8(std::string_view text, std::size_t maxChars);
bool EqualsNoCase(std::string_view a, std::string_view b);  // ASCII letters

}  // namespace kv::runtime
