// The SQL result files VAX, VAX1, VAX2 and the SQL operations that read through them.
#include <algorithm>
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

// What a result file reads its cells from when it stands on no row of a SQLite cursor.
constexpr sql::SqliteCells kNoCells{};

}  // namespace

struct ResultFile::State {
  std::unique_ptr<sql::Cursor> cursor;
  const sql::SqliteCells* cells = nullptr;  // the cursor's row read straight, when it has one
  // The same while the cursor stands on the row the record is filled from, else kNoCells.
  const sql::SqliteCells* rowCells = &kNoCells;
  bool onRow = false;  // the cursor stands on the row the record is filled from
  bool done = false;  // the rows are read; the cursor is never stepped again
  std::string failure;  // why the rows ended, when they ended on a failure
  runtime::ThreadState* thread = nullptr;  // whose error state the row steps set
};

ResultFile::ResultFile(std::string name)
    : name_(std::move(name)),
      record_(std::make_unique<char[]>(kRecordBytes)),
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
  lengths_.fill(0);
  storedRow_.fill(row_);  // the row not read yet reads empty
}

void ResultFile::ReleaseCursor() {
  StorePending();  // the record keeps its last row
  state_->onRow = false;
  state_->cells = nullptr;
  state_->rowCells = &kNoCells;
  state_->cursor.reset();
  state_->done = false;
  state_->failure.clear();
  columnCount_ = 0;
  reads_ = 0;
}

int ResultFile::SetSql(std::string_view statement) {
  runtime::ThreadState& t = runtime::Thread();
  open_ = true;
  ReleaseCursor();
  state_->thread = &t;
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
  State& s = *state_;
  sql::Cursor* cursor = s.cursor.get();
  if (!cursor || s.done) {
    if (!s.failure.empty()) {
      runtime::SetError(kErrDatabase, s.failure);
    } else {
      runtime::SetError(kErrRecordNotAvailable, kNoRowText);
    }
    return false;
  }
  try {
    s.onRow = false;
    s.rowCells = &kNoCells;
    if (!cursor->Next()) {
      StorePending();  // what was never read of the last row reads empty, not an older row
      s.done = true;
      if (cursor->Failed()) {
        s.failure = cursor->ErrorText();
        runtime::SetError(kErrDatabase, s.failure);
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
  // The thread's state is at hand: a state that is clear already costs no look-up of it.
  const runtime::ThreadState& t = *s.thread;
  if (t.errorCode != 0 || t.nativeCode != 0 || !t.errorText.empty()) runtime::ClearError();
  return true;
}

void ResultFile::StoreRow() {
  state_->onRow = true;
  if (state_->cells) state_->rowCells = state_->cells;
  if (++row_ == 0) {  // counted round: no column may look stored
    row_ = 1;
    storedRow_.fill(0u);
  }
  // A reader that took as many columns of the last row as there are takes this one whole.
  const bool readWhole = reads_ >= static_cast<unsigned>(columnCount_);
  reads_ = 0;
  if (wholeRows_) StorePending();
  else if (readWhole) StoreRowCells();
}

void ResultFile::StoreRowCells() {
  const sql::SqliteCells& cells = *state_->rowCells;
  if (!cells.stmt) return;  // read through the cursor, column by column
  const int columns = std::min(columnCount_, kColumns);
  char* slot = record_.get();
  for (int k = 0; k < columns; ++k, slot += kColumnBytes) {
    const std::size_t n = cells.CopyText(k, slot, kMaxText);
    slot[n] = '\0';
    lengths_[static_cast<std::size_t>(k)] = static_cast<uint16_t>(n);
    storedRow_[static_cast<std::size_t>(k)] = row_;
  }
}

void ResultFile::StorePending() const {
  for (std::size_t k = 0; k < static_cast<std::size_t>(kColumns); ++k)
    if (storedRow_[k] != row_) StoreColumn(k);
}

std::string_view ResultFile::StoreColumn(std::size_t index) const {
  State& s = *state_;
  char* slot = record_.get() + index * kColumnBytes;
  std::size_t n = 0;
  // Off a row, and beyond the row's columns (left by a wider statement), a column reads empty.
  if (index < static_cast<std::size_t>(columnCount_)) {
    if (s.rowCells->stmt) {
      n = s.rowCells->CopyText(static_cast<int>(index), slot, kMaxText);  // no call through the cursor
    } else if (s.onRow) {
      // The rows moved to a temporary file, or a cursor without cells.
      const std::string_view text = s.cursor->ColumnText(static_cast<int>(index));
      n = sql::WholeCharsLength(text, kMaxText);
      if (n > 0) std::memcpy(slot, text.data(), n);
    }
  }
  slot[n] = '\0';
  // Once the record is handed out, nothing follows a text: what a longer one left goes.
  if (wholeRows_ && lengths_[index] > n) std::memset(slot + n + 1, 0, lengths_[index] - n);
  lengths_[index] = static_cast<uint16_t>(n);
  storedRow_[index] = row_;
  return {slot, n};
}

const char* ResultFile::Record() const {
  if (!wholeRows_) {
    // Column reads left whatever longer earlier texts left after theirs; it goes once here,
    // and from now on each copy clears what its slot's text before it left.
    wholeRows_ = true;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kColumns); ++k)
      std::memset(record_.get() + k * kColumnBytes + lengths_[k] + 1, 0, kColumnBytes - lengths_[k] - 1);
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
