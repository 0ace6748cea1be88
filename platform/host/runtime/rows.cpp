// The host runtime's side of common/rows.h: a cursor of the thread's connection.
#include "common/rows.h"

#include "common/krvrun.h"
#include "platform/host/runtime/thread_connection.h"

namespace kv {
namespace {

// Lets callers walk a statement's rows through the RowReader interface without seeing the SQL
// cursor behind it. ReadRows runs the statement on the thread's connection and wraps the resulting
// cursor; the reader owns that cursor and forwards each call to it.
class CursorRows final : public RowReader {
 public:
  explicit CursorRows(std::unique_ptr<sql::Cursor> cursor) : cursor_(std::move(cursor)) {}
  bool Next() override { return cursor_->Next(); }
  int ColumnCount() const override { return cursor_->ColumnCount(); }
  std::string_view ColumnText(int column) override { return cursor_->ColumnText(column); }
  bool Failed() const override { return cursor_->Failed(); }
  std::string ErrorText() const override { return cursor_->ErrorText(); }

 private:
  std::unique_ptr<sql::Cursor> cursor_;
};

}  // namespace

std::unique_ptr<RowReader> ReadRows(std::string_view statement, std::string& error) {
  if (HoldsRefusedLiteral(statement)) {
    error = kRefusedLiteralText;
    return nullptr;
  }
  sql::Connection* db = ThreadConnection();
  if (!db) {
    error = FileError();
    return nullptr;
  }
  std::unique_ptr<sql::Cursor> cursor = db->Query(statement);
  // A null cursor becomes a null reader with the text in error; a cursor that has already failed
  // is still returned, so callers check Failed().
  if (!cursor) {
    error = db->ErrorText();
    return nullptr;
  }
  return std::make_unique<CursorRows>(std::move(cursor));
}

}  // namespace kv
