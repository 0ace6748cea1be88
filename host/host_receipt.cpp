#include "host/host_receipt.h"
#include "host/ui.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "platform/printer/sim/settings.h"
#include "platform/toolkit/session.h"

namespace kv::host {
namespace fs = std::filesystem;

namespace {

// libkvfprn.so as the host loads it: after the globals are set, found beside this program.
// It stays loaded until the process ends.
class FiscalLibrary {
 public:
  using InitFn = void (*)(ErrorClass*, IniClass*);
  using KillFn = void (*)();
  using PrintFn = int32_t (*)(int32_t, int32_t);

  bool Load(std::string& error) {
    handle_ = LoadBesideProgram("libkvfprn.so", error);
    if (!handle_) return false;
    init = reinterpret_cast<InitFn>(dlsym(handle_, "KVFPRN:INIT"));
    kill = reinterpret_cast<KillFn>(dlsym(handle_, "KVFPRN:KILL"));
    print = reinterpret_cast<PrintFn>(dlsym(handle_, "XPRINTFISCALBILL"));
    if (init && kill && print) return true;
    error = "libkvfprn.so lacks its entry points";
    return false;
  }

  InitFn init = nullptr;
  KillFn kill = nullptr;
  PrintFn print = nullptr;

 private:
  void* handle_ = nullptr;
};

std::string DocumentField(const std::string& column, int32_t id) {
  std::string value;
  if (EXECSQL("select " + column + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id)) == 0 &&
      NextSqlRow())
    value = std::string(VAX().Column(1));
  CLOSESQL();
  return value;
}

void SetWorkstation(const std::string& computerName) {
  if (computerName.empty())
    ::unsetenv("CLIENTNAME");
  else
    ::setenv("CLIENTNAME", computerName.c_str(), 1);
}

tk::Script CashierScript(const std::string& file) {
  return file.empty() ? tk::Script::Parse(kDefaultCashier) : tk::Script::Load(file);
}

}  // namespace

void AddFaultOption(CLI::App& command, std::vector<std::string>& faults) {
  auto grammar = [](std::string& name) -> std::string {
    return printer::ParseStepFault(name) ? "" : "not a printer fault: " + name;
  };
  command.add_option("--fault", faults,
                   "A printer fault for this run, to watch the recovery (repeatable): STEP:KIND[:N][:always], STEP "
                   "bind|open|item|end|bill|cancel|status, KIND lost|refuse|hang, N the line or the attempt; "
                   "e.g. --fault end:lost")
      ->check(CLI::Validator(grammar, "FAULT"))
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::string PrinterStateFor(const std::string& dbPath) {
  if (const char* state = std::getenv("KV_PRINTER_STATE"); state && *state) return state;
  const fs::path db = fs::absolute(dbPath);
  return (db.parent_path() / "printer").string();
}

int RunReceipt(const std::string& dbPath, const ReceiptRun& run, std::ostream& out, std::ostream& err) {
  WindowsShown windows;
  std::string uiError;
  if (!windows.Open(run.ui, uiError)) {
    err << uiError << "\n";
    return 1;
  }
  tk::Script script;
  try {
    // On real windows the cashier answers them; a script still drives them when given.
    if (!windows.Real() || !run.scriptFile.empty()) script = CashierScript(run.scriptFile);
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 2;
  }
  SetWorkstation(run.computerName);
  ::setenv("KV_PRINTER_STATE", run.printerState.c_str(), 1);
  std::error_code ec;
  fs::create_directories(run.printerState, ec);
  const printer::ScopedFaults faults(run.printerState, run.faults);

  HostGlobals globals = HostGlobalsFor(dbPath);
  globals.ID_FIRMY = run.company;
  globals.ID_MAGAZYNU = run.warehouse;
  globals.ID_UZYTKOWNIKA = run.user;
  globals.TOOLTIPTYPE = 2;  // every window registers while it is open: the windows met
  OpenHost(dbPath, &globals);

  FiscalLibrary library;
  std::string error;
  if (!library.Load(error)) {
    err << "Cannot load libkvfprn.so: " << error << "\n";
    CloseHost();
    return 2;
  }
  ErrorClass hostError;
  IniClass hostIni;
  hostIni.Init(globals.PATH_INI);

  // Nobody watches the windows of a text run: their timers need not wait for the wall clock.
  // On real windows the real clock runs, and no idle limit fails a window a person answers.
  tk::TestClock clock;
  if (!windows.Real()) tk::SetClock(&clock);
  struct ClockReset {
    ~ClockReset() { tk::SetClock(nullptr); }
  } clockReset;
  tk::Session session(std::move(script));
  session.SetIdleLimit(windows.Real() ? std::chrono::hours(24) : std::chrono::seconds(10));
  // The boxes a printer fault brings are answered with their default button (a question's
  // default is the careful "Nie"), so the recovery can be watched without a script for it.
  if (!run.faults.empty() && run.scriptFile.empty()) session.SetAnswersUnscriptedBoxes(true);
  session.OnFailure([&err](const std::string& message) { err << message << "\n"; });
  session.SetTranscript([&out](const std::string& shown) { out << shown << "\n"; });
  const JournalWatch journal(run.printerState);

  out << "== Receipt for document " << run.documentId << " " << DocumentField("NUMER", run.documentId)
      << ", user " << run.user << ", workstation " << (run.computerName.empty() ? "(this computer)" : run.computerName)
      << "\n";
  for (const std::string& fault : run.faults) out << "== Printer fault for this run: " << fault << "\n";
  out << "\n";
  library.init(&hostError, &hostIni);
  const int32_t result = library.print(0, run.documentId);
  library.kill();

  TellWindowsAndBoxes(session, out);
  const std::string printed = journal.Appended();
  out << "== Printed:" << (printed.empty() ? " nothing\n" : "\n") << printed;
  out << "== NUMER_PARAGONU: " << DocumentField("NUMER_PARAGONU", run.documentId) << "\n";
  out << "== FISKALNY_OK: " << DocumentField("FISKALNY_OK", run.documentId) << "\n";
  out << "== XPRINTFISCALBILL answered " << result << "\n";
  CloseHost();
  return result == 1 ? 0 : 1;
}

}  // namespace kv::host
