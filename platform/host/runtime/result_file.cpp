// The SQL result files VAX, VAX1, VAX2 and the SQL operations that read through them.
#include <cstring>
#include <exception>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "platform/host/runtime/thread_state.h"
#include "platform/host/sql/sqlite_handle.h"

namespace kv {
namespace {

constexpr std::size_t kMaxText = ResultFile::kColumnBytes - 1;
static_assert(kMaxText >= sql::kNumberChars, "a slot holds any number formatted into it");

const char* kNoRowText = "Brak rekordu.";

}  // namespace

namespace {

// What a column is copied from, and what the copies left in the slots.
struct CellSource {
  std::unique_ptr<sql::Cursor> cursor;
  const sql::SqliteCells* cells = nullptr;  // the cursor's row read straight, when it has one
  bool onRow = false;  // the cursor stands on the row the record is filled from
  // Per column, the longest text its slot held since the bytes after its text were zeroed.
  // Nobody sees those bytes before Record() hands them out, so until then a shorter text
  // leaves them, and they are zeroed once.
  std::vector<uint16_t> reach = std::vector<uint16_t>(ResultFile::kColumns, 0);
};

}  // namespace

struct ResultFile::State : CellSource {
  bool done = false;  // the rows are read; the cursor is never stepped again
  std::string failure;  // why the rows ended, when they ended on a failure
};

namespace {

// Zeroes what longer earlier texts left after a slot's text of n bytes and its terminator.
void ZeroTail(char* slot, std::size_t n, uint16_t& reach) {
  if (reach > n) std::memset(slot + n + 1, 0, reach - n);
  reach = static_cast<uint16_t>(n);
}

// Copies column `index` of the current row (empty when there is none) into its slot; a local
// function, so that a column read costs no call through the library's symbol table.
inline void StoreCell(CellSource& state, int columnCount, std::size_t index, char* slot, uint16_t& length,
                      bool zeroTail) {
  std::size_t n = 0;
  // Columns beyond this row's, left by a row of a wider statement, read empty.
  if (state.onRow && index < static_cast<std::size_t>(columnCount)) {
    const int column = static_cast<int>(index);
    const sql::SqliteCells* cells = state.cells;
    if (cells && cells->stmt) {
      n = cells->CopyText(column, slot, kMaxText);  // SQLite's row, with no call through the cursor
    } else {
      const std::string_view text = state.cursor->ColumnText(column);
      n = sql::WholeCharsLength(text, kMaxText);
      if (n > 0) std::memcpy(slot, text.data(), n);
    }
  }
  slot[n] = '\0';
  length = static_cast<uint16_t>(n);
  uint16_t& reach = state.reach[index];
  if (zeroTail) ZeroTail(slot, n, reach);
  else if (n > reach) reach = static_cast<uint16_t>(n);
}

}  // namespace

ResultFile::ResultFile(std::string name)
    : name_(std::move(name)),
      record_(std::make_unique<char[]>(kRecordBytes)),
      lengths_(kColumns, 0),
      storedRow_(kColumns, 0),
      state_(std::make_unique<State>()) {}

ResultFile::~ResultFile() = default;

void ResultFile::Open() { open_ = true; }

void ResultFile::Close() {
  ReleaseCursor();
  open_ = false;
}

bool ResultFile::HasRows() const { return state_->cursor != nullptr; }

void ResultFile::Clear() {
  std::memset(record_.get(), 0, kRecordBytes);
  std::fill(lengths_.begin(), lengths_.end(), uint16_t{0});
  std::fill(state_->reach.begin(), state_->reach.end(), uint16_t{0});
  std::fill(storedRow_.begin(), storedRow_.end(), row_);  // the row not read yet reads empty
}

void ResultFile::ReleaseCursor() {
  StorePending();  // the record keeps its last row
  state_->onRow = false;
  state_->cells = nullptr;
  state_->cursor.reset();
  state_->done = false;
  state_->failure.clear();
  columnCount_ = 0;
}

int ResultFile::SetSql(std::string_view statement) {
  runtime::ThreadState& t = runtime::Thread();
  open_ = true;
  ReleaseCursor();
  runtime::Log(statement);
  t.changedRows = 0;
  if (HoldsRefusedLiteral(statement)) {
    state_->failure = kRefusedLiteralText;
    runtime::SetError(kErrDatabase, state_->failure);
    return t.errorCode;
  }
  try {
    sql::Connection* db = runtime::Connection();
    if (!db) return t.errorCode;
    std::unique_ptr<sql::Cursor> cursor = db->Query(statement);
    if (!cursor) {
      if (db->ErrorCode() != 0) {
        // Kept for the next row step, which reports why there are no rows.
        state_->failure = db->ErrorText();
        runtime::SetError(kErrDatabase, state_->failure, db->ErrorCode());
        return t.errorCode;
      }
      t.changedRows = db->ChangedRows();
    } else if (cursor->Failed()) {
      state_->failure = cursor->ErrorText();
      runtime::SetError(kErrDatabase, state_->failure, db->ErrorCode());
      return t.errorCode;
    } else if (cursor->ColumnCount() == 0) {
      t.changedRows = db->ChangedRows();  // a statement without rows has run to its end
    } else {
      columnCount_ = cursor->ColumnCount();
      state_->cells = cursor->Cells();
      state_->cursor = std::move(cursor);
    }
    runtime::ClearError();
  } catch (const std::exception& e) {
    ReleaseCursor();
    state_->failure = e.what();
    runtime::SetError(kErrDatabase, state_->failure);
  }
  return t.errorCode;
}

bool ResultFile::Next() {
  sql::Cursor* cursor = state_->cursor.get();
  if (!cursor || state_->done) {
    if (!state_->failure.empty()) {
      runtime::SetError(kErrDatabase, state_->failure);
    } else {
      runtime::SetError(kErrRecordNotAvailable, kNoRowText);
    }
    return false;
  }
  try {
    state_->onRow = false;
    if (!cursor->Next()) {
      StorePending();  // what was never read of the last row reads empty, not an older row
      state_->done = true;
      if (cursor->Failed()) {
        state_->failure = cursor->ErrorText();
        runtime::SetError(kErrDatabase, state_->failure);
      } else {
        runtime::SetError(kErrRecordNotAvailable, kNoRowText);
      }
      return false;
    }
    StoreRow();
  } catch (const std::exception& e) {
    runtime::SetError(kErrDatabase, e.what());
    return false;
  }
  runtime::ClearError();
  return true;
}

void ResultFile::StoreRow() {
  state_->onRow = true;
  if (++row_ == 0) {  // counted round: no column may look stored
    row_ = 1;
    std::fill(storedRow_.begin(), storedRow_.end(), 0u);
  }
  if (wholeRows_) StorePending();
}

void ResultFile::StorePending() const {
  for (std::size_t k = 0; k < static_cast<std::size_t>(kColumns); ++k)
    if (storedRow_[k] != row_) StoreColumn(k);
}

void ResultFile::StoreColumn(std::size_t index) const {
  StoreCell(*state_, columnCount_, index, record_.get() + index * kColumnBytes, lengths_[index], wholeRows_);
  storedRow_[index] = row_;
}

std::string_view ResultFile::Column(int k) const {
  if (k < 1 || k > kColumns) return {};
  const std::size_t index = static_cast<std::size_t>(k - 1);
  char* slot = record_.get() + index * kColumnBytes;
  if (storedRow_[index] != row_) {
    StoreCell(*state_, columnCount_, index, slot, lengths_[index], wholeRows_);
    storedRow_[index] = row_;
  }
  return std::string_view(slot, lengths_[index]);
}

const char* ResultFile::Record() const {
  if (!wholeRows_) {
    wholeRows_ = true;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kColumns); ++k)
      ZeroTail(record_.get() + k * kColumnBytes, lengths_[k], state_->reach[k]);
  }
  StorePending();
  return record_.get();
}

std::string ResultFile::ColumnName(int k) const {
  if (!state_->cursor || k < 1 || k > columnCount_) return {};
  return state_->cursor->ColumnName(k - 1);
}

ResultFile& VAX() { return runtime::Thread().vax; }
ResultFile& VAX1() { return runtime::Thread().vax1; }
ResultFile& VAX2() { return runtime::Thread().vax2; }

// ---- the SQL operations ----

int EXECSQL(std::string_view statement) { return VAX().SetSql(statement); }

namespace {

std::string FirstValue(std::string_view statement) {
  runtime::Log(statement);
  if (HoldsRefusedLiteral(statement)) {
    runtime::SetError(kErrDatabase, kRefusedLiteralText);
    return {};
  }
  try {
    return runtime::QueryValue(statement).value_or(std::string{});
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string FUNCSQL(std::string_view statement) { return FirstValue(statement); }
std::string FUNCSQL2(std::string_view statement) { return FirstValue(statement); }

void CLOSESQL() { VAX().ReleaseCursor(); }

bool NextSqlRow() { return VAX().Next(); }

}  // namespace kv
