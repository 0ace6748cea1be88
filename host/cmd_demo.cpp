// kvhost demo: the demo database and a look at it through the host runtime.
#include <iostream>

#include "host/commands.h"
#include "host/host_database.h"

namespace kv::host {
namespace {

// The first documents of the demo company, as the host's own statements read them.
constexpr const char* kDocumentsStatement =
    "select top 10 d.NUMER, d.NUMER_PARAGONU, d.FORMA_PLATNOSCI, d.WARTOSC_BRUTTO, k.NAZWA "
    "from DOKUMENT_HANDLOWY d with (nolock), KONTRAHENT k with (nolock) "
    "where k.ID_KONTRAHENTA = d.ID_KONTRAHENTA order by d.ID_DOKUMENTU_HANDLOWEGO";

int Demo(const HostContext& context) {
  const std::string path = ResolveDatabasePath(context);
  std::string error;
  if (!EnsureDatabase(path, path == DemoDatabasePath(), error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "Database: " << path << "\n\n";
  OpenHost(path);
  const int code = PrintStatement(kDocumentsStatement, std::cout, std::cerr);
  CloseHost();
  return code;
}

}  // namespace

void AddDemoCommand(CLI::App& app, HostContext& context) {
  CLI::App* demo = app.add_subcommand("demo", "Show the demo on the demo database");
  demo->callback([&context] { context.exitCode = Demo(context); });
}

}  // namespace kv::host
