#pragma once
// The paper roll of a simulated printer: 40 columns of text appended to a journal file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::printer {

inline constexpr int kRollWidth = 40;

// Builds the lines of one printout; texts are UTF-8, widths count characters.
class Roll {
 public:
  Roll& Center(std::string_view text);
  Roll& Left(std::string_view text);  // wrapped at the roll's width
  Roll& Pair(std::string_view left, std::string_view right);  // right-aligned right part
  Roll& Rule(char c = '-');
  Roll& Blank();
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Appends lines to the journal file and flushes them at once.
void AppendJournal(const std::filesystem::path& file, const Roll& roll);

// Characters (not bytes) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

}  // namespace kv::printer
