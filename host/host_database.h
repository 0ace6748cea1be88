#pragma once
// Which database kvhost works on, and how it is created.
#include <string>

#include "common/temra.h"

namespace kv::host {

// What every command shares: the database given before the command.
struct HostContext {
  std::string dbOption;  // --db FILE
  std::string ui;        // --ui qt|text
  int exitCode = 0;
};

// The database of a command: --db, else $KORVEL_DB, else the demo database in the user's data
// folder ($XDG_DATA_HOME/korvel/demo.db or ~/.local/share/korvel/demo.db).
std::string ResolveDatabasePath(const HostContext& context);
std::string DemoDatabasePath();

// Creates a database with the host schema (and the demo data); never over an existing file.
// Built beside the target and moved in place only when complete.
bool CreateDatabase(const std::string& path, bool demo, std::string& error);

// The demo database is created with its demo data when it is missing.
bool EnsureDatabase(const std::string& path, bool isDemoDefault, std::string& error);

// The host globals of the demo company for a database: its settings file and local folder
// beside the database.
HostGlobals HostGlobalsFor(const std::string& path);

// Makes the database the process's one (with the host database's procedures and functions) and
// sets the host globals: the given ones, else those of the demo company.
void OpenHost(const std::string& path, const HostGlobals* globals = nullptr);
void CloseHost();

}  // namespace kv::host
