#pragma once
// The start-up of libkvscan.so: what its module entry points do with the host's error and
// settings objects (the host and kvfprn's own entry points call them), and the library's
// current error and settings objects that its windows use.
#include "common/temra.h"
#include "devices/kvscan.h"
#include "devices/module/library_objects.h"

namespace kv::scan {

// The library's module-wide objects, built on first use (the library's load).
LibraryObjects& ScanLibrary();
// The current error and settings objects of kvscan: its own until KVSCAN:INIT hands over the
// host's; null after unload.
ErrorClass* CurrentErrorObject();
IniClass* CurrentSettingsObject();

// What KVSCAN:INIT and KVSCAN:KILL do; each runs once per process, the first call's objects
// win.
void InitScanModule(ErrorClass* error, IniClass* settings);
void KillScanModule();

// The table managers that KVSCAN:INIT hands the current error object to, in order.
inline constexpr const char* kScanInitTables[] = {
    "VAX2",      "ECR",        "VAX",     "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "INTERMAGAZYNGRUPA",
    "ARTYKUL",   "KATEGORIA_ARTYKULU",    "CENA_ARTYKULU", "UZYTKOWNIK", "MAGAZYN",
    "JEDNOSTKA", "UZYTKOWNIKGRUPY",       "GRUPAUZYTKOWNIKOW",
};

}  // namespace kv::scan
