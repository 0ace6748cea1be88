// The host database's own functions, added to every SQLite connection as it opens: scalar
// functions, and table-valued ones as eponymous virtual tables over a query of their own.
#include "platform/host/hostdb/functions.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/decimal.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/hostdb/sql_util.h"

namespace kv::hostdb::detail {
namespace {

// Answers SQL calls by running further queries on the connection that made them. RegisterFunctions
// walks two lists: kScalarFunctions pairs names with callbacks, and kQueryFunctions describes
// result sets that one shared virtual-table module serves. A scalar callback reads its arguments,
// takes at most one row from a query where it needs one, and sets a value, NULL or an error. A
// table-valued call passes through Connect, BestIndex, Open and Filter, then Step, Eof and Column
// until the rows end; the mask built in BestIndex tells Filter which arguments it receives.
// Statement owns each prepared query, so early returns still finalize it.
struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Returns an empty Statement when the SQL does not compile. The handle is null then and finalizing
// it does nothing, so the connection's error message is still there for the caller to report.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

// Copies the text because SQLite's buffer lasts only until the next step, conversion or finalize.
// SQL NULL becomes "", so callers that must tell the two apart check the column type first.
std::string ColumnString(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

std::string ValueString(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// SQLITE_TRANSIENT makes SQLite take its own copy before returning; callers pass temporaries that
// are gone once the callback ends.
void ResultText(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ResultDatabaseError(sqlite3_context* context, sqlite3* db) {
  sqlite3_result_error(context, sqlite3_errmsg(db), -1);
}

// Blank counts as home currency, and so does SQL NULL, which ValueString has already turned into
// "". Case and outer spaces are ignored: " pln " is trimmed and upper-cased to "PLN".
bool IsHomeCurrency(const std::string& symbol) {
  std::string upper = Trim(symbol);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.empty() || upper == "PLN";
}

// Keeps "no such rate" apart from "the query failed": callers turn Missing into SQL NULL and
// Failed into an SQL error.
enum class Lookup { Found, Missing, Failed };

// Rate of one unit of the currency on the database day: the latest rate of that day or before.
Lookup CurrencyRate(sqlite3* db, const std::string& symbol, double day, double& rate) {
  if (IsHomeCurrency(symbol)) {
    rate = 1;
    return Lookup::Found;
  }
  Statement statement = Prepare(db,
      "select k.KURS_SREDNI, w.MNOZNIK_WALUTY from KURSY_WALUT k "
      "left join WALUTY w on w.SYM_WALUTY = k.SYM_WALUTY "
      "where k.SYM_WALUTY = ?1 and k.DATA < ?2 order by k.DATA desc, k.ID_KURSU desc limit 1");
  if (!statement) return Lookup::Failed;
  const std::string trimmed = Trim(symbol);
  sqlite3_bind_text(statement.get(), 1, trimmed.c_str(), -1, SQLITE_TRANSIENT);
  // The bound is exclusive and one whole day ahead, so rates stamped at any time of the day count.
  // For day 45000.6 the fraction is cut and 45001 is bound, which admits a rate at 45000.9 but not
  // one at 45001.0.
  sqlite3_bind_double(statement.get(), 2, static_cast<double>(static_cast<int64_t>(day)) + 1);
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE) return Lookup::Missing;
  if (rc != SQLITE_ROW) return Lookup::Failed;
  // A rate may be quoted for several units, so it is divided down to one: 2.75 with a multiplier
  // of 100 gives 0.0275. The left join yields NULL when the currency has no row in WALUTY; that,
  // like a zero or negative multiplier, counts as 1 and keeps the division valid.
  double units = sqlite3_column_type(statement.get(), 1) == SQLITE_NULL ? 1 : sqlite3_column_double(statement.get(), 1);
  if (units <= 0) units = 1;
  rate = sqlite3_column_double(statement.get(), 0) / units;
  return Lookup::Found;
}

// Host day numbers run ahead of database ones by kHostDayOffset. A day argument has to pass
// through here before it is compared with a DATA column; a time fraction survives and is cut later
// in CurrencyRate.
double DatabaseDay(sqlite3_value* hostDay) {
  return sqlite3_value_double(hostDay) - static_cast<double>(kHostDayOffset);
}

// KV_Func_PodajKursWaluty(currency, host day)
void PodajKursWaluty(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(context);
  double rate = 0;
  switch (CurrencyRate(db, ValueString(argv[0]), DatabaseDay(argv[1]), rate)) {
    case Lookup::Found: sqlite3_result_double(context, rate); break;
    case Lookup::Missing: sqlite3_result_null(context); break;
    case Lookup::Failed: ResultDatabaseError(context, db); break;
  }
}

// KV_Func_PodajCeneBruttoPLN(gross price, currency, host day): the price in the home currency,
// to 2 places; NULL when the currency has no rate for that day.
void PodajCeneBruttoPLN(sqlite3_context* context, int, sqlite3_value** argv) {
  // Without this test a NULL price would read as 0 and come back as a real price of zero.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const double price = sqlite3_value_double(argv[0]);
  const std::string symbol = ValueString(argv[1]);
  if (IsHomeCurrency(symbol)) return sqlite3_result_double(context, price);
  sqlite3* db = sqlite3_context_db_handle(context);
  double rate = 0;
  switch (CurrencyRate(db, symbol, DatabaseDay(argv[2]), rate)) {
    case Lookup::Found:
      // Multiplication and rounding happen in decimal, so binary fractions do not disturb the
      // second place: 9.99 at a rate of 4.32 is 43.1568 and comes back as 43.16.
      sqlite3_result_double(context,
                            (kv::Decimal::FromDouble(price) * kv::Decimal::FromDouble(rate)).Round(2).ToDouble());
      break;
    case Lookup::Missing: sqlite3_result_null(context); break;
    case Lookup::Failed: ResultDatabaseError(context, db); break;
  }
}

// Runs a one-parameter statement and hands its first column (or NULL) to the caller.
template <typename OnRow>
void FirstColumn(sqlite3_context* context, const char* sql, sqlite3_value* parameter, OnRow onRow) {
  // The callback runs while the statement is still alive, so it must copy what it needs from the
  // row before returning. It gets a null pointer when the query finds nothing and is not called at
  // all on an error.
  sqlite3* db = sqlite3_context_db_handle(context);
  Statement statement = Prepare(db, sql);
  if (!statement) return ResultDatabaseError(context, db);
  sqlite3_bind_value(statement.get(), 1, parameter);
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) return onRow(statement.get());
  if (rc == SQLITE_DONE) return onRow(nullptr);
  ResultDatabaseError(context, db);
}

// KV_Func_PodajNrSeriiPozRozch(issue position): series number of the delivery it came from.
void PodajNrSeriiPozRozch(sqlite3_context* context, int, sqlite3_value** argv) {
  FirstColumn(context,
              "select d.NR_SERII from POZYCJA_DOKUMENTU_MAGAZYNOWEGO p "
              "join POZYCJA_DOKUMENTU_MAGAZYNOWEGO d on d.ID_POZ_DOK_MAG = p.ID_POZ_DOSTAWY "
              "where p.ID_POZ_DOK_MAG = ?1",
              argv[0], [context](sqlite3_stmt* row) {
                // A missing position, a position without a delivery and a NULL series number all
                // give "", never NULL.
                ResultText(context, row ? ColumnString(row, 0) : std::string());
              });
}

// KV_Func_PodajDateWaznosciPozRozch(issue position): best-before date of its delivery.
void PodajDateWaznosciPozRozch(sqlite3_context* context, int, sqlite3_value** argv) {
  FirstColumn(context,
              "select d.DATA_WAZNOSCI from POZYCJA_DOKUMENTU_MAGAZYNOWEGO p "
              "join POZYCJA_DOKUMENTU_MAGAZYNOWEGO d on d.ID_POZ_DOK_MAG = p.ID_POZ_DOSTAWY "
              "where p.ID_POZ_DOK_MAG = ?1",
              argv[0], [context](sqlite3_stmt* row) {
                // The type is tested first because reading NULL as a double gives 0, which would
                // pass for a real date. The result stays a database day number, with no host
                // offset added.
                if (row && sqlite3_column_type(row, 0) != SQLITE_NULL)
                  sqlite3_result_double(context, sqlite3_column_double(row, 0));
                else
                  sqlite3_result_null(context);
              });
}

// Drops any time of day and formats the date as year-month-day. A four-digit year needs 10
// characters plus the terminator, and snprintf keeps to the 16-byte buffer.
std::string DayText(double day) {
  const CivilDate date = DateOfDay(static_cast<int64_t>(day));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// KV_Func_PrePaidGSM(position): the text printed for a prepaid phone top-up, "" when the
// position sold none.
void PrePaidGSM(sqlite3_context* context, int, sqlite3_value** argv) {
  FirstColumn(context,
              "select OPERATOR, KOD, NUMER_SERYJNY, WAZNY_DO from DOLADOWANIE_GSM where ID_POZ_DOK_MAG = ?1",
              argv[0], [context](sqlite3_stmt* row) {
                if (!row) return ResultText(context, std::string());
                std::string text = "GSM " + ColumnString(row, 0) + "\r\nKod doładowania: " + ColumnString(row, 1);
                // The serial number and expiry lines are optional: a NULL or empty value leaves
                // out the whole line, label included.
                if (!ColumnString(row, 2).empty()) text += "\r\nNumer seryjny: " + ColumnString(row, 2);
                if (sqlite3_column_type(row, 3) != SQLITE_NULL)
                  text += "\r\nWażny do: " + DayText(sqlite3_column_double(row, 3));
                // The result is capped at 511 bytes, counted after all lines are joined, so the
                // expiry line at the end is the first to be shortened.
                ResultText(context, text.substr(0, 511));
              });
}

// ---- table-valued functions ----

struct QueryFunction {
  const char* name;
  const char* declaration;  // the visible columns, then one HIDDEN column per argument
  int columns;
  int arguments;
  const char* sql;          // ?1 .. ?n are the arguments
};

// The selected columns must follow the order of the visible columns in the declaration, since
// Column passes its index straight to the statement. Hidden columns start at index `columns`: here
// id_uzytkownika is column 4, hence argument 0 and ?1. A call with 7 in parentheses reaches SQLite
// as id_uzytkownika = 7, and 7 is then compared with id_sesji.
const QueryFunction kQueryFunctions[] = {
    {"KV_Func_SkladnikiZleceniaProd",
     "CREATE TABLE x(id_zlecenia, id_artykulu, ilosc, numer_zlecenia, id_uzytkownika HIDDEN)", 4, 1,
     "select s.ID_ZLECENIA, s.ID_ARTYKULU, s.ILOSC, z.NUMER from SKLADNIK_ZLECENIA s "
     "join ZLECENIE_PRODUKCYJNE z on z.ID_ZLECENIA = s.ID_ZLECENIA "
     "where s.ID_ZLECENIA in (select id from zaznaczone where uzycie = 601 and id_sesji = ?1) "
     "order by s.ID_ZLECENIA, s.ID_SKLADNIKA"},
};
static_assert(kProductionOrderUsage == 601, "the query above names the usage code");

// One per connection and function. The SQLite base must be inherited, not pointed to, because
// SQLite hands back base pointers that TableOf casts down.
struct QueryTable : sqlite3_vtab {
  const QueryFunction* function = nullptr;
  sqlite3* db = nullptr;
};

// One running scan. Each cursor has its own statement, so the same function can appear twice in a
// query without the scans disturbing each other.
struct QueryCursor : sqlite3_vtab_cursor {
  Statement statement;
  bool eof = true;
  sqlite3_int64 row = 0;
};

QueryTable& TableOf(sqlite3_vtab* table) { return *static_cast<QueryTable*>(table); }
QueryCursor& CursorOf(sqlite3_vtab_cursor* cursor) { return *static_cast<QueryCursor*>(cursor); }

// SQLite owns the table and cursor objects between connect/open and disconnect/close.
int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  const auto* function = static_cast<const QueryFunction*>(aux);
  const int rc = sqlite3_declare_vtab(db, function->declaration);
  if (rc != SQLITE_OK) return rc;
  // make_unique also zeroes the SQLite base, so zErrMsg starts null and can be passed to
  // sqlite3_free at any time.
  auto table = std::make_unique<QueryTable>();
  table->function = function;
  table->db = db;
  *out = table.release();
  return SQLITE_OK;
}

// Deletes through the derived type, as the SQLite base has no virtual destructor. The message came
// from sqlite3_mprintf and so goes back through sqlite3_free.
int Disconnect(sqlite3_vtab* table) {
  std::unique_ptr<QueryTable> owned(&TableOf(table));
  sqlite3_free(owned->zErrMsg);
  return SQLITE_OK;
}

// Every argument must be given as an equality on its hidden column; idxNum records which.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  const QueryFunction& function = *TableOf(table).function;
  // Holds the constraint index for each argument, or -1. An entry in kQueryFunctions may therefore
  // have at most 8 arguments.
  int given[8];
  for (int& g : given) g = -1;
  bool unusable = false;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    const int argument = constraint.iColumn - function.columns;
    if (argument < 0 || argument >= function.arguments) continue;
    if (constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (!constraint.usable) {
      unusable = true;
      continue;
    }
    given[argument] = i;
  }
  int next = 1;
  int mask = 0;
  for (int argument = 0; argument < function.arguments; ++argument) {
    if (given[argument] < 0) continue;
    // Values are numbered in ascending argument order, the order in which Filter consumes argv.
    // omit stops SQLite from checking the equality again; Column reports hidden columns as NULL,
    // so a second check would reject every row.
    info->aConstraintUsage[given[argument]].argvIndex = next++;
    info->aConstraintUsage[given[argument]].omit = 1;
    mask |= 1 << argument;
  }
  // With one argument the full mask is (1 << 1) - 1 = 1. If it is incomplete and some equality was
  // unusable in this join order, the plan is refused so that SQLite tries another. An argument
  // simply not given is accepted and becomes NULL in Filter.
  if (mask != (1 << function.arguments) - 1 && unusable) return SQLITE_CONSTRAINT;
  info->idxNum = mask;
  info->estimatedCost = 10;
  info->estimatedRows = 100;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = std::make_unique<QueryCursor>().release();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  std::unique_ptr<QueryCursor> owned(&CursorOf(cursor));
  return SQLITE_OK;
}

// Serves both as xNext and as the first fetch in Filter. Anything but a row sets eof, errors
// included, and the error text moves to the table, where SQLite looks for it. The old message is
// freed first to avoid a leak.
int Step(sqlite3_vtab_cursor* cursor) {
  QueryCursor& c = CursorOf(cursor);
  const int rc = sqlite3_step(c.statement.get());
  c.eof = rc != SQLITE_ROW;
  ++c.row;
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SQLITE_OK;
  QueryTable& table = TableOf(cursor->pVtab);
  sqlite3_free(table.zErrMsg);
  table.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(table.db));
  return rc;
}

int Filter(sqlite3_vtab_cursor* cursor, int mask, const char*, int, sqlite3_value** argv) {
  QueryCursor& c = CursorOf(cursor);
  QueryTable& table = TableOf(cursor->pVtab);
  const QueryFunction& function = *table.function;
  // A cursor may be filtered repeatedly, for instance once per outer row of a join. Assigning here
  // finalizes the previous statement and starts afresh with new arguments.
  c.statement = Prepare(table.db, function.sql);
  if (!c.statement) {
    sqlite3_free(table.zErrMsg);
    table.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(table.db));
    return SQLITE_ERROR;
  }
  int given = 0;
  for (int argument = 0; argument < function.arguments; ++argument) {
    // argv holds only the arguments whose mask bit is set, so it has its own counter: with mask 2
    // of two arguments, ?1 gets NULL and ?2 gets argv[0].
    if (mask & (1 << argument))
      sqlite3_bind_value(c.statement.get(), argument + 1, argv[given++]);
    else
      sqlite3_bind_null(c.statement.get(), argument + 1);
  }
  c.row = 0;
  return Step(cursor);
}

int Eof(sqlite3_vtab_cursor* cursor) { return CursorOf(cursor).eof ? 1 : 0; }

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  QueryCursor& c = CursorOf(cursor);
  if (column < TableOf(cursor->pVtab).function->columns)
    sqlite3_result_value(context, sqlite3_column_value(c.statement.get(), column));
  else
    sqlite3_result_null(context);
  return SQLITE_OK;
}

// A running number within one scan, starting at 1 because Step increments before the first row is
// read. It restarts with each Filter and is no lasting key.
int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = CursorOf(cursor).row;
  return SQLITE_OK;
}

sqlite3_module MakeQueryModule() {
  sqlite3_module module{};
  module.iVersion = 0;
  module.xCreate = nullptr;  // eponymous only: the function's name is the table
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xDestroy = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Step;
  module.xEof = Eof;
  module.xColumn = Column;
  module.xRowid = Rowid;
  return module;
}

// SQLite keeps the pointer to the module, so it must outlive the connections; a static local does.
const sqlite3_module& QueryModule() {
  static const sqlite3_module module = MakeQueryModule();
  return module;
}

// The argument count is exact: SQLite rejects a call with any other number, which lets the
// callbacks index argv without checking.
struct ScalarFunction {
  const char* name;
  int arguments;
  void (*function)(sqlite3_context*, int, sqlite3_value**);
};

const ScalarFunction kScalarFunctions[] = {
    {"KV_Func_PodajCeneBruttoPLN", 3, PodajCeneBruttoPLN},
    {"KV_Func_PodajKursWaluty", 2, PodajKursWaluty},
    {"KV_Func_PodajNrSeriiPozRozch", 1, PodajNrSeriiPozRozch},
    {"KV_Func_PodajDateWaznosciPozRozch", 1, PodajDateWaznosciPozRozch},
    {"KV_Func_PrePaidGSM", 1, PrePaidGSM},
};

}  // namespace

// The kQueryFunctions entry itself is the client data that Connect receives, so it needs static
// storage and no destructor. The const_cast only fits SQLite's void pointer; Connect reads it as
// const again. The scalars are not flagged deterministic, because their results depend on table
// contents.
void RegisterFunctions(sqlite3* db) {
  for (const ScalarFunction& f : kScalarFunctions)
    sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8, nullptr, f.function, nullptr, nullptr,
                               nullptr);
  for (const QueryFunction& f : kQueryFunctions)
    sqlite3_create_module_v2(db, f.name, &QueryModule(), const_cast<QueryFunction*>(&f), nullptr);
}

}  // namespace kv::hostdb::detail
