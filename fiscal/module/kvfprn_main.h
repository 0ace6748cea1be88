#pragma once
// The start-up of libkvfprn.so: what its module entry points do (start and stop the libraries
// it uses), its own module-wide objects (error, settings, fuzzy matcher, the tooltip title), the
// current error and settings objects its windows use, and the device object of the
// item-by-item receipt.
#include <mutex>

#include "common/temra.h"
#include "devices/module/library_objects.h"
#include "fiscal/kvfprn.h"
#include "fiscal/device/fprn_class.h"

namespace kv {

// The library's module-wide objects, built on first use (the library's load).
scan::LibraryObjects& FPrnLibrary();
// The current error and settings objects of kvfprn: its own until KVFPRN:INIT hands over the
// host's.
ErrorClass* FPrnCurrentError();
IniClass* FPrnCurrentSettings();

// What KVFPRN:INIT and KVFPRN:KILL do; each runs once per process, the first call's objects
// win.
void InitFPrnModule(ErrorClass* error, IniClass* settings);
void KillFPrnModule();

// A device object that lives as long as the process, with the lock its users hold.
struct ModuleDevice {
  std::mutex lock;
  FPrnClass device;
};
// XPosDevice: the device of the item-by-item receipt.
ModuleDevice& XPosDevice();

// The table managers that KVFPRN:INIT hands the current error object to, in order.
inline constexpr const char* kFPrnInitTables[] = {
    "ZAPLATA_WIELO_WAL", "KOSZT_DOK_HANDL",    "KOREKTA_DOK_HANDL_V", "ECR",
    "VAX",               "TYP_DOKUMENTU_HANDLOWEGO", "POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "RAPORT_KAS_BANK",
    "INTERMAGAZYNGRUPA", "DOKUMENT_HANDLOWY",  "INTER_FIN_ROZRACH",   "ARTYKUL",
    "UZYTKOWNIK",        "WALUTY",             "MAGAZYN",             "JEDNOSTKA",
    "DOKUMENT_FINANSOWY", "TYP_DOKUMENTU_FINANSOWEGO", "UZYTKOWNIKGRUPY", "GRUPAUZYTKOWNIKOW",
    "VAX1",
};

}  // namespace kv
