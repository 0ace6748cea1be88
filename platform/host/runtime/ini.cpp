// The settings object over an INI file: [section] lines and key=value lines; section and key
// names compare without regard to case; comments and blank lines survive a rewrite.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "common/temra.h"
#include "common/text.h"
#include "platform/host/runtime/text_util.h"

namespace kv {
namespace {

struct Line {
  std::string key;  // empty: a comment or blank line kept as it stands
  std::string value;
  std::string raw;
};

struct Section {
  std::string name;  // empty: the lines before the first section
  std::vector<Line> lines;
};

constexpr const char* kPositionKeys[4] = {"XPos", "YPos", "Width", "Height"};

std::vector<Section> Parse(std::istream& in) {
  std::vector<Section> sections(1);
  std::string raw;
  while (std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({Trim(std::string_view(line).substr(1, line.size() - 2)), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || eq == std::string::npos) {
      sections.back().lines.push_back({{}, {}, raw});
      continue;
    }
    sections.back().lines.push_back(
        {Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1)), {}});
  }
  return sections;
}

// The first section holds the lines before any header. Every other section keeps its header,
// an empty "[]" too: without it its keys would move into the section above.
std::string Render(const std::vector<Section>& sections) {
  std::string out;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += "[" + sections[i].name + "]\n";
    for (const Line& line : sections[i].lines)
      out += line.key.empty() ? line.raw + "\n" : line.key + "=" + line.value + "\n";
  }
  return out;
}

bool ParseInt(std::string_view text, int& value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

struct IniClass::Impl {
  mutable std::mutex mutex;
  std::string path;
  std::vector<Section> sections;

  Section* FindSection(std::string_view name) {
    for (Section& s : sections) {
      if (!s.name.empty() && runtime::EqualsNoCase(s.name, name)) return &s;
    }
    return nullptr;
  }
  const Section* FindSection(std::string_view name) const {
    return const_cast<Impl*>(this)->FindSection(name);
  }
  static Line* FindKey(Section& section, std::string_view key) {
    for (Line& line : section.lines) {
      if (!line.key.empty() && runtime::EqualsNoCase(line.key, key)) return &line;
    }
    return nullptr;
  }
  std::optional<std::string> Get(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    Line* line = FindKey(const_cast<Section&>(*s), key);
    if (!line) return std::nullopt;
    return line->value;
  }
  void Put(std::string_view section, std::string_view key, std::string_view rawValue) {
    // A value is one line of the file.
    std::string value(rawValue);
    for (char& c : value) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    Section* s = FindSection(section);
    if (!s) {
      sections.push_back({std::string(section), {}});
      s = &sections.back();
    }
    if (Line* line = FindKey(*s, key)) {
      line->value = value;
    } else {
      // New keys go after the section's last key, before trailing blank lines.
      auto at = s->lines.end();
      while (at != s->lines.begin() && std::prev(at)->key.empty()) --at;
      s->lines.insert(at, {std::string(key), value, {}});
    }
  }
  // Writes the whole file through a temporary one, so a crash never leaves half a file.
  void Save() const {
    if (path.empty()) return;
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) return;
      out << Render(sections);
      if (!out.flush()) return;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
  }
};

IniClass::IniClass() : impl_(std::make_unique<Impl>()) {}
IniClass::~IniClass() = default;

void IniClass::Init(std::string_view path) {
  std::lock_guard lock(impl_->mutex);
  impl_->path = std::string(path);
  impl_->sections.assign(1, Section{});
  std::ifstream in(impl_->path, std::ios::binary);
  if (in) impl_->sections = Parse(in);
}

void IniClass::Kill() {
  std::lock_guard lock(impl_->mutex);
  impl_->path.clear();
  impl_->sections.assign(1, Section{});
}

std::string IniClass::Path() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->path;
}

std::string IniClass::Fetch(std::string_view section, std::string_view key, std::string_view fallback) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->Get(section, key).value_or(std::string(fallback));
}

void IniClass::Update(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(impl_->mutex);
  impl_->Put(section, key, value);
  impl_->Save();
}

bool IniClass::FetchPosition(std::string_view procedure, int& x, int& y, int& w, int& h) const {
  std::lock_guard lock(impl_->mutex);
  int values[4];
  for (int i = 0; i < 4; ++i) {
    std::optional<std::string> text = impl_->Get(procedure, kPositionKeys[i]);
    if (!text || !ParseInt(*text, values[i])) return false;
  }
  x = values[0];
  y = values[1];
  w = values[2];
  h = values[3];
  return true;
}

void IniClass::StorePosition(std::string_view procedure, int x, int y, int w, int h) {
  std::lock_guard lock(impl_->mutex);
  const int values[4] = {x, y, w, h};
  for (int i = 0; i < 4; ++i) impl_->Put(procedure, kPositionKeys[i], std::to_string(values[i]));
  impl_->Save();
}

}  // namespace kv
