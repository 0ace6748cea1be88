/*
 * Turns what a run left behind into output: the session's windows and boxes, the text added to the
 * printer journals, and rows of named fields as TSV or JSON. JournalWatch works by difference, so
 * it must be constructed before the printing and asked afterwards. RowPrinter writes each row at
 * once and keeps just the row count and the last header, which is why JSON output needs a closing
 * Finish.
 */
#include "host/host_output.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/krvrun.h"

namespace kv::host {
namespace fs = std::filesystem;

namespace {

std::uintmax_t FileSize(const fs::path& file) {
  std::error_code ec;
  // An unreadable or vanished file counts as empty, so a later look at it starts from its
  // beginning.
  const std::uintmax_t size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// A value on a TSV line: tabs and line breaks would split it.
std::string TsvValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace

void TellWindowsAndBoxes(const tk::Session& session, std::ostream& out) {
  out << "== Windows opened:";
  bool any = false;
  // Tooltip records that did not register are passed over, and `any` decides between the
  // separator, the line end and "none".
  for (const tk::TooltipRecord& t : session.Tooltips())
    if (t.registered) {
      out << (any ? ", " : " ") << t.window;
      any = true;
    }
  out << (any ? "\n" : " none\n");
  out << "== Message boxes:" << (session.Boxes().empty() ? " none" : "") << "\n";
  for (const tk::BoxRecord& b : session.Boxes()) out << "   " << b.title << ": " << b.text << "\n";
}

std::vector<std::string> WarningsMet(const tk::Session& session) {
  std::vector<std::string> texts;
  for (const tk::BoxRecord& b : session.Boxes())
    if (b.title == kWarningTitle) texts.push_back(b.text);
  return texts;
}

JournalWatch::JournalWatch(fs::path dir) : dir_(std::move(dir)) {
  for (const fs::path& file : Journals()) sizes_[file] = FileSize(file);
}

std::string JournalWatch::Appended() const {
  std::string text;
  for (const fs::path& file : Journals()) {
    auto it = sizes_.find(file);
    // A journal that held 1200 bytes at the start and holds 1500 now yields its last 300; one that
    // did not exist then is read whole.
    const std::uintmax_t from = it == sizes_.end() ? 0 : it->second;
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

std::vector<fs::path> JournalWatch::Journals() const {
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing folder sets `ec` and gives an empty list. The order of several journals is whatever
  // the directory iteration yields.
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("journal-", 0) == 0) files.push_back(entry.path());
  }
  return files;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void RowPrinter::Row(const Fields& fields) {
  if (format_ == OutputFormat::Json) {
    // The first row opens the array and later ones begin with the comma, so no row needs to know
    // whether another follows.
    out_ << (rows_ == 0 ? "[\n  {" : ",\n  {");
    for (std::size_t i = 0; i < fields.size(); ++i)
      out_ << (i ? ", " : "") << JsonText(fields[i].first) << ": " << JsonText(fields[i].second);
    out_ << "}";
  } else {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.first);
    // The header is written again whenever the field names differ from those of the row before, so
    // rows of different shapes can follow one another in one output.
    if (names != header_) {
      header_ = names;
      for (std::size_t i = 0; i < names.size(); ++i) out_ << (i ? "\t" : "") << names[i];
      out_ << "\n";
    }
    for (std::size_t i = 0; i < fields.size(); ++i) out_ << (i ? "\t" : "") << TsvValue(fields[i].second);
    out_ << "\n";
  }
  ++rows_;
}

void RowPrinter::Finish() {
  // Without rows the opening bracket was not written, hence the complete empty array.
  if (format_ == OutputFormat::Json) out_ << (rows_ == 0 ? "[]\n" : "\n]\n");
}

}  // namespace kv::host
