// Settings files as they may be found on disk. The host's settings file: a value written
// reads back, and rewriting the file for it changes no other value. The simulated printer's
// printer.conf: whatever it holds, the settings stay within their ranges and every fault
// read back is one the grammar reads again as itself.
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/temra.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/printer/sim/settings.h"

namespace {

using kv::fuzz::Check;

bool SameNameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void Write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The section and key names the text seems to hold, as a reader of the file would see them.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string section;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string line = kv::Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = kv::Trim(std::string_view(line).substr(1, line.size() - 2));
    } else if (const size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
      names.emplace_back(section, kv::Trim(std::string_view(line).substr(0, eq)));
    }
  }
  return names;
}

// One value a window keeps: a section and key of the program's own, a value of the input
// (one line, no blanks around it, as a reader gives it back).
void CheckHostSettings(const std::filesystem::path& dir, std::string_view text, std::string_view value) {
  const std::filesystem::path file = dir / "korvel.ini";
  Write(file, text);
  const auto names = NamesIn(text);
  std::map<std::pair<std::string, std::string>, std::string> before;
  {
    kv::IniClass ini;
    ini.Init(file.string());
    for (const auto& name : names) before[name] = ini.Fetch(name.first, name.second, "\x01");
  }
  std::string written = kv::Trim(value);
  for (char& c : written)
    if (c == '\n' || c == '\r') c = ' ';
  written = kv::Trim(written);
  {
    kv::IniClass ini;
    ini.Init(file.string());
    ini.Update("KvFuzz", "Wartosc", written);
    Check(ini.Fetch("KvFuzz", "Wartosc") == written, "a value written reads otherwise", written);
  }
  kv::IniClass again;
  again.Init(file.string());
  Check(again.Fetch("KvFuzz", "Wartosc") == written, "a value written reads otherwise from the file", written);
  for (const auto& [name, value] : before) {
    if (SameNameAscii(name.first, "KvFuzz")) continue;
    Check(again.Fetch(name.first, name.second, "\x01") == value, "the rewrite changed a value",
          name.first + "/" + name.second);
  }
}

void CheckPrinterSettings(const std::filesystem::path& dir, std::string_view text) {
  Write(dir / "printer.conf", text);
  const kv::printer::Settings s = kv::printer::LoadSettings(dir);
  Check(s.paceMs >= 0 && s.faults.vatRecords >= 0 && s.faults.bindHangMs >= 0, "a setting below zero");
  for (const auto& fault : s.faults.steps) {
    Check(fault.n >= 1, "a fault's attempt below one", fault.spec);
    const auto again = kv::printer::ParseStepFault(fault.spec);
    Check(again.has_value() && again->spec == fault.spec, "a fault does not read back", fault.spec);
  }
}

}  // namespace

// Input: the first byte chooses the file; for the host's file, the value to write, "\x01",
// then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::fuzz::TempDir dir("kvfuzz-settings");
  static const bool environment = [] {
    ::unsetenv("KV_PRINTER_FAULTS");
    ::unsetenv("KV_PRINTER_PACE_MS");
    return true;
  }();
  (void)environment;
  if (size > 8192) return -1;
  kv::fuzz::Input in(data, size);
  if (in.Byte() & 1) {
    CheckPrinterSettings(dir.path(), in.Rest());
  } else {
    const std::string_view value = in.Until('\x01');
    CheckHostSettings(dir.path(), in.Rest(), value);
  }
  return 0;
}
