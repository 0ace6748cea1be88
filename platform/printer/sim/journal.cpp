#include "platform/printer/sim/journal.h"

#include <fstream>
#include <stdexcept>

#include "common/text.h"

namespace kv::printer {

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Roll& Roll::Center(std::string_view text) {
  std::string t = CutUtf8(text, kRollWidth);
  size_t pad = (kRollWidth - Utf8Length(t)) / 2;
  lines_.push_back(std::string(pad, ' ') + t);
  return *this;
}

Roll& Roll::Left(std::string_view text) {
  // CR LF inside a text starts a new line, as it does on the paper.
  size_t start = 0;
  do {
    size_t end = text.find_first_of("\r\n", start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    do {
      std::string piece = CutUtf8(part, kRollWidth);
      lines_.push_back(piece);
      part.remove_prefix(piece.size());
    } while (!part.empty());
    if (end == std::string_view::npos) break;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  } while (start < text.size());
  return *this;
}

Roll& Roll::Pair(std::string_view left, std::string_view right) {
  size_t r = Utf8Length(right);
  size_t room = r + 1 < kRollWidth ? kRollWidth - r - 1 : 0;
  std::string l = CutUtf8(left, room);
  size_t gap = kRollWidth - Utf8Length(l) - r;
  lines_.push_back(l + std::string(gap > 0 ? gap : 1, ' ') + std::string(right));
  return *this;
}

Roll& Roll::Rule(char c) {
  lines_.push_back(std::string(kRollWidth, c));
  return *this;
}

Roll& Roll::Blank() {
  lines_.emplace_back();
  return *this;
}

void AppendJournal(const std::filesystem::path& file, const Roll& roll) {
  std::ofstream out(file, std::ios::app);
  if (!out) throw std::runtime_error("cannot write the journal " + file.string());
  for (const std::string& line : roll.Lines()) out << line << '\n';
  out.flush();
}

}  // namespace kv::printer
