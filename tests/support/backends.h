#pragma once
// The two databases a backend-neutral suite runs on: the embedded file and the server of the
// tests (scripts/pg_cluster.sh). A suite is a value-parameterized fixture over Backend, each
// case instantiated for both; the server's instances skip with a message when there is no
// server (fail under CI, KORVEL_REQUIRE_PG).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/host/hostdb/hostdb.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/host/pg/pg_test_db.h"

namespace kv::testing {

enum class Backend { Sqlite, Postgres };

inline const char* NameOf(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) { return NameOf(info.param); }
inline void PrintTo(Backend backend, std::ostream* out) { *out << NameOf(backend); }

// A fresh empty database of the backend: the given file, or a scratch database on the server
// dropped with this object.
class BackendDatabase {
 public:
  BackendDatabase() = default;
  BackendDatabase(const BackendDatabase&) = delete;
  BackendDatabase& operator=(const BackendDatabase&) = delete;

  // Call through ASSERT_NO_FATAL_FAILURE and stop when IsSkipped(): without a server the
  // PostgreSQL instance is skipped here.
  void Make(Backend backend, const std::string& sqliteFile) {
    if (backend == Backend::Sqlite) {
      address_ = sqliteFile;
      return;
    }
    scratch_ = std::make_unique<sql::testing::ScratchPgDatabase>();
    KV_NEED_PG(*scratch_);
    address_ = scratch_->address();
  }
  void Drop() {
    scratch_.reset();
    address_.clear();
  }

  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<sql::testing::ScratchPgDatabase> scratch_;
  std::string address_;
};

// The host schema in the words of the connection's database.
inline bool ApplyHostSchema(sql::Connection& db, std::string& error) {
  return db.IsSqlite() ? hostdb::ApplySchema(db, error) : hostdb::ApplyPostgresSchema(db, error);
}

// A second connection to the database at the address that gives up at once on a lock another
// connection holds.
inline std::unique_ptr<sql::Connection> OpenImpatient(const std::string& address) {
  if (!sql::IsPostgresAddress(address)) {
    sql::SqliteOptions options;
    options.busyTimeoutMs = 0;
    return sql::OpenSqlite(address, options);
  }
  // lock_timeout of 1 ms: 0 would wait for ever.
  const char* join = address.find('?') == std::string::npos ? "?" : "&";
  return sql::OpenPostgres(address + join + "options=-c%20lock_timeout%3D1");
}

// A fixture over both backends: the fixture asks BackendOfTest() which one its database is on.
template <class Fixture>
class OnBothBackends : public Fixture, public ::testing::WithParamInterface<Backend> {
 protected:
  using Fixture::Fixture;
  Backend BackendOfTest() const override { return this->GetParam(); }
};

}  // namespace kv::testing

// Instantiates a suite over Backend for both databases.
#define KV_ON_BOTH_BACKENDS(suite)                                                              \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                     \
                           ::testing::Values(kv::testing::Backend::Sqlite, kv::testing::Backend::Postgres), \
                           kv::testing::BackendName)
