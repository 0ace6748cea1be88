// The host schema rendered for PostgreSQL from the one description (schema.sql): the same
// tables, indexes, views and triggers in PostgreSQL's words. Texts lose the SQLite collation
// (the translator folds their comparisons instead), REAL becomes double precision, DATETIME
// the `datetime` domain of day numbers, a view's query goes through the statement translator,
// and a trigger becomes a trigger function with the same condition and body.
#include <regex>
#include <string>
#include <vector>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/hostdb/sql_util.h"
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

// A table's own integer key, given when an insert leaves it out, as the host's database gives
// its row ids: a per-table sequence that an explicit id moves past, so ids written by hand and
// ids handed out never meet (and two workstations inserting at once get distinct ids).
std::string RowIdKey(const std::string& statement) {
  static const std::regex key(R"(^CREATE TABLE IF NOT EXISTS (\w+) \(\s*(\w+) INTEGER PRIMARY KEY\b)");
  std::smatch m;
  if (!std::regex_search(statement, m, key)) return {};
  const std::string table = m[1].str(), column = m[2].str(), seq = "kv_id_" + table;
  return "CREATE SEQUENCE IF NOT EXISTS " + seq + ";\n" +
         "CREATE OR REPLACE FUNCTION " + seq + "_fn() RETURNS trigger LANGUAGE plpgsql AS $kv$\nBEGIN\n" +
         "  IF NEW." + column + " IS NULL THEN\n    NEW." + column + " := nextval('" + seq + "');\n" +
         "  ELSIF NEW." + column + " >= (SELECT last_value FROM " + seq + ") THEN\n" +
         "    PERFORM setval('" + seq + "', NEW." + column + ");\n  END IF;\n  RETURN NEW;\nEND\n$kv$;\n" +
         "CREATE OR REPLACE TRIGGER " + seq + " BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + seq +
         "_fn();\n";
}

std::string Table(std::string statement) {
  const std::string rowId = RowIdKey(statement);
  statement = Replaced(statement, R"( AUTOINCREMENT\b)", "");
  statement = Replaced(statement, R"( COLLATE KVHOST)", "");
  statement = Replaced(statement, R"(\(julianday\('now', 'localtime'\) - 2415020\.5\))", "(getdate())");
  statement = Replaced(statement, R"(\bREAL\b)", "double precision");
  return Replaced(statement, R"(\bDATETIME\b)", "datetime") + rowId;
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
  // Read as a derived table: the view's columns get the lowered names its users refer to.
  kv::sql::Translation t = kv::sql::Translate("select * from (" + query + ") kv_view", kv::sql::Dialect::Postgres);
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

// The host database's own functions over its tables, as the SQLite connection registers them in
// C++ (functions.cpp): the same queries, texts compared folded as the host compares them.
std::string SchemaFunctions() {
  const std::string offset = std::to_string(kHostDayOffset);
  return R"SQL(
CREATE OR REPLACE FUNCTION kv_home_currency(sym text) RETURNS boolean LANGUAGE sql IMMUTABLE
  AS $$ SELECT upper(trim(coalesce(sym, ''))) IN ('', 'PLN') $$;
-- The rate of one unit of the currency on the host day: the latest of that day or before.
CREATE OR REPLACE FUNCTION kv_func_podajkurswaluty(sym text, hostday double precision) RETURNS double precision
  LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN kv_home_currency(sym) THEN 1 ELSE
    (SELECT k.kurs_sredni / CASE WHEN coalesce(w.mnoznik_waluty, 1) <= 0 THEN 1 ELSE coalesce(w.mnoznik_waluty, 1) END
       FROM kursy_walut k LEFT JOIN waluty w ON kv_fold(w.sym_waluty) = kv_fold(k.sym_waluty)
      WHERE kv_fold(k.sym_waluty) = kv_fold(trim(sym)) AND k.data < trunc(hostday - )SQL" + offset + R"SQL() + 1
      ORDER BY k.data DESC, k.id_kursu DESC LIMIT 1) END $$;
CREATE OR REPLACE FUNCTION kv_func_podajcenebruttopln(price double precision, sym text, hostday double precision)
  RETURNS double precision LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN price IS NULL THEN NULL WHEN kv_home_currency(sym) THEN price
              ELSE round((price::numeric * kv_func_podajkurswaluty(sym, hostday)::numeric), 2)::double precision END $$;
CREATE OR REPLACE FUNCTION kv_func_podajnrseriipozrozch(pos bigint) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT d.nr_serii FROM pozycja_dokumentu_magazynowego p
                     JOIN pozycja_dokumentu_magazynowego d ON d.id_poz_dok_mag = p.id_poz_dostawy
                    WHERE p.id_poz_dok_mag = pos LIMIT 1), '') $$;
CREATE OR REPLACE FUNCTION kv_func_podajdatewaznoscipozrozch(pos bigint) RETURNS double precision LANGUAGE sql STABLE AS $$
  SELECT d.data_waznosci::double precision FROM pozycja_dokumentu_magazynowego p
    JOIN pozycja_dokumentu_magazynowego d ON d.id_poz_dok_mag = p.id_poz_dostawy WHERE p.id_poz_dok_mag = pos LIMIT 1 $$;
-- The text printed for a prepaid phone top-up, '' when the position sold none.
CREATE OR REPLACE FUNCTION kv_func_prepaidgsm(pos bigint) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT left('GSM ' || g.operator || E'\r\nKod doładowania: ' || g.kod ||
      CASE WHEN g.numer_seryjny <> '' THEN E'\r\nNumer seryjny: ' || g.numer_seryjny ELSE '' END ||
      CASE WHEN g.wazny_do IS NOT NULL THEN E'\r\nWażny do: ' || to_char(kv_ts(floor(g.wazny_do)), 'YYYY-MM-DD') ELSE '' END, 511)
    FROM doladowanie_gsm g WHERE g.id_poz_dok_mag = pos), '') $$;
-- The components of the production orders the user marked.
CREATE OR REPLACE FUNCTION kv_func_skladnikizleceniaprod(id_uzytkownika bigint)
  RETURNS TABLE (id_zlecenia integer, id_artykulu integer, ilosc double precision, numer_zlecenia text)
  LANGUAGE sql STABLE AS $$
  SELECT s.id_zlecenia::integer, s.id_artykulu::integer, s.ilosc::double precision, z.numer::text
    FROM skladnik_zlecenia s JOIN zlecenie_produkcyjne z ON z.id_zlecenia = s.id_zlecenia
   WHERE s.id_zlecenia IN (SELECT id FROM zaznaczone WHERE uzycie = )SQL" + std::to_string(kProductionOrderUsage) + R"SQL( AND id_sesji = id_uzytkownika)
   ORDER BY s.id_zlecenia, s.id_skladnika $$;
)SQL";
}

// The rendered statements, the host's functions first, the schema's own after its tables.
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
  out.push_back(SchemaFunctions());
  return true;
}

}  // namespace

bool RenderPostgresTrigger(const std::string& trigger, std::string& script, std::string& error) {
  static const std::regex shape(
      R"(^\s*create\s+trigger\s+(?:if\s+not\s+exists\s+)?(\w+)\s+((?:after|before)\s+(?:insert|update|delete)(?:\s+of\s+[\w, ]+?)?\s+on\s+\w+)\s*(?:when\s+([\s\S]*?))?\s*begin\s+([\s\S]*?)\s*end\s*;?\s*$)",
      std::regex::icase);
  static const std::regex raise(R"(select\s+raise\s*\(\s*abort\s*,\s*('(?:[^']|'')*')\s*\))", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(trigger, m, shape)) {
    error = "A trigger the schema renderer cannot read: " + trigger.substr(0, 60);
    return false;
  }
  const std::string name = m[1].str();
  std::string body = std::regex_replace(TriggerSql(m[4].str()), raise, "RAISE EXCEPTION $1");
  if (!body.empty() && body.back() != ';') body += ';';
  script = "CREATE OR REPLACE FUNCTION " + name + "_fn() RETURNS trigger LANGUAGE plpgsql AS $kv$\nBEGIN\n" + body +
           "\n  RETURN COALESCE(NEW, OLD);\nEND\n$kv$;\nCREATE OR REPLACE TRIGGER " + name + " " + m[2].str() +
           " FOR EACH ROW" + (m[3].matched ? " WHEN (" + TriggerSql(m[3].str()) + ")" : std::string()) +
           " EXECUTE FUNCTION " + name + "_fn();\n";
  return true;
}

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
