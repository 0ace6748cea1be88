// Copies of the model, taken on the window's thread for the GUI thread.
#include "platform/toolkit/qt/mirror.h"

#include <algorithm>

namespace kv::tk::qt {

using detail::Control;
using detail::ListData;
using detail::WindowImpl;

namespace {

// Rows copied around the selection when the GUI has asked for none yet; a notice never carries
// more than a screenful or two.
constexpr int kRowsAround = 40;
constexpr int kMostRows = 200;

ListCopy CopyList(WindowImpl& w, const Control& c, RowRange wanted) {
  ListCopy out;
  const ListData& d = *c.list;
  out.columns = d.columns;
  out.icons = d.icons;
  out.total = d.queue ? d.queue->Records() : 0;
  out.selected = std::min(d.selected, out.total);
  out.top = d.top;
  out.revision = d.queue ? d.queue->Revision() : 0;
  if (out.total == 0) return out;
  if (wanted.last < wanted.first) wanted = {std::max(1, d.top), d.top + kRowsAround};
  int first = std::clamp(wanted.first, 1, out.total);
  int last = std::clamp(std::min(wanted.last, first + kMostRows - 1), first, out.total);
  ListView view(*w.self, c.number);
  auto copyRow = [&](int row) {
    std::vector<ListCopy::Cell> cells;
    for (int col = 1; col <= static_cast<int>(d.columns.size()); ++col)
      cells.push_back({view.CellText(row, col), view.CellIcon(row, col)});
    out.rows[row] = std::move(cells);
  };
  for (int row = first; row <= last; ++row) copyRow(row);
  if (out.selected > 0 && !out.rows.count(out.selected)) copyRow(out.selected);
  return out;
}

}  // namespace

ControlCopy CopyControl(WindowImpl& w, const Control& c, RowRange wanted) {
  ControlCopy o;
  o.number = c.number;
  o.type = c.type;
  o.parent = c.parent;
  o.name = c.name;
  o.rect = c.rect;
  // A password never leaves the model: the GUI shows as many dots as it has characters.
  o.text = c.password ? std::string(detail::Utf8Length(c.text), '*') : c.text;
  o.picture = c.picture;
  o.key = c.key;
  o.value = c.value;
  o.low = c.low;
  o.high = c.high;
  o.items = c.items;
  o.icon = c.icon;
  o.tooltip = c.tooltip;
  o.readOnly = c.readOnly;
  o.password = c.password;
  o.isDefault = c.isDefault;
  o.fixedPitch = c.fixedPitch;
  o.fontFace = c.fontFace;
  o.fontSize = c.fontSize;
  o.fontStyle = c.fontStyle;
  o.fontColor = c.fontColor;
  o.background = c.background;
  if (c.list && c.list->queue) {
    o.isList = true;
    o.list = CopyList(w, c, wanted);
  }
  return o;
}

WindowCopy CopyWindow(const WindowImpl& w) {
  WindowCopy o;
  o.handle = w.handle;
  o.procedure = w.procedure;
  o.title = w.title;
  o.rect = w.rect;
  o.background = w.background;
  o.focus = w.focus;
  o.waitCursor = w.waitCursor > 0;
  o.drawings = w.drawings;
  for (const auto& c : w.controls) {
    o.visible.push_back(w.Visible(c.number));
    o.enabled.push_back(w.Enabled(c.number));
  }
  return o;
}

}  // namespace kv::tk::qt
