/*
 * Builds printouts line by line in a Roll, measured in characters so that a Polish letter takes
 * one column, and appends them to the printer's file. The Roll methods return the Roll so that
 * calls chain. Nothing reaches the file before Journal::Append, which opens it on first use.
 */
#include "platform/printer/sim/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "common/text.h"

namespace kv::printer {

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so "ŁĄ" counts 2 for its 4 bytes.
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
    // Runs at least once, so an empty text, or an empty line between two breaks, still takes a
    // line.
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
  // One column is kept for the space between the parts: a right part of 5 characters leaves 34 for
  // the left.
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

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

void Journal::Append(const Roll& roll) {
  if (fd_ < 0) fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot write the journal " + file_.string());
  std::string text;
  for (const std::string& line : roll.Lines()) text.append(line).push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd_, rest.data(), rest.size());
    // An interrupted write is tried again; a partial one goes on from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write the journal " + file_.string());
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace kv::printer
