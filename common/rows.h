#pragma once
// Rows of a statement read on the calling thread's connection apart from VAX: what a list that
// fills itself from the database (the toolkit's browse) needs of the host runtime, which
// implements it.
#include <memory>
#include <string>
#include <string_view>

#include "common/export.h"

namespace kv {

// Rows of one statement, read forward. Texts are UTF-8, as the host database prints them.
class KV_EXPORT RowReader {
 public:
  virtual ~RowReader() = default;
  virtual bool Next() = 0;  // false at the end or on a failure (then Failed() is true)
  virtual int ColumnCount() const = 0;
  // Valid until the next Next(); empty for a NULL.
  virtual std::string_view ColumnText(int column) = 0;
  virtual bool Failed() const = 0;
  virtual std::string ErrorText() const = 0;
};

// Runs the statement on the calling thread's connection, neither logged nor touching VAX or
// the thread's error code (only a connection that cannot be opened sets it, as every
// operation does). nullptr on failure, with the database's text in error.
KV_EXPORT std::unique_ptr<RowReader> ReadRows(std::string_view statement, std::string& error);

}  // namespace kv
