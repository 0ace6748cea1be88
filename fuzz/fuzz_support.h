#pragma once
// What the fuzz targets share: a check that aborts (so libFuzzer keeps the input), the input
// taken apart field by field, and a host database from the host schema in a folder of its own.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/msgbox_recorder.h"
#include "platform/host/runtime/thread_connection.h"

namespace kv::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void Check(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) Fail(what, detail);
}

// Reads the input front to back; past its end every field is zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Bytes(&v, sizeof v);
    return v;
  }
  // Copies up to n bytes into p, zeros after the end of the input.
  void Bytes(void* p, size_t n) {
    const size_t take = n < rest_.size() ? n : rest_.size();
    std::memcpy(p, rest_.data(), take);
    std::memset(static_cast<char*>(p) + take, 0, n - take);
    rest_.remove_prefix(take);
  }
  template <class T>
  T Record() {
    T r;
    Bytes(&r, sizeof r);
    return r;
  }
  // Up to the next byte `end` (which is dropped), or the rest.
  std::string_view Until(char end) {
    size_t at = rest_.find(end);
    std::string_view piece = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return piece;
  }
  std::string_view Rest() const { return rest_; }
  bool Empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A temporary folder, removed when the target's process ends.
class TempDir {
 public:
  explicit TempDir(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The process's database: the host schema and a small demo company, the host globals set.
class HostDb {
 public:
  explicit HostDb(const char* prefix, int articles = 20) : dir_(prefix) {
    ::setenv("CLIENTNAME", "FUZZPC", 1);
    hostdb::RegisterHostObjects();
    SetDatabasePath((dir_.path() / "host.db").string());
    sql::Connection* db = ThreadConnection();
    Check(db != nullptr, "open the host database", FileError());
    std::string error;
    Check(hostdb::ApplySchema(*db, error), "schema", error);
    hostdb::DemoOptions demo;
    demo.articleCount = articles;
    demo.secondWarehouseShare = 0;
    demo.documents = false;
    demo.computerName = "FUZZPC";
    Check(hostdb::GenerateDemoData(*db, demo, error), "demo data", error);
    HostGlobals globals;
    globals.ID_FIRMY = 1;
    globals.ID_MAGAZYNU = 1;
    globals.ID_UZYTKOWNIKA = 1;
    globals.ID_KASY = 1;
    globals.PATH_INI = (dir_.path() / "korvel.ini").string();
    SetHostGlobals(globals);
    MessageBoxRecord().Clear();
  }
  // Nothing is closed here: it goes at the process's exit, after the thread's own state.
  ~HostDb() = default;
  HostDb(const HostDb&) = delete;
  HostDb& operator=(const HostDb&) = delete;

  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// The first column of the first row of a statement of the target's own.
inline std::string Value(const std::string& query) {
  Check(EXECSQL(query) == kErrNoError, "query of the target", FileError());
  std::string v;
  if (NextSqlRow()) v = std::string(VAX().Column(1));
  CLOSESQL();
  return v;
}

}  // namespace kv::fuzz

namespace kv::fuzz {
// A message box a write-back shows is recorded and answered with its default button; the
// record is forgotten after every input so that it does not grow.
inline void ForgetBoxes() { MessageBoxRecord().Clear(); }
}  // namespace kv::fuzz
