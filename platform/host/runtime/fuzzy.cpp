// The fuzzy matcher: how well a text matches a query, 0..100.
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "common/temra.h"

namespace kv {
namespace {

using Chars = std::vector<UChar32>;

// Rates a text against a query. Match turns both into code points, case-folded when option 1 is
// set, then either compares them whole with Score or, with option 2, splits them with Words and
// averages the results of the query words. Working on code points keeps a character stored as a
// surrogate pair from counting as two.
Chars ToChars(std::string_view utf8, bool fold) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  if (fold) text.foldCase();
  Chars chars;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) chars.push_back(text.char32At(i));
  return chars;
}

bool IsBlank(UChar32 c) { return c == ' ' || c == '\t' || c == ',' || c == '.' || c == ';' || c == '-'; }

std::vector<Chars> Words(const Chars& chars) {
  std::vector<Chars> words(1);
  for (UChar32 c : chars) {
    if (IsBlank(c)) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// Length of the longest common subsequence.
std::size_t Common(const Chars& a, const Chars& b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (UChar32 x : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // row[j] is about to be overwritten, but the next column needs its old value as the
      // diagonal.
      std::size_t above = row[j];
      row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

int Score(const Chars& query, const Chars& text) {
  if (query.empty()) return 100;
  if (text.empty()) return 0;
  if (query == text) return 100;
  // Containment gives 80 to 98, more the larger the query's share of the text: 2 characters found
  // in a text of 4 give 80 + 38 / 4 = 89.
  if (std::search(text.begin(), text.end(), query.begin(), query.end()) != text.end()) {
    return 80 + static_cast<int>(19 * query.size() / text.size());
  }
  // At most 79, so it stays below containment: abc against axc shares 2 of 3, giving 158 / 3 = 52.
  return static_cast<int>(79 * Common(query, text) / query.size());
}

}  // namespace

int FuzzyClass::Match(std::string_view query, std::string_view text) const {
  const bool fold = Option(1) != 0;
  const Chars q = ToChars(query, fold);
  const Chars t = ToChars(text, fold);
  if (Option(2) == 0) return Score(q, t);
  // Whole words: each query word scores against its best text word.
  const std::vector<Chars> queryWords = Words(q);
  const std::vector<Chars> textWords = Words(t);
  // A query of separators alone has no words, and the division below would be by zero.
  if (queryWords.empty()) return 100;
  int total = 0;
  for (const Chars& word : queryWords) {
    int best = 0;
    for (const Chars& candidate : textWords) best = std::max(best, word == candidate ? 100 : 0);
    total += best;
  }
  return total / static_cast<int>(queryWords.size());
}

}  // namespace kv
