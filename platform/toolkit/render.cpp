// A window as plain text, for failure messages and the demo: a character grid (a column is 4
// dialog units, a line 8) with the controls in place, then one line per input control.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/text.h"
#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk::detail {
namespace {

// RenderImpl sizes a Grid to hold the window and its controls, draws into it, and then appends the
// text lines that tell what a picture can't: states, focus, drawings, the wait cursor and a popup
// menu. Later drawing overwrites earlier cells, so the order of the passes decides what is seen.
// Positions are divided down from dialog units and moved one cell right and down to clear the
// window's frame. Entry fields are printed through Shown in both the grid and the lines, so that a
// password comes out as stars in either.
constexpr int kUnitsPerColumn = 4;
constexpr int kUnitsPerLine = 8;
constexpr int kMaxColumns = 200;
constexpr int kMaxLines = 80;

// Splits by the lead byte, which tells the length of the sequence: the bytes C3 A9 make one
// element. A stray continuation byte becomes an element by itself, so the loop still moves on.
std::vector<std::string> Utf8Chars(std::string_view s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    // substr stops at the end of the text, so a sequence cut short gives a shorter element and no
    // read past the end.
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Each cell holds one whole UTF-8 character as a string, so that columns count characters and not
// bytes.
class Grid {
 public:
  // The clamps keep a tiny window large enough for a frame and a huge one from flooding a message;
  // what lies beyond the limits is dropped by Put.
  Grid(int columns, int lines)
      : columns_(std::clamp(columns, 10, kMaxColumns)), cells_(static_cast<size_t>(std::clamp(lines, 3, kMaxLines)),
                                                                std::vector<std::string>(static_cast<size_t>(columns_), " ")) {}
  int Columns() const { return columns_; }
  int Lines() const { return static_cast<int>(cells_.size()); }

  // Text outside the grid is dropped and not an error. Characters left of column 0 still use up
  // their places, so the rest stays aligned: "abc" put at column -1 shows "b" in column 0 and "c"
  // in column 1.
  void Put(int line, int column, std::string_view text, int maxChars = kMaxColumns) {
    if (line < 0 || line >= Lines()) return;
    int n = 0;
    for (auto& ch : Utf8Chars(text)) {
      if (n >= maxChars) break;
      int col = column + n++;
      // A line break inside a cell would split the row when the grid is printed, hence the space.
      if (col >= 0 && col < columns_) cells_[static_cast<size_t>(line)][static_cast<size_t>(col)] = ch == "\n" ? " " : ch;
    }
  }

  // With width 10 and the title "Log" the top starts as "+- Log ", 7 characters, gets two dashes
  // to reach 9, and the corner makes it "+- Log --+".
  void Frame(int line, int column, int width, int height, std::string_view title) {
    if (width < 2 || height < 2) return;
    std::string top = "+";
    std::string t = title.empty() ? "" : "- " + std::string(title) + " ";
    top += t;
    for (int i = static_cast<int>(Utf8Chars(top).size()); i < width - 1; ++i) top += '-';
    // A title too long for the frame is cut one short of the width, which keeps the right corner
    // in place.
    Put(line, column, CutUtf8(top, static_cast<size_t>(width - 1)) + "+");
    std::string bottom = "+" + std::string(static_cast<size_t>(width - 2), '-') + "+";
    Put(line + height - 1, column, bottom);
    for (int l = line + 1; l < line + height - 1; ++l) {
      Put(l, column, "|");
      Put(l, column + width - 1, "|");
    }
  }

  std::string Text() const {
    std::string out;
    for (const auto& line : cells_) {
      std::string s;
      for (const auto& c : line) s += c;
      out += TrimRight(s) + "\n";
    }
    return out;
  }

 private:
  // Must stay declared before cells_, whose initializer reads the clamped width.
  int columns_;
  std::vector<std::vector<std::string>> cells_;
};

// Makes the text exactly as wide as its column by cutting or filling, so that list columns line
// up. When centring leaves an odd space it goes to the right: "ab" in 5 gets one space before and
// two after.
std::string Pad(std::string_view text, int width, Align align) {
  size_t len = Utf8Length(text);
  if (width <= 0) return {};
  if (len >= static_cast<size_t>(width)) return CutUtf8(text, static_cast<size_t>(width));
  std::string fill(static_cast<size_t>(width) - len, ' ');
  if (align == Align::Right) return fill + std::string(text);
  if (align == Align::Center) {
    size_t left = fill.size() / 2;
    return std::string(left, ' ') + std::string(text) + std::string(fill.size() - left, ' ');
  }
  return std::string(text) + fill;
}

// Drops a leading '~' and the last extension: "~open.ico" shows as "{open}".
std::string IconText(std::string name) {
  if (name.empty()) return {};
  if (name[0] == '~') name.erase(0, 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return "{" + name + "}";
}

std::string Shown(const Control& c) {
  if (c.password) return std::string(Utf8Length(c.text), '*');
  return c.text;
}

const char* KindName(int type) {
  switch (type) {
    case kCtlEntry: return "entry";
    case kCtlButton: return "button";
    case kCtlCheck: return "check";
    case kCtlList: return "list";
    case kCtlCombo: return "combo";
    case kCtlSpin: return "spin";
    case kCtlText: return "text";
    case kCtlRadio: return "radio";
    case kCtlOption: return "radio group";
    case kCtlDropList: return "drop list";
    case kCtlDropCombo: return "drop combo";
    case kCtlProgress: return "progress";
    case kCtlSheet: return "sheet";
    case kCtlListBox40: return "list text";
    default: return "control";
  }
}

std::string Hex(int color) {
  char buf[16];
  // The cast makes a negative colour print as its eight-digit bit pattern, which still fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(color));
  return buf;
}

void DrawList(const WindowImpl& w, const Control& c, Grid& g, int line, int col, int lines) {
  // ListView takes a Window that isn't const, though this code just reads through it.
  ListView view(*const_cast<Window*>(w.self), c.number);
  int l = line;
  if (view.HeaderHeight() > 0) {
    std::string head;
    for (int i = 1; i <= view.Columns(); ++i) {
      auto column = view.Column(i);
      head += Pad(column.heading + (column.headingBold ? "*" : ""), column.width / kUnitsPerColumn, Align::Left);
    }
    g.Put(l++, col, head);
  }
  const Queue& q = view.Rows();
  // The heading has already used up one of the lines. Allowing at least 2 means a list one line
  // high still shows its first row below the heading.
  for (int r = view.Top(); r <= q.Records() && l < line + std::max(lines, 2); ++r, ++l) {
    std::string row;
    for (int i = 1; i <= view.Columns(); ++i) {
      auto column = view.Column(i);
      std::string cell = IconText(view.IconName(view.CellIcon(r, i))) + view.CellText(r, i);
      row += Pad(cell, column.width / kUnitsPerColumn, column.align);
    }
    g.Put(l, col, row);
    // The mark stands one column left of the row. For a list at the window's left edge that is
    // column 0, where it replaces the frame's '|'.
    if (r == view.Selected()) g.Put(l, col - 1, ">");
  }
}

void DrawControl(const WindowImpl& w, const Control& c, Grid& g) {
  int col = 1 + c.rect.x / kUnitsPerColumn;
  int line = 1 + c.rect.y / kUnitsPerLine;
  // At least 1, so a control smaller than a cell is still drawn.
  int width = std::max(1, c.rect.w / kUnitsPerColumn);
  int lines = std::max(1, c.rect.h / kUnitsPerLine);
  std::string caption = StripAmpersand(c.text);
  switch (c.type) {
    case kCtlPrompt:
    case kCtlString:
      g.Put(line, col, caption);
      break;
    case kCtlGroup:
    case kCtlOption:
      if (lines >= 2) g.Frame(line, col, width, lines, caption);
      break;
    case kCtlImage:
      g.Put(line, col, IconText(c.icon.empty() ? "image" : c.icon));
      break;
    case kCtlEntry:
    case kCtlSpin:
    case kCtlCombo:
    case kCtlDropCombo:
    case kCtlDropList: {
      bool number = c.picture.kind == Picture::Kind::Number;
      std::string mark = c.type == kCtlSpin ? "^" : IsItemList(c.type) ? "v" : "";
      // What remains for the text after the two brackets and the mark: a spin 12 columns wide has
      // 9. Number fields are set to the right in it.
      int inner = std::max(1, width - 2 - static_cast<int>(mark.size()));
      g.Put(line, col, "[" + Pad(Shown(c), inner, number ? Align::Right : Align::Left) + mark + "]");
      break;
    }
    case kCtlButton:
      g.Put(line, col, "<" + caption + ">");
      break;
    case kCtlCheck:
      g.Put(line, col, std::string(c.value ? "[x] " : "[ ] ") + caption);
      break;
    case kCtlRadio: {
      const Control* option = w.Get(c.parent);
      // A radio has no state of its own: it is on when its value equals that of the option it
      // belongs to, and off when there is no such option.
      g.Put(line, col, std::string(option && option->value == c.value ? "(*) " : "( ) ") + caption);
      break;
    }
    case kCtlText:
    case kCtlListBox40: {
      std::istringstream in(Shown(c));
      std::string text;
      // Stops at the control's height or at the end of the text, whichever comes first, and cuts
      // each line at the control's width.
      for (int l = line; l < line + lines && std::getline(in, text); ++l) g.Put(l, col, text, width);
      break;
    }
    case kCtlSheet: {
      std::string tabs;
      for (const auto& t : w.controls)
        if (t.type == kCtlTab && t.parent == c.number && !t.hidden) {
          std::string name = StripAmpersand(t.text);
          // Both forms add three characters to the name, so the captions keep their places when
          // another tab is chosen.
          tabs += c.value == t.number ? "[" + name + "] " : " " + name + "  ";
        }
      g.Put(line, col, tabs);
      break;
    }
    case kCtlProgress: {
      int inner = std::max(1, width - 2);
      // At least 1, because equal limits would otherwise divide by zero below.
      int span = std::max(1, c.high - c.low);
      int filled = std::clamp((c.value - c.low) * inner / span, 0, inner);
      g.Put(line, col, "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(inner - filled), '.') + "] " +
                           std::to_string(c.value) + "%");
      break;
    }
    case kCtlList:
      DrawList(w, c, g, line, col, lines);
      break;
    default:
      break;
  }
}

std::string ControlLine(const WindowImpl& w, const Control& c) {
  std::string s = "  #" + std::to_string(c.number) + " " + KindName(c.type);
  if (!c.name.empty()) s += " " + c.name;
  std::string caption = StripAmpersand(c.text);
  switch (c.type) {
    case kCtlButton:
    case kCtlCheck:
    case kCtlRadio:
      s += " \"" + caption + "\"";
      break;
    case kCtlList:
      if (c.list) s += " rows " + std::to_string(c.list->queue->Records()) + ", selected " + std::to_string(c.list->selected);
      break;
    case kCtlOption:
    case kCtlProgress:
      s += " = " + std::to_string(c.value);
      break;
    default:
      s += " = \"" + Shown(c) + "\"";
  }
  if (c.type == kCtlCheck) s += c.value ? " on" : " off";
  if (c.key) s += " key " + KeyName(c.key);
  if (c.number == w.focus) s += " FOCUS";
  // "hidden" is the control's own flag; "not shown" is for a control that isn't hidden itself and
  // yet isn't visible.
  if (c.hidden) s += " hidden";
  else if (!w.Visible(c.number)) s += " not shown";
  if (c.disabled) s += " disabled";
  if (c.readOnly) s += " read-only";
  if (c.required) s += " required";
  if (c.dirty) s += " edited";
  if (c.background != kColorNone) s += " colour " + Hex(c.background);
  if (c.fontStyle != kFontNormal) s += " style " + std::to_string(c.fontStyle);
  return s + "\n";
}

}  // namespace

// Hidden controls count towards the size too, so the picture doesn't change its size when one is
// shown or hidden.
std::string RenderImpl(const WindowImpl& w, const PopupMenu* popup) {
  int right = w.rect.w, bottom = w.rect.h;
  for (const auto& c : w.controls) {
    right = std::max(right, c.rect.x + c.rect.w);
    bottom = std::max(bottom, c.rect.y + c.rect.h);
  }
  // The 3 extra cells leave room for the frame and for rounding down: a window of 200 by 80 units
  // gets 53 columns and 13 lines.
  Grid g(right / kUnitsPerColumn + 3, bottom / kUnitsPerLine + 3);
  g.Frame(0, 0, g.Columns(), g.Lines(), w.title);
  // Frames first, so that what stands inside them is drawn over them.
  for (const auto& c : w.controls)
    if ((c.type == kCtlGroup || c.type == kCtlOption) && w.Visible(c.number)) DrawControl(w, c, g);
  for (const auto& c : w.controls)
    if (c.type != kCtlGroup && c.type != kCtlOption && w.Visible(c.number)) DrawControl(w, c, g);
  // Drawn texts come last and cover the controls. Boxes are left out of the grid and just listed
  // below it.
  for (const auto& d : w.drawings)
    if (d.kind == Window::Drawing::Kind::Text)
      g.Put(1 + d.rect.y / kUnitsPerLine, 1 + d.rect.x / kUnitsPerColumn, d.text);

  std::string out = "window \"" + w.title + "\" (" + w.procedure + ")\n" + g.Text();
  // Visibility isn't asked here: a control missing from the picture still gets its line, which
  // says why.
  for (const auto& c : w.controls)
    if (IsInputType(c.type) || c.type == kCtlOption || c.type == kCtlProgress) out += ControlLine(w, c);
  const Control* f = w.Get(w.focus);
  out += "focus: " + (f ? "#" + std::to_string(f->number) + (f->name.empty() ? "" : " " + f->name) : std::string("none")) + "\n";
  for (const auto& d : w.drawings)
    out += d.kind == Window::Drawing::Kind::Text
               ? "drawn: \"" + d.text + "\" at " + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y) + " colour " + Hex(d.color) + "\n"
               : "drawn: box at " + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y) + " size " +
                     std::to_string(d.rect.w) + "x" + std::to_string(d.rect.h) + "\n";
  if (w.waitCursor > 0) out += "cursor: hourglass\n";
  if (popup) {
    out += "popup menu:";
    // Counts the items that can be chosen; separators take no number.
    int n = 0;
    for (const auto& item : popup->Items())
      out += item.separator ? std::string(" | ----") : " | " + std::to_string(++n) + " " + item.text + (item.icon.empty() ? "" : " " + IconText(item.icon));
    out += "\n";
  }
  return out;
}

}  // namespace kv::tk::detail

namespace kv::tk {

std::string Render(const Window& w) { return detail::RenderImpl(w.impl()); }

}  // namespace kv::tk
