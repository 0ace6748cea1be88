// kvhost scan: scanned codes as the host's document window gets them. A thread plays the
// scanner's driver and hands each code to libkvscan.so's mailbox; a small document window takes
// it on its timer and asks GETBARCODEINFO what it is. No serial port is opened: the codes given
// (or read from standard input) stand for the scanner.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "devices/barcode/scan_records.h"
#include "host/commands.h"
#include "host/host_database.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/toolkit/session.h"

namespace kv::host {
namespace fs = std::filesystem;

namespace {

// Runs two threads against one loaded library: a driver thread hands codes in, while the calling
// thread's window takes them out, decodes them and fills one report per code. Scan opens the
// database and host, loads the library, starts the driver, runs the window and prints the reports
// once both sides have ended. The shared counter of taken codes keeps the threads in step: the
// window raises it when a code is decoded, and the driver waits for that before its next code. The
// reports are built before the driver starts and their number stays fixed, so both sides index
// them without a lock.
struct ScanRun {
  std::vector<std::string> codes;  // "-": the lines of standard input
  int32_t device = 0;              // the scanner's ECR id; 0: the first switched-on one
  int64_t positionPlu = 0;
  int64_t articlePlu = 0;
  int32_t company = 1;
  int32_t warehouse = 1;
  int32_t user = 1;
};

// libkvscan.so as the host loads it, found beside this program.
class ScanLibrary {
 public:
  bool Load(std::string& error) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<std::string> candidates;
    // For a program at /opt/kv/bin/kvhost this gives /opt/kv/lib/libkvscan.so. If the link cannot
    // be read, the bare name below is left, which the loader looks up on its own search path.
    if (!ec) candidates.push_back((exe.parent_path().parent_path() / "lib" / "libkvscan.so").string());
    candidates.push_back("libkvscan.so");
    for (const std::string& name : candidates) {
      // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails
      // the load and not a later call. The error text kept is that of the last candidate tried.
      handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle_) break;
      error = dlerror();
    }
    if (!handle_) return false;
    bool all = true;
    // Casts the symbol to the type of the pointer it fills, so the member's declaration is the one
    // place that states the signature, and nothing checks it against the library. A missing name
    // clears the flag but the binding goes on.
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
      all = all && fn;
    };
    bind(init, "KVSCAN:INIT");
    bind(kill, "KVSCAN:KILL");
    bind(setBarcode, "SETBARCODE");
    bind(getBarcode, "GETBARCODE");
    bind(setThread, "SETTHREADBARCODE");
    bind(getThread, "GETTHREADBARCODE");
    bind(barcodeInfo, "GETBARCODEINFO");
    bind(loadScanners, "SCANERLOADSETUP");
    bind(typeText, "ECR_GETDESCTYPE");
    if (!all) error = "libkvscan.so lacks its barcode exports";
    return all;
  }

  void (*init)(ErrorClass*, IniClass*) = nullptr;
  void (*kill)() = nullptr;
  int32_t (*setBarcode)(const char*, uint32_t) = nullptr;
  int32_t (*getBarcode)(char*, uint32_t) = nullptr;
  int32_t (*setThread)(int32_t) = nullptr;
  int32_t (*getThread)() = nullptr;
  int32_t (*barcodeInfo)(char*, uint32_t, BARCODE_INFO*) = nullptr;
  void (*loadScanners)(uint32_t*, uint32_t*, SCANER_SETUP*, SCANER_SETUP*, uint32_t*, uint32_t*) = nullptr;
  const char* (*typeText)(uint32_t) = nullptr;

 private:
  void* handle_ = nullptr;
};

// What happened to one code, from both sides of the mailbox.
struct CodeReport {
  std::string code;
  // Counted on the driver thread, hence atomic. The atomic also makes the struct impossible to
  // copy or move, which is why the reports are held by unique_ptr.
  std::atomic<int> refused{0};  // SETBARCODE answers 0 before the 1
  int32_t taken = 0;            // GETBARCODE's answer
  std::string takenCode;
  int32_t answer = 0;
  std::string writtenBack;
  BARCODE_INFO info{};
  bool beep = false;
  std::string scanMode;  // the scan-mode window's text, empty when none showed
  // Key codes that reached the document window after this code was taken and before the next one
  // was.
  std::vector<int> keys;
};

// Keeps the order of the arguments and puts the lines of standard input where the "-" stands.
// Empty codes are dropped, and a second "-" adds nothing because the stream is already at its end.
std::vector<std::string> CodesOf(const std::vector<std::string>& args, std::istream& in) {
  std::vector<std::string> codes;
  for (const std::string& a : args) {
    if (a != "-") {
      if (!a.empty()) codes.push_back(a);
      continue;
    }
    for (std::string line; std::getline(in, line);) {
      // Input with Windows line ends leaves a carriage return that would otherwise become part of
      // the code.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) codes.push_back(line);
    }
  }
  return codes;
}

const char* KindName(uint32_t type) {
  switch (type) {
    case 0: return "not decoded";
    case 1: return "ordinary 13-digit code";
    case 2: return "weight";
    case 3: return "price";
    case 4: return "ordinary 8-digit code";
    case 5: return "taken by the scan mode";
    default: return "?";
  }
}

std::string KeyText(int key) { return tk::KeyName(key) + " (" + std::to_string(key) + ")"; }

// The mode text of a scan-mode window as the transcript rendered it: the one line of text inside
// its frame.
std::string ScanModeTextOf(const std::string& rendered) {
  std::istringstream lines(rendered);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 2 || line.front() != '|') continue;
    // For "|  ABC  |" the last bar is at 8, so seven characters from position 1 are taken and
    // trimmed to "ABC". With no closing bar, rfind gives 0, the length wraps to the largest size
    // and the rest of the line is used.
    const std::string inside = Trim(line.substr(1, line.rfind('|') - 1));
    if (!inside.empty()) return inside;
  }
  return {};
}

// The column name goes into the statement as it is, so it must be a fixed identifier; the id goes
// through SqlLiteral. The answer is empty when the query fails or finds no row, and the statement
// is closed in both cases.
std::string DeviceField(const std::string& column, uint32_t id) {
  std::string value;
  if (EXECSQL("select " + column + " from ECR where ID_ECR = " + SqlLiteral(id)) == 0 && NextSqlRow())
    value = std::string(VAX().Column(1));
  CLOSESQL();
  return value;
}

// The scanner the codes stand for: the one asked for, else this computer's first switched-on one.
void TellScanner(const ScanLibrary& lib, int32_t asked, std::ostream& out) {
  uint32_t id = static_cast<uint32_t>(asked);
  if (id == 0) {
    uint32_t id1 = 0, id2 = 0, on1 = 0, on2 = 0;
    SCANER_SETUP s1{}, s2{};
    lib.loadScanners(&id1, &id2, &s1, &s2, &on1, &on2);
    // The first scanner wins when both are on; 0 means that neither is.
    id = on1 == 1 ? id1 : on2 == 1 ? id2 : 0;
  }
  const std::string name = id ? DeviceField("NAZWA", id) : "";
  if (name.empty()) {
    out << "== Scanner: " << (id ? "no device " + std::to_string(id) : "none switched on here") << "\n";
    return;
  }
  // The leading zero keeps stoul from throwing on an empty field: "" becomes "0" and gives 0,
  // while "12" becomes "012", read in base ten as 12.
  const uint32_t type = static_cast<uint32_t>(std::stoul("0" + DeviceField("ID_TYPU", id)));
  out << "== Scanner " << id << ": " << name << ", " << TrimRight(FromCp1250(lib.typeText(type))) << ", COM"
      << DeviceField("COM", id) << " (not opened: the codes given stand for it)\n";
}

// The host's document window: takes each code the driver handed in on its timer, asks what it
// is and notes the keys the scan mode feeds it.
class DocumentWindow : public tk::WindowManager {
 public:
  DocumentWindow(const ScanLibrary& lib, const ScanRun& run, std::vector<std::unique_ptr<CodeReport>>& reports,
                 std::atomic<int>& taken, std::atomic<bool>& driverDone, tk::Session& session, std::string& rendered)
      : lib_(lib), run_(run), reports_(reports), taken_(taken), driverDone_(driverDone), session_(session),
        rendered_(rendered) {}

  tk::Level Init(tk::Window& w) override {
    // Registers this thread as the receiver, which is what the driver waits for. It must therefore
    // run on the window's own thread, as it does here.
    lib_.setThread(static_cast<int32_t>(::gettid()));
    SetPlu(POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V(), run_.positionPlu);
    SetPlu(ARTYKUL(), run_.articlePlu);
    // F7 and Esc are asked for as alert keys so that they arrive in TakeEvent as events and can be
    // noted.
    w.Alert(tk::FunctionKey(7));
    w.Alert(tk::kKeyEsc);
    w.SetTimer(5);
    return tk::Level::Benign;
  }

  tk::Level TakeEvent(tk::Window& w) override {
    // Credits the key to the latest code taken: with one taken it goes to report 0. A key that
    // comes before the first code has no report and is not noted.
    if (w.EventNo() == tk::kEventAlertKey && taken_.load() > 0) reports_[taken_.load() - 1]->keys.push_back(w.KeyCode());
    if (w.EventNo() == tk::kEventTimer) TakeCode(w);
    return tk::WindowManager::TakeEvent(w);
  }

 private:
  static void SetPlu(TableFile& table, int64_t plu) {
    // A PLU of 0 leaves the table's current record untouched. Otherwise the record is cleared
    // first, so PLU is the one field set in it.
    if (plu == 0 || !table.Open()) return;
    table.Record().Clear();
    table.Record().SetLong("PLU", plu);
  }

  void TakeCode(tk::Window& w) {
    const int next = taken_.load();
    if (next >= static_cast<int>(reports_.size())) {
      // With every code reported, the window still waits for the driver's loop to end before it
      // closes; until then the timer just comes round again.
      if (driverDone_.load()) w.Close();
      return;
    }
    char buffer[32] = {};
    const int32_t answer = lib_.getBarcode(buffer, sizeof buffer);
    if (buffer[0] == '\0') return;  // nothing handed in yet
    CodeReport& r = *reports_[static_cast<std::size_t>(next)];
    r.taken = answer;
    // Copied before GETBARCODEINFO runs, because that call gets the same buffer and may write
    // another code into it.
    r.takenCode = FromCp1250(buffer);
    const int beeps = session_.Beeps();
    // Emptied so that the transcript holds just what is drawn during the next call; a scan-mode
    // window left from an earlier code would otherwise be told again.
    rendered_.clear();
    r.answer = lib_.barcodeInfo(buffer, sizeof buffer, &r.info);
    r.writtenBack = FromCp1250(buffer);
    // The session's count runs on through the whole scan, so a beep for this code shows as a rise
    // across the call.
    r.beep = session_.Beeps() > beeps;
    r.scanMode = ScanModeTextOf(rendered_);
    // Must stay last: this store lets the driver hand in the next code, and the report has to be
    // complete by then.
    taken_.store(next + 1);
  }

  const ScanLibrary& lib_;
  const ScanRun& run_;
  std::vector<std::unique_ptr<CodeReport>>& reports_;
  std::atomic<int>& taken_;
  std::atomic<bool>& driverDone_;
  tk::Session& session_;
  std::string& rendered_;
};

// The scanner's driver: waits for the receiving thread, then hands in each code once the last
// was taken, trying again while the mailbox is busy.
void Drive(const ScanLibrary& lib, std::vector<std::unique_ptr<CodeReport>>& reports, std::atomic<int>& taken,
           std::atomic<bool>& stop) {
  while (lib.getThread() == 0 && !stop.load()) std::this_thread::yield();
  // For code 0 the inner wait lasts until taken is 1, so at most one code is under way. Stop ends
  // that wait when the window has gone without taking the code. The length handed in counts the
  // closing zero byte.
  for (std::size_t i = 0; i < reports.size() && !stop.load(); ++i) {
    CodeReport& r = *reports[i];
    while (lib.setBarcode(r.code.c_str(), static_cast<uint32_t>(r.code.size() + 1)) != 1) r.refused.fetch_add(1);
    while (taken.load() <= static_cast<int>(i) && !stop.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void Tell(const CodeReport& r, std::size_t n, std::ostream& out) {
  out << "== Code " << n << ": " << r.code << "\n";
  // With three refusals this reads "3 x 0, then 1"; with none, just "1".
  out << "   mailbox: SETBARCODE answered " << (r.refused.load() ? std::to_string(r.refused.load()) + " x 0, then " : "")
      << "1; GETBARCODE answered " << r.taken << ", taken \"" << r.takenCode << "\"\n";
  out << "   GETBARCODEINFO answered " << r.answer << ", code written back \"" << r.writtenBack << "\"\n";
  std::ostringstream fields;
  fields << "   NTYPE " << r.info.NTYPE << " (" << KindName(r.info.NTYPE) << "), NPLU " << r.info.NPLU << ", NQUANTITY "
         << static_cast<double>(r.info.NQUANTITY) << ", NAMOUNT " << static_cast<double>(r.info.NAMOUNT);
  out << fields.str() << "\n";
  out << "   beep: " << (r.beep ? "yes" : "no") << "; scan mode: "
      << (r.scanMode.empty() ? "-" : "\"" + r.scanMode + "\"") << "; key fed: ";
  if (r.keys.empty()) out << "none";
  for (std::size_t k = 0; k < r.keys.size(); ++k) out << (k ? ", " : "") << KeyText(r.keys[k]);
  out << "\n";
}

// Answers 2 when the database or the library cannot be opened, 1 when there are no codes, a
// session failure was reported or a code was left untaken, and 0 otherwise.
int Scan(const HostContext& context, const ScanRun& asked) {
  const std::string path = ResolveDatabasePath(context);
  std::string error;
  if (!EnsureDatabase(path, path == DemoDatabasePath(), error)) {
    std::cerr << error << "\n";
    return 2;
  }
  ScanRun run = asked;
  // Standard input is read to its end here, before the host is opened and the driver is started.
  run.codes = CodesOf(asked.codes, std::cin);
  if (run.codes.empty()) {
    std::cerr << "No codes to scan.\n";
    return 1;
  }
  HostGlobals globals = HostGlobalsFor(path);
  globals.ID_FIRMY = run.company;
  globals.ID_MAGAZYNU = run.warehouse;
  globals.ID_UZYTKOWNIKA = run.user;
  OpenHost(path, &globals);
  ScanLibrary lib;
  if (!lib.Load(error)) {
    std::cerr << "Cannot load libkvscan.so: " << error << "\n";
    CloseHost();
    return 2;
  }
  ErrorClass hostError;
  IniClass hostIni;
  hostIni.Init(globals.PATH_INI);
  lib.init(&hostError, &hostIni);

  // Nobody watches the windows: their timers need not wait for the wall clock.
  tk::TestClock clock;
  tk::SetClock(&clock);
  // Declared after the clock, so it is destroyed before it: the toolkit drops its pointer while
  // the clock still exists, also when an exception leaves the function.
  struct ClockReset {
    ~ClockReset() { tk::SetClock(nullptr); }
  } clockReset;
  tk::Script script;
  // One scripted step for each code, since each may bring up the scan-mode window; the step
  // answers it with the timer.
  for (std::size_t i = 0; i < run.codes.size(); ++i) script.Window("ScaleOnReadBarCode").Timer(2);
  tk::Session session(std::move(script));
  session.SetIdleLimit(std::chrono::seconds(60));
  bool failed = false;
  session.OnFailure([&](const std::string& message) {
    failed = true;
    std::cerr << message << "\n";
  });
  std::string rendered;
  session.SetTranscript([&rendered](const std::string& shown) { rendered += shown; });

  TellScanner(lib, run.device, std::cout);
  std::vector<std::unique_ptr<CodeReport>> reports;
  for (const std::string& code : run.codes) {
    reports.push_back(std::make_unique<CodeReport>());
    // The library is given CP1250 text; the codes are turned back for printing once the driver has
    // ended.
    reports.back()->code = ToCp1250(code);
  }
  std::atomic<int> taken{0};
  std::atomic<bool> driverDone{false}, stop{false};
  // Started before the window exists. Drive holds back until the window's Init has registered the
  // receiving thread.
  std::thread driver([&] {
    Drive(lib, reports, taken, stop);
    driverDone = true;
  });
  {
    tk::Window w("KvhostDokument", "Dokument", {0, 0, 160, 40});
    w.AddString({8, 12, 140, 10}, "Dokument: kody z czytnika");
    DocumentWindow document(lib, run, reports, taken, driverDone, session, rendered);
    w.Run(document);
  }
  // Set before the join, or a driver still waiting for an untaken code would never return.
  stop = true;
  driver.join();
  lib.setThread(0);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    reports[i]->code = FromCp1250(reports[i]->code);
    Tell(*reports[i], i + 1, std::cout);
  }
  // Shuts the library down while the host is still open and the error and ini objects lent to it
  // are still alive.
  lib.kill();
  CloseHost();
  return failed || taken.load() != static_cast<int>(reports.size()) ? 1 : 0;
}

}  // namespace

void AddScanCommand(CLI::App& app, HostContext& context) {
  CLI::App* scan = app.add_subcommand(
      "scan", "Hand scanned codes to the document window as the scanner's driver does, and decode each");
  // Shared with the callback, because CLI11 writes the options into it and runs the callback after
  // this function has returned. The defaults are set before capture_default_str reads them for the
  // help text.
  auto run = std::make_shared<ScanRun>();
  run->company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  run->warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  run->user = static_cast<int32_t>(hostdb::demo::kUserId);
  scan->add_option("CODE", run->codes, "The codes scanned, in order (\"-\": a line each from standard input)")
      ->required();
  scan->add_option("--device", run->device, "The scanner's ECR id (default: this computer's first switched-on one)");
  scan->add_option("--position-plu", run->positionPlu, "PLU of the document's current position (0: none in hand)");
  scan->add_option("--article-plu", run->articlePlu, "PLU of the current article record (0: none)");
  scan->add_option("--company", run->company, "GLO:ID_FIRMY")->capture_default_str();
  scan->add_option("--warehouse", run->warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  scan->add_option("--user", run->user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  scan->callback([&context, run] { context.exitCode = Scan(context, *run); });
}

}  // namespace kv::host
