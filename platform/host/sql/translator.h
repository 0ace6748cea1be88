#pragma once
// Turns a statement of the host's dialect into SQLite's or PostgreSQL's: parsed with its expressions, so that
// every operand of `+` is known, then written out again.
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/export.h"

namespace kv::sql {

// The collation that text columns declare and that host comparisons use.
inline constexpr const char* kHostCollation = "KVHOST";

struct TranslatedStatement {
  enum class Kind { Sql, Call };
  Kind kind = Kind::Sql;
  std::string sql;        // Sql: the SQLite text. Call: "SELECT <args>" (empty without args)
  std::string procedure;  // Call: the procedure's name as written
};

struct Translation {
  std::vector<TranslatedStatement> statements;  // one per statement of the text
  std::string error;                            // not empty: the text does not parse
  bool ok() const { return error.empty(); }
};

// What the translator may ask of the database's tables: values written into a DATETIME
// column are converted to day numbers, as the host database converts a date text (or '')
// it stores into a datetime column.
class KV_EXPORT SchemaInfo {
 public:
  virtual ~SchemaInfo() = default;
  virtual bool IsDateColumn(std::string_view table, std::string_view column) const = 0;
  // The table's columns in order; empty when it has none or is unknown.
  virtual std::vector<std::string> ColumnNames(std::string_view table) const = 0;
};

// The database a statement is translated for.
enum class Dialect { Sqlite, Postgres };

KV_EXPORT Translation Translate(std::string_view hostSql, Dialect dialect, const SchemaInfo* schema = nullptr);
KV_EXPORT Translation TranslateToSqlite(std::string_view hostSql, const SchemaInfo* schema = nullptr);

// Translations by statement text, the most recently used kept. One per connection.
class KV_EXPORT TranslationCache {
 public:
  explicit TranslationCache(size_t capacity = 2048, Dialect dialect = Dialect::Sqlite)
      : capacity_(capacity), dialect_(dialect) {}
  std::shared_ptr<const Translation> Get(std::string_view hostSql, const SchemaInfo* schema = nullptr);
  size_t size() const { return map_.size(); }
  void Clear();  // after the schema changed

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const Translation>>;
  size_t capacity_;
  Dialect dialect_;
  std::list<Entry> lru_;  // front: most recently used
  std::unordered_map<std::string_view, std::list<Entry>::iterator> map_;
};

}  // namespace kv::sql
