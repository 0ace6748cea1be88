#pragma once
// The bare SQLite every benchmark measures the runtime against: a handle opened as the runtime
// opens its own (no mutex, the same pragmas, the host's functions and collation), statements
// translated as the runtime translates them, and each column printed with the runtime's own
// formatting. What a ratio against it shows is the runtime's work and nothing else.
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/sql/sqlite_handle.h"
#include "platform/host/sql/translator.h"

namespace kv::bench {

class Yardstick {
 public:
  explicit Yardstick(const std::string& path) {
    std::string error;
    handle_ = sql::OpenSqliteHandle(path, sql::SqliteOptions{}, &error);
    if (!handle_) throw std::runtime_error("yardstick: " + error);
  }
  sqlite3* db() const { return handle_->db; }

 private:
  std::unique_ptr<sql::SqliteHandle> handle_;
};

// One statement of the host's dialect on the yardstick. A select needs nothing of the schema to
// translate, so none is given.
class YardstickStatement {
 public:
  YardstickStatement(const Yardstick& yardstick, std::string_view hostSql) {
    const sql::Translation translation = sql::TranslateToSqlite(hostSql);
    if (!translation.ok() || translation.statements.size() != 1)
      throw std::runtime_error("yardstick: the statement does not translate");
    const std::string& text = translation.statements[0].sql;
    if (sqlite3_prepare_v3(yardstick.db(), text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(std::string("yardstick: ") + sqlite3_errmsg(yardstick.db()));
    columns_ = sqlite3_column_count(stmt_);
    for (int k = 0; k < columns_; ++k) isDate_.push_back(sql::IsDateDeclType(sqlite3_column_decltype(stmt_, k)));
    numbers_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(columns_) * sql::kNumberChars);
  }
  YardstickStatement(const YardstickStatement&) = delete;
  YardstickStatement& operator=(const YardstickStatement&) = delete;
  ~YardstickStatement() { sqlite3_finalize(stmt_); }

  // The next row; false at the end, the statement then ready to run again.
  bool Step() {
    if (sqlite3_step(stmt_) == SQLITE_ROW) return true;
    sqlite3_reset(stmt_);
    return false;
  }
  int Columns() const { return columns_; }
  // Column k (from 0) of the current row, as the runtime prints it.
  std::string_view Text(int k) {
    return sql::SqliteCellText(stmt_, k, isDate_[static_cast<std::size_t>(k)],
                               numbers_.get() + static_cast<std::size_t>(k) * sql::kNumberChars);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int columns_ = 0;
  std::vector<bool> isDate_;
  std::unique_ptr<char[]> numbers_;
};

}  // namespace kv::bench
