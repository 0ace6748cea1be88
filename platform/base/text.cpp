/*
 * Converts text between UTF-8 and CP1250, fills and reads fixed-size character fields, and trims
 * or cuts strings. Both directions go through Converter, which each thread opens on first use and
 * keeps. PutCString and GetCString build on these conversions: fields hold CP1250, while the
 * callers' side is UTF-8.
 */
#include "common/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kv {
namespace {

// One iconv descriptor per direction and thread: iconv state is not shareable.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Run(std::string_view in) {
    // Resets the state an earlier call may have left, since the descriptor is reused.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        // resize may move the buffer, so the write position is rebuilt from the number of bytes
        // already used.
        size_t used = out.size() - dstLeft;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
        continue;
      }
      // A character the target cannot hold, or a broken sequence: one '?' and go on.
      if (dstLeft == 0) continue;
      *dst++ = '?';
      --dstLeft;
      // Skipping the whole sequence gives one '?' for a three-byte character, not three.
      size_t skip = SequenceLength(static_cast<unsigned char>(*src));
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

  bool fromUtf8 = false;

 private:
  size_t SequenceLength(unsigned char lead) const {
    if (!fromUtf8) return 1;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  iconv_t cd_;
};

}  // namespace

std::string ToCp1250(std::string_view utf8) {
  thread_local Converter c("CP1250", "UTF-8");
  c.fromUtf8 = true;
  return c.Run(utf8);
}

std::string FromCp1250(std::string_view cp1250) {
  thread_local Converter c("UTF-8", "CP1250");
  return c.Run(cp1250);
}

void PutCString(char* field, std::size_t n, std::string_view utf8) {
  if (field == nullptr || n == 0) return;
  // Clearing the field and copying at most n - 1 bytes leaves a closing NUL. The cut is made in
  // CP1250, one byte per character, so it splits none.
  std::memset(field, 0, n);
  std::string cp = ToCp1250(utf8);
  std::size_t len = cp.size() < n - 1 ? cp.size() : n - 1;
  std::memcpy(field, cp.data(), len);
}

std::string GetCString(const char* field, std::size_t n) {
  if (field == nullptr) return {};
  std::size_t len = strnlen(field, n);
  return FromCp1250(std::string_view(field, len));
}

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsWhiteSpace(text[b])) ++b;
  while (e > b && IsWhiteSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// Takes off spaces only; tabs and line ends stay, unlike in Trim.
std::string TrimRight(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return std::string(text.substr(0, e));
}

std::string TrimBlanks(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return TrimRight(text.substr(b));
}

std::string CutUtf8(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    // Cuts where the character after the last wanted one begins, so no sequence is split: "żur"
    // with maxChars 1 keeps the two bytes of "ż".
    if (chars == maxChars) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

}  // namespace kv
