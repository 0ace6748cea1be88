/*
 * Loads the two libraries, finds their exports by name and runs a command's body between their
 * start and end. WithLibraries sets the order: host globals and database, loading, toolkit clock
 * and session, Init, body, Kill, and closing the host. HostLibraries keeps both handles and does
 * not close them, so the code stays mapped after the object is gone.
 */
#include "host/host_libraries.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "host/host_database.h"

namespace kv::host {
namespace fs = std::filesystem;

void* LoadBesideProgram(const std::string& name, std::string& error) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<std::string> candidates;
  // The program's folder is replaced by its sibling lib: /opt/kv/bin/kvhost looks for
  // /opt/kv/lib/libkvscan.so.
  if (!ec) candidates.push_back((exe.parent_path().parent_path() / "lib" / name).string());
  candidates.push_back(name);
  for (const std::string& candidate : candidates) {
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // The text of the last failed attempt remains, even when a later candidate loads, so callers
    // must judge by the handle and not by `error`.
    error = dlerror();
  }
  return nullptr;
}

bool HostLibraries::Load(std::string& error) {
  scan_ = LoadBesideProgram("libkvscan.so", error);
  if (!scan_) return false;
  fiscal_ = LoadBesideProgram("libkvfprn.so", error);
  if (!fiscal_) return false;
  // Init and Kill call these four without a null check, so they may be used only after Load has
  // returned true.
  if (Symbol("KVSCAN:INIT") && Symbol("KVSCAN:KILL") && Symbol("KVFPRN:INIT") && Symbol("KVFPRN:KILL")) return true;
  error = "the libraries lack their entry points";
  return false;
}

void* HostLibraries::Symbol(const std::string& name) const {
  // The handle is tested first because glibc takes a null handle as RTLD_DEFAULT and would search
  // the whole process.
  if (void* s = scan_ ? dlsym(scan_, name.c_str()) : nullptr) return s;
  return fiscal_ ? dlsym(fiscal_, name.c_str()) : nullptr;
}

void HostLibraries::Init(ErrorClass* error, IniClass* ini) {
  using InitFn = void (*)(ErrorClass*, IniClass*);
  reinterpret_cast<InitFn>(Symbol("KVSCAN:INIT"))(error, ini);
  reinterpret_cast<InitFn>(Symbol("KVFPRN:INIT"))(error, ini);
}

// Ends the libraries in the reverse order of Init.
void HostLibraries::Kill() {
  using KillFn = void (*)();
  reinterpret_cast<KillFn>(Symbol("KVFPRN:KILL"))();
  reinterpret_cast<KillFn>(Symbol("KVSCAN:KILL"))();
}

bool ResolveRunDatabase(const HostContext& context, LibraryRun& run, std::ostream& err) {
  run.dbPath = ResolveDatabasePath(context);
  std::string error;
  if (EnsureDatabase(run.dbPath, run.dbPath == DemoDatabasePath(), error)) return true;
  err << error << "\n";
  return false;
}

int WithLibraries(const LibraryRun& run, std::ostream& err,
                  const std::function<int(const HostLibraries&, tk::Session&)>& body) {
  HostGlobals globals = HostGlobalsFor(run.dbPath);
  globals.ID_FIRMY = run.company;
  globals.ID_MAGAZYNU = run.warehouse;
  globals.ID_UZYTKOWNIKA = run.user;
  globals.TOOLTIPTYPE = 2;  // every window registers while it is open: the windows met
  OpenHost(run.dbPath, &globals);
  HostLibraries libraries;
  std::string error;
  if (!libraries.Load(error)) {
    err << "Cannot load the libraries: " << error << "\n";
    CloseHost();
    return 2;
  }
  ErrorClass hostError;
  IniClass hostIni;
  hostIni.Init(globals.PATH_INI);
  tk::TestClock clock;
  tk::SetClock(&clock);
  // Declared after `clock`, so it is destroyed first and the toolkit is not left with a pointer to
  // a dead clock on any return path.
  struct ClockReset {
    ~ClockReset() { tk::SetClock(nullptr); }
  } clockReset;
  tk::Session session;
  session.SetIdleLimit(std::chrono::seconds(10));
  session.SetAnswersUnscriptedBoxes(true);
  session.OnFailure([&err](const std::string& message) { err << message << "\n"; });
  libraries.Init(&hostError, &hostIni);
  const int code = body(libraries, session);
  libraries.Kill();
  CloseHost();
  return code;
}

}  // namespace kv::host
