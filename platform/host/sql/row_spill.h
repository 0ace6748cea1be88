#pragma once
// Rows a cursor had to let go of before it was read to its end, kept in a temporary file and
// read back once, in order: memory stays flat however many rows are left.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/sql/connection.h"

struct sqlite3_stmt;

namespace kv::sql {

class RowSpill {
 public:
  // False (and Error() tells why) when no temporary file could be made.
  bool Open();
  // Appends the statement's current row of `columns` columns.
  bool Write(sqlite3_stmt* stmt, int columns);
  // Ends the writing; the rows are then read from the first.
  bool Rewind();
  // The next row into `row` (its texts' room reused); false at the end or on a failure.
  bool Read(std::vector<Value>& row);
  const std::string& Error() const { return error_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  bool Fail(const char* what);

  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<char> buffer_;  // the file's own buffer: rows go out and come back in big reads
  std::string error_;
};

}  // namespace kv::sql
