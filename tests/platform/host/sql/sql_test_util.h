#pragma once
// Helpers of the SQL backend's tests: a temporary folder and rows read back as one text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/sql/connection.h"

namespace kv::sql::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvsql-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Rows as "a|b;c|d", NULL as "NULL"; "ERROR: <text>" when the statement fails.
inline std::string Rows(Connection& db, const std::string& sql) {
  std::unique_ptr<Cursor> c = db.Query(sql);
  if (!c) return "ERROR: " + db.ErrorText();
  std::string out;
  bool firstRow = true;
  while (c->Next()) {
    if (!firstRow) out += ';';
    firstRow = false;
    for (int i = 0; i < c->ColumnCount(); ++i) {
      if (i) out += '|';
      out += c->ColumnIsNull(i) ? std::string("NULL") : std::string(c->ColumnText(i));
    }
  }
  if (c->Failed()) return "ERROR: " + c->ErrorText();
  return out;
}

}  // namespace kv::sql::testing
