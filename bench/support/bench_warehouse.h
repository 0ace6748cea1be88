#pragma once
// One host database for a whole benchmark run: the host schema and a warehouse of demo
// articles, in a temporary folder removed at exit.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace kv::bench {

class BenchWarehouse {
 public:
  explicit BenchWarehouse(int articles) {
    char pattern[] = "/tmp/kvbench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    path_ = dir_ + "/host.db";
    hostdb::RegisterHostObjects();
    std::unique_ptr<sql::Connection> db = sql::OpenSqlite(path_);
    std::string error;
    hostdb::DemoOptions options;
    options.articleCount = articles;
    options.secondWarehouseShare = 0;
    options.documents = false;
    if (!db || !hostdb::ApplySchema(*db, error) || !hostdb::GenerateDemoData(*db, options, error)) {
      throw std::runtime_error("demo data: " + error);
    }
  }
  BenchWarehouse(const BenchWarehouse&) = delete;
  BenchWarehouse& operator=(const BenchWarehouse&) = delete;
  ~BenchWarehouse() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

// A statement of the host's dialect, translated as the runtime translates it and prepared on a
// bare read-only SQLite connection: the yardstick the runtime is measured against. The host
// collation is only declared by the columns; a plain one stands in for it.
class RawStatement {
 public:
  RawStatement(const std::string& path, const char* hostSql) {
    const sql::Translation translation = sql::TranslateToSqlite(hostSql);
    if (!translation.ok() || translation.statements.size() != 1) {
      error_ = "translation";
      return;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error_ = "open";
      return;
    }
    sqlite3_create_collation(db_, sql::kHostCollation, SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                               const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(n1, n2)));
                               return c != 0 ? c : n1 - n2;
                             });
    if (sqlite3_prepare_v2(db_, translation.statements[0].sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
    }
  }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  ~RawStatement() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }

  sqlite3_stmt* get() const { return stmt_; }
  // Empty when the statement is ready.
  const std::string& error() const { return error_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

}  // namespace kv::bench
