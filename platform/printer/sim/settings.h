#pragma once
// Settings of the simulated printer: where its state lives, how fast it talks, and the faults
// it is told to show. Read from the environment and from the file "printer.conf" in the state
// folder (one key=value a line, '#' starts a comment); the environment wins.
//
//   KV_PRINTER_STATE      state folder (default ~/.local/share/korvel/printer)
//   KV_PRINTER_PACE_MS    pause between progress messages, ms (default 30); file key pace_ms
//   KV_PRINTER_FAULTS     faults as "key=value;key=value", same keys as the file:
//     bind_fail=1               every bind fails
//     fail=JOB:K                error at step K of job JOB
//     hang=JOB                  the job never ends until it is broken off
//     slow=JOB:MS               every step of the job takes MS longer
//     end_fail=1                ending a bill fails after its items were printed (paper out)
//     power_loss=1              power goes after a receipt is printed, before the answer
//     vat_records=N             a VAT read delivers N records
//     no_status=1               a status read never calls the status callback
//     card=declined|timeout     an online end of bill paid by card, or a card authorization, is declined
//                               or times out
//     fault=STEP:KIND[:N][:always]   a fault at one step of a receipt; the key may repeat
//     bind_hang_ms=MS           how long a hung bind waits before it fails (default 3000)
//   JOB is one of open_bill, print_item, end_bill, cancel_bill, print_bill, print_nofisc, report,
//   read_status, read_vat, pgm, todo, open_drawer, check_plu, or "any".
//   STEP of a fault is bind, open (job open_bill), item (a line of the bill, sent by open_bill
//   or print_item), end (end_bill), bill (print_bill), cancel (cancel_bill) or status
//   (read_status). KIND: lost (the step takes effect, then the answer is lost: the job ends
//   with "Brak odpowiedzi drukarki"), refuse (the step does nothing and the job ends with an
//   error), hang (the job waits before the step until it is broken off). N is the line number
//   of the bill for item, else the attempt of the step that fails; default 1. A fault strikes
//   once, and the next attempt of its step goes through; ":always" makes it strike at every
//   attempt from the Nth on. The attempts are counted in the state file, so "once" holds
//   across bindings and restarts; ForgetFaultCounts arms the faults afresh.
//   Devices created afresh take vat=23,8,5,0,-1,-2,-2,-2, np_letter=G, special_letter=F.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::printer {

enum class FaultStep { Bind, Open, Item, End, Bill, Cancel, Status };
enum class FaultKind { Lost, Refuse, Hang };

// One fault=STEP:KIND[:N][:always] setting.
struct StepFault {
  FaultStep step = FaultStep::End;
  FaultKind kind = FaultKind::Lost;
  int n = 1;
  bool always = false;
  std::string spec;  // the setting as written, normalised: the key of its attempt count
};
// nullopt when the text is no fault of the grammar.
std::optional<StepFault> ParseStepFault(std::string_view text);
const char* StepName(FaultStep step);

struct Faults {
  bool bindFails = false;
  std::string failJob;
  int failStep = 0;
  std::string hangJob;
  std::string slowJob;
  int slowMs = 0;
  bool endFails = false;
  bool powerLoss = false;
  int vatRecords = 1;
  bool noStatus = false;
  std::string card;  // "", "declined", "timeout"
  std::vector<StepFault> steps;
  int bindHangMs = 3000;

  bool Matches(const std::string& pattern, const std::string& job) const {
    return !pattern.empty() && (pattern == job || pattern == "any");
  }
};

struct Settings {
  std::filesystem::path stateDir;
  int paceMs = 30;
  Faults faults;
  std::array<double, 8> vat = {23, 8, 5, 0, -1, -2, -2, -2};
  char npLetter = 'G';
  char specialLetter = 'F';
};

// Adds fault=NAME lines to the settings file of a state folder for as long as it lives, the
// faults armed afresh; the file is put back as it was when it goes.
class ScopedFaults {
 public:
  ScopedFaults(std::filesystem::path stateDir, const std::vector<std::string>& faults);
  ~ScopedFaults();
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;

 private:
  std::filesystem::path file_;
  std::optional<std::string> before_;  // nullopt: there was no file
  bool written_ = false;
};

std::filesystem::path DefaultStateDir();
std::filesystem::path StateDirSetting();
// Reads the settings afresh (the file may change between jobs).
Settings LoadSettings();
Settings LoadSettings(const std::filesystem::path& stateDir);

}  // namespace kv::printer
