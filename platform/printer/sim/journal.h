#pragma once
// The paper roll of a simulated printer: 40 columns of text appended to a journal file.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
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

// The journal file of one printer, opened at its first printout and kept open: each printout
// goes out whole, in one write, when it is printed.
class Journal {
 public:
  explicit Journal(std::filesystem::path file) : file_(std::move(file)) {}
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::filesystem::path& File() const { return file_; }
  void Append(const Roll& roll);

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// Characters (not bytes) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

}  // namespace kv::printer
