// Queues and list controls.
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "common/text.h"
#include "platform/toolkit/model.h"

namespace kv::tk {
namespace {

// Keeps rows of text in a queue and lays them out as a list control. A queue may have a source
// that delivers rows on demand: reading a cell fetches only up to its row, while inserting,
// deleting and sorting fetch the rest first, because they need final positions. A ListView is a
// light handle of window and control number; selection, scroll position and columns live in the
// control's shared data, so several handles see the same state. Rows, columns and fields count
// from 1, with 0 for none, and most lookups outside the range return this empty string or another
// empty value.
const std::string kEmpty;

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Lets the unique_ptr close the collators when their thread ends.
struct CollatorDeleter {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// Polish order of texts; one collator per thread and strength.
UCollator* Collator(bool ignoreCase) {
  // Collators are kept because opening one is costly, and kept per thread so that they need no
  // lock.
  thread_local std::unique_ptr<UCollator, CollatorDeleter> exact, folded;
  auto& slot = ignoreCase ? folded : exact;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(ucol_open("pl", &status));
    if (U_FAILURE(status) || !slot) throw std::runtime_error("no collator for Polish texts");
    // Secondary strength ignores case but still keeps "o" and "ó" apart; tertiary tells case apart
    // as well.
    ucol_setStrength(slot.get(), ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
  }
  return slot.get();
}

int CompareTexts(const std::string& a, const std::string& b, bool ignoreCase) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(Collator(ignoreCase), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &status);
  // If the collation fails, plain byte order still gives the sort a consistent answer for the
  // pair.
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace

namespace detail {

int CompareNoCase(const std::string& a, const std::string& b) { return CompareTexts(a, b, true); }

// Goes from UTF-8 to UTF-16, folds there and comes back, since ICU folds UTF-16 text. If a
// conversion fails, the text is returned unchanged.
std::string FoldCase(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = 0;
  // This first call only measures: without a buffer it sets the length and reports an overflow, so
  // the status is reset before the real conversion.
  u_strFromUTF8(nullptr, 0, &len, text.data(), static_cast<int32_t>(text.size()), &status);
  std::u16string wide(static_cast<size_t>(len), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), len, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);
  // Folding can lengthen a text, as "ß" becomes "ss". A result that still does not fit is reported
  // as a failure, and the original is returned.
  std::u16string folded(wide.size() * 2 + 1, u'\0');
  status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), wide.data(), len, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::string(text);
  // One UTF-16 unit takes at most three bytes in UTF-8, so this is always enough; the surplus is
  // cut off afterwards.
  std::string out(static_cast<size_t>(n) * 3 + 1, '\0');
  int32_t outLen = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLen, folded.data(), n, &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<size_t>(outLen));
  return out;
}

}  // namespace detail

namespace {

// One item of a sort order; the field counts from 1.
struct SortKey {
  int field = 0;
  bool descending = false;
  bool ignoreCase = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queue.

Queue::Queue(std::vector<std::string> fields) {
  for (auto& f : fields) AddField(std::move(f));
}

// Reading rows from the source is not a change of content, so calls made from its callbacks
// meanwhile leave the revision alone.
void Queue::Changed() {
  if (!reading_) ++revision_;
}

// Rows already held are dropped at once; the new ones are fetched only when asked for.
void Queue::SetSource(RowSource source) {
  rows_.clear();
  source_ = std::move(source);
  Changed();
}

// Fills the row store although it is const, as a reader cannot tell a held row from one still to
// come. The flag stops a callback that reads the queue from starting a second read; it gets what
// is held so far.
void Queue::ReadUpTo(int row) const {
  if (!source_ || reading_) return;
  reading_ = true;
  // Resets the flag on every way out, including an exception from the source; otherwise the queue
  // would never read again.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reading_};
  row = std::min(row, source_->total);
  // The source is tested on each pass because the last row, or a callback that clears the queue,
  // can remove it.
  while (source_ && static_cast<int>(rows_.size()) < row) {
    std::vector<std::string> values;
    if (!source_->next || !source_->next(values)) {
      source_.reset();  // fewer rows than counted: the count follows what there was
      break;
    }
    // Each row gets exactly one value per field, which lets Get index it after checking only the
    // field number.
    values.resize(names_.size());
    rows_.push_back(std::move(values));
    int held = static_cast<int>(rows_.size());
    bool last = held >= source_->total;
    // Copied out because dropping the source destroys its functions. The source goes first, so on
    // the last row the callback already sees a finished queue: with a total of 3, the call with 3
    // comes when no source is left.
    auto loaded = source_->loaded;
    if (last) source_.reset();
    if (loaded) loaded(held);
  }
}

void Queue::ReadAll() {
  if (!source_) return;
  ReadUpTo(source_->total);
  // A source with a total of 0 never enters the reading loop, so it is dropped here.
  source_.reset();
}

int Queue::AddField(std::string name, bool numeric) {
  Changed();
  names_.push_back(std::move(name));
  numeric_.push_back(numeric);
  // Rows already held get an empty value for the new field; later ones are brought to size as they
  // are read.
  for (auto& r : rows_) r.resize(names_.size());
  return Fields();
}

const std::string& Queue::FieldName(int field) const {
  return field >= 1 && field <= Fields() ? names_[static_cast<size_t>(field - 1)] : kEmpty;
}

// Ignores case and surrounding spaces. If two fields share a name, the first one is found.
int Queue::FieldNo(std::string_view name) const {
  std::string n = Upper(Trim(name));
  for (size_t i = 0; i < names_.size(); ++i)
    if (Upper(names_[i]) == n) return static_cast<int>(i) + 1;
  return 0;
}

bool Queue::IsNumeric(int field) const {
  return field >= 1 && field <= Fields() && numeric_[static_cast<size_t>(field - 1)];
}

int Queue::Append(std::vector<std::string> values) { return Insert(Records() + 1, std::move(values)); }

int Queue::Insert(int row, std::vector<std::string> values) {
  ReadAll();
  Changed();
  values.resize(names_.size());
  // Clamped only after everything is read, since the count can fall: if 10 rows were announced but
  // 8 came, Append asks for row 11 and the row lands at 9.
  row = std::clamp(row, 1, Records() + 1);
  rows_.insert(rows_.begin() + (row - 1), std::move(values));
  return row;
}

// A row outside the queue is ignored, though the call still reads everything and counts as a
// change.
void Queue::Delete(int row) {
  ReadAll();
  Changed();
  if (row >= 1 && row <= Records()) rows_.erase(rows_.begin() + (row - 1));
}

// Drops the source unread, so no time goes into fetching rows that would be thrown away.
void Queue::Clear() {
  Changed();
  source_.reset();
  rows_.clear();
}

const std::string& Queue::Get(int row, int field) const {
  if (row < 1 || row > Records() || field < 1 || field > Fields()) return kEmpty;
  ReadUpTo(row);
  // Checked again because the source may have ended before the announced count.
  if (row > Held()) return kEmpty;
  return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(field - 1)];
}

const std::string& Queue::Get(int row, std::string_view field) const { return Get(row, FieldNo(field)); }

// Stricter than Get: a missing row or field throws, so that a value is never lost silently.
void Queue::Set(int row, int field, std::string value) {
  if (row < 1 || row > Records() || field < 1 || field > Fields())
    throw std::out_of_range("no row " + std::to_string(row) + " or field " + std::to_string(field) + " in the queue");
  ReadUpTo(row);
  if (row > Held()) throw std::out_of_range("row " + std::to_string(row) + " is no longer in the queue");
  Changed();
  rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(field - 1)] = std::move(value);
}

void Queue::Set(int row, std::string_view field, std::string value) {
  int f = FieldNo(field);
  if (f == 0) throw std::out_of_range("no field " + std::string(field) + " in the queue");
  Set(row, f, std::move(value));
}

// An empty, missing or unreadable value counts as zero.
Decimal Queue::GetNumber(int row, std::string_view field) const {
  return Decimal::Parse(Get(row, field)).value_or(Decimal());
}

// Decimals are cut off, not rounded: "-3.7" gives -3.
int32_t Queue::GetLong(int row, std::string_view field) const {
  return static_cast<int32_t>(GetNumber(row, field).Truncate(0).Units() / Decimal::kScale);
}

// Takes fields separated by commas, the first being the most significant: "-Total,UPPER(Name)"
// sorts by Total downwards, then by Name without regard to case. Empty items are skipped, and an
// empty order leaves the rows as they are.
void Queue::Sort(std::string_view order) {
  ReadAll();
  Changed();
  std::vector<SortKey> keys;
  size_t start = 0;
  while (start <= order.size()) {
    size_t comma = order.find(',', start);
    std::string item = Trim(order.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // One past the end stops the loop after the last item.
    start = comma == std::string_view::npos ? order.size() + 1 : comma + 1;
    if (item.empty()) continue;
    SortKey k;
    if (item[0] == '+' || item[0] == '-') {
      k.descending = item[0] == '-';
      item = Trim(item.substr(1));
    }
    std::string up = Upper(item);
    if (up.rfind("UPPER(", 0) == 0 && up.back() == ')') {
      k.ignoreCase = true;
      // Six characters for "UPPER(" and one for the closing bracket: the 11 of "UPPER(Name)" leave
      // 4, "Name".
      item = Trim(item.substr(6, item.size() - 7));
    }
    k.field = FieldNo(item);
    // Thrown while the order is still being read, so the rows have not been moved.
    if (k.field == 0) throw std::invalid_argument("no field " + item + " to sort the queue by");
    keys.push_back(k);
  }
  auto less = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const auto& k : keys) {
      size_t f = static_cast<size_t>(k.field - 1);
      int c;
      // Compared as numbers, so that 9 comes before 10; unreadable values count as zero.
      if (numeric_[f]) {
        Decimal x = Decimal::Parse(a[f]).value_or(Decimal()), y = Decimal::Parse(b[f]).value_or(Decimal());
        c = x < y ? -1 : y < x ? 1 : 0;
      } else {
        c = CompareTexts(a[f], b[f], k.ignoreCase);
      }
      // A descending key turns the comparison round instead of negating the result, so equal rows
      // are never "less" in either direction, as the sort requires.
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  };
  // Stable, so rows equal in all keys keep their earlier order.
  std::stable_sort(rows_.begin(), rows_.end(), less);
}

int Queue::Find(int field, std::string_view value) const {
  // The count is asked for on every pass because reading can lower it. Rows after the match stay
  // unread.
  for (int r = 1; r <= Records(); ++r)
    if (Get(r, field) == value) return r;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ListView.

namespace {

// The methods below reach their state through here, so using one on a control that is no list
// throws.
detail::ListData& Data(Window& w, int ctl) {
  auto& c = w.impl().At(ctl);
  if (!c.list) throw std::invalid_argument("control " + std::to_string(ctl) + " is no list");
  return *c.list;
}

}  // namespace

// The result is not needed; the call makes a wrong control number fail here and not at first use.
ListView::ListView(Window& w, int ctl) : w_(&w), ctl_(ctl) { Data(w, ctl); }

Queue& ListView::Rows() const { return *Data(*w_, ctl_).queue; }
int ListView::Columns() const { return static_cast<int>(Data(*w_, ctl_).columns.size()); }

ListColumn ListView::Column(int column) const {
  auto& cols = Data(*w_, ctl_).columns;
  if (column < 1 || column > static_cast<int>(cols.size())) return {};
  return cols[static_cast<size_t>(column - 1)];
}

void ListView::SetHeading(int column, std::string heading) {
  auto& cols = Data(*w_, ctl_).columns;
  if (column >= 1 && column <= static_cast<int>(cols.size())) cols[static_cast<size_t>(column - 1)].heading = std::move(heading);
}

std::string ListView::Heading(int column) const { return Column(column).heading; }

void ListView::SetHeadingBold(int column, bool bold) {
  auto& cols = Data(*w_, ctl_).columns;
  if (column >= 1 && column <= static_cast<int>(cols.size())) cols[static_cast<size_t>(column - 1)].headingBold = bold;
}

void ListView::SetColumnWidth(int column, int width) {
  auto& cols = Data(*w_, ctl_).columns;
  if (column >= 1 && column <= static_cast<int>(cols.size())) cols[static_cast<size_t>(column - 1)].width = width;
}

// Adds the widths of the columns to the left: with widths 40, 60 and 30, column 3 starts at 100.
int ListView::ColumnX(int column) const {
  auto& cols = Data(*w_, ctl_).columns;
  int x = 0;
  for (int i = 1; i < column && i <= static_cast<int>(cols.size()); ++i) x += cols[static_cast<size_t>(i - 1)].width;
  return x;
}

void ListView::SetIcons(std::vector<std::string> icons) { Data(*w_, ctl_).icons = std::move(icons); }

std::string ListView::IconName(int icon) const {
  auto& icons = Data(*w_, ctl_).icons;
  return icon >= 1 && icon <= static_cast<int>(icons.size()) ? icons[static_cast<size_t>(icon - 1)] : std::string();
}

// Rows may have gone since the selection was made, so it is limited to the current count without
// being written back.
int ListView::Selected() const {
  auto& d = Data(*w_, ctl_);
  return std::min(d.selected, d.queue->Records());
}

void ListView::SetSelected(int row) {
  auto& d = Data(*w_, ctl_);
  int rows = d.queue->Records();
  d.selected = rows == 0 ? 0 : std::clamp(row, 1, rows);
  // Scrolls only as far as needed: with 10 rows in view and top 1, selecting row 15 gives top 6,
  // which shows rows 6 to 15.
  int visible = std::max(1, VisibleRows());
  if (d.selected > 0 && d.selected < d.top) d.top = d.selected;
  if (d.selected >= d.top + visible) d.top = d.selected - visible + 1;
  d.top = std::max(1, d.top);
}

int ListView::Top() const { return Data(*w_, ctl_).top; }

// Counts whole lines only: height 100 with a header of 10 and lines of 8 gives 90 / 8 = 11. The
// result is at least 1, which keeps paging moving in a very low list.
int ListView::VisibleRows() const {
  int h = w_->impl().At(ctl_).rect.h - HeaderHeight();
  return std::max(1, h / std::max(1, LineHeight()));
}

void ListView::SetLineHeight(int units) { Data(*w_, ctl_).lineHeight = std::max(1, units); }
int ListView::LineHeight() const { return Data(*w_, ctl_).lineHeight; }

// One heading with text is enough to give the whole list a header.
int ListView::HeaderHeight() const {
  for (const auto& c : Data(*w_, ctl_).columns)
    if (!c.heading.empty()) return 10;
  return 0;
}

// Coordinates are relative to the list. The column is found first, so a click on the header
// reports it too.
ListView::Hit ListView::HitTest(int x, int y) const {
  Hit hit;
  auto& d = Data(*w_, ctl_);
  int header = HeaderHeight();
  int cx = 0;
  for (size_t i = 0; i < d.columns.size(); ++i) {
    if (x >= cx && x < cx + d.columns[i].width) hit.column = static_cast<int>(i) + 1;
    cx += d.columns[i].width;
  }
  if (y < header) {
    hit.header = true;
    return hit;
  }
  // With top 6, a header of 10 and lines of 8, y = 27 gives 6 + 17 / 8 = row 8. Below the last row
  // the answer is 0.
  int row = d.top + (y - header) / std::max(1, d.lineHeight);
  hit.row = row <= d.queue->Records() ? row : 0;
  return hit;
}

// The reverse of HitTest: with top 6, a header of 10 and lines of 8, row 8 has its centre at 10 +
// 16 + 4 = 30. A row out of view is scrolled in first, which changes the shared top but not the
// selection. Row 0 stands for the header.
void ListView::CellCentre(int row, int column, int& x, int& y) const {
  auto& d = Data(*w_, ctl_);
  auto col = Column(column);
  x = ColumnX(column) + col.width / 2;
  int header = HeaderHeight();
  if (row <= 0) {
    y = header / 2;
    return;
  }
  int visible = VisibleRows();
  if (row < d.top) d.top = row;
  if (row >= d.top + visible) d.top = row - visible + 1;
  y = header + (row - d.top) * d.lineHeight + d.lineHeight / 2;
}

// Only number and date columns are formatted. Dates are held as day numbers, so "36163" shows as
// 01.01.1900; a value that is no number is shown as it stands.
std::string ListView::CellText(int row, int column) const {
  auto col = Column(column);
  if (col.field.empty()) return {};
  const Queue& q = Rows();
  int f = q.FieldNo(col.field);
  const std::string& v = q.Get(row, f);
  if (col.picture.kind == Picture::Kind::Number) {
    auto d = Decimal::Parse(v);
    return d ? col.picture.FormatNumber(*d) : v;
  }
  if (col.picture.kind == Picture::Kind::Date) {
    auto d = Decimal::Parse(v);
    return d ? FormatDate(static_cast<int32_t>(d->Units() / Decimal::kScale)) : v;
  }
  return v;
}

// The cell holds a number that IconName looks up; 0 means no icon.
int ListView::CellIcon(int row, int column) const {
  auto col = Column(column);
  if (col.iconField.empty()) return 0;
  return Rows().GetLong(row, col.iconField);
}

// Brings selection and scroll position back in range after the rows have changed, and selects the
// first row if none was selected. An empty queue ends with 0.
void ListView::Refreshed() { SetSelected(Selected() == 0 ? 1 : Selected()); }

}  // namespace kv::tk

namespace kv::tk {

ListView Window::List(int ctl) { return ListView(*this, ctl); }

}  // namespace kv::tk
