/*
 * Lets the user sort a list by clicking its column headings and keeps the chosen order between
 * openings. Init records the designed headings and each column's queue field; TakeEvents turns a
 * press and release on a heading into ApplyClick, which edits QUEUELISTSORT, the sort columns in
 * order of precedence. ApplySort then builds the sort expression from that list, marks the
 * headings and hands the order on. A sign carries the direction: column 3 descending is -3. Init
 * must run before events are passed in, and Kill saves the order and puts the designed headings
 * back.
 */
#include "fiscal/windows/sort_header.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/temra.h"
#include "common/text.h"
#include "fiscal/module/kvfprn_main.h"

namespace kv {
namespace {

// A column starting at 100 with width 50 takes sort clicks from 102 to 147; the units outside that
// stay with resizing.
constexpr int kResizeZone = 2;  // units left and right of a column edge that resize, not sort
constexpr int kMouseLeftShift = tk::kShift + tk::kMouseLeft;  // 257
constexpr int kMouseLeftCtrl = tk::kCtrl + tk::kMouseLeft;    // 513

// The cast to unsigned char matters: toupper on a negative char is undefined, and letters outside
// ASCII can be negative.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool IsClickCode(int code) {
  return code == tk::kMouseLeft || code == kMouseLeftShift || code == kMouseLeftCtrl;
}

// A list column's picture in the host's notation: its first letter after "@" is its type.
std::string PictureText(const tk::Picture& p) {
  // Width 10 with 2 decimals gives "@N10.2". ColumnSortExpression reads only the letter after "@",
  // so the empty text for a column without width counts as a string there.
  switch (p.kind) {
    case tk::Picture::Kind::Number: return "@N" + std::to_string(p.width) + "." + std::to_string(p.decimals);
    case tk::Picture::Kind::Date: return "@D6";
    case tk::Picture::Kind::Time: return "@T1";
    case tk::Picture::Kind::Text: return p.width > 0 ? "@S" + std::to_string(p.width) : std::string();
  }
  return {};
}

// Registry roots HKEY_CLASSES_ROOT to HKEY_DYN_DATA: Linux keeps their values in the host's
// settings file.
bool IsRegistryRoot(std::string_view name) {
  // The name must be a plain decimal number, 2147483648 to 2147483654. The limit of 10 digits
  // keeps strtoull from overflowing.
  const std::string text = Trim(name);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  return value >= 0x80000000ull && value <= 0x80000006ull;
}

// The right and bottom edges are outside, so adjoining cells never both claim a point.
bool Inside(const tk::Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

// The window, queue, key and view are kept as pointers, so they must outlive the use of this
// object up to Kill.
void SortHeaderClass::Init(tk::Window& w, tk::Queue& queue, int32_t listControl, uint8_t flag, const SortKey* key,
                           const SortView* view, uint8_t settingsFlag, std::string iniFileName,
                           std::string procedureName) {
  // A nonzero REGIONCONTROL means already open; a second Init changes nothing until Kill has set
  // it back to 0.
  if (REGIONCONTROL != 0) return;
  window_ = &w;
  QUEUELISTHEADER.clear();
  QUEUELISTSORT.clear();
  const tk::Rect list = w.Position(listControl);
  REGIONCONTROL = w.Add({.type = tk::kCtlRegion, .rect = {list.x, list.y, 1, 1}, .name = "SORTHEADER_REGION",
                         .hidden = true});
  LISTQUEUE = &queue;
  LISTCONTROL = listControl;
  FORCECHANGESIGNORDER = 0;
  LASTKEYCODE = tk::kMouseLeft;
  FIRSTSORTFIELD.clear();
  NOCASE = 1;
  USEPICTUREFORCASE = 0;
  DISABLENONVIEWCOLUMNS = 1;
  VIEW = nullptr;
  PK = nullptr;
  if (view) {
    VIEW = view;
    // For an SQL table fields are compared as they stand, without the UPPER() that NOCASE adds.
    if (view->sqlTable) NOCASE = 0;
  }
  if (key) PK = key;
  SORTORDER = 0;
  PREVSORTORDER = 0;
  tk::ListView lv = w.List(listControl);
  // Must run before a sort marks the headings, since these texts are what RestoreHeadings puts
  // back. A column without a field gets number 0 and cannot be sorted.
  for (int c = 1; c <= lv.Columns(); ++c) {
    const tk::ListColumn col = lv.Column(c);
    QUEUELISTHEADER.push_back({col.heading, col.field.empty() ? 0 : queue.FieldNo(col.field)});
  }
  w.SetAlert(listControl, 1, tk::kMouseLeft);
  // Both flags must be 0 and both names non-blank for a kept order to be loaded. It comes last
  // because RestoreSettings looks names up in the headings collected above.
  if (flag == 0 && settingsFlag == 0 && !Trim(iniFileName).empty() && !Trim(procedureName).empty()) {
    SetStorageSettings(std::move(iniFileName), std::move(procedureName));
    RestoreSettings();
  }
}

// The order of steps matters: SaveSettings reads QUEUELISTSORT and RestoreHeadings reads
// QUEUELISTHEADER, so each list is cleared only after its use.
void SortHeaderClass::Kill() {
  if (REGIONCONTROL == 0 || !window_) return;
  SaveSettings();
  QUEUELISTSORT.clear();
  RestoreHeadings();
  QUEUELISTHEADER.clear();
  window_->Hide(REGIONCONTROL);
  REGIONCONTROL = 0;
}

void SortHeaderClass::SetAlerts() {
  if (!window_) return;
  window_->Alert(kMouseLeftShift);
  window_->Alert(kMouseLeftCtrl);
}

// Gives an empty text while the region is hidden. Status 2, the pointer dragged off the pressed
// heading, shows as raised.
std::string SortHeaderClass::RegionLook() const {
  if (REGIONCONTROL == 0 || !window_ || window_->IsHidden(REGIONCONTROL)) return {};
  return MOUSEREGIONSTATUS == 2 ? "raised" : "sunken";
}

// ---------------------------------------------------------------------------------------------
// Clicks.

tk::Rect SortHeaderClass::CellRect(int column) const {
  // Coordinates are relative to the list, as are the mouse positions compared with it; StartPress
  // adds the list's origin to place the region in the window.
  tk::ListView lv = window_->List(LISTCONTROL);
  return {lv.ColumnX(column), 0, lv.Column(column).width, lv.HeaderHeight()};
}

bool SortHeaderClass::StartPress(int x, int y) {
  tk::ListView lv = window_->List(LISTCONTROL);
  const tk::ListView::Hit hit = lv.HitTest(x, y);
  if (!hit.header || hit.column == 0) return false;
  const tk::Rect cell = CellRect(hit.column);
  if (x < cell.x + kResizeZone || x >= cell.x + cell.w - kResizeZone) return false;
  const tk::Rect list = window_->Position(LISTCONTROL);
  pressed_ = cell;
  pressedColumn_ = hit.column;
  window_->Move(REGIONCONTROL, {list.x + cell.x, list.y + cell.y, cell.w, cell.h});
  window_->Show(REGIONCONTROL);
  MOUSEREGIONSTATUS = 1;
  return true;
}

// Leaving the heading only suspends the press: moving back in sets 1 again, and a release there
// still sorts.
void SortHeaderClass::MovePress(int x, int y) { MOUSEREGIONSTATUS = Inside(pressed_, x, y) ? 1 : 2; }

void SortHeaderClass::ReleasePress(int x, int y) {
  // Sorts only if the last move left the pointer inside and the release is inside too, so dragging
  // off the heading cancels the click.
  const bool apply = MOUSEREGIONSTATUS == 1 && Inside(pressed_, x, y);
  // The column is copied because the press state is cleared before the sort runs.
  const int column = pressedColumn_;
  MOUSEREGIONSTATUS = 0;
  pressedColumn_ = 0;
  if (apply) ApplyClick(column);
  window_->Hide(REGIONCONTROL);
  window_->Select(LISTCONTROL);
}

// Answers 0 for an event left to others, 1 for one handled here, and 2 when an alerted click
// selected a data row.
uint8_t SortHeaderClass::TakeEvents() {
  if (!window_ || REGIONCONTROL == 0) return 0;
  tk::Window& w = *window_;
  const int event = w.EventNo();
  // Runs ahead of the event handling, so the value FindRecord will look for is already kept when a
  // later click re-sorts.
  if (FORCEFINDRECORD && w.Field() == LISTCONTROL &&
      (event == tk::kEventNewSelection || event == tk::kEventAccepted))
    RememberFirstSortField();
  if (w.Field() != LISTCONTROL) return 0;
  switch (event) {
    case tk::kEventMouseDown:
      if (!IsClickCode(w.KeyCode())) return 0;
      // Kept until the release, when ApplyClick chooses between a single sort, an added column and
      // a reset by this code.
      LASTKEYCODE = w.KeyCode();
      return StartPress(w.MouseX(), w.MouseY()) ? 1 : 0;
    case tk::kEventAlertKey: {
      if (!IsClickCode(w.KeyCode())) return 0;
      LASTKEYCODE = w.KeyCode();
      // The alert keeps the click from the list: a data row is selected here.
      const tk::ListView::Hit hit = w.List(LISTCONTROL).HitTest(w.MouseX(), w.MouseY());
      if (!hit.header && hit.row > 0) {
        w.List(LISTCONTROL).SetSelected(hit.row);
        w.Post(tk::kEventNewSelection, LISTCONTROL);
        return 2;
      }
      return 1;
    }
    case tk::kEventMouseMove:
      if (MOUSEREGIONSTATUS == 0) return 0;
      MovePress(w.MouseX(), w.MouseY());
      return 1;
    case tk::kEventMouseUp:
      if (MOUSEREGIONSTATUS == 0) return 0;
      ReleasePress(w.MouseX(), w.MouseY());
      return 1;
    default:
      return 0;
  }
}

// Shift drops the order, Ctrl adds the column or flips its direction in place, and a plain click
// makes it the only sort column. A column without a field, or one IsFieldInView refuses, changes
// nothing.
void SortHeaderClass::ApplyClick(int column) {
  if (!IsFieldInView(FieldName(column))) return;
  SORTORDER = static_cast<int16_t>(column);
  FORCECHANGESIGNORDER = 1;
  switch (LASTKEYCODE) {
    case kMouseLeftShift:
      ResetSort();
      break;
    case kMouseLeftCtrl: {
      auto it = std::find_if(QUEUELISTSORT.begin(), QUEUELISTSORT.end(),
                             [&](const SortEntry& e) { return e.LISTSORTCOLUMN == column; });
      // A new column goes to the end, so it ranks below those already chosen; a flipped one keeps
      // its rank.
      if (it == QUEUELISTSORT.end()) QUEUELISTSORT.push_back({column, column});
      else it->PREVLISTSORTCOLUMN = -it->PREVLISTSORTCOLUMN;
      break;
    }
    default:
      // The column's number against the signed one kept: a third click sorts ascending again.
      if (std::abs(PREVSORTORDER) == column) PREVSORTORDER = static_cast<int16_t>(-PREVSORTORDER);
      else PREVSORTORDER = static_cast<int16_t>(column);
      // Clicking column 3 three times from no order stores 3, -3, then 3.
      QUEUELISTSORT.assign(1, {column, PREVSORTORDER});
      break;
  }
  if (LASTKEYCODE != kMouseLeftShift) ApplySort();
  // After Ctrl on another column the kept number follows it: with 3 kept, Ctrl on 5 leaves 5, so a
  // plain click on 5 next gives -5, descending.
  if (LASTKEYCODE != kMouseLeftShift && std::abs(PREVSORTORDER) != SORTORDER) PREVSORTORDER = SORTORDER;
  if (FORCEFINDRECORD) FindRecord();
  window_->Post(tk::kEventNewSelection, LISTCONTROL);
}

// ---------------------------------------------------------------------------------------------
// The order.

std::string SortHeaderClass::FieldName(int column) const {
  // Columns count from 1. An empty name stands for a column out of range, no queue, or a column
  // without a field, and callers test for it.
  if (column < 1 || column > static_cast<int>(QUEUELISTHEADER.size()) || !LISTQUEUE) return {};
  const int field = QUEUELISTHEADER[static_cast<size_t>(column - 1)].FIELDNO;
  return field > 0 ? LISTQUEUE->FieldName(field) : std::string();
}

bool SortHeaderClass::HasField(int column) const { return !FieldName(column).empty(); }

std::string SortHeaderClass::Picture(int column) const {
  return PictureText(window_->List(LISTCONTROL).Column(column).picture);
}

// Gives the rank from 1, or 0 when the column takes no part in the order.
int SortHeaderClass::SortPosition(int column) const {
  for (size_t i = 0; i < QUEUELISTSORT.size(); ++i)
    if (QUEUELISTSORT[i].LISTSORTCOLUMN == column) return static_cast<int>(i) + 1;
  return 0;
}

void SortHeaderClass::RestoreHeadings() {
  if (!window_) return;
  tk::ListView lv = window_->List(LISTCONTROL);
  for (size_t i = 0; i < QUEUELISTHEADER.size(); ++i)
    lv.SetHeading(static_cast<int>(i) + 1, QUEUELISTHEADER[i].LISTHEADERTEXT);
}

void SortHeaderClass::ApplySort() {
  if (!window_) return;
  // SORTORDER only decides whether to sort; the order itself comes from QUEUELISTSORT. When
  // refused, it falls back to the column last kept and the headings stay as they are.
  if (SORTORDER == 0 || SORTORDER > static_cast<int>(QUEUELISTHEADER.size()) || !HasField(SORTORDER)) {
    SORTORDER = static_cast<int16_t>(std::abs(PREVSORTORDER));
    return;
  }
  // Clears the marks of the previous order, including those on columns that no longer take part.
  RestoreHeadings();
  tk::ListView lv = window_->List(LISTCONTROL);
  const bool several = QUEUELISTSORT.size() > 1;
  std::string order;
  std::vector<std::string> used;
  // With NOCASE on, text field NAME ascending then number field QTY descending give
  // "+UPPER(NAME),-QTY" and headings ending in "[+1]" and "[-2]". A single column shows "[+]"
  // without a rank.
  for (size_t i = 0; i < QUEUELISTSORT.size(); ++i) {
    const SortEntry& e = QUEUELISTSORT[i];
    const char direction = e.PREVLISTSORTCOLUMN < 0 ? '-' : '+';
    const std::string& designed = QUEUELISTHEADER[static_cast<size_t>(e.LISTSORTCOLUMN - 1)].LISTHEADERTEXT;
    lv.SetHeading(e.LISTSORTCOLUMN, TrimRight(designed) + "[" + direction + (several ? std::to_string(i + 1) : "") + "]");
    if (!order.empty()) order += ",";
    const std::string field = FieldName(e.LISTSORTCOLUMN);
    order += ColumnSortExpression(direction, field, Picture(e.LISTSORTCOLUMN));
    // Both directions are noted, so a key component on the same field is skipped whichever way it
    // sorts; it could not refine the order.
    used.push_back(Upper(std::string(1, direction) + field));
    used.push_back(Upper(std::string(1, direction == '+' ? '-' : '+') + field));
  }
  // The key's remaining components break ties. With NAME already used, a key of NAME and ID adds
  // only ",+ID".
  if (PK) {
    for (const SortKeyComponent& c : *PK) {
      const std::string item = std::string(1, c.descending ? '-' : '+') + c.name;
      if (std::find(used.begin(), used.end(), Upper(item)) != used.end()) continue;
      order += "," + item;
    }
  }
  SetSortOrder(order);
  // Without a view the queue is sorted here; with one, the order goes only to SetSortOrder.
  if (!VIEW && LISTQUEUE) LISTQUEUE->Sort(order);
  FORCECHANGESIGNORDER = 0;
}

// Forgets the order and its marks but does not announce it; ResetSort also passes an empty order
// to SetSortOrder.
void SortHeaderClass::ClearSort() {
  RestoreHeadings();
  PREVSORTORDER = 0;
  QUEUELISTSORT.clear();
}

void SortHeaderClass::ResetSort() {
  ClearSort();
  SetSortOrder(std::string());
}

// Numbers, times, dates and "E" pictures stay plain. Otherwise NOCASE wraps the field: '+', NAME
// and "@S20" give "+UPPER(NAME)". With NOCASE off, USEPICTUREFORCASE still wraps "S", which is
// also the type assumed when there is no picture.
std::string SortHeaderClass::ColumnSortExpression(char direction, std::string_view field, std::string_view picture) {
  char type = 'S';
  const size_t at = picture.find('@');
  if (at != std::string_view::npos && at + 1 < picture.size())
    type = static_cast<char>(std::toupper(static_cast<unsigned char>(picture[at + 1])));
  const std::string plain = std::string(1, direction) + std::string(field);
  if (type == 'N' || type == 'T' || type == 'D' || type == 'E') return plain;
  if (NOCASE || (USEPICTUREFORCASE && type == 'S')) return std::string(1, direction) + "UPPER(" + std::string(field) + ")";
  return plain;
}

uint8_t SortHeaderClass::IsFieldInView(std::string_view field) {
  if (field.empty()) return 0;
  // Without a view, or with DISABLENONVIEWCOLUMNS off, a column only needs a field name.
  if (!VIEW || !DISABLENONVIEWCOLUMNS) return 1;
  const std::string wanted = Upper(field);
  for (const std::string& f : VIEW->fields)
    if (Upper(f) == wanted) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The selected entry across a re-sort.

void SortHeaderClass::RememberFirstSortField() {
  // The kept value stays as it was when there is no order or no selected row.
  if (!LISTQUEUE || QUEUELISTSORT.empty()) return;
  const int row = window_->List(LISTCONTROL).Selected();
  if (row == 0) return;
  FIRSTSORTFIELD = LISTQUEUE->Get(row, FieldName(QUEUELISTSORT.front().LISTSORTCOLUMN));
}

void SortHeaderClass::FindRecord() {
  if (!LISTQUEUE || QUEUELISTSORT.empty()) return;
  const int field = LISTQUEUE->FieldNo(FieldName(QUEUELISTSORT.front().LISTSORTCOLUMN));
  if (field == 0) return;
  int row = LISTQUEUE->Find(field, FIRSTSORTFIELD);
  if (row == 0) {
    // Where it would stand: the first entry after it in the order.
    const bool descending = QUEUELISTSORT.front().PREVLISTSORTCOLUMN < 0;
    // A copy takes the extra entry, so the list's own queue is untouched. The entry holds only the
    // sought value; after sorting, its row tells where the value belongs.
    tk::Queue probe = *LISTQUEUE;
    std::vector<std::string> values(static_cast<size_t>(probe.Fields()));
    values[static_cast<size_t>(field - 1)] = FIRSTSORTFIELD;
    probe.Append(values);
    probe.Sort(std::string(1, descending ? '-' : '+') + probe.FieldName(field));
    for (int r = 1; r <= probe.Records(); ++r)
      if (probe.Get(r, 1) == values[0] && probe.Get(r, field) == FIRSTSORTFIELD) row = r;
    // Seeking B in A, C, E puts it in row 2, which is C in the real list. In E, C, A it lands in
    // row 3, and one less gives C again.
    if (descending) --row;
    // A value past the end would point beyond the last entry. The inner max keeps the upper bound
    // at 1 or more, as std::clamp requires bounds in order.
    row = std::clamp(row, 1, std::max(1, LISTQUEUE->Records()));
  }
  window_->List(LISTCONTROL).SetSelected(row);
}

// ---------------------------------------------------------------------------------------------
// Keeping the order.

void SortHeaderClass::SetStorageSettings(std::string iniFileName, std::string procedureName) {
  INIFILENAME = std::move(iniFileName);
  PROCEDURENAME = std::move(procedureName);
}

namespace {

// The settings object of the file: the library's own when it is that file (so that the
// window positions it writes later keep this entry), else one read for the call.
template <class F>
void WithSettings(const std::string& file, F&& f) {
  IniClass* current = FPrnCurrentSettings();
  // A registry root number is not a file name, so it is replaced by the path of the current
  // settings, or PATH_INI when there are none.
  const std::string path = IsRegistryRoot(file) ? (current ? current->Path() : Glo().PATH_INI) : Trim(file);
  if (current && current->Path() == path) {
    f(*current);
    return;
  }
  IniClass own;
  own.Init(path);
  f(own);
}

}  // namespace

std::string SortHeaderClass::FetchEntry() const {
  std::string value;
  // The list's control number is part of the key, so two lists of one procedure keep separate
  // orders.
  const std::string key = kSortHeaderEntry + std::to_string(LISTCONTROL);
  WithSettings(INIFILENAME, [&](IniClass& ini) { value = ini.Fetch(TrimRight(PROCEDURENAME), key); });
  return value;
}

void SortHeaderClass::StoreEntry(const std::string& value) {
  const std::string key = kSortHeaderEntry + std::to_string(LISTCONTROL);
  WithSettings(INIFILENAME, [&](IniClass& ini) { ini.Update(TrimRight(PROCEDURENAME), key, value); });
}

// Stores field names, not column numbers, such as "NAME,-QTY", so the entry still fits when
// columns are rearranged. With no sort columns an empty text overwrites the earlier entry.
void SortHeaderClass::SaveSettings() {
  if (Trim(INIFILENAME).empty() || Trim(PROCEDURENAME).empty()) return;
  std::string text;
  for (const SortEntry& e : QUEUELISTSORT) {
    if (!text.empty()) text += ",";
    text += (e.PREVLISTSORTCOLUMN < 0 ? "-" : "") + Upper(FieldName(e.LISTSORTCOLUMN));
  }
  StoreEntry(text);
}

void SortHeaderClass::RestoreSettings() {
  if (Trim(INIFILENAME).empty() || Trim(PROCEDURENAME).empty() || !window_) return;
  const std::string text = FetchEntry();
  QUEUELISTSORT.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    std::string item(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // After the last item the start moves past the end, which stops the loop; an empty text makes
    // one pass and adds nothing.
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    item = item.substr(first);
    bool descending = false;
    if (item[0] == '+' || item[0] == '-') {
      descending = item[0] == '-';
      item = item.substr(1);
    }
    const std::string name = Upper(Trim(item));
    // The first column with the name wins, and a name no column has is dropped.
    for (size_t c = 0; c < QUEUELISTHEADER.size(); ++c) {
      const int column = static_cast<int>(c) + 1;
      if (name.empty() || Upper(FieldName(column)) != name) continue;
      const int16_t signedColumn = static_cast<int16_t>(descending ? -column : column);
      QUEUELISTSORT.push_back({column, signedColumn});
      // The last item found wins: "NAME,-QTY" on columns 2 and 5 leaves SORTORDER 5 and
      // PREVSORTORDER -5, so a plain click on column 5 then sorts it ascending.
      SORTORDER = static_cast<int16_t>(column);
      PREVSORTORDER = signedColumn;
      break;
    }
  }
  if (!Trim(text).empty()) ApplySort();
  else RestoreHeadings();
}

}  // namespace kv
