/*
 * Creates a uniquely named database when a ScratchPgDatabase is constructed and derives the
 * address that leads to it. A server error throws nothing: the object stays, with an empty address
 * and the reason in error(). KV_NEED_PG turns that state into a skip or a failure, so it must run
 * before address() is used. Creating and dropping go through short connections to the base
 * address, because a session cannot drop the database it is connected to.
 */
#pragma once
// A scratch database on the PostgreSQL server of the tests (KORVEL_TEST_PG, which
// scripts/pg_cluster.sh sets), created for one test and dropped after it. Without a server the
// test is skipped with a message, unless KORVEL_REQUIRE_PG says the server must be there (CI).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

namespace kv::sql::testing {

// A variable that is set but empty counts as no server.
inline const char* TestServerAddress() {
  const char* address = std::getenv("KORVEL_TEST_PG");
  return address && *address ? address : nullptr;
}

// Unset, empty and 0 mean no; any other text, even "no", means yes.
inline bool ServerRequired() {
  const char* v = std::getenv("KORVEL_REQUIRE_PG");
  return v && *v && std::string(v) != "0";
}

inline const char* kNoServerMessage =
    "no PostgreSQL server for the tests: run them through scripts/pg_cluster.sh (KORVEL_TEST_PG)";

class ScratchPgDatabase {
 public:
  ScratchPgDatabase() {
    const char* base = TestServerAddress();
    if (!base) return;
    // The process id keeps parallel test processes apart and the counter keeps objects within one
    // process apart, as in kvt_4711_1 and kvt_4711_2.
    static std::atomic<int> counter{0};
    name_ = "kvt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    // An earlier process with the same id may have left a database of this name, hence the drop
    // first. The two statements are sent separately because CREATE DATABASE cannot run inside a
    // transaction, and template0 allows an encoding other than the server's default.
    if (!Admin(base, "DROP DATABASE IF EXISTS " + name_) ||
        !Admin(base, "CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0")) {
      // An empty name tells the destructor that there is nothing to drop.
      name_.clear();
      return;
    }
    address_ = WithDatabase(base, name_);
  }
  ~ScratchPgDatabase() {
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    if (!name_.empty()) Admin(TestServerAddress(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  // A copy would drop the same database a second time.
  ScratchPgDatabase(const ScratchPgDatabase&) = delete;
  ScratchPgDatabase& operator=(const ScratchPgDatabase&) = delete;

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  bool Admin(const char* base, const std::string& sql) {
    // libpq returns a connection object even when connecting fails; it holds the message and still
    // has to be finished.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(base), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
      error_ = PQerrorMessage(conn.get());
      return false;
    }
    // Keeps notices off stderr, such as the one for dropping a database that does not exist.
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      error_ = PQerrorMessage(conn.get());
      return false;
    }
    return true;
  }

  // The base address with another database: a URI of its parsed parts.
  static std::string WithDatabase(const char* base, const std::string& name) {
    char* message = nullptr;
    // On a parse error this returns null and the loop below adds nothing.
    PQconninfoOption* options = PQconninfoParse(base, &message);
    PQfreemem(message);
    std::string query;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
      // Options without a value are left out, so libpq's defaults still apply to them.
      if (!o->val || std::string(o->keyword) == "dbname") continue;
      query += (query.empty() ? "?" : "&") + std::string(o->keyword) + "=" + Encoded(o->val);
    }
    PQconninfoFree(options);
    return "postgresql:///" + name + query;
  }

  static std::string Encoded(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because isalnum is undefined for negative values and the
    // shift below needs 0 to 15. A space, 0x20, becomes %20.
    for (unsigned char c : value) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }

  std::string name_;
  std::string address_;
  std::string error_;
};

// Opens a scratch database for the test, or skips it (fails it when the server is required).
#define KV_NEED_PG(scratch)                                                      \
  do {                                                                           \
    if (!kv::sql::testing::TestServerAddress()) {                               \
      if (kv::sql::testing::ServerRequired()) FAIL() << kv::sql::testing::kNoServerMessage; \
      GTEST_SKIP() << kv::sql::testing::kNoServerMessage;                       \
    }                                                                            \
    ASSERT_TRUE((scratch).ok()) << (scratch).error();                            \
  } while (false)

}  // namespace kv::sql::testing
