// Start-up of both libraries: the entry points under their exact names, once per process, the
// adoption of the host's objects, the table managers that receive the error object, the order
// in which kvfprn starts the libraries it uses, and the module-wide objects.
//
// The entry points run once per process, so every case that calls them runs in a process of
// its own (a death test that re-runs this program for that case alone).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/module/kvscan_main.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "fiscal/module/kvfprn_main.h"

namespace kv {
namespace {

// What a case found wrong, told on stderr where the parent shows it.
class Problems {
 public:
  void Expect(bool ok, const std::string& what) {
    if (!ok) {
      // Execution goes on after a failed check, so one run of a case lists every problem it finds;
      // the flag only decides the exit code later.
      std::cerr << "FAILED: " << what << "\n";
      failed_ = true;
    }
  }
  // Exit code 0 means no check failed, and it is the only code InFreshProcess accepts. A case must
  // therefore come back here by returning normally.
  [[noreturn]] void Exit() { std::exit(failed_ ? 1 : 0); }

 private:
  bool failed_ = false;
};

// Runs the case in a fresh process of this program.
template <class Case>
void InFreshProcess(Case body) {
  // This style starts the program again instead of forking the running one, so the child inherits
  // no library already started by an earlier test. The child runs the test from its top, so code
  // placed before InFreshProcess would run in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern matches whatever the child wrote to stderr, so the exit code alone decides.
  EXPECT_EXIT(
      {
        Problems p;
        body(p);
        p.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

// These three managers are reached through accessors of their own; the rest are looked up by table
// name.
ErrorClass* ErrorObjectOf(const std::string& table) {
  if (table == "VAX") return VAX().ErrorObject();
  if (table == "VAX1") return VAX1().ErrorObject();
  if (table == "VAX2") return VAX2().ErrorObject();
  return Table(table).ErrorObject();
}

template <class Tables>
bool AllHave(const Tables& tables, ErrorClass* error) {
  // One table with a different object is enough to fail; an empty list would pass.
  for (const char* table : tables)
    if (ErrorObjectOf(table) != error) return false;
  return true;
}

// Starts from default globals, so each call also resets the fields it does not set. Cases that
// check the settings path must call it before INIT, which opens the file then.
void SetGlobals(const std::string& ini, int tooltipType = 2) {
  HostGlobals g;
  g.PATH_INI = ini;
  g.TOOLTIPTYPE = tooltipType;
  SetHostGlobals(g);
}

// The process id keeps a re-run child from sharing a settings file with its parent; within one
// process the path stays the same.
std::string IniPath() { return ::testing::TempDir() + "/kvstartup-" + std::to_string(::getpid()) + ".ini"; }

// The file a loaded symbol lives in.
std::string FileOf(void* symbol) {
  // A null symbol or a failed lookup gives an empty string, which then fails the EndsWith check
  // instead of crashing.
  Dl_info info{};
  return symbol && dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "";
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The length check must come first: with a 4-character text and a 13-character tail the
  // subtraction would wrap around and compare would throw.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The real libraries as the host loads them: libkvfprn.so, which brings libkvscan.so with it.
TEST(Startup, EntryPointsCarryTheirExactNames) {
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the names out of the global scope, so they are looked up through this handle.
  void* fprn = dlopen(KV_LIBKVFPRN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(fprn, nullptr) << dlerror();
  for (const char* name : {"KVFPRN:INIT", "KVFPRN:KILL"})
    EXPECT_TRUE(EndsWith(FileOf(dlsym(fprn, name)), "/libkvfprn.so")) << name;
  // A lookup through the handle also searches the libraries it depends on, which is why kvscan's
  // names are found without opening it separately.
  for (const char* name : {"KVSCAN:INIT", "KVSCAN:KILL"})
    EXPECT_TRUE(EndsWith(FileOf(dlsym(fprn, name)), "/libkvscan.so")) << name;
  dlclose(fprn);
}

TEST(Startup, ScanInitWithTwoNullsKeepsTheOwnObjectsAndPassesTheNullsOn) {
  InFreshProcess([](Problems& p) {
    const std::string ini = IniPath();
    // The 2 is the tooltip type that must come back as XTOOLTIP().Style() at the end.
    SetGlobals(ini, 2);
    scan::LibraryObjects& lib = scan::ScanLibrary();
    kvscanInit(nullptr, nullptr);
    p.Expect(scan::CurrentErrorObject() == &lib.OwnError(), "the own error object stays current");
    p.Expect(scan::CurrentSettingsObject() == &lib.OwnSettings(), "the own settings object stays current");
    p.Expect(lib.OwnSettings().Path() == ini, "the own settings object is opened on GLO:PATH_INI at INIT");
    p.Expect(AllHave(scan::kScanInitTables, &lib.OwnError()), "the thirteen table managers get the own error object");
    p.Expect(TemraErrorObject() == nullptr, "TEMRA:INIT got the null, not the own object");
    p.Expect(lib.Fuzzy().Option(1) == 1 && lib.Fuzzy().Option(2) == 0, "fuzzy options 1 = 1, 2 = 0");
    p.Expect(XTOOLTIP().IsActive() && XTOOLTIP().Title() == "Informacja" && XTOOLTIP().Flag() == 1 &&
                 XTOOLTIP().Style() == 2,
             "the tooltip object is started with the tooltip style, \"Informacja\" and 1");
  });
}

TEST(Startup, ScanInitAdoptsTheHostsObjectsOnceOnly) {
  InFreshProcess([](Problems& p) {
    SetGlobals(IniPath());
    // Static, because the libraries keep these pointers and the process exits only after this body
    // has returned.
    static ErrorClass hostError, otherError;
    static IniClass hostIni, otherIni;
    kvscanInit(&hostError, &hostIni);
    kvscanInit(&otherError, &otherIni);
    p.Expect(scan::CurrentErrorObject() == &hostError, "the host's error object is current");
    p.Expect(scan::CurrentSettingsObject() == &hostIni, "the host's settings object is current");
    p.Expect(AllHave(scan::kScanInitTables, &hostError), "the table managers got the first error object");
    p.Expect(TemraErrorObject() == &hostError, "TEMRA:INIT got the first error object");
    kvscanKill();
    // KILL does not re-arm INIT, and it leaves the adopted error object current.
    kvscanInit(&otherError, &otherIni);
    p.Expect(scan::CurrentErrorObject() == &hostError, "an INIT after KILL does nothing");
  });
}

TEST(Startup, ScanKillWithoutInitStopsTheOtherLibrariesOnce) {
  InFreshProcess([](Problems& p) {
    static ErrorClass first, second;
    // Gives TEMRA a non-null object first; otherwise the null expected after KILL would prove
    // nothing.
    temraInit(&first, nullptr);
    kvscanKill();
    p.Expect(TemraErrorObject() == nullptr, "TEMRA:KILL ran");
    // TEMRA itself can be started again, so its object surviving the next call shows that the
    // second KILL never reached it.
    temraInit(&second, nullptr);
    kvscanKill();
    p.Expect(TemraErrorObject() == &second, "a second KILL does nothing");
  });
}

TEST(Startup, FPrnInitWithANullErrorObjectKeepsItsOwnAndPassesTheNullOn) {
  InFreshProcess([](Problems& p) {
    SetGlobals(IniPath());
    static IniClass hostIni;
    scan::LibraryObjects& lib = FPrnLibrary();
    kvfprnInit(nullptr, &hostIni);
    p.Expect(FPrnCurrentError() == &lib.OwnError(), "kvfprn keeps its own error object");
    p.Expect(FPrnCurrentSettings() == &hostIni, "the host's settings object is current");
    p.Expect(&lib.OwnError() != &scan::ScanLibrary().OwnError(), "the two libraries keep two error objects");
    p.Expect(scan::CurrentErrorObject() == &scan::ScanLibrary().OwnError(), "KVSCAN:INIT got the null too");
    p.Expect(scan::CurrentSettingsObject() == &hostIni, "KVSCAN:INIT got the settings object");
    p.Expect(TemraErrorObject() == nullptr, "TEMRA:INIT got the null");
    // kvfprn hands its error object to its 21 tables, then KVSCAN:INIT to its 13.
    p.Expect(ErrorObjectOf("DOKUMENT_HANDLOWY") == &lib.OwnError() && ErrorObjectOf("VAX1") == &lib.OwnError(),
             "kvfprn's own tables get kvfprn's error object");
    // Only the null case can show this order: with a host object both libraries would hand out the
    // same pointer.
    p.Expect(AllHave(scan::kScanInitTables, &scan::ScanLibrary().OwnError()),
             "the tables kvscan shares were handed kvscan's error object after kvfprn's");
  });
}

TEST(Startup, FPrnInitStartsKvscanAndASecondInitChangesNothing) {
  InFreshProcess([](Problems& p) {
    SetGlobals(IniPath());
    static ErrorClass hostError, otherError;
    static IniClass hostIni, otherIni;
    kvfprnInit(&hostError, &hostIni);
    kvfprnInit(&otherError, &otherIni);
    // Called directly, with other objects, to show that KVFPRN:INIT has already used up kvscan's
    // single start.
    kvscanInit(&otherError, &otherIni);
    p.Expect(FPrnCurrentError() == &hostError && FPrnCurrentSettings() == &hostIni, "kvfprn adopted the first objects");
    p.Expect(scan::CurrentErrorObject() == &hostError && scan::CurrentSettingsObject() == &hostIni,
             "KVFPRN:INIT ran KVSCAN:INIT with the same objects");
    p.Expect(AllHave(kFPrnInitTables, &hostError), "every table manager got the host's error object");
    p.Expect(FPrnLibrary().OwnSettings().Path() == Glo().PATH_INI, "the own settings file is opened at INIT");
  });
}

TEST(Startup, FPrnKillStopsKvscanToo) {
  InFreshProcess([](Problems& p) {
    static ErrorClass hostError, later;
    kvfprnInit(&hostError, nullptr);
    kvfprnKill();
    p.Expect(TemraErrorObject() == nullptr, "TEMRA:KILL ran");
    temraInit(&later, nullptr);
    kvscanKill();
    p.Expect(TemraErrorObject() == &later, "KVSCAN:KILL already ran inside KVFPRN:KILL");
    kvfprnKill();
    p.Expect(TemraErrorObject() == &later, "a second KVFPRN:KILL does nothing");
  });
}

TEST(Startup, InitCalledFromManyThreadsAtOnceRunsOnce) {
  InFreshProcess([](Problems& p) {
    SetGlobals(IniPath());
    static std::vector<ErrorClass> errors(8);
    std::vector<std::thread> threads;
    // The vector is never resized, so each thread's reference and the address it hands over stay
    // valid.
    for (ErrorClass& e : errors) threads.emplace_back([&e] { kvfprnInit(&e, nullptr); });
    for (std::thread& t : threads) t.join();
    // Which thread wins is not fixed, so the winner is read here and the other libraries are
    // compared with it.
    ErrorClass* chosen = FPrnCurrentError();
    bool one = false;
    for (ErrorClass& e : errors) one = one || chosen == &e;
    p.Expect(one, "one caller's error object is current");
    p.Expect(scan::CurrentErrorObject() == chosen, "kvscan was started with the same caller's objects");
    p.Expect(TemraErrorObject() == chosen, "the data library too");
  });
}

TEST(Startup, UnloadClearsTheCurrentObjects) {
  SetGlobals(IniPath(), 0);
  ErrorClass hostError;
  IniClass hostIni;
  // A separate instance, so the process-wide libraries stay untouched and no fresh process is
  // needed.
  scan::LibraryObjects objects;
  EXPECT_EQ(objects.CurrentError(), &objects.OwnError());
  EXPECT_EQ(objects.CurrentSettings(), &objects.OwnSettings());
  objects.Adopt(&hostError, &hostIni);
  EXPECT_EQ(objects.CurrentError(), &hostError);
  objects.Unload();
  EXPECT_EQ(objects.CurrentError(), nullptr);
  // After Unload there is no falling back to the own objects, unlike before Adopt.
  EXPECT_EQ(objects.CurrentSettings(), nullptr);
  EXPECT_FALSE(XTOOLTIP().IsActive());
  EXPECT_EQ(objects.OwnSettings().Path(), "");
  // The globals belong to the whole process, so they go back to their defaults for the tests that
  // follow.
  SetHostGlobals({});
}

TEST(Startup, ThreadEndActionsRunWhenTheThreadEndsLastFirst) {
  std::vector<int> ran;
  std::thread t([&] {
    scan::AtThreadEnd([&] { ran.push_back(1); });
    scan::AtThreadEnd([&] { ran.push_back(2); });
  });
  // The join makes reading the vector without a lock sound: only the ended thread wrote to it.
  t.join();
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace kv
