/*
 * Compares, case-maps, measures and pattern-matches UTF-8 text through ICU with Polish rules,
 * ignoring trailing blanks in comparison, length and, as a second try, matching. Text without
 * bytes above 0x7F takes shortcuts in case mapping and length, where one byte is one character. A
 * pattern is parsed once into case-folded elements, and matching then decodes and folds the text
 * as it goes, so both sides must use the same folding. Broken UTF-8 doesn't stop decoding but
 * reads as U+FFFD.
 */
#include "platform/host/sql/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kv::sql {
namespace {

// A view, not kv::TrimRight: the collation runs this on every comparison, where a copy costs.
std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Reads the code point at i and advances i; U+FFFD for a broken sequence.
char32_t Next(std::string_view s, size_t& i) {
  // U8_NEXT moves the position even over a broken sequence, so loops that call this end. The
  // caller must ensure i is below the size.
  UChar32 c = 0;
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(pos);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// One case map per thread: ICU case maps are not shared across threads.
UCaseMap* PolishCaseMap() {
  struct Holder {
    UCaseMap* map = nullptr;
    Holder() {
      UErrorCode status = U_ZERO_ERROR;
      map = ucasemap_open("pl", 0, &status);
      if (U_FAILURE(status)) map = nullptr;
    }
    ~Holder() {
      if (map) ucasemap_close(map);
    }
  };
  // Opened at the thread's first use and closed when the thread ends. A failed open leaves null
  // for the rest of the thread, and isn't retried.
  thread_local Holder holder;
  return holder.map;
}

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string MapCase(std::string_view utf8, CaseFunction map, int (*ascii)(int)) {
  std::string out(utf8);
  if (IsAscii(utf8)) {
    for (char& c : out) c = static_cast<char>(ascii(static_cast<unsigned char>(c)));
    return out;
  }
  UCaseMap* csm = PolishCaseMap();
  if (!csm) return out;
  UErrorCode status = U_ZERO_ERROR;
  // Case mapping can lengthen text. Ten U+0390 are 20 bytes and get a 36-byte buffer, but their
  // uppercase needs 60: the first pass overflows and returns 60, and the second fits exactly.
  out.resize(utf8.size() + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU functions do nothing when handed a failed status, so the overflow must be cleared before
    // the second pass.
    status = U_ZERO_ERROR;
    int32_t n = map(csm, out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                    static_cast<int32_t>(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(n));
      continue;
    }
    if (U_FAILURE(status)) return std::string(utf8);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::string(utf8);
}

int AsciiUpper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

HostCollator::HostCollator() {
  UErrorCode status = U_ZERO_ERROR;
  collator_ = ucol_open("pl", &status);
  if (U_FAILURE(status)) {
    collator_ = nullptr;
    return;
  }
  // Secondary: letters with diacritics differ from their base letters, case does not.
  ucol_setStrength(collator_, UCOL_SECONDARY);
}

HostCollator::~HostCollator() {
  if (collator_) ucol_close(collator_);
}

int HostCollator::Compare(std::string_view a, std::string_view b) const {
  a = TrimTrailingBlanks(a);
  b = TrimTrailingBlanks(b);
  if (a == b) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()),
                                        b.data(), static_cast<int32_t>(b.size()), &status);
  // Byte order stands in when ICU fails; equal texts have already returned, so 0 isn't needed
  // here.
  if (U_FAILURE(status)) return a < b ? -1 : 1;
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string UpperPl(std::string_view utf8) { return MapCase(utf8, ucasemap_utf8ToUpper, AsciiUpper); }
std::string LowerPl(std::string_view utf8) { return MapCase(utf8, ucasemap_utf8ToLower, AsciiLower); }

// Counts code points, not bytes: "żó " is 5 bytes, 4 after trimming, and gives 2.
size_t HostLength(std::string_view utf8) {
  utf8 = TrimTrailingBlanks(utf8);
  if (IsAscii(utf8)) return utf8.size();
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++n) Next(utf8, i);
  return n;
}

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out.push_back(Next(utf8, i));
  return out;
}

std::string FromCodePoints(const char32_t* begin, const char32_t* end) {
  std::string out;
  out.reserve(static_cast<size_t>(end - begin));
  for (const char32_t* p = begin; p != end; ++p) {
    char buf[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(*p), error);
    // Values that UTF-8 can't encode, such as surrogates, are dropped.
    if (!error) out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Simple folding maps one code point to exactly one, so "ß" stays a single character and `_` and
// sets keep matching one position.
char32_t FoldCase(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<int>(c)));
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

LikePattern::LikePattern(std::string_view pattern, char32_t escape) {
  std::vector<char32_t> p = CodePoints(pattern);
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    Element e;
    e.kind = Element::Literal;
    // An escape of 0 means there is none. As the pattern's last character, the escape has nothing
    // to quote and is read like any other character.
    if (escape != 0 && c == escape && i + 1 < p.size()) {
      e.c = FoldCase(p[++i]);
    } else if (c == '%') {
      if (!elements_.empty() && elements_.back().kind == Element::AnyRun) continue;
      e.kind = Element::AnyRun;
    } else if (c == '_') {
      e.kind = Element::AnyOne;
    } else if (c == '[') {
      // Finds the closing bracket before reading members. In "[]a]" the scan skips index 1 and
      // stops at 3, giving a set of ']' and 'a'.
      size_t close = i + 1;
      if (close < p.size() && p[close] == '^') ++close;
      if (close < p.size()) ++close;  // a ']' right after '[' or '[^' is a member
      while (close < p.size() && p[close] != ']') ++close;
      if (close >= p.size()) {
        // Without a closing bracket, '[' stands for itself and the characters after it are parsed
        // as ordinary pattern.
        e.c = '[';
      } else {
        e.kind = Element::Set;
        size_t j = i + 1;
        if (p[j] == '^' && j + 1 < close) {
          e.negated = true;
          ++j;
        }
        for (; j < close; ++j) {
          char32_t low = FoldCase(p[j]);
          char32_t high = low;
          // A '-' makes a range only with a member on both sides: "[a-c]" is one range, while
          // "[a-]" holds 'a' and '-'.
          if (j + 2 < close && p[j + 1] == '-') {
            high = FoldCase(p[j + 2]);
            j += 2;
          }
          e.ranges.push_back({low, high});
        }
        i = close;
      }
    } else {
      e.c = FoldCase(c);
    }
    elements_.push_back(std::move(e));
  }
}

// Expects a character already folded, as the elements are. AnyRun never matches here because
// MatchFrom consumes it first.
bool LikePattern::MatchOne(const Element& e, char32_t folded) const {
  switch (e.kind) {
    case Element::Literal: return e.c == folded;
    case Element::AnyOne: return true;
    case Element::Set: {
      bool in = false;
      for (const Range& r : e.ranges) in |= (folded >= r.low && folded <= r.high);
      return in != e.negated;
    }
    case Element::AnyRun: break;
  }
  return false;
}

// Two-cursor matching: on a mismatch go back to the last % and let it take one more
// character.
bool LikePattern::MatchFrom(std::string_view text) const {
  // For "%ab" on "aab", the first 'a' matches but 'b' fails on the second, so % takes one
  // character and the retry from index 1 succeeds. Going back to the latest % is enough, since a
  // longer run for an earlier one can't reach anything more.
  size_t pe = 0, ti = 0;
  size_t starElement = SIZE_MAX, starText = 0;
  while (ti < text.size() || pe < elements_.size()) {
    if (pe < elements_.size()) {
      const Element& e = elements_[pe];
      if (e.kind == Element::AnyRun) {
        starElement = pe++;
        starText = ti;
        continue;
      }
      if (ti < text.size()) {
        size_t next = ti;
        char32_t c = FoldCase(Next(text, next));
        if (MatchOne(e, c)) {
          ++pe;
          ti = next;
          continue;
        }
      }
    }
    // Also reached when the pattern is used up but text remains, or the reverse. It fails if there
    // was no %, or if the last one has already taken the whole text.
    if (starElement == SIZE_MAX || starText >= text.size()) return false;
    Next(text, starText);
    pe = starElement + 1;
    ti = starText;
  }
  return true;
}

bool LikePattern::Matches(std::string_view text) const {
  // The full text goes first because the pattern may need its blanks: "ab " matches "ab_" only
  // untrimmed, while "ab " matches "ab" only trimmed.
  if (MatchFrom(text)) return true;
  std::string_view trimmed = TrimTrailingBlanks(text);
  return trimmed.size() != text.size() && MatchFrom(trimmed);
}

}  // namespace kv::sql
