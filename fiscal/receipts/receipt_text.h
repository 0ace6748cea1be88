#pragma once
// Small text steps of the receipt code: blanks off the ends, a UTF-8 text cut to whole
// characters, a prefix test. Header-only, internal to the receipts.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::receipt {

inline std::string_view ClipRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return ClipRight(text);
}

// The first n characters of a UTF-8 text.
inline std::string FirstChars(std::string_view text, std::size_t n) {
  std::size_t bytes = 0;
  for (std::size_t chars = 0; bytes < text.size() && chars < n; ++chars) {
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  return std::string(text.substr(0, bytes));
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace kv::receipt
