// Browses over the host database.
#include "common/toolkit_browse.h"

#include <algorithm>
#include <optional>

#include "common/krvrun.h"
#include "common/rows.h"
#include "common/temra.h"
#include "platform/toolkit/browse_impl.h"

namespace kv::tk {
namespace {

void ShowDatabaseError(const std::string& text) {
  kv::MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = text;
  box.icon = MsgIcon::Exclamation;
  kv::ShowMessageBox(box);
}

// An empty alias gives the bare column name, as a statement without an alias needs.
std::string Column(const std::string& alias, const std::string& column) {
  return alias.empty() ? column : alias + "." + column;
}

// Text that is no number gives 0 rather than an error.
double KeyNumber(std::string_view key) {
  auto d = Decimal::Parse(key);
  return d ? d->ToDouble() : 0;
}

// A refill reads this many rows at once: what a list shows first, and more.
constexpr int kFirstRows = 100;

// The first column of a one-row statement; nullopt when it failed.
std::optional<std::string> SingleValue(const std::string& sql, std::string& error) {
  // A statement that returns no row gives an empty string, which callers must tell apart from
  // nullopt. Next returns false both at the end and on an error, so Failed is asked afterwards.
  std::unique_ptr<RowReader> cursor = ReadRows(sql, error);
  if (!cursor) return std::nullopt;
  std::string value;
  if (cursor->Next()) value = std::string(cursor->ColumnText(0));
  if (cursor->Failed()) {
    error = cursor->ErrorText();
    return std::nullopt;
  }
  return value;
}

}  // namespace

Browse::Browse(std::string table, std::string alias, std::string keyColumn)
    : table_(std::move(table)), alias_(std::move(alias)), keyColumn_(std::move(keyColumn)) {
  // The key is field 1 of the rows and the first expression. RowOf, SelectedKey and the marks read
  // field 1 and depend on this.
  rows_.AddField(keyColumn_, true);
  expressions_.push_back(Column(alias_, keyColumn_));
}

Browse::~Browse() = default;

void Browse::AddColumn(std::string expression, std::string field, bool numeric) {
  // Expressions and fields are matched by position, so columns must be added before any AddField
  // or SetMarks: a field without an expression in between would shift the values that follow.
  expressions_.push_back(std::move(expression));
  rows_.AddField(std::move(field), numeric);
}

// A field outside the statement: it is empty when a row is read, and the OnRowLoaded hook can fill
// it.
void Browse::AddField(std::string field, bool numeric) { rows_.AddField(std::move(field), numeric); }

void Browse::SetFilter(std::string condition) { filter_ = std::move(condition); }

// There is one range at a time, and each overload replaces it. Nothing is read until the next
// Refresh. The form with low and high includes both ends.
void Browse::SetRange(std::string column, double value) { range_ = column + " = " + SqlLiteral(value); }
void Browse::SetRange(std::string column, std::string_view value) { range_ = column + " = " + SqlText(value); }
void Browse::SetRange(std::string column, double low, double high) {
  range_ = column + " between " + SqlLiteral(low) + " and " + SqlLiteral(high);
}
void Browse::ClearRange() { range_.clear(); }

// The typed locator text belongs to the old order and is dropped. Locate's fallback expects the
// rows to ascend by the locator field, so the two arguments should agree.
void Browse::SetOrder(std::string order, std::string locatorField) {
  order_ = std::move(order);
  locatorField_ = std::move(locatorField);
  locator_.clear();
}

void Browse::Attach(Window& w, int list) {
  auto& c = w.impl().At(list);
  // Checked before any member changes, so a failed Attach leaves the browse as it was. Selection
  // and keys would make no sense on a list that shows another queue.
  if (!c.list || c.list->queue != &rows_) throw std::invalid_argument("the browse's list must show its rows");
  // A plain pointer in each direction, with no ownership: the window and the browse must both be
  // alive while either uses the other.
  window_ = &w;
  list_ = list;
  c.list->browse = this;
}

void Browse::OnRowLoaded(std::function<void(Queue&, int)> hook) { rowLoaded_ = std::move(hook); }
void Browse::OnRefreshed(std::function<void()> hook) { refreshed_ = std::move(hook); }

// " from T a where ...": the rows of the filter and range.
std::string Browse::Where() const {
  std::string sql = " from " + table_ + (alias_.empty() ? "" : " " + alias_);
  std::vector<std::string> where;
  if (!range_.empty()) where.push_back(range_);
  // The brackets keep an "or" inside the filter from escaping the range: range "a.k = 5" and
  // filter "x = 1 or y = 2" give " where a.k = 5 and (x = 1 or y = 2)".
  if (!filter_.empty()) where.push_back("(" + filter_ + ")");
  for (size_t i = 0; i < where.size(); ++i) sql += (i ? " and " : " where ") + where[i];
  return sql;
}

std::string Browse::Statement() const {
  std::string sql = "select ";
  for (size_t i = 0; i < expressions_.size(); ++i) sql += (i ? ", " : "") + expressions_[i];
  // Without an order the key decides, so the rows come in a definite sequence.
  return sql + Where() + " order by " + (order_.empty() ? Column(alias_, keyColumn_) : order_);
}

// The row source of the queue. False ends the reading, either at the end or after an error; the
// error stays in error_, from which Refresh takes its result.
bool Browse::NextRow(std::vector<std::string>& values) {
  if (!cursor_) return false;
  if (!cursor_->Next()) {
    if (cursor_->Failed()) {
      // The text has to be copied before the reset destroys the reader it comes from.
      error_ = cursor_->ErrorText();
      cursor_.reset();
      ShowDatabaseError(error_);
    }
    cursor_.reset();
    return false;
  }
  // Sized to all fields, so that those without an expression start empty.
  values.assign(static_cast<size_t>(rows_.Fields()), std::string());
  const int columns = std::min<int>(cursor_->ColumnCount(), static_cast<int>(expressions_.size()));
  for (int i = 0; i < columns; ++i) values[static_cast<size_t>(i)] = std::string(cursor_->ColumnText(i));
  // Keys in one form, so that a key read back from the marks finds its row.
  if (auto d = Decimal::Parse(values[0])) values[0] = d->ToString();
  return true;
}

void Browse::RowRead(int row) {
  // The mark icon is set before the hook runs, so the hook sees it and may replace it.
  ShowMark(row);
  if (rowLoaded_) rowLoaded_(rows_, row);
  // Every row read: the statement need not stay open.
  if (rows_.Held() >= rows_.Records()) cursor_.reset();
}

// Compares text exactly, so the key must be in the form that NextRow stores. Asking for rows in
// turn may read more of them from the statement, and a missing key goes through the whole list.
int Browse::RowOf(std::string_view key) const {
  for (int r = 1; r <= rows_.Records(); ++r)
    if (rows_.Get(r, 1) == key) return r;
  return 0;
}

bool Browse::Refresh() {
  // Key and position must be taken before the rows are cleared.
  std::string keep = SelectedKey();
  int position = window_ ? window_->List(list_).Selected() : 0;
  error_.clear();
  cursor_.reset();
  rows_.Clear();
  // The count comes first because the queue is told its size before the rows are read. If it
  // fails, cursor_ stays empty and the one error branch below serves both statements.
  std::optional<std::string> count = SingleValue("select count(*)" + Where(), error_);
  if (count) cursor_ = ReadRows(Statement(), error_);
  if (!cursor_) {
    ShowDatabaseError(error_);
    return false;
  }
  // Units divided by the scale gives the whole number of rows.
  const int total = static_cast<int>(Decimal::Parse(*count).value_or(Decimal()).Units() / Decimal::kScale);
  // Both callbacks hold this object, so rows are still read through it after Refresh returns.
  rows_.SetSource({total, [this](std::vector<std::string>& values) { return NextRow(values); },
                   [this](int row) { RowRead(row); }});
  // Asking for a row draws in those before it: with 250 rows the first 100 are read and the
  // statement stays open, while with 30 all are read and RowRead closes it.
  rows_.Get(std::min(total, kFirstRows), 1);
  if (window_) {
    ListView view = window_->List(list_);
    int row = keep.empty() ? 0 : RowOf(keep);
    // If the old key is gone, the selection stays at its position: after row 5 is deleted, the row
    // that moved up to 5 is selected. Without an earlier position it is row 1.
    view.SetSelected(row ? row : std::max(1, position));
  }
  if (refreshed_) refreshed_();
  return error_.empty();
}

// Computed by the database over the whole filter and range, whether or not the rows have been
// read. A result that is no number, as for an empty set, counts as zero. error_ is left alone.
Decimal Browse::Sum(std::string_view expression) {
  std::string error;
  std::optional<std::string> sum = SingleValue("select sum(" + std::string(expression) + ")" + Where(), error);
  if (!sum) {
    ShowDatabaseError(error);
    return Decimal();
  }
  return Decimal::Parse(*sum).value_or(Decimal());
}

std::string Browse::SelectedKey() const {
  if (!window_) return {};
  int row = window_->List(list_).Selected();
  return row ? rows_.Get(row, 1) : std::string();
}

// Raises no selection event, unlike Locate. False leaves the selection as it was.
bool Browse::SelectKey(std::string_view key) {
  int row = RowOf(key);
  if (row == 0 || !window_) return false;
  window_->List(list_).SetSelected(row);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The locator.

void Browse::Locate(std::string_view text) {
  // Stored even if nothing fits, so that further typing and Backspace continue from what was
  // typed.
  locator_ = std::string(text);
  if (locator_.empty()) return;
  int field = rows_.FieldNo(locatorField_);
  if (field == 0 || !window_ || rows_.Records() == 0) return;
  std::string wanted = detail::FoldCase(text);
  int found = 0;
  // First the rows that begin with the text, then the first row that sorts after it, then the last
  // row. With Adam, Ewa and Zofia, "e" finds Ewa, "f" finds Zofia as the next one, and "zz" ends
  // on the last row.
  for (int r = 1; r <= rows_.Records() && !found; ++r)
    if (detail::FoldCase(rows_.Get(r, field)).rfind(wanted, 0) == 0) found = r;
  for (int r = 1; r <= rows_.Records() && !found; ++r)
    if (detail::CompareNoCase(rows_.Get(r, field), locator_) > 0) found = r;
  if (!found) found = rows_.Records();
  window_->List(list_).SetSelected(found);
  // The event is raised by hand after the selection is set, so the window's code can react to the
  // new row.
  window_->impl().Raise(kEventNewSelection, list_, window_->impl().lastKey);
}

void Browse::LocatorKey(int key) {
  if (locatorField_.empty()) return;
  std::string text = locator_;
  if (key == kKeyBackspace) {
    if (text.empty()) return;
    // Removes one whole UTF-8 character: bytes of the form 10xxxxxx continue a character, so the
    // cut moves back to its first byte. In "aó", three bytes, it goes from 2 to 1 and leaves "a".
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
  } else if (char ch = detail::KeyChar(key)) {
    text += ch;
  } else {
    // A key that carries no character changes neither the text nor the selection.
    return;
  }
  Locate(text);
}

// ---------------------------------------------------------------------------------------------
// Marks.

void Browse::SetMarks(std::string iconField, int unmarkedIcon, int markedIcon, int usage) {
  markField_ = std::move(iconField);
  // Added once, so the icons can be changed by a second call with the same field. With usage 0 the
  // marks live in memory and are not written to the database.
  if (rows_.FieldNo(markField_) == 0) rows_.AddField(markField_, true);
  unmarkedIcon_ = unmarkedIcon;
  markedIcon_ = markedIcon;
  usage_ = usage;
}

void Browse::ShowMark(int row) {
  if (markField_.empty()) return;
  rows_.Set(row, markField_, std::to_string(IsMarked(rows_.Get(row, 1)) ? markedIcon_ : unmarkedIcon_));
}

// Adds to the marks already held instead of replacing them. If the statement cannot be opened, the
// marks stay as they are and no message is shown.
void Browse::LoadMarks() {
  if (usage_ == 0) return;
  std::string error;
  auto cursor = ReadRows("select id from zaznaczone where id_sesji = " + SqlLiteral(Glo().ID_UZYTKOWNIKA) +
                             " and uzycie = " + SqlLiteral(usage_),
                         error);
  if (!cursor) return;
  while (cursor->Next()) {
    auto d = Decimal::Parse(cursor->ColumnText(0));
    // Brought to the same form as the keys in NextRow; otherwise IsMarked would not find them.
    if (d) marks_.insert(d->ToString());
  }
  for (int r = 1; r <= rows_.Records(); ++r) ShowMark(r);
}

bool Browse::IsMarked(std::string_view key) const { return marks_.count(std::string(key)) > 0; }

void Browse::SetMark(std::string_view key, bool on) {
  // A key already in the wanted state causes no database call, which lets MarkAll pass over marked
  // rows cheaply.
  if (key.empty() || IsMarked(key) == on) return;
  if (on) {
    marks_.insert(std::string(key));
    if (usage_) ZAZNACZSQL(usage_, KeyNumber(key));
  } else {
    marks_.erase(std::string(key));
    if (usage_) ODZNACZSQL(usage_, KeyNumber(key));
  }
  // The key need not be in the list: a mark can outlast a change of filter, and then there is no
  // icon to redraw.
  if (int row = RowOf(key)) ShowMark(row);
}

void Browse::ToggleMark(std::string_view key) { SetMark(key, !IsMarked(key)); }

void Browse::MarkAll() {
  WaitCursor hourglass;
  // Covers the rows of the current filter and range; marks on other keys stay.
  for (int r = 1; r <= rows_.Records(); ++r) SetMark(rows_.Get(r, 1), true);
}

void Browse::UnmarkAll() {
  // Wider than MarkAll: it also drops marks on keys outside the current list, with one database
  // call for all of them.
  marks_.clear();
  if (usage_) ODZNACZALLSQL(usage_);
  for (int r = 1; r <= rows_.Records(); ++r) ShowMark(r);
}

void Browse::InvertMarks() {
  WaitCursor hourglass;
  for (int r = 1; r <= rows_.Records(); ++r) ToggleMark(rows_.Get(r, 1));
}

// ---------------------------------------------------------------------------------------------
// The form buttons.

void Browse::SetButtons(int insert, int change, int remove, int view) {
  // Control numbers. 0 means no such button, since TakeEvent turns away field 0 before comparing.
  insert_ = insert;
  change_ = change;
  remove_ = remove;
  view_ = view;
}

void Browse::SetForm(std::function<void()> form) { form_ = std::move(form); }
void Browse::OnBeforeForm(std::function<void(int)> hook) { beforeForm_ = std::move(hook); }

bool Browse::RunForm(int request) {
  if (!form_) return false;
  if (beforeForm_) beforeForm_(request);
  // The request and response globals are how the browse and the form talk. The response is cleared
  // first, so that a completion left by an earlier form is not taken for this one.
  GlobalRequest() = request;
  GlobalResponse() = 0;
  form_();
  bool completed = GlobalResponse() == kRequestCompleted;
  // A form that was not completed leaves the rows and the selection untouched.
  if (completed) Refresh();
  return completed;
}

bool Browse::Insert() { return RunForm(kInsertRecord); }

// Without a selected row no form opens and the result is false.
bool Browse::Change() { return !SelectedKey().empty() && RunForm(kChangeRecord); }

bool Browse::View() { return !SelectedKey().empty() && RunForm(kViewRecord); }

bool Browse::Delete() {
  std::string key = SelectedKey();
  if (key.empty()) return false;
  // The form takes the delete if that is switched on and a form exists; it then replaces both the
  // confirmation and the statement below.
  if (deleteThroughForm_ && form_) return RunForm(kDeleteRecord);
  if (!ConfirmDelete()) return false;
  if (beforeForm_) beforeForm_(kDeleteRecord);
  // The key column goes without the alias, because this statement declares none.
  std::string sql = "delete from " + table_ + " where " + keyColumn_ + " = " + SqlLiteral(KeyNumber(key));
  if (EXECSQL(sql) != 0) {
    // The error text is read before CLOSESQL, which comes after it on both paths.
    ShowDatabaseError(FileError());
    CLOSESQL();
    return false;
  }
  CLOSESQL();
  // Leaves the same response as a completed form, so later code need not know which way the row
  // was deleted.
  GlobalResponse() = kRequestCompleted;
  Refresh();
  return true;
}

bool Browse::TakeEvent(Window& w) {
  // Takes accepted events of the attached window alone; false leaves the event to the caller.
  if (&w != window_ || w.EventNo() != kEventAccepted || w.Field() == 0) return false;
  int f = w.Field();
  if (f == insert_) Insert();
  else if (f == change_) Change();
  else if (f == remove_) Delete();
  else if (f == view_) View();
  else return false;
  // Returns the focus from the button to the list, also when the form was cancelled. True says
  // that the event was one of the four buttons, not that the action succeeded.
  if (window_->IsVisible(list_)) window_->Select(list_);
  return true;
}

namespace detail {

void BrowseLocatorKey(Browse& browse, WindowImpl&, int, int key) { browse.LocatorKey(key); }

}  // namespace detail
}  // namespace kv::tk
