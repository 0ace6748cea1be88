#pragma once
// Text comparisons of the host database: Polish, case-insensitive, accent-sensitive, trailing
// blanks ignored. ICU does the language work.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

struct UCollator;

namespace kv::sql {

// The collation: one instance per connection (an ICU collator is not shared across threads).
class KV_EXPORT HostCollator {
 public:
  HostCollator();
  ~HostCollator();
  HostCollator(const HostCollator&) = delete;
  HostCollator& operator=(const HostCollator&) = delete;

  bool Valid() const { return collator_ != nullptr; }
  int Compare(std::string_view a, std::string_view b) const;

 private:
  UCollator* collator_ = nullptr;
};

KV_EXPORT std::string UpperPl(std::string_view utf8);
KV_EXPORT std::string LowerPl(std::string_view utf8);

// Length in characters, trailing blanks not counted (the host's len).
KV_EXPORT size_t HostLength(std::string_view utf8);
// Splits into code points (bad bytes become U+FFFD).
KV_EXPORT std::vector<char32_t> CodePoints(std::string_view utf8);
KV_EXPORT std::string FromCodePoints(const char32_t* begin, const char32_t* end);
// Simple case folding of one code point: the host's case-insensitive equality.
KV_EXPORT char32_t FoldCase(char32_t c);

// A LIKE pattern with the host's wildcards: % any run, _ one character, [abc], [a-z], [^a];
// an escape character makes the next one literal. Matches case-insensitively; blanks at the
// end of the text do not count.
class KV_EXPORT LikePattern {
 public:
  struct Range { char32_t low, high; };
  struct Element {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    char32_t c = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  explicit LikePattern(std::string_view pattern, char32_t escape = 0);
  bool Matches(std::string_view text) const;
  // The pattern as read, case-folded: for a database that matches it in its own terms.
  const std::vector<Element>& Elements() const { return elements_; }

 private:
  bool MatchOne(const Element& e, char32_t folded) const;
  bool MatchFrom(std::string_view text) const;
  std::vector<Element> elements_;
};

}  // namespace kv::sql
