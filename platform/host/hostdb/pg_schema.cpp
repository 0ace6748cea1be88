// The host schema rendered for PostgreSQL from the one description (schema.sql): the same
// tables, indexes, views and triggers in PostgreSQL's words. Texts lose the SQLite collation
// (the translator folds their comparisons instead), REAL becomes double precision, DATETIME
// the `datetime` domain of day numbers, a view's query goes through the statement translator,
// and a trigger becomes a trigger function with the same condition and body.
#include <regex>
#include <string>
#include <vector>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/pg_functions.h"
#include "platform/host/sql/translator.h"

namespace kv::hostdb {
namespace {

// The statements of the script: split at a ';' that ends a line, a trigger's body kept whole.
std::vector<std::string> Statements(const std::string& script) {
  std::vector<std::string> out;
  std::string current;
  bool inTrigger = false;
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    start = end + 1;
    if (line.rfind("--", 0) == 0 || (current.empty() && line.find_first_not_of(' ') == std::string::npos)) continue;
    if (line.rfind("CREATE TRIGGER", 0) == 0) inTrigger = true;
    current += line + "\n";
    const bool ends = !line.empty() && line.back() == ';';
    if (ends && (!inTrigger || line == "END;")) {
      out.push_back(current);
      current.clear();
      inTrigger = false;
    }
  }
  return out;
}

std::string Replaced(std::string text, const char* pattern, const char* with) {
  return std::regex_replace(text, std::regex(pattern), with);
}

std::string Table(std::string statement) {
  statement = Replaced(statement, R"( COLLATE KVHOST)", "");
  statement = Replaced(statement, R"( AUTOINCREMENT)", "");
  statement = Replaced(statement, R"(\(julianday\('now', 'localtime'\) - 2415020\.5\))", "(getdate())");
  statement = Replaced(statement, R"(\bREAL\b)", "double precision");
  return Replaced(statement, R"(\bDATETIME\b)", "datetime");
}

bool View(const std::string& statement, std::string& out, std::string& error) {
  static const std::regex head(R"(^CREATE VIEW IF NOT EXISTS (\w+) AS\s*)");
  std::smatch m;
  if (!std::regex_search(statement, m, head)) {
    error = "A view the schema renderer cannot read: " + statement.substr(0, 60);
    return false;
  }
  std::string query = statement.substr(static_cast<size_t>(m.length(0)));
  while (!query.empty() && (query.back() == '\n' || query.back() == ';')) query.pop_back();
  kv::sql::Translation t = kv::sql::Translate(query, kv::sql::Dialect::Postgres);
  if (!t.ok() || t.statements.size() != 1) {
    error = "View " + m[1].str() + ": " + t.error;
    return false;
  }
  out = "CREATE OR REPLACE VIEW " + m[1].str() + " AS " + t.statements[0].sql + ";\n";
  return true;
}

// A condition or body of a SQLite trigger in PostgreSQL's words.
std::string TriggerSql(std::string text) {
  text = Replaced(text, R"( COLLATE BINARY)", "");
  text = Replaced(text, R"(\bIS NOT (?!NULL))", "IS DISTINCT FROM ");
  text = Replaced(text, R"(\bIS (?!NOT |NULL|DISTINCT))", "IS NOT DISTINCT FROM ");
  return Replaced(text, R"(julianday\('now', 'localtime'\) - 2415020\.5)", "getdate()");
}

bool Trigger(const std::string& statement, std::string& out, std::string& error) {
  static const std::regex shape(
      R"(^CREATE TRIGGER IF NOT EXISTS (\w+)\s+(AFTER (?:INSERT|UPDATE|DELETE)(?: OF [\w, \n]+?)? ON \w+)\s*(?:WHEN ([\s\S]*?))?\s*BEGIN\n([\s\S]*?)END;)");
  std::smatch m;
  if (!std::regex_search(statement, m, shape)) {
    error = "A trigger the schema renderer cannot read: " + statement.substr(0, 60);
    return false;
  }
  const std::string name = m[1].str();
  out = "CREATE OR REPLACE FUNCTION " + name + "_fn() RETURNS trigger LANGUAGE plpgsql AS $kv$\nBEGIN\n" +
        TriggerSql(m[4].str()) + "  RETURN NULL;\nEND\n$kv$;\n";
  out += "CREATE OR REPLACE TRIGGER " + name + " " + m[2].str() + " FOR EACH ROW" +
         (m[3].matched ? " WHEN (" + TriggerSql(m[3].str()) + ")" : std::string()) + " EXECUTE FUNCTION " + name +
         "_fn();\n";
  return true;
}

// The rendered statements, the host's functions first.
bool RenderedStatements(std::vector<std::string>& out, std::string& error) {
  out.push_back(kv::sql::PostgresHostFunctions());
  for (const std::string& statement : Statements(SchemaScript())) {
    std::string rendered;
    if (statement.rfind("CREATE VIEW", 0) == 0) {
      if (!View(statement, rendered, error)) return false;
    } else if (statement.rfind("CREATE TRIGGER", 0) == 0) {
      if (!Trigger(statement, rendered, error)) return false;
    } else {
      rendered = Table(statement);
    }
    out.push_back(std::move(rendered));
  }
  return true;
}

}  // namespace

bool RenderPostgresSchema(std::string& script, std::string& error) {
  std::vector<std::string> statements;
  if (!RenderedStatements(statements, error)) return false;
  script.clear();
  for (const std::string& s : statements) script += s;
  return true;
}

// Statement by statement, so that a failure names the statement it stopped at.
bool ApplyPostgresSchema(kv::sql::Connection& db, std::string& error) {
  std::vector<std::string> statements;
  if (!RenderedStatements(statements, error)) return false;
  for (const std::string& statement : statements) {
    if (db.ExecuteScript(statement)) continue;
    const size_t from = statement.find_first_not_of('\n');
    error = db.ErrorText() + " (in: " + statement.substr(from, statement.find('\n', from) - from) + ")";
    return false;
  }
  return true;
}

}  // namespace kv::hostdb
