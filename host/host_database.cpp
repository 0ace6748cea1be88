/*
 * Chooses the database a command works on, creates it when asked or when the demo one is missing,
 * and points the process at it. A path takes one of two ways throughout: a PostgreSQL address is
 * connected to, anything else is a SQLite file. Commands resolve the path first, then ensure that
 * the database is there, then open the host on it and close it at the end. Failures come back as
 * false with a text in `error`.
 */
#include "host/host_database.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/krvrun.h"
#include "common/temra.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"

namespace kv::host {
namespace fs = std::filesystem;

namespace {

// An empty XDG_DATA_HOME or HOME counts as unset. With HOME=/home/u and no XDG_DATA_HOME the
// folder is /home/u/.local/share/korvel; with neither it lies under the current directory.
std::string DataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korvel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/korvel";
}

// SQLite may keep companion files beside the main one, so all four names go together. Errors are
// dropped, and a file that is not there is no error.
void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

}  // namespace

std::string DemoDatabasePath() { return DataFolder() + "/demo.db"; }

std::string ResolveDatabasePath(const HostContext& context) {
  if (!context.dbOption.empty()) return context.dbOption;
  if (const char* env = std::getenv("KORVEL_DB"); env && *env) return env;
  return DemoDatabasePath();
}

// A database on a server: the schema is created in it (and the demo data), never over a schema
// that is there already.
bool CreateServerDatabase(const std::string& address, bool demo, std::string& error) {
  hostdb::RegisterHostObjects();
  std::string why;
  std::unique_ptr<sql::Connection> db = sql::OpenPostgres(address, &why);
  if (!db) {
    error = "Cannot reach the database " + address + ": " + why;
    return false;
  }
  // pg_tables lists the tables of all schemas in the database, so a `firma` table in any of them
  // stops the creation.
  if (auto c = db->Query("select count(*) from pg_catalog.pg_tables where tablename = 'firma'"); c && c->Next() &&
      c->ColumnInt(0) > 0) {
    error = "The database has the host schema already: " + address;
    return false;
  }
  return hostdb::ApplyPostgresSchema(*db, error) && (!demo || hostdb::GenerateDemoData(*db, hostdb::DemoOptions{}, error));
}

bool CreateDatabase(const std::string& path, bool demo, std::string& error) {
  if (sql::IsPostgresAddress(path)) return CreateServerDatabase(path, demo, error);
  std::error_code ec;
  if (fs::exists(path, ec)) {
    error = "The database file exists already: " + path;
    return false;
  }
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The process id keeps two processes that create the same database apart: process 4711 builds
  // demo.db as demo.db.building4711. Being in the target's folder, the file can be renamed into
  // place instead of copied.
  const std::string building = path + ".building" + std::to_string(::getpid());
  RemoveDatabaseFiles(building);
  hostdb::RegisterHostObjects();
  bool ok = false;
  {
    std::unique_ptr<sql::Connection> db = sql::OpenSqlite(building);
    if (!db) {
      error = "Cannot create the database: " + path;
    } else if (hostdb::ApplySchema(*db, error)) {
      hostdb::DemoOptions options;
      options.familyPrinters = true;
      options.listedPrinters = true;
      ok = !demo || hostdb::GenerateDemoData(*db, options, error);
    }
  }  // closed, so everything is in the main file
  if (ok) {
    fs::rename(building, path, ec);
    if (ec) {
      error = "Cannot store the database: " + ec.message();
      ok = false;
    }
  }
  // Runs after success too: the main file has been renamed by then, so this clears leftover
  // companions. After a failure it removes the half-built database.
  RemoveDatabaseFiles(building);
  return ok;
}

// A server is tested by opening a connection that is dropped at once. A missing file is created,
// with demo data, just for the demo default; a mistyped --db path gives an error instead of a new
// database.
bool EnsureDatabase(const std::string& path, bool isDemoDefault, std::string& error) {
  if (sql::IsPostgresAddress(path)) {  // a server's address is never a file
    std::string why;
    if (sql::OpenPostgres(path, &why)) return true;
    error = "Cannot reach the database " + path + ": " + why;
    return false;
  }
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  if (!isDemoDefault) {
    error = "No database file: " + path;
    return false;
  }
  return CreateDatabase(path, true, error);
}

HostGlobals HostGlobalsFor(const std::string& path) {
  HostGlobals globals;
  globals.ID_FIRMY = static_cast<int32_t>(hostdb::demo::kCompanyId);
  globals.ID_MAGAZYNU = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  globals.ID_UZYTKOWNIKA = static_cast<int32_t>(hostdb::demo::kUserId);
  globals.ID_KASY = static_cast<int32_t>(hostdb::demo::kCashDeskId);
  // Made absolute first, since the parent of a bare name such as shop.db would be empty.
  const fs::path folder = sql::IsPostgresAddress(path) ? fs::path(DataFolder()) : fs::absolute(fs::path(path)).parent_path();
  // A server database leaves no file that made the folder: the receipts' record and the
  // printers' state are written there.
  std::error_code ec;
  fs::create_directories(folder, ec);
  globals.LOCALPATH = folder.string();
  globals.PATH_INI = (folder / "korvel.ini").string();
  return globals;
}

// Given globals replace the demo company's as a whole, with no merging, so a caller that wants to
// change a few fields starts from HostGlobalsFor.
void OpenHost(const std::string& path, const HostGlobals* globals) {
  hostdb::RegisterHostObjects();
  SetHostGlobals(globals ? *globals : HostGlobalsFor(path));
  SetDatabasePath(path);
}

void CloseHost() {
  CloseThreadConnection();
  SetDatabasePath({});
}

}  // namespace kv::host
