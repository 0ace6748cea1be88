// kvhost init-db and kvhost sql.
#include <algorithm>
#include <iostream>
#include <memory>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "host/commands.h"
#include "host/host_database.h"

namespace kv::host {
namespace {

// A value on one line of tab-separated output.
std::string Cell(std::string_view text) {
  // Escaping keeps one value in one cell: a tab or line break inside it would otherwise read as a
  // new column or row. The backslash is doubled so the two stay apart: a real tab prints as \t, a
  // backslash followed by t as \\t.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

int InitDb(const HostContext& context, std::string file, bool demo) {
  if (file.empty()) file = ResolveDatabasePath(context);
  std::string error;
  if (!CreateDatabase(file, demo, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "Created database " << file << (demo ? " with the demo data" : "") << "\n";
  return 0;
}

int RunSql(const HostContext& context, const std::string& statement) {
  const std::string path = ResolveDatabasePath(context);
  std::string error;
  // The second argument is true only when the resolved path is the demo database's own.
  if (!EnsureDatabase(path, path == DemoDatabasePath(), error)) {
    std::cerr << error << "\n";
    return 1;
  }
  OpenHost(path);
  // The code is held in a variable so that the host is closed on failure too.
  const int code = PrintStatement(statement, std::cout, std::cerr);
  CloseHost();
  return code;
}

}  // namespace

int PrintStatement(const std::string& statement, std::ostream& out, std::ostream& err) {
  if (EXECSQL(statement) != 0) {
    err << FileError() << "\n";
    return 1;
  }
  ResultFile& vax = VAX();
  // Columns past kColumns are left out of the header and the rows alike; column numbers start at
  // 1.
  const int columns = std::min(vax.ColumnCount(), ResultFile::kColumns);
  if (columns == 0) {
    out << "Changed rows: " << ChangedRows() << "\n";
    return 0;
  }
  for (int k = 1; k <= columns; ++k) out << (k > 1 ? "\t" : "") << Cell(vax.ColumnName(k));
  out << "\n";
  while (NextSqlRow()) {
    for (int k = 1; k <= columns; ++k) out << (k > 1 ? "\t" : "") << Cell(vax.Column(k));
    out << "\n";
  }
  // NextSqlRow returns false both at the end of the rows and on an error, and only the error code
  // tells them apart. It is read before CLOSESQL; rows printed before a failure stay in the
  // output.
  const bool failed = ErrorCode() != kErrRecordNotAvailable;
  if (failed) err << FileError() << "\n";
  CLOSESQL();
  return failed ? 1 : 0;
}

void AddDatabaseCommands(CLI::App& app, HostContext& context) {
  CLI::App* init = app.add_subcommand("init-db", "Create a database from the host schema");
  // The parser fills these values after this function has returned, so the callbacks share their
  // ownership. The context is captured by reference and must outlive the parsing.
  auto file = std::make_shared<std::string>();
  auto demo = std::make_shared<bool>(false);
  init->add_option("FILE", *file, "Database file (default: as --db)");
  init->add_flag("--demo", *demo, "With the demo data");
  init->callback([&context, file, demo] { context.exitCode = InitDb(context, *file, *demo); });

  CLI::App* sql = app.add_subcommand("sql", "Run one statement through the host runtime");
  auto statement = std::make_shared<std::string>();
  sql->add_option("STATEMENT", *statement, "Statement in the host database's dialect")->required();
  sql->callback([&context, statement] { context.exitCode = RunSql(context, *statement); });
}

}  // namespace kv::host
