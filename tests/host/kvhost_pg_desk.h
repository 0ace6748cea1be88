#pragma once
// kvhost on a database of the PostgreSQL test server, as separate processes: the program's
// folders in a temporary one, each run's output in a file of its own, the printers' memory read
// back. The server comes from scripts/pg_cluster.sh; without one the tests are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer/sim/printer.h"
#include "tests/platform/host/pg/pg_test_db.h"
#include "tests/support/kvhost_process.h"

namespace kv::testing {

namespace fs = std::filesystem;

// The simulator's device of a receipt printer of the demo: type 243 on its first port.
inline constexpr const char* kPrinterKey = "T243-C1";

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int64_t ReceiptsIn(const fs::path& state) {
  if (!fs::exists(printer::StateFile(state))) return 0;
  return printer::ReadDevice(state, kPrinterKey).receipts;
}

// The number a receipt was given in its cash desk's sequence: PAR/<desk>/<n>/<year>.
inline int64_t Sequence(const std::string& receipt) {
  static const std::regex kNumber(R"(^PAR/\d+/(\d+)/\d+$)");
  std::smatch m;
  return std::regex_match(receipt, m, kNumber) ? std::stoll(m[1].str()) : -1;
}

// kvhost on one database, its folders in a temporary one.
class Desk {
 public:
  Desk() {
    char pattern[] = "/tmp/kvhostpg-XXXXXX";
    if (::mkdtemp(pattern)) dir_ = pattern;
  }
  ~Desk() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  const fs::path& dir() const { return dir_; }
  fs::path Output(const std::string& name) const { return dir_ / (name + ".txt"); }

  // A kvhost run, started and not waited for.
  std::unique_ptr<KvhostProcess> Start(const std::string& db, std::vector<std::string> args,
                                                const std::string& name, std::vector<std::string> env = {}) const {
    args.insert(args.begin(), {"--db", db});
    env.insert(env.end(), {"HOME=" + dir_.string(), "KV_PRINTER_PACE_MS=0"});
    return std::make_unique<KvhostProcess>(KVHOST_PATH, std::move(args), std::move(env),
                                                    Output(name).string());
  }
  int Run(const std::string& db, std::vector<std::string> args, const std::string& name = "output",
          std::vector<std::string> env = {}) const {
    return Start(db, std::move(args), name, std::move(env))->Wait();
  }
  std::string Script(const std::string& name, const std::string& text) const {
    const fs::path file = dir_ / (name + ".script");
    std::ofstream(file) << text;
    return file.string();
  }

 private:
  fs::path dir_;
};

// A scratch database of the test server with the demo data, and a desk of kvhost runs on it.
class KvhostPgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_PG(scratch_);
    ASSERT_EQ(desk_.Run(db(), {"init-db", db(), "--demo"}), 0) << Read(desk_.Output("output"));
  }
  const std::string& db() const { return scratch_.address(); }
  std::string Sql(const std::string& statement) {
    desk_.Run(db(), {"sql", statement}, "sql");
    return Read(desk_.Output("sql"));
  }

  sql::testing::ScratchPgDatabase scratch_;
  Desk desk_;
};

}  // namespace kv::testing
