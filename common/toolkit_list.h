#pragma once
// Lists: a queue of rows with named fields, shown by a list control in columns with headings,
// icons per row, a selected row and hit-testing of clicks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolkit.h"

namespace kv::tk {

// Rows of named fields, all kept as texts; a numeric field sorts by its value. Fields and rows
// are numbered from 1.
class KV_EXPORT Queue {
 public:
  Queue() = default;
  explicit Queue(std::vector<std::string> fields);
  int AddField(std::string name, bool numeric = false);
  int Fields() const { return static_cast<int>(names_.size()); }
  const std::string& FieldName(int field) const;
  int FieldNo(std::string_view name) const;  // case-insensitive; 0 when none
  bool IsNumeric(int field) const;

  int Records() const { return source_ ? source_->total : static_cast<int>(rows_.size()); }
  int Append(std::vector<std::string> values);  // returns the new row
  int Insert(int row, std::vector<std::string> values);
  void Delete(int row);
  void Clear();

  const std::string& Get(int row, int field) const;  // empty for no such row or field
  const std::string& Get(int row, std::string_view field) const;
  void Set(int row, int field, std::string value);
  void Set(int row, std::string_view field, std::string value);
  Decimal GetNumber(int row, std::string_view field) const;
  int32_t GetLong(int row, std::string_view field) const;

  // "+NAME,-KWOTA": ascending or descending by each field in turn; "+UPPER(NAME)" ignores
  // case. Stable, so equal rows keep their order.
  void Sort(std::string_view order);
  int Find(int field, std::string_view value) const;  // the first row, 0 when none

  // Rows read on demand (a browse over a large table): Records() counts `total` rows, and a row
  // past those held is read through `next` (the next row in order, false at the end) when
  // something first asks for it; `loaded` then sees it. Inserting, deleting or sorting first
  // reads every row; clearing ends the source.
  struct RowSource {
    int total = 0;
    std::function<bool(std::vector<std::string>& values)> next;
    std::function<void(int row)> loaded;
  };
  void SetSource(RowSource source);
  int Held() const { return static_cast<int>(rows_.size()); }  // rows read so far
  // Changes with every change of the rows or fields (reading rows on demand is none), so that
  // a backend knows when to copy them again.
  uint64_t Revision() const { return revision_; }

 private:
  void ReadUpTo(int row) const;
  void ReadAll();
  void Changed();

  std::vector<std::string> names_;
  std::vector<bool> numeric_;
  // Rows read on demand are filled in by const reads: the source and what it gave are a cache.
  mutable std::vector<std::vector<std::string>> rows_;
  mutable std::optional<RowSource> source_;
  mutable bool reading_ = false;
  uint64_t revision_ = 0;
};

struct ListColumn {
  std::string heading{};
  int width = 40;
  Align align = Align::Left;
  std::string field{};      // the queue field shown; empty for an icon-only column
  std::string iconField{};  // the queue field holding the row's icon number (0 none)
  Picture picture{};        // a numeric field is shown with this picture
  bool headingBold = false;
};

// A list control of an open or building window.
class KV_EXPORT ListView {
 public:
  ListView(Window& w, int ctl);
  int Control() const { return ctl_; }
  Queue& Rows() const;

  int Columns() const;
  ListColumn Column(int column) const;  // columns from 1
  void SetHeading(int column, std::string heading);
  std::string Heading(int column) const;
  void SetHeadingBold(int column, bool bold);
  void SetColumnWidth(int column, int width);
  int ColumnX(int column) const;  // left edge, relative to the list
  // Icon numbers from 1 name the icons given here.
  void SetIcons(std::vector<std::string> icons);
  std::string IconName(int icon) const;

  int Selected() const;  // 0 when the queue is empty
  // Selects a row without an event (clamped to the rows there are).
  void SetSelected(int row);
  int Top() const;
  int VisibleRows() const;
  void SetLineHeight(int units);
  int LineHeight() const;
  int HeaderHeight() const;

  struct Hit {
    int row = 0;     // 0 on the heading or below the last row
    int column = 0;  // 0 right of the last column
    bool header = false;
  };
  Hit HitTest(int x, int y) const;
  // Where a cell's centre lies, relative to the list (row 0: the heading).
  void CellCentre(int row, int column, int& x, int& y) const;
  std::string CellText(int row, int column) const;
  int CellIcon(int row, int column) const;
  // The rows of the queue changed: keeps the selection within them.
  void Refreshed();

 private:
  Window* w_;
  int ctl_;
};

}  // namespace kv::tk
