// Table access objects and their record buffers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "platform/host/runtime/text_util.h"
#include "platform/host/runtime/thread_state.h"

namespace kv {
namespace {

// Gives access to database tables by name: a TableFile keeps one row as texts in a RecordBuffer,
// builds its SQL from those texts and refills them from the rows it reads. Open comes first, as it
// learns the columns and keys. Fetch and Insert then load a row and remember its primary key
// literals in position_, which Update and Delete use to address the row whatever the buffer holds
// by then. Failures set the thread's error state and may be shown through an error object. The key
// registry is shared by the threads under a mutex, while Table() hands out instances that belong
// to the calling thread.
std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Table names are pasted unquoted into SQL, so just ASCII letters, digits and underscores pass,
// and an empty name is refused.
bool IsIdentifier(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The first matching group wins, and part of the declared type is enough: "datetime" gives Date,
// "smallint" Integer, "decimal(10,2)" Real through DEC, and "varchar(20)" falls through to Text.
RecordBuffer::Kind KindOf(std::string_view declared) {
  const std::string type = AsciiUpper(declared);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  if (has("DATE") || has("TIME")) return RecordBuffer::Kind::Date;
  if (has("INT")) return RecordBuffer::Kind::Integer;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC") || has("MONEY")) {
    return RecordBuffer::Kind::Real;
  }
  return RecordBuffer::Kind::Text;
}

// ---- dates as the database prints them ----

constexpr std::chrono::sys_days kDayZero = std::chrono::sys_days{std::chrono::year{1900} / 1 / 1};

// "yyyy-mm-dd[ hh:mm[:ss[.fff]]]" to the database's day number (days since 1900-01-01).
std::optional<double> ParseDbDate(std::string_view text) {
  // The time parts start at zero because sscanf stops at the first part it can't read:
  // "2024-03-05" fills three fields and stands for midnight.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  const std::string t(text);
  int fields = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%lf", &y, &mo, &d, &h, &mi, &s);
  if (fields < 3) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                   std::chrono::day{static_cast<unsigned>(d)}};
  // Refuses days the calendar doesn't have, such as 2023-02-30, before the conversion to a day
  // count.
  if (!date.ok()) return std::nullopt;
  const double days = static_cast<double>((std::chrono::sys_days{date} - kDayZero).count());
  // The time becomes a fraction of a day: "1900-01-02 12:00:00" is 1 + 43200 / 86400 = 1.5.
  return days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

// The inverse of ParseDbDate for whole days: 0 gives "1900-01-01 00:00:00.000", which parses back
// to 0.
std::string FormatDbDay(int64_t day) {
  const std::chrono::year_month_day date{kDayZero + std::chrono::days{day}};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u 00:00:00.000", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buffer;
}

// Accepts an optional sign, digits and at most one dot, with at least one digit: "-12.5" and "5."
// pass, while "1e5", "1,5" and "." don't. Literal relies on this to decide whether a value can go
// into SQL as a number.
bool IsNumber(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  return digits;
}

// ---- the keys of the host tables ----

struct KeyRegistry {
  // Guards keys once KeyStore() has filled them; RegisterTableKey and TableKeys hold it for as
  // long as they touch the map.
  std::mutex mutex;
  // Indexed by the table name in upper case, which both users of the map produce with AsciiUpper.
  std::map<std::string, std::vector<TableKey>, std::less<>> keys;
};

// Runs under call_once before the registry is first handed out, so it takes no lock. Table names
// must be written in upper case here, or the lookups would miss them.
void AddBuiltInKeys(KeyRegistry& r) {
  auto add = [&r](const char* table, const char* name, std::vector<std::string> columns, bool primary) {
    r.keys[table].push_back({name, std::move(columns), primary});
  };
  add("ECR", "PK_ECR", {"ID_ECR", "ID_MAGAZYNU"}, true);
  // A key that isn't primary serves Fetch just for finding a row; the row's position is still
  // remembered by the primary key, here PK_ECR.
  add("ECR", "ECR_NAZWA", {"NAZWA"}, false);
  add("ARTYKUL", "PK_ARTYKUL", {"ID_ARTYKULU"}, true);
  add("ARTYKUL", "ARTYKUL_NAZWA", {"ID_MAGAZYNU", "NAZWA"}, false);
  add("ARTYKUL", "ARTYKUL_IDMAG_KODKRESKOWY", {"ID_MAGAZYNU", "KOD_KRESKOWY"}, false);
  add("ARTYKUL", "ARTYKUL_IDMAG_NRKAT", {"ID_MAGAZYNU", "INDEKS_KATALOGOWY"}, false);
  add("ARTYKUL", "ARTYKUL_IDMAG_NRHANDL", {"ID_MAGAZYNU", "INDEKS_HANDLOWY"}, false);
  add("ARTYKUL", "ARTYKUL_IDMAG_PLU", {"ID_MAGAZYNU", "PLU"}, false);
  add("DOKUMENT_HANDLOWY", "PK_DOKUMENT_HANDLOWY", {"ID_DOKUMENTU_HANDLOWEGO"}, true);
  // A unit is found by its own id; the article id the callers also set is not needed.
  add("JEDNOSTKA", "PK_JEDNOSTKA", {"ID_JEDNOSTKI"}, true);
  add("CENA_ARTYKULU", "PK_CENA_ARTYKULU", {"ID_CENY", "ID_ARTYKULU"}, true);
  add("KATEGORIA_ARTYKULU", "PK_KATEGORIA_ARTYKULU", {"ID_KATEGORII"}, true);
  add("TYP_DOKUMENTU_HANDLOWEGO", "PK_TYP_DOKUMENTU_HANDLOWEGO", {"ID_TYPU"}, true);
  add("WALUTY", "PK_WALUTY", {"ID_WALUTY"}, true);
  add("WALUTY", "WALUTY_SYMBOL", {"SYM_WALUTY"}, false);
  add("ZAPLATA_WIELO_WAL", "PK_ZAPLATA_WIELO_WAL", {"ID_ZAPLATY"}, true);
  add("MAGAZYN", "PK_MAGAZYN", {"ID_MAGAZYNU"}, true);
  add("UZYTKOWNIK", "PK_UZYTKOWNIK", {"ID_UZYTKOWNIKA"}, true);
  add("KONTRAHENT", "PK_KONTRAHENT", {"ID_KONTRAHENTA"}, true);
  add("POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "PK_POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", {"ID_POZ_DOK_MAG"}, true);
}

KeyRegistry& KeyStore() {
  static KeyRegistry registry;
  static std::once_flag once;
  // Threads that arrive together wait here until one of them has added the built-in keys, so none
  // sees a half-filled map.
  std::call_once(once, [] { AddBuiltInKeys(registry); });
  return registry;
}

// Tables not listed, such as ECR, use their own name as prefix; see TablePrefix. The map never
// changes after it is built, so reading it needs no lock.
const std::map<std::string, std::string, std::less<>>& Prefixes() {
  static const std::map<std::string, std::string, std::less<>> prefixes = {
      {"ARTYKUL", "ART"},
      {"CENA_ARTYKULU", "CEN"},
      {"DOKUMENT_HANDLOWY", "DOKH"},
      {"JEDNOSTKA", "JED"},
      {"KATEGORIA_ARTYKULU", "KAT"},
      {"KONTRAHENT", "KON"},
      {"MAGAZYN", "MAG"},
      {"POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V", "PDM"},
      {"TYP_DOKUMENTU_HANDLOWEGO", "TDH"},
      {"UZYTKOWNIK", "UZY"},
      {"WALUTY", "WAL"},
      {"ZAPLATA_WIELO_WAL", "ZWW"},
  };
  return prefixes;
}

// Picks the first error object there is: the table's own, then the data library's, then the
// runtime's. With none of them the message is shown directly.
void Report(ErrorClass* error, const std::string& table, const std::string& text) {
  if (!error) error = TemraErrorObject();
  if (!error) error = runtime::RuntimeErrorObject();
  if (error) {
    error->ReportFileError(table, text);
  } else {
    MSG_OSTRZEZENIE("Błąd dostępu do tabeli " + table + ".|" + text);
  }
}

}  // namespace

// ---- record buffer ----

void RecordBuffer::Define(std::vector<Field> fields, std::string prefix) {
  // Replaces the whole field list, so pointers obtained from Find before this call must not be
  // used after it.
  fields_ = std::move(fields);
  prefix_ = std::move(prefix);
}

const RecordBuffer::Field* RecordBuffer::Find(std::string_view field) const {
  // A name may carry the table's prefix: with prefix "ART", both "ART:NAZWA" and "NAZWA" find
  // NAZWA, while "KON:NAZWA" finds nothing.
  const std::size_t colon = field.find(':');
  if (colon != std::string_view::npos) {
    if (!runtime::EqualsNoCase(field.substr(0, colon), prefix_)) return nullptr;
    field.remove_prefix(colon + 1);
  }
  for (const Field& f : fields_) {
    if (runtime::EqualsNoCase(f.name, field)) return &f;
  }
  return nullptr;
}

RecordBuffer::Field* RecordBuffer::Find(std::string_view field) {
  // The const overload does the search; casting the result back is allowed because this object
  // isn't const here.
  return const_cast<Field*>(static_cast<const RecordBuffer*>(this)->Find(field));
}

bool RecordBuffer::Has(std::string_view field) const { return Find(field) != nullptr; }

RecordBuffer::Kind RecordBuffer::FieldKind(std::string_view field) const {
  const Field* f = Find(field);
  return f ? f->kind : Kind::Text;
}

std::string RecordBuffer::Get(std::string_view field) const {
  const Field* f = Find(field);
  // An unknown field and a null one both read as empty, and IsNull is true for both; Has tells
  // them apart.
  return f && !f->null ? f->value : std::string{};
}

double RecordBuffer::GetReal(std::string_view field) const {
  const Field* f = Find(field);
  if (!f || f->null) return 0;
  // A date held as text is converted to its day number, while one set through SetReal or SetLong
  // already is that number. Text that isn't a date reads as 0, the same as 1900-01-01.
  if (f->kind == Kind::Date && !f->numeric) return ParseDbDate(f->value).value_or(0);
  return runtime::ParseDouble(f->value);
}

int64_t RecordBuffer::GetLong(std::string_view field) const {
  const Field* f = Find(field);
  if (!f || f->null) return 0;
  // Rounds down rather than towards zero, so times before day zero keep their own day: 1899-12-31
  // 18:00 is -0.25 and gives -1, where a plain cast would give 0.
  if (f->kind == Kind::Date) return static_cast<int64_t>(std::floor(GetReal(field)));
  return runtime::ParseLong(f->value);
}

int32_t RecordBuffer::GetDate(std::string_view field) const {
  const Field* f = Find(field);
  if (!f || f->null) return 0;
  // Moves from the database's day count to the host's; SetDate subtracts the same offset, so a day
  // set there comes back unchanged. Null and unknown fields give 0 without the offset.
  return static_cast<int32_t>(GetLong(field) + kHostDayOffset);
}

bool RecordBuffer::IsNull(std::string_view field) const {
  const Field* f = Find(field);
  return !f || f->null;
}

// The setters all end here. An unknown field returns false and changes nothing; numeric records
// whether the value was given as a number, which decides how a Date field is read later.
bool RecordBuffer::Store(std::string_view field, std::string value, bool null, bool numeric) {
  Field* f = Find(field);
  if (!f) return false;
  f->value = std::move(value);
  f->null = null;
  f->numeric = numeric;
  return true;
}

bool RecordBuffer::Set(std::string_view field, std::string_view text) {
  // An empty text is stored as an empty value, not as null; SetNull is the way to null.
  return Store(field, std::string(text), false, false);
}

bool RecordBuffer::SetReal(std::string_view field, double value) {
  // Marked numeric, so in a Date field the value counts as a day number and isn't parsed as date
  // text.
  return Store(field, SqlLiteral(value), false, true);
}

bool RecordBuffer::SetLong(std::string_view field, int64_t value) {
  return Store(field, SqlLiteral(value), false, true);
}

bool RecordBuffer::SetDate(std::string_view field, int32_t hostDay) {
  // Widened to 64 bits before the subtraction, so a very small host day can't overflow.
  return Store(field, FormatDbDay(int64_t{hostDay} - kHostDayOffset), false, false);
}

bool RecordBuffer::SetNull(std::string_view field) { return Store(field, {}, true, false); }

// Names and kinds stay, and each field turns null. The table's position_ isn't held here, so
// Update and Delete still address the same row afterwards.
void RecordBuffer::Clear() {
  for (Field& f : fields_) {
    f.value.clear();
    f.null = true;
    f.numeric = false;
  }
}

// Turns a field into the text that goes into a statement, by the field's kind. WhereKey recognises
// the exact word NULL returned here.
std::string RecordBuffer::Literal(std::string_view field) const {
  const Field* f = Find(field);
  if (!f || f->null) return "NULL";
  switch (f->kind) {
    case Kind::Date:
      if (f->numeric && IsNumber(f->value)) return Trim(f->value);
      // Date text goes out as a day number with its time as the fraction, so "1900-01-02 12:00:00"
      // is written as the literal of 1.5. Text that isn't a date is passed on as text.
      if (std::optional<double> day = ParseDbDate(f->value)) return SqlLiteral(*day);
      return SqlText(f->value);
    case Kind::Integer:
    case Kind::Real:
      // Trims and normalises the number by way of a double; a value that isn't a plain number goes
      // out as text instead.
      if (IsNumber(f->value)) return SqlLiteral(runtime::ParseDouble(f->value));
      return SqlText(f->value);
    case Kind::Text:
      break;
  }
  return SqlText(f->value);
}

// ---- table access object ----

TableFile::TableFile(std::string table, std::string prefix) : table_(std::move(table)), prefix_(std::move(prefix)) {}
TableFile::~TableFile() = default;

// Returns false in every case, so callers can fail and return in one statement. The error state is
// set even when report is false; report decides just whether the user is told.
bool TableFile::Fail(int code, const std::string& text, bool report) {
  runtime::SetError(code, text);
  if (report) Report(error_, table_, text);
  return false;
}

bool TableFile::Require() {
  if (open_) return true;
  return Fail(kErrFileNotOpen, "Tabela " + table_ + " nie jest otwarta.", true);
}

// Does nothing on a table that is already open, so its buffer and position survive a repeated
// call.
bool TableFile::Open() {
  if (open_) return true;
  if (!IsIdentifier(table_)) return Fail(kErrDatabase, "Niepoprawna nazwa tabeli.", true);
  try {
    sql::Connection* db = runtime::Connection();
    if (!db) {
      // Fail isn't used here: the text comes from FileError(), and the error code isn't
      // overwritten.
      Report(error_, table_, FileError());
      return false;
    }
    // The condition is never true, so no rows come back, but the cursor still carries the column
    // names and declared types.
    std::unique_ptr<sql::Cursor> cursor = db->Query("select * from " + table_ + " where 1=0");
    // Refusing a result without columns also guarantees that fields.front() below has a field to
    // return.
    if (!cursor || cursor->Failed() || cursor->ColumnCount() == 0) {
      return Fail(kErrDatabase, cursor ? cursor->ErrorText() : db->ErrorText(), true);
    }
    std::vector<RecordBuffer::Field> fields;
    for (int k = 0; k < cursor->ColumnCount(); ++k) {
      RecordBuffer::Field f;
      f.name = cursor->ColumnName(k);
      f.kind = KindOf(cursor->ColumnDeclType(k));
      fields.push_back(std::move(f));
    }
    // A copy of the registered keys; a later RegisterTableKey doesn't alter it.
    keys_ = TableKeys(table_);
    // A table without a registered primary key gets one on its first column: FOO starting with ID
    // receives PK_FOO over ID. This must come before the fields are moved into the record.
    if (std::none_of(keys_.begin(), keys_.end(), [](const TableKey& k) { return k.primary; })) {
      keys_.push_back({"PK_" + table_, {fields.front().name}, true});
    }
    record_.Define(std::move(fields), prefix_);
  } catch (const std::exception& e) {
    return Fail(kErrDatabase, e.what(), true);
  }
  open_ = true;
  // No row is current after opening, so Update and Delete refuse until Fetch or Insert has set a
  // position.
  position_.clear();
  runtime::ClearError();
  return true;
}

void TableFile::Close() {
  open_ = false;
  position_.clear();
}

// Any prefix before the colon is dropped without being compared, unlike the field lookup in
// RecordBuffer: "ART:PK_ARTYKUL" searches for PK_ARTYKUL.
const TableKey* TableFile::FindKey(std::string_view key) const {
  const std::size_t colon = key.find(':');
  if (colon != std::string_view::npos) key.remove_prefix(colon + 1);
  for (const TableKey& k : Keys()) {
    if (runtime::EqualsNoCase(k.name, key)) return &k;
  }
  return nullptr;
}

const TableKey* TableFile::PrimaryKey() const {
  for (const TableKey& k : Keys()) {
    if (k.primary) return &k;
  }
  return nullptr;
}

// literals must hold one entry per key column, in the same order. For PK_ECR, {"5", "1"} gives
// "ID_ECR = 5 and ID_MAGAZYNU = 1".
std::string TableFile::WhereKey(const TableKey& key, const std::vector<std::string>& literals) const {
  std::string where;
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    // In SQL a comparison with "= NULL" is never true, so null key values need "is NULL".
    if (i > 0) where += " and ";
    where += key.columns[i] + (literals[i] == "NULL" ? " is NULL" : " = " + literals[i]);
  }
  return where;
}

// Keeps the key as SQL literals taken now, so later edits of the key fields in the buffer don't
// change which row is addressed.
void TableFile::RememberPosition() {
  position_.clear();
  const TableKey* pk = PrimaryKey();
  if (!pk) return;
  for (const std::string& column : pk->columns) position_.push_back(record_.Literal(column));
}

// The caller first puts the key's values into the buffer, then names the key; the columns of that
// key become the search condition.
bool TableFile::Fetch(std::string_view key) {
  if (!Require()) return false;
  const TableKey* k = FindKey(key);
  if (!k) return Fail(kErrDatabase, "Nieznany klucz " + std::string(key) + ".", true);
  std::vector<std::string> literals;
  for (const std::string& column : k->columns) {
    if (!record_.Has(column)) return Fail(kErrDatabase, "Klucz " + k->name + ": brak kolumny " + column + ".", true);
    literals.push_back(record_.Literal(column));
  }
  // A missing row just sets the error code, without a message, and leaves the buffer and the
  // earlier position as they were.
  if (!Load(WhereKey(*k, literals), false)) return false;
  // The position is taken from the primary key of the loaded row, whichever key found it.
  RememberPosition();
  return true;
}

bool TableFile::Load(const std::string& where, bool reportMissing) {
  if (HoldsRefusedLiteral(where)) return Fail(kErrDatabase, kRefusedLiteralText, true);
  try {
    sql::Connection* db = runtime::Connection();
    if (!db) {
      Report(error_, table_, FileError());
      return false;
    }
    std::unique_ptr<sql::Cursor> cursor = db->Query("select * from " + table_ + " where " + where);
    if (!cursor) return Fail(kErrDatabase, db->ErrorText(), true);
    if (!cursor->Next()) {
      // Next() returns false both at the end of the rows and on an error, and Failed() separates
      // the two.
      if (cursor->Failed()) return Fail(kErrDatabase, cursor->ErrorText(), true);
      return Fail(kErrRecordNotFound, "Nie znaleziono rekordu.", reportMissing);
    }
    for (int c = 0; c < cursor->ColumnCount(); ++c) {
      // Columns are matched by name, so their order in the result doesn't matter, and one the
      // buffer doesn't know is skipped.
      RecordBuffer::Field* f = record_.Find(cursor->ColumnName(c));
      if (!f) continue;
      f->null = cursor->ColumnIsNull(c);
      f->value = f->null ? std::string{} : std::string(cursor->ColumnText(c));
      // The value is now the database's own text, so a Date field must be parsed as a date again.
      f->numeric = false;
    }
  } catch (const std::exception& e) {
    return Fail(kErrDatabase, e.what(), true);
  }
  runtime::ClearError();
  return true;
}

// needRow is for changes aimed at one known row: touching no row then counts as an error. Insert
// passes false.
bool TableFile::RunChange(const std::string& statement, bool needRow) {
  if (HoldsRefusedLiteral(statement)) return Fail(kErrDatabase, kRefusedLiteralText, true);
  try {
    sql::Connection* db = runtime::Connection();
    if (!db) {
      Report(error_, table_, FileError());
      return false;
    }
    if (!db->Execute(statement)) return Fail(kErrDatabase, db->ErrorText(), true);
    runtime::Thread().changedRows = db->ChangedRows();
    if (needRow && db->ChangedRows() == 0) {
      return Fail(kErrRecordNotFound, "Rekord został usunięty lub zmieniony przez innego użytkownika.", true);
    }
  } catch (const std::exception& e) {
    return Fail(kErrDatabase, e.what(), true);
  }
  runtime::ClearError();
  return true;
}

bool TableFile::Insert() {
  if (!Require()) return false;
  // The host's file manager of the currency payments primes the user of a new row.
  if (table_ == "ZAPLATA_WIELO_WAL" && record_.IsNull("ID_UZYTKOWNIKA")) record_.SetLong("ID_UZYTKOWNIKA", Glo().ID_UZYTKOWNIKA);
  std::string columns;
  std::string values;
  for (const RecordBuffer::Field& f : record_.fields_) {
    // Null fields are left out rather than written as NULL, so the database can apply its defaults
    // and generate a key.
    if (f.null) continue;
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += f.name;
    values += record_.Literal(f.name);
  }
  // With every field null there is no column list to write, so the statement takes the form
  // without one.
  const std::string statement = columns.empty() ? "insert into " + table_ + " default values"
                                                : "insert into " + table_ + " (" + columns + ") values (" + values + ")";
  if (!RunChange(statement, false)) return false;
  // A key column the database generated comes back into the buffer.
  if (const TableKey* pk = PrimaryKey()) {
    std::vector<const std::string*> missing;
    for (const std::string& column : pk->columns) {
      if (record_.IsNull(column)) missing.push_back(&column);
    }
    // The connection returns a single generated id, so it can be assigned just when exactly one
    // key column is empty.
    if (missing.size() == 1) {
      if (sql::Connection* db = runtime::Connection()) record_.SetLong(*missing[0], db->LastInsertId());
    }
  }
  // Must follow the step that fills in the generated key, since the reload below finds the row by
  // this position.
  RememberPosition();
  // The defaults the database filled in come back, so a later change writes them unchanged.
  if (const TableKey* pk = PrimaryKey(); pk && position_.size() == pk->columns.size()) {
    // Saved around the reload, so the caller sees the number of rows the insert changed.
    const int64_t changed = runtime::Thread().changedRows;
    if (!Load(WhereKey(*pk, position_), true)) return false;
    runtime::Thread().changedRows = changed;
  }
  return true;
}

// Writes all fields of the buffer, nulls included, so the buffer should hold a complete row and
// not just the changed values.
bool TableFile::Update() {
  if (!Require()) return false;
  const TableKey* pk = PrimaryKey();
  // The sizes differ when no row is current, because position_ is empty then.
  if (!pk || position_.size() != pk->columns.size()) {
    return Fail(kErrRecordNotAvailable, "Brak bieżącego rekordu tabeli " + table_ + ".", true);
  }
  std::string assignments;
  for (const RecordBuffer::Field& f : record_.fields_) {
    if (!assignments.empty()) assignments += ", ";
    assignments += f.name + " = " + record_.Literal(f.name);
  }
  // The condition uses the remembered key, so the key itself may change: with position 5 and 7 in
  // the buffer, the row with 5 is renumbered to 7.
  if (!RunChange("update " + table_ + " set " + assignments + " where " + WhereKey(*pk, position_), true)) {
    return false;
  }
  // Follows a changed key, so that a second Update finds the row under its new value.
  RememberPosition();
  return true;
}

bool TableFile::Delete() {
  if (!Require()) return false;
  const TableKey* pk = PrimaryKey();
  if (!pk || position_.size() != pk->columns.size()) {
    return Fail(kErrRecordNotAvailable, "Brak bieżącego rekordu tabeli " + table_ + ".", true);
  }
  if (!RunChange("delete from " + table_ + " where " + WhereKey(*pk, position_), true)) return false;
  // The buffer keeps the deleted row's values, but a second Delete or an Update is refused until a
  // row is current again.
  position_.clear();
  return true;
}

// ---- keys, prefixes and the per-thread instances ----

void RegisterTableKey(std::string_view table, TableKey key) {
  KeyRegistry& r = KeyStore();
  std::lock_guard lock(r.mutex);
  std::vector<TableKey>& keys = r.keys[AsciiUpper(table)];
  auto same = [&](const TableKey& k) { return runtime::EqualsNoCase(k.name, key.name); };
  // A key of the same name is replaced, so registering one twice leaves a single entry.
  keys.erase(std::remove_if(keys.begin(), keys.end(), same), keys.end());
  if (key.primary) {
    // A new primary key demotes the earlier ones, because PrimaryKey() takes the first one it
    // meets.
    for (TableKey& k : keys) k.primary = false;
  }
  keys.push_back(std::move(key));
}

// Returns a copy made under the lock, so the caller can use it while other threads register keys.
// An unknown table gives an empty list.
std::vector<TableKey> TableKeys(std::string_view table) {
  KeyRegistry& r = KeyStore();
  std::lock_guard lock(r.mutex);
  auto it = r.keys.find(AsciiUpper(table));
  return it == r.keys.end() ? std::vector<TableKey>{} : it->second;
}

std::string TablePrefix(std::string_view table) {
  const std::string name = AsciiUpper(table);
  auto it = Prefixes().find(name);
  return it == Prefixes().end() ? name : it->second;
}

TableFile& Table(std::string_view table) {
  auto& tables = runtime::Thread().tables;
  const std::string name = AsciiUpper(table);
  auto it = tables.find(name);
  // Created on first use but not opened. The map holds pointers, so references returned earlier
  // stay valid as it grows.
  if (it == tables.end()) it = tables.emplace(name, std::make_unique<TableFile>(name, TablePrefix(name))).first;
  return *it->second;
}

// Sets the object just for the calling thread's instances. The three result files are picked out
// by name first; otherwise Table() would create a table object under that name.
void SetTableErrorObject(std::string_view table, ErrorClass* error) {
  const std::string name = AsciiUpper(table);
  if (name == "VAX") {
    VAX().SetErrorObject(error);
  } else if (name == "VAX1") {
    VAX1().SetErrorObject(error);
  } else if (name == "VAX2") {
    VAX2().SetErrorObject(error);
  } else {
    Table(name).SetErrorObject(error);
  }
}

}  // namespace kv
