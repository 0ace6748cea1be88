#include "platform/host/sql/row_spill.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace kv::sql {
namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// One cell: its SQLite type, then 8 bytes of a number or the length and bytes of a text.
bool Put(std::FILE* f, const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }
bool Get(std::FILE* f, void* data, std::size_t n) { return n == 0 || std::fread(data, 1, n, f) == n; }

}  // namespace

bool RowSpill::Fail(const char* what) {
  error_ = std::string(what) + ": " + std::strerror(errno);
  file_.reset();
  return false;
}

bool RowSpill::Open() {
  file_.reset(std::tmpfile());  // removed by the system once closed
  if (!file_) return Fail("The rows left to read could not be kept in a temporary file");
  buffer_.resize(kBufferBytes);
  std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
  return true;
}

bool RowSpill::Write(sqlite3_stmt* stmt, int columns) {
  if (!file_) return false;
  std::FILE* f = file_.get();
  for (int i = 0; i < columns; ++i) {
    const auto type = static_cast<unsigned char>(sqlite3_column_type(stmt, i));
    bool ok = Put(f, &type, 1);
    if (type == SQLITE_INTEGER) {
      const int64_t v = sqlite3_column_int64(stmt, i);
      ok = ok && Put(f, &v, sizeof v);
    } else if (type == SQLITE_FLOAT) {
      const double v = sqlite3_column_double(stmt, i);
      ok = ok && Put(f, &v, sizeof v);
    } else if (type != SQLITE_NULL) {
      const unsigned char* p = sqlite3_column_text(stmt, i);
      const auto n = static_cast<uint32_t>(p ? sqlite3_column_bytes(stmt, i) : 0);
      ok = ok && Put(f, &n, sizeof n) && Put(f, p, n);
    }
    if (!ok) return Fail("The rows left to read could not be written to a temporary file");
  }
  return true;
}

bool RowSpill::Rewind() {
  if (!file_) return false;
  if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0)
    return Fail("The rows left to read could not be read back");
  return true;
}

bool RowSpill::Read(std::vector<Value>& row) {
  if (!file_) return false;
  std::FILE* f = file_.get();
  for (std::size_t i = 0; i < row.size(); ++i) {
    Value& cell = row[i];
    unsigned char type = 0;
    if (!Get(f, &type, 1)) {
      if (i == 0 && std::feof(f)) return false;  // the end of the rows
      return Fail("The rows left to read could not be read back");
    }
    bool ok = true;
    switch (type) {
      case SQLITE_NULL: cell.type = Value::Type::Null; break;
      case SQLITE_INTEGER: cell.type = Value::Type::Integer; ok = Get(f, &cell.integer, sizeof cell.integer); break;
      case SQLITE_FLOAT: cell.type = Value::Type::Real; ok = Get(f, &cell.real, sizeof cell.real); break;
      default: {
        uint32_t n = 0;
        cell.type = Value::Type::Text;
        ok = Get(f, &n, sizeof n);
        if (ok) {
          cell.text.resize(n);
          ok = Get(f, cell.text.data(), n);
        }
      }
    }
    if (!ok) return Fail("The rows left to read could not be read back");
  }
  return true;
}

}  // namespace kv::sql
