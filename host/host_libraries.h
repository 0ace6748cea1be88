#pragma once
// Both libraries as the host loads them: after the globals are set, found beside this program,
// started with the host's error and settings objects; their exports looked up by name.
#include <functional>
#include <ostream>
#include <string>

#include "common/temra.h"
#include "host/host_database.h"
#include "platform/toolkit/session.h"

namespace kv::host {

// dlopen of a library of this build: lib/ beside the program's bin/, else the loader's path.
// Stays loaded until the process ends. nullptr with the loader's text.
void* LoadBesideProgram(const std::string& name, std::string& error);

class HostLibraries {
 public:
  bool Load(std::string& error);
  // An export of either library (kvscan first); nullptr when neither has it.
  void* Symbol(const std::string& name) const;
  // KVSCAN:INIT and KVFPRN:INIT with the host's objects; Kill ends both.
  void Init(ErrorClass* error, IniClass* ini);
  void Kill();

 private:
  void* scan_ = nullptr;
  void* fiscal_ = nullptr;
};

// What the select and run commands share: the database opened with the globals, both libraries
// loaded and started, the toolkit answering each box with its default button while body runs,
// then both libraries ended. Answers body's exit code (2 when the libraries cannot be had).
struct LibraryRun {
  std::string dbPath;
  int32_t company = 1;
  int32_t warehouse = 1;
  int32_t user = 1;
};
// The command's database into run.dbPath (the demo one created when missing); false after
// telling why.
bool ResolveRunDatabase(const HostContext& context, LibraryRun& run, std::ostream& err);
int WithLibraries(const LibraryRun& run, std::ostream& err,
                  const std::function<int(const HostLibraries&, tk::Session&)>& body);

}  // namespace kv::host
