/*
 * Builds Settings in layers: the defaults, then printer.conf, then the environment, all through
 * the same key parser, so a later single value replaces an earlier one. Unknown keys and malformed
 * faults are skipped without an error. ScopedFaults works on the same file from the other side: it
 * appends fault lines, which take effect at the next LoadSettings, and restores the content in its
 * destructor.
 */
#include "platform/printer/sim/settings.h"

#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "platform/printer/sim/fault_counts.h"

namespace kv::printer {
namespace {

// std::stoi reads a leading number, so "30ms" gives 30; "abc" or a number too large for int gives
// the fallback.
int ToInt(const std::string& s, int fallback) {
  try {
    return std::stoi(s);
  } catch (...) {
    return fallback;
  }
}

// "JOB:N" into its two halves.
std::pair<std::string, int> JobAndNumber(const std::string& value) {
  // "print_bill:3" gives {"print_bill", 3}; without a colon the number is 0.
  size_t colon = value.find(':');
  if (colon == std::string::npos) return {value, 0};
  return {Trim(value.substr(0, colon)), ToInt(Trim(value.substr(colon + 1)), 0)};
}

// Matches the whole name, case included; comparing through string_view compares the text, not the
// pointers.
template <class E, size_t N>
std::optional<E> Lookup(const std::pair<const char*, E> (&table)[N], std::string_view name) {
  for (const auto& [key, value] : table)
    if (name == key) return value;
  return std::nullopt;
}

// Read in both directions, by ParseStepFault and StepName. A new FaultStep needs a row here, or it
// cannot be configured and its name comes out as "?".
constexpr std::pair<const char*, FaultStep> kSteps[] = {
    {"bind", FaultStep::Bind}, {"open", FaultStep::Open},     {"item", FaultStep::Item},     {"end", FaultStep::End},
    {"bill", FaultStep::Bill}, {"cancel", FaultStep::Cancel}, {"status", FaultStep::Status}};
constexpr std::pair<const char*, FaultKind> kKinds[] = {
    {"lost", FaultKind::Lost}, {"refuse", FaultKind::Refuse}, {"hang", FaultKind::Hang}};

// A flag is on only for "1" and any other value turns it off, so power_loss=0 in the environment
// cancels power_loss=1 from the file.
void Apply(Settings& s, const std::string& key, const std::string& value) {
  if (key == "pace_ms") s.paceMs = std::max(0, ToInt(value, s.paceMs));
  else if (key == "bind_fail") s.faults.bindFails = value == "1";
  else if (key == "fail") std::tie(s.faults.failJob, s.faults.failStep) = JobAndNumber(value);
  else if (key == "hang") s.faults.hangJob = value;
  else if (key == "slow") std::tie(s.faults.slowJob, s.faults.slowMs) = JobAndNumber(value);
  else if (key == "end_fail") s.faults.endFails = value == "1";
  else if (key == "power_loss") s.faults.powerLoss = value == "1";
  else if (key == "vat_records") s.faults.vatRecords = std::max(0, ToInt(value, 1));
  else if (key == "no_status") s.faults.noStatus = value == "1";
  else if (key == "card") s.faults.card = value;
  else if (key == "fault") {
    // Faults add up: those from the environment join those from the file instead of replacing
    // them.
    if (auto fault = ParseStepFault(value)) s.faults.steps.push_back(*fault);
  } else if (key == "bind_hang_ms") s.faults.bindHangMs = std::max(0, ToInt(value, s.faults.bindHangMs));
  else if (key == "np_letter" && value.size() == 1) s.npLetter = value[0];
  else if (key == "special_letter" && value.size() == 1) s.specialLetter = value[0];
  else if (key == "vat") {
    std::stringstream in(value);
    std::string part;
    // Fills by position: "22,x,6" sets slots 0 and 2 and keeps slot 1, since a part that is no
    // number is skipped but still counts. Slots past the end of the list keep their values, and a
    // ninth value is never read.
    for (size_t i = 0; i < s.vat.size() && std::getline(in, part, ','); ++i) {
      try {
        s.vat[i] = std::stod(Trim(part));
      } catch (...) {
      }
    }
  }
}

void ApplyPairs(Settings& s, const std::string& text, char separator) {
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line, separator)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so a value may itself contain one.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    Apply(s, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

}  // namespace

// STEP:KIND[:N][:always], blanks around each part allowed; N a positive whole number.
std::optional<StepFault> ParseStepFault(std::string_view text) {
  std::vector<std::string> parts;
  std::stringstream in{std::string(text)};
  for (std::string part; std::getline(in, part, ':');) parts.push_back(Trim(part));
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  StepFault fault;
  auto step = Lookup(kSteps, parts[0]);
  auto kind = Lookup(kKinds, parts[1]);
  if (!step || !kind) return std::nullopt;
  fault.step = *step;
  fault.kind = *kind;
  // N is accepted only in third place and "always" only once: "end:lost:always" is valid with n =
  // 1, "end:lost:always:2" is not.
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == "always" && !fault.always) {
      fault.always = true;
    } else if (i == 2 && !parts[i].empty() && parts[i].find_first_not_of("0123456789") == std::string::npos) {
      fault.n = ToInt(parts[i], 0);
      // Also catches a number too large for int, which ToInt turned into 0.
      if (fault.n < 1) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Different spellings of one fault get one key: " end : lost " and "end:lost:1" both become
  // "end:lost:1" and so share their attempt count.
  fault.spec = fmt::format("{}:{}:{}{}", parts[0], parts[1], fault.n, fault.always ? ":always" : "");
  return fault;
}

const char* StepName(FaultStep step) {
  for (const auto& [key, value] : kSteps)
    if (value == step) return key;
  return "?";
}

ScopedFaults::ScopedFaults(std::filesystem::path stateDir, const std::vector<std::string>& faults)
    : file_(stateDir / "printer.conf") {
  // written_ stays false, so the destructor leaves the file alone.
  if (faults.empty()) return;
  std::filesystem::create_directories(stateDir);
  std::string text;
  if (std::ifstream in(file_); in) {
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    before_ = text;
  }
  // Without this newline the first fault would be glued to an unfinished last line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const std::string& fault : faults) text += "fault=" + fault + "\n";
  std::ofstream out(file_, std::ios::trunc);
  out << text;
  written_ = static_cast<bool>(out);
  // A one-time fault that struck earlier would otherwise count as spent.
  ForgetFaultCounts(stateDir);
}

ScopedFaults::~ScopedFaults() {
  if (!written_) return;
  std::error_code ec;
  // An empty file that existed is held as an empty string and written back; only a file that was
  // absent is removed.
  if (!before_) {
    std::filesystem::remove(file_, ec);
    return;
  }
  std::ofstream out(file_, std::ios::trunc);
  out << *before_;
}

// An empty variable counts as unset; with neither variable the folder lies below /tmp.
std::filesystem::path DefaultStateDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::filesystem::path(data) / "korvel" / "printer";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "korvel" / "printer";
}

std::filesystem::path StateDirSetting() {
  const char* dir = std::getenv("KV_PRINTER_STATE");
  return dir && *dir ? std::filesystem::path(dir) : DefaultStateDir();
}

Settings LoadSettings() { return LoadSettings(StateDirSetting()); }

Settings LoadSettings(const std::filesystem::path& stateDir) {
  Settings s;
  s.stateDir = stateDir;
  std::ifstream file(stateDir / "printer.conf");
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    ApplyPairs(s, text.str(), '\n');
  }
  // Goes through Apply, so "-5" becomes 0 here too. The faults come last and take the same keys,
  // so a pace_ms among them wins.
  if (const char* pace = std::getenv("KV_PRINTER_PACE_MS"); pace && *pace) Apply(s, "pace_ms", pace);
  if (const char* faults = std::getenv("KV_PRINTER_FAULTS"); faults && *faults) ApplyPairs(s, faults, ';');
  return s;
}

}  // namespace kv::printer
