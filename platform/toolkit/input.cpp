// What keys, clicks and typed text do to a window: the default handling of input, in the order
// a user sees it. An alerted key goes to the window's logic only; a button's own key presses
// it (also when the button is hidden); Alt with a letter marked by "&" in a caption acts on
// that control; anything else is handled by the focused control.
#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "platform/toolkit/browse_impl.h"
#include "platform/toolkit/model.h"

namespace kv::tk::detail {
namespace {

// Turns input into changes of control state and into events that Raise appends to one list, so
// their order there is the order of the steps here. ProcessKey and MouseClick store the code in
// lastKey first, because later steps stamp their events with it. Typing only marks a control
// dirty; CompleteFocused later checks the text, clears the mark and reports it accepted or
// rejected. The user's moves go through UserFocus, which completes the old control before SetFocus
// announces the new one, so a rejected entry keeps the focus and stops the action that followed.
bool IsLeft(int code) { return (code & 0xFF) == kMouseLeft || (code & 0xFF) == kMouseLeft2; }

}  // namespace

// Returns 0 for a key that types nothing, which TextKey takes as a sign to ignore it. Ctrl or Alt
// suppresses any character, and so does Shift with a digit of the main row. Adding 32 turns an
// ASCII capital into its small letter.
char KeyChar(int key) {
  int base = key & 0xFF;
  bool shift = (key & kShift) != 0;
  if (key & (kCtrl | kAlt)) return 0;
  if (base >= '0' && base <= '9' && !shift) return static_cast<char>(base);
  if (base >= 'A' && base <= 'Z') return static_cast<char>(shift ? base : base + 32);
  if (base >= kKeyNum0 && base <= kKeyNum0 + 9) return static_cast<char>('0' + base - kKeyNum0);
  switch (base) {
    case kKeySpace: return ' ';
    case kKeyNumStar: return '*';
    case kKeyNumPlus: return '+';
    case kKeyNumMinus: return '-';
    case 110: return ',';  // the keypad's decimal key types the Polish separator
    case 111: return '/';
    case 188: return shift ? '<' : ',';
    case 189: return shift ? '_' : '-';
    case 190: return shift ? '>' : '.';
    case 186: return shift ? ':' : ';';
    default: return 0;
  }
}

void WindowImpl::Raise(int event, int field, int keyCode, int mouseX, int mouseY) {
  internal.push_back(Event{event, field, keyCode, mouseX, mouseY, 0});
}

// Moves the focus without completing the control being left; callers that act for the user must do
// that first. Before the window runs, or when the focus goes to 0, no events are raised.
void WindowImpl::SetFocus(int ctl) {
  if (ctl == focus) return;
  focus = ctl;
  Touch(0);
  if (!running || ctl == 0) return;
  Raise(kEventSelecting, ctl, lastKey);
  Raise(kEventSelected, ctl, lastKey);
}

// True means the focus may move on. An unchanged control passes without a check or an event,
// whatever its text.
bool WindowImpl::CompleteFocused() {
  Control* c = Get(focus);
  if (!c || !c->dirty) return true;
  // Rejected text stays dirty, so each later attempt to leave is checked again.
  if (IsEditableText(c->type) && !c->picture.Accepts(c->text)) {
    Raise(kEventRejected, c->number, lastKey);
    return false;
  }
  // The text is normalized before the event is raised, so whoever handles the acceptance finds the
  // final form. Clearing the mark keeps a second call from accepting twice.
  c->dirty = false;
  Normalize(*c);
  Raise(kEventAccepted, c->number, lastKey);
  return true;
}

// False means the old entry was rejected and the focus stayed, so callers should drop the rest of
// their action.
bool WindowImpl::UserFocus(int ctl) {
  if (ctl == focus) return true;
  if (!CompleteFocused()) return false;
  SetFocus(ctl);
  return true;
}

// A pending entry is completed first, so its acceptance precedes the button's, and a rejected
// entry cancels the press. A hidden button cannot take the focus but still raises its event.
void WindowImpl::PressButton(int ctl) {
  if (!Enabled(ctl)) return;
  if (!CompleteFocused()) return;
  if (Visible(ctl)) SetFocus(ctl);
  Raise(kEventAccepted, ctl, lastKey);
}

void WindowImpl::InsertText(Control& c, std::string_view text) {
  if (c.readOnly || !Enabled(c.number)) return;
  std::string next = c.text + std::string(text);
  // All or nothing: text that would pass the width is not added in part. The width counts
  // characters, not bytes: with width 5, "Łódź" has 4, so "ab" is refused whole. Other kinds of
  // picture are checked on completion instead.
  if (c.picture.kind == Picture::Kind::Text && c.picture.width > 0 &&
      Utf8Length(next) > static_cast<size_t>(c.picture.width))
    return;
  c.text = std::move(next);
  c.dirty = true;
}

// Replaces the whole text, where InsertText appends, and cuts what is too long instead of refusing
// it. It tests neither read-only nor enabled.
void WindowImpl::TypeText(int ctl, std::string_view text) {
  Control& c = At(ctl);
  if (c.picture.kind == Picture::Kind::Text && c.picture.width > 0)
    c.text = CutUtf8(text, static_cast<size_t>(c.picture.width));
  else
    c.text = std::string(text);
  c.dirty = true;
}

// A check box is accepted at once and never becomes dirty, so leaving it raises nothing more.
void WindowImpl::ToggleCheck(int ctl) {
  Control& c = At(ctl);
  c.value = c.value ? 0 : 1;
  Raise(kEventAccepted, ctl, lastKey);
}

// The choice is stored in the parent option control; the radio holds only the value it stands for.
// The focus moves even if that radio is already chosen, but the event comes only on a change and
// names the option.
void WindowImpl::ChooseRadio(int radio) {
  Control& r = At(radio);
  Control& option = At(r.parent);
  SetFocus(radio);
  if (option.value == r.value) return;
  option.value = r.value;
  Raise(kEventAccepted, option.number, lastKey);
}

void WindowImpl::ChooseTab(int tab) {
  int sheet = SheetOf(tab);
  Control& s = At(sheet);
  if (s.value == tab) return;
  s.value = tab;
  // Tested after the sheet has its new tab, because the focused control may lie on the page just
  // left. The focus then goes to the first tab stop.
  if (focus != 0 && !Focusable(focus)) SetFocus(NextTabStop(0, 1));
  Raise(kEventNewSelection, sheet, lastKey);
}

// Items count from 1, and a number outside the list is ignored. A pick is final at once, so the
// dirty mark is cleared and both events are raised here, unlike stepping with the arrow keys in
// ItemKey.
void WindowImpl::ChooseItem(int ctl, int item) {
  Control& c = At(ctl);
  if (item < 1 || item > static_cast<int>(c.items.size())) return;
  c.text = c.items[static_cast<size_t>(item - 1)];
  c.dirty = false;
  Raise(kEventNewSelection, ctl, lastKey);
  Raise(kEventAccepted, ctl, lastKey);
}

// A row out of range is moved to the nearest one, and an empty queue changes nothing. The event is
// raised even if the row was already selected, so ListKey compares first.
void WindowImpl::ChooseRow(int ctl, int row, int code) {
  Control& c = At(ctl);
  if (!c.list || !c.list->queue) return;
  int rows = c.list->queue->Records();
  if (rows == 0) return;
  c.list->selected = std::clamp(row, 1, rows);
  ListView(*self, ctl).SetSelected(c.list->selected);  // keeps it in view
  Raise(kEventNewSelection, ctl, code);
}

namespace {

// Up, Down and the page keys in a list.
bool ListKey(WindowImpl& w, Control& c, int key) {
  // False hands the key back to ProcessKey, which then tries Enter and the locator.
  if (!c.list || !c.list->queue) return false;
  int rows = c.list->queue->Records();
  int page = std::max(1, ListView(*w.self, c.number).VisibleRows());
  int sel = c.list->selected;
  int next = sel;
  switch (key) {
    case kKeyUp: next = sel - 1; break;
    case kKeyDown: next = sel + 1; break;
    case kKeyPgUp: next = sel - page; break;
    case kKeyPgDn: next = sel + page; break;
    case kKeyHome: next = 1; break;
    case kKeyEnd: next = rows; break;
    default: return false;
  }
  // Movement keys are used up by an empty list too, so they do not reach the locator.
  if (rows == 0) return true;
  // With 10 rows in view and row 25 of 30 selected, PgDn aims at 35 and stops at 30. At the edge
  // nothing changes and no event is raised.
  next = std::clamp(next, 1, rows);
  if (next != sel) w.ChooseRow(c.number, next, key);
  return true;
}

// Up and Down step through the items of a drop list or combo; the choice is completed when
// the user leaves it.
bool ItemKey(WindowImpl& w, Control& c, int key) {
  if (key != kKeyUp && key != kKeyDown) return false;
  if (c.items.empty() || c.readOnly) return true;
  // 0 means that the text matches no item, as in a combo with typed text; either arrow then goes
  // to the first item.
  int cur = 0;
  for (size_t i = 0; i < c.items.size(); ++i)
    if (c.items[i] == c.text) cur = static_cast<int>(i) + 1;
  int next = std::clamp(cur + (key == kKeyDown ? 1 : -1), 1, static_cast<int>(c.items.size()));
  if (next == cur) return true;
  c.text = c.items[static_cast<size_t>(next - 1)];
  // Only marked here: CompleteFocused raises the acceptance once, however many items were stepped
  // through.
  c.dirty = true;
  w.Raise(kEventNewSelection, c.number, key);
  return true;
}

bool SpinKey(WindowImpl& w, Control& c, int key) {
  if (key != kKeyUp && key != kKeyDown) return false;
  if (c.readOnly) return true;
  int step = key == kKeyUp ? 1 : -1;
  if (c.picture.kind == Picture::Kind::Date) {
    int32_t d = ParseDate(c.text).value_or(0);
    // An empty or unreadable date has no day to step from and keeps its text.
    if (d > 0) c.text = FormatDate(d + step);
  } else if (c.picture.kind == Picture::Kind::Time) {
    int32_t t = ParseTime(c.text).value_or(1);
    // One step is a minute, 6000 hundredths. The upper bound 8634001 is 23:59, so the time stops
    // there instead of passing midnight; unreadable text counts as 00:00.
    c.text = FormatTime(std::clamp(t + step * 6000, 1, 24 * 360000 - 6000 + 1));
  } else {
    auto v = Decimal::Parse(c.text).value_or(Decimal(c.low));
    // The division drops the decimals before the step, so 7.5 goes up to 8.
    int64_t n = v.Units() / Decimal::kScale + step;
    // The inner max keeps the bounds in order when high is below low, as std::clamp is undefined
    // for crossed bounds.
    n = std::clamp<int64_t>(n, c.low, std::max(c.low, c.high));
    c.text = std::to_string(n);
  }
  c.dirty = true;
  w.Raise(kEventNewSelection, c.number, key);
  return true;
}

bool RadioKey(WindowImpl& w, Control& c, int key) {
  int dir = 0;
  if (key == kKeyUp || key == kKeyLeft) dir = -1;
  if (key == kKeyDown || key == kKeyRight) dir = 1;
  if (key == kKeySpace || key == kKeyEnter) {
    w.ChooseRadio(c.number);
    return true;
  }
  if (dir == 0) return false;
  // Walks the control numbers in one direction and passes over other groups and radios that cannot
  // take the focus. It does not wrap: at the end of the group the key is used up without effect.
  for (int n = c.number + dir; w.Get(n); n += dir) {
    const Control& r = *w.Get(n);
    if (r.type == kCtlRadio && r.parent == c.parent && w.Focusable(n)) {
      w.ChooseRadio(n);
      break;
    }
  }
  return true;
}

// The letter after a single "&" of a caption, upper case; 0 for none.
char Accelerator(std::string_view text) {
  // "&&" is a literal ampersand and is skipped as a pair, so "R&&D &Save" gives S. The first
  // single "&" decides, even if no letter or digit follows it.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return std::isalnum(c) ? static_cast<char>(std::toupper(c)) : 0;
  }
  return 0;
}

// Alt with a letter acts on the control whose caption marks that letter: presses a button,
// toggles a check box, chooses a radio or a tab, or moves to the control after a prompt.
bool AcceleratorKey(WindowImpl& w, int key) {
  if (!(key & kAlt) || (key & kCtrl)) return false;
  int base = key & 0xFF;
  if (!std::isalnum(base)) return false;
  for (const auto& c : w.controls) {
    // Accelerator returns 0 for a caption without a mark, and that never equals a letter or digit.
    // If two captions mark the same letter, the first visible and enabled control wins.
    if (Accelerator(c.text) != static_cast<char>(base) || !w.Visible(c.number) || !w.Enabled(c.number)) continue;
    switch (c.type) {
      case kCtlButton:
        w.PressButton(c.number);
        return true;
      case kCtlCheck:
        // The key counts as used even when the focused entry is rejected, so it does not go on to
        // be typed there.
        if (w.UserFocus(c.number)) w.ToggleCheck(c.number);
        return true;
      case kCtlRadio:
        if (w.UserFocus(c.number)) w.ChooseRadio(c.number);
        return true;
      case kCtlTab:
        w.ChooseTab(c.number);
        return true;
      default:
        if (w.Focusable(c.number)) {
          w.UserFocus(c.number);
          return true;
        }
        // A prompt cannot take the focus, so the next control that can gets it: from prompt 4 to
        // entry 5, say.
        for (int n = c.number + 1; w.Get(n); ++n)
          if (w.Focusable(n)) {
            w.UserFocus(n);
            return true;
          }
        return true;
    }
  }
  return false;
}

int DefaultButton(const WindowImpl& w) {
  for (const auto& c : w.controls)
    if (c.type == kCtlButton && c.isDefault && w.Enabled(c.number)) return c.number;
  return 0;
}

void TextKey(WindowImpl& w, Control& c, int key) {
  if (key == kKeyBackspace) {
    if (!c.readOnly && !c.text.empty()) {
      // Steps back over UTF-8 continuation bytes so that a whole character goes: "ż" is C5 BC, and
      // BC is a continuation byte, so the cut moves to C5.
      size_t cut = c.text.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(c.text[cut]) & 0xC0) == 0x80) --cut;
      c.text.erase(cut);
      c.dirty = true;
    }
    return;
  }
  if (char ch = KeyChar(key)) w.InsertText(c, std::string(1, ch));
}

}  // namespace

void WindowImpl::ProcessKey(int key) {
  lastKey = key;
  Control* f = Get(focus);
  // The focused control may be null here, as alerted keys are tested before anything needs a
  // focus.
  if (IsAlerted(f, key)) {
    Raise(kEventAlertKey, focus, key);
    return;
  }
  for (const auto& c : controls)
    if (c.type == kCtlButton && c.key == key && Enabled(c.number)) return PressButton(c.number);
  if (AcceleratorKey(*this, key)) return;
  if (key == kKeyTab || key == kKeyShiftTab) {
    int next = NextTabStop(focus, key == kKeyTab ? 1 : -1);
    // When the focused control is the only tab stop, Tab still completes it although the focus has
    // nowhere to go.
    if (next == focus) CompleteFocused();
    else if (next != 0) UserFocus(next);
    return;
  }
  if (!f) return;
  switch (f->type) {
    case kCtlButton:
      if (key == kKeyEnter || key == kKeySpace) PressButton(f->number);
      return;
    case kCtlCheck:
      if (key == kKeySpace) ToggleCheck(f->number);
      return;
    case kCtlRadio:
      RadioKey(*this, *f, key);
      return;
    case kCtlList:
      // Movement keys are tried first, then Enter; what remains goes to the locator, if the list
      // has a browse.
      if (ListKey(*this, *f, key)) return;
      if (key == kKeyEnter) return Raise(kEventAccepted, f->number, key);
      if (f->list && f->list->browse) BrowseLocatorKey(*f->list->browse, *this, f->number, key);
      return;
    case kCtlDropList:
      if (ItemKey(*this, *f, key)) return;
      if (key == kKeyEnter) CompleteFocused();
      return;
    case kCtlText:
    case kCtlListBox40:
      if (key == kKeyEnter || key == kKeyShiftEnter) {
        // Enter is a line break here, so it never reaches the default button.
        InsertText(*f, "\n");
        return;
      }
      return TextKey(*this, *f, key);
    case kCtlSpin:
      if (SpinKey(*this, *f, key)) return;
      break;
    case kCtlCombo:
    case kCtlDropCombo:
      if (ItemKey(*this, *f, key)) return;
      break;
    case kCtlEntry:
      break;
    default:
      return;
  }
  // Entries, spins and combos.
  if (key == kKeyEnter) {
    // A rejected entry stops the default button. After success the control is no longer dirty, so
    // the completion inside PressButton does not accept it again.
    if (!CompleteFocused()) return;
    if (int b = DefaultButton(*this)) PressButton(b);
    return;
  }
  TextKey(*this, *f, key);
}

void WindowImpl::MouseClick(int ctl, int x, int y, int code) {
  Control& c = At(ctl);
  lastKey = code;
  // If the entry being left is rejected, the whole click is dropped, the mouse-down event
  // included.
  if (Focusable(ctl) && !UserFocus(ctl)) return;
  if (c.type == kCtlTab && IsLeft(code)) {
    ChooseTab(ctl);
    return;
  }
  Raise(kEventMouseDown, ctl, code, x, y);
  // An alerted click replaces the control's own action but stays between the mouse-down and
  // mouse-up events.
  if (IsAlerted(&c, code)) {
    Raise(kEventAlertKey, ctl, code, x, y);
  } else if (c.type == kCtlButton && IsLeft(code)) {
    // Raised directly because the focus has already moved and the old entry is complete.
    Raise(kEventAccepted, ctl, code);
  } else if (c.type == kCtlCheck && (code & 0xFF) == kMouseLeft) {
    ToggleCheck(ctl);
  } else if (c.type == kCtlRadio && (code & 0xFF) == kMouseLeft) {
    ChooseRadio(ctl);
  } else if (c.type == kCtlList && c.list) {
    auto hit = ListView(*self, ctl).HitTest(x, y);
    // A click on the header or below the last row selects nothing.
    if (!hit.header && hit.row > 0) {
      // Set without scrolling, since a row that was hit is already in view.
      c.list->selected = hit.row;
      Raise(kEventNewSelection, ctl, code, x, y);
      if ((code & 0xFF) == kMouseLeft2) Raise(kEventAccepted, ctl, code, x, y);
    }
  }
  Raise(kEventMouseUp, ctl, code, x, y);
}

// Reports the event as given, without moving the focus or acting on the control.
void WindowImpl::MouseRaw(int event, int ctl, int x, int y, int code) {
  lastKey = code;
  Raise(event, ctl, code, x, y);
}

}  // namespace kv::tk::detail
