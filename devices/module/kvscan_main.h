#pragma once
// The start-up of libkvscan.so: its module entry points, which the host (and kvfprn's own
// entry points) call with the host's error and settings objects, and the library's current
// error and settings objects that its windows use.
#include "common/export.h"
#include "common/temra.h"
#include "devices/module/library_objects.h"

namespace kv::scan {

// The library's module-wide objects, built on first use (the library's load).
KV_EXPORT LibraryObjects& ScanLibrary();
// The current error and settings objects of kvscan: its own until KVSCAN:INIT hands over the
// host's; null after unload.
KV_EXPORT ErrorClass* CurrentErrorObject();
KV_EXPORT IniClass* CurrentSettingsObject();

// The table managers that KVSCAN:INIT hands the current error object to, in order.
inline constexpr const char* kScanInitTables[] = {
    "VAX2",      "ECR",        "VAX",     "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "INTERMAGAZYNGRUPA",
    "ARTYKUL",   "KATEGORIA_ARTYKULU",    "CENA_ARTYKULU", "UZYTKOWNIK", "MAGAZYN",
    "JEDNOSTKA", "UZYTKOWNIKGRUPY",       "GRUPAUZYTKOWNIKOW",
};

}  // namespace kv::scan

// Module start and end, exported under these exact names; each runs once per process.
extern "C" {
KV_EXPORT void kvscanInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"KVSCAN:INIT\"");
KV_EXPORT void kvscanKill() __asm__("\"KVSCAN:KILL\"");
}
