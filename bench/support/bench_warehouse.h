#pragma once
// One host database for a whole benchmark run: the host schema and a warehouse of demo
// articles, in a temporary folder removed at exit.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"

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

}  // namespace kv::bench
