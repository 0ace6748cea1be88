#pragma once
// Small text helpers of the runtime (trimming and cutting are in common/text.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::runtime {

std::string AsciiLower(std::string_view text);
// A number as the database prints it; 0 when it is none. A long takes the whole part.
double ParseDouble(std::string_view text);
int64_t ParseLong(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);  // ASCII letters

}  // namespace kv::runtime
