// Building a window and the properties of its controls.
#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk {
namespace detail {

// Focusable accepts just these types. A radio is one of them, but the option group around it is
// not, and neither are sheets, tabs and prompts.
bool IsInputType(int type) {
  switch (type) {
    case kCtlEntry: case kCtlButton: case kCtlCheck: case kCtlList: case kCtlCombo:
    case kCtlSpin: case kCtlText: case kCtlRadio: case kCtlDropList: case kCtlDropCombo:
    case kCtlListBox40:
      return true;
    default:
      return false;
  }
}

bool IsEditableText(int type) {
  return type == kCtlEntry || type == kCtlSpin || type == kCtlCombo || type == kCtlDropCombo ||
         type == kCtlText || type == kCtlListBox40;
}

// For these types Window::Add reads the spec's text as a list of items and not as the control's
// own text.
bool IsItemList(int type) {
  return type == kCtlDropList || type == kCtlCombo || type == kCtlDropCombo;
}

// A doubled ampersand stands for a real one and a single one is dropped, also at the end of the
// text: "R&&D &Open" gives "R&D Open".
std::string StripAmpersand(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// An empty piece between two bars is kept, so later items hold their positions, but nothing is
// added after a closing bar: "a||b|" gives "a", "" and "b".
std::vector<std::string> SplitItems(std::string_view items) {
  std::vector<std::string> out;
  if (items.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t bar = items.find('|', start);
    if (bar == std::string_view::npos) {
      if (start < items.size()) out.emplace_back(items.substr(start));
      break;
    }
    out.emplace_back(items.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes, whose top two bits are
// 10. The two bytes of "ł" count as one.
std::size_t Utf8Length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Control numbers start at 1, and a number out of range gives nullptr. Touch is called before the
// caller gets the pointer, so the setters below can write through it without noting the change
// themselves.
Control* WindowImpl::Get(int ctl) {
  if (ctl < 1 || ctl > static_cast<int>(controls.size())) return nullptr;
  Touch(ctl);
  return &controls[static_cast<size_t>(ctl - 1)];
}

const Control* WindowImpl::Get(int ctl) const {
  if (ctl < 1 || ctl > static_cast<int>(controls.size())) return nullptr;
  return &controls[static_cast<size_t>(ctl - 1)];
}

// The strict form of Get: a wrong number throws instead of giving nullptr, so callers may use the
// result unchecked.
Control& WindowImpl::At(int ctl) {
  Control* c = Get(ctl);  // notes the change
  if (!c) throw std::out_of_range("no control " + std::to_string(ctl) + " in window " + procedure);
  return *c;
}

const Control& WindowImpl::At(int ctl) const {
  const Control* c = Get(ctl);
  if (!c) throw std::out_of_range("no control " + std::to_string(ctl) + " in window " + procedure);
  return *c;
}

// Gives 0 for a control that is not a tab, and Get turns 0 into nullptr, so KeepTabValid can be
// called with the number of an ordinary control.
int WindowImpl::SheetOf(int tab) const {
  const Control* t = Get(tab);
  return t && t->type == kCtlTab ? t->parent : 0;
}

// Walks up the parents: one hidden ancestor, or a tab page that is not the selected one, hides
// everything below it.
bool WindowImpl::Visible(int ctl) const {
  const Control* c = Get(ctl);
  if (!c || c->hidden) return false;
  // A tab does not depend on being selected. With tabs 2 and 3 on a sheet whose value is 2, tab 3
  // is visible while the controls on it are not.
  if (c->type == kCtlTab) return Visible(c->parent);
  if (c->parent == 0) return true;
  const Control* p = Get(c->parent);
  if (p && p->type == kCtlTab) {
    const Control* sheet = Get(p->parent);
    if (!sheet || sheet->value != p->number) return false;
  }
  return Visible(c->parent);
}

// Disabling a parent disables what stands in it, without changing the children's own flags.
bool WindowImpl::Enabled(int ctl) const {
  const Control* c = Get(ctl);
  if (!c || c->disabled) return false;
  return c->parent == 0 || Enabled(c->parent);
}

bool WindowImpl::Focusable(int ctl) const {
  const Control* c = Get(ctl);
  return c && IsInputType(c->type) && Visible(ctl) && Enabled(ctl);
}

// A control marked skip is passed over by NextTabStop but is still focusable, so Select can give
// it the focus.
bool WindowImpl::TabStop(int ctl) const {
  const Control* c = Get(ctl);
  return c && !c->skip && Focusable(ctl);
}

int WindowImpl::NextTabStop(int from, int step) const {
  int n = static_cast<int>(controls.size());
  if (n == 0) return 0;
  // With no starting control the search begins just outside the range, so that the first step
  // lands on control 1 going forward or on control n going back.
  int start = from < 1 ? (step > 0 ? 0 : n + 1) : from;
  for (int i = 1; i <= n; ++i) {
    // Wraps round at both ends. The second "+ n" is there because % keeps the sign: with 5
    // controls, going back from 1 gives -1 % 5 = -1, then 4, so control 5. With a step of 1 or -1
    // the last one tried is the starting control itself, which is returned if it is the sole tab
    // stop.
    int ctl = ((start - 1 + step * i) % n + n) % n + 1;
    if (TabStop(ctl)) return ctl;
  }
  return 0;
}

// The control's own keys come first, then those of the whole window. With a null control the
// window's keys alone decide.
bool WindowImpl::IsAlerted(const Control* c, int key) const {
  if (c)
    for (const auto& [slot, k] : c->alerts)
      if (k == key) return true;
  return alerts.count(key) > 0;
}

void WindowImpl::SetChoiceText(Control& c, std::string text) { c.text = std::move(text); }

// The text is brought to its picture's form first, because HoldSpinInRange then reads the number
// from it.
void WindowImpl::Normalize(Control& c) {
  if (c.type == kCtlEntry || c.type == kCtlSpin) c.text = c.picture.Normalize(c.text);
  if (c.type == kCtlSpin) HoldSpinInRange(c);
}

// A number typed into a spin box keeps to the box's range, as its arrows do.
void WindowImpl::HoldSpinInRange(Control& c) {
  // Dates and times are not held to the range. Low above high means there is no usable range, and
  // std::clamp must not be called with such bounds.
  if (c.picture.kind == Picture::Kind::Date || c.picture.kind == Picture::Kind::Time || c.low > c.high) return;
  std::optional<Decimal> typed =
      c.picture.kind == Picture::Kind::Number ? c.picture.ParseNumber(c.text) : Decimal::Parse(Trim(c.text));
  // Text that is not a number stays as it is.
  if (!typed) return;
  const Decimal held = std::clamp(*typed, Decimal(c.low), Decimal(c.high));
  // A number already in range keeps its text untouched. With a range of 1 to 10, 7 is left alone
  // and 25 becomes 10.
  if (held == *typed) return;
  c.text = c.picture.kind == Picture::Kind::Number ? c.picture.FormatNumber(held) : held.Truncate(0).ToString();
}

}  // namespace detail

using detail::Control;
using detail::WindowImpl;

// ---------------------------------------------------------------------------------------------
// Building.

Window::Window(std::string procedure, std::string title, Rect rect)
    : impl_(std::make_unique<WindowImpl>()) {
  impl_->self = this;
  impl_->procedure = std::move(procedure);
  impl_->title = std::move(title);
  impl_->rect = rect;
  impl_->mailbox = std::make_shared<detail::Mailbox>();
  impl_->mailbox->open = false;
}

// Defined here, where WindowImpl is a complete type, because unique_ptr needs that to delete it.
Window::~Window() = default;

// A control's number is its place in the list plus one, and Get relies on that, so controls must
// not be removed or reordered. The checks all come before the push_back, so a rejected spec adds
// no control.
int Window::Add(const ControlSpec& spec) {
  auto& w = *impl_;
  // A parent has to be added before its children, so its number is always lower than theirs. This
  // also ends the walks up the parents in Visible and Enabled, since no cycle can arise.
  if (spec.parent != 0 && !w.Get(spec.parent))
    throw std::invalid_argument("control parent " + std::to_string(spec.parent) + " does not exist");
  Control c;
  c.number = static_cast<int>(w.controls.size()) + 1;
  c.type = spec.type;
  c.parent = spec.parent;
  c.name = spec.name;
  c.rect = spec.rect;
  c.picture = spec.picture;
  c.key = spec.key;
  c.value = spec.value;
  c.low = spec.low;
  c.high = spec.high;
  c.icon = spec.icon;
  c.tooltip = spec.tooltip;
  c.hidden = spec.hidden;
  c.disabled = spec.disabled;
  c.readOnly = spec.readOnly;
  c.required = spec.required;
  c.password = spec.password;
  c.skip = spec.skip;
  c.fixedPitch = spec.fixedPitch;
  c.isDefault = spec.isDefault;
  c.closes = spec.closes;
  c.fontFace = spec.fontFace;
  c.fontSize = spec.fontSize;
  c.fontStyle = spec.fontStyle;
  c.fontColor = spec.fontColor;
  c.background = spec.background;
  if (detail::IsItemList(c.type)) {
    c.items = detail::SplitItems(spec.text);
  } else if (c.type == kCtlSpin && spec.picture.kind == Picture::Kind::Text && spec.text.empty()) {
    // A spin box given no text starts by showing its value: value 3 gives "3".
    c.text = std::to_string(spec.value);
  } else {
    c.text = spec.text;
  }
  if (c.type == kCtlRadio) {
    // Radios belong directly to an option group; a radio with parent 0 is refused too, as Get(0)
    // finds nothing.
    const Control* option = w.Get(c.parent);
    if (!option || option->type != kCtlOption)
      throw std::invalid_argument("a radio stands in a radio group");
  }
  if (c.type == kCtlTab) {
    Control* sheet = w.Get(c.parent);
    if (!sheet || sheet->type != kCtlSheet) throw std::invalid_argument("a tab stands in a sheet");
    // The first tab added to a sheet becomes the selected one; a value of 0 means that the sheet
    // has no tab yet.
    if (sheet->value == 0) sheet->value = c.number;
  }
  // A sheet's value holds the number of its selected tab, so the value in the spec is dropped and
  // the first tab can tell that it is first.
  if (c.type == kCtlSheet) c.value = 0;
  w.controls.push_back(std::move(c));
  // The number is read from the stored control, since c has been moved from.
  return w.controls.back().number;
}

int Window::AddPrompt(Rect r, std::string text, int parent) {
  return Add({.type = kCtlPrompt, .rect = r, .text = std::move(text), .parent = parent});
}
int Window::AddString(Rect r, std::string text, int parent) {
  return Add({.type = kCtlString, .rect = r, .text = std::move(text), .parent = parent});
}
int Window::AddGroup(Rect r, std::string text, int parent) {
  return Add({.type = kCtlGroup, .rect = r, .text = std::move(text), .parent = parent});
}
int Window::AddEntry(Rect r, std::string name, Picture picture, int parent) {
  return Add({.type = kCtlEntry, .rect = r, .name = std::move(name), .parent = parent, .picture = picture});
}
int Window::AddButton(Rect r, std::string text, int key, int parent) {
  return Add({.type = kCtlButton, .rect = r, .text = std::move(text), .parent = parent, .key = key});
}
int Window::AddCheck(Rect r, std::string text, std::string name, int parent) {
  return Add({.type = kCtlCheck, .rect = r, .text = std::move(text), .name = std::move(name), .parent = parent});
}
int Window::AddOption(Rect r, std::string text, std::string name, int parent) {
  return Add({.type = kCtlOption, .rect = r, .text = std::move(text), .name = std::move(name), .parent = parent});
}
int Window::AddRadio(int option, Rect r, std::string text, int value) {
  return Add({.type = kCtlRadio, .rect = r, .text = std::move(text), .parent = option, .value = value});
}
int Window::AddDropList(Rect r, std::string items, std::string name, int parent) {
  return Add({.type = kCtlDropList, .rect = r, .text = std::move(items), .name = std::move(name), .parent = parent});
}
// The box starts at the low end of its range.
int Window::AddSpin(Rect r, int low, int high, std::string name, int parent) {
  return Add({.type = kCtlSpin, .rect = r, .name = std::move(name), .parent = parent, .value = low,
              .low = low, .high = high});
}
int Window::AddText(Rect r, std::string name, int parent) {
  return Add({.type = kCtlText, .rect = r, .name = std::move(name), .parent = parent});
}
int Window::AddSheet(Rect r, int parent) { return Add({.type = kCtlSheet, .rect = r, .parent = parent}); }
// The tab takes the sheet's whole rectangle. A number that names no control throws out_of_range
// from At; a control that is not a sheet throws invalid_argument from Add.
int Window::AddTab(int sheet, std::string text) {
  return Add({.type = kCtlTab, .rect = impl_->At(sheet).rect, .text = std::move(text), .parent = sheet});
}
int Window::AddProgress(Rect r, int parent) { return Add({.type = kCtlProgress, .rect = r, .parent = parent}); }

// Drop lists and list boxes of type kCtlListBox40 keep their type; a spec of another type is made
// a plain list.
int Window::AddList(const ControlSpec& spec, Queue& queue, std::vector<ListColumn> columns) {
  ControlSpec s = spec;
  s.type = spec.type == kCtlDropList || spec.type == kCtlListBox40 ? spec.type : kCtlList;
  int ctl = Add(s);
  auto& c = impl_->At(ctl);
  c.list = std::make_unique<detail::ListData>();
  // The queue is held by pointer and not owned, so it must outlive the window's use of the list.
  c.list->queue = &queue;
  c.list->columns = std::move(columns);
  // Rows count from 1, and 0 means that the queue has no record to select.
  c.list->selected = queue.Records() > 0 ? 1 : 0;
  return ctl;
}

// ---------------------------------------------------------------------------------------------
// Window properties.

bool Window::IsOpen() const { return impl_->running; }
void Window::SetWindowHidden(bool hidden) {
  if (impl_->inRun) throw std::logic_error("window " + impl_->procedure + " is open: it cannot be hidden now");
  impl_->hidden = hidden;
}
bool Window::IsWindowHidden() const { return impl_->hidden; }
int32_t Window::Handle() const { return impl_->handle; }
const std::string& Window::Procedure() const { return impl_->procedure; }
std::string Window::Title() const { return impl_->title; }
void Window::SetTitle(std::string title) {
  impl_->title = std::move(title);
  impl_->Touch(0);
}
Rect Window::Position() const { return impl_->rect; }
void Window::SetPosition(Rect r) {
  // The sizes have to be compared before the old rectangle is overwritten. Moving without resizing
  // raises no event, and neither does a resize before the window runs.
  bool sized = r.w != impl_->rect.w || r.h != impl_->rect.h;
  impl_->rect = r;
  impl_->Touch(0);
  if (sized && impl_->running) impl_->Raise(kEventSized);
}
int Window::Background() const { return impl_->background; }
void Window::SetBackground(int color) {
  impl_->background = color;
  impl_->Touch(0);
}

const Event& Window::Current() const { return impl_->current; }
int Window::EventNo() const { return impl_->current.event; }
int Window::Field() const { return impl_->current.field; }
// An event that carries no key code answers with the last key instead.
int Window::KeyCode() const { return impl_->current.keyCode ? impl_->current.keyCode : impl_->lastKey; }
int Window::MouseX() const { return impl_->current.mouseX; }
int Window::MouseY() const { return impl_->current.mouseY; }

int Window::FirstControl() const { return impl_->controls.empty() ? 0 : 1; }
int Window::LastControl() const { return static_cast<int>(impl_->controls.size()); }
int Window::Type(int ctl) const {
  const Control* c = impl_->Get(ctl);
  return c ? c->type : 0;
}
// Letter case is ignored and the lowest-numbered match wins. Controls without a name are passed
// over, so an empty name finds nothing and gives 0.
int Window::Find(std::string_view name) const {
  auto upper = [](std::string_view s) {
    std::string r(s);
    // std::toupper is undefined for negative values, which a plain char may hold for non-ASCII
    // bytes; hence the cast.
    for (char& ch : r) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return r;
  };
  std::string n = upper(name);
  for (const auto& c : impl_->controls)
    if (!c.name.empty() && upper(c.name) == n) return c.number;
  return 0;
}
std::string Window::Name(int ctl) const { return impl_->At(ctl).name; }
int Window::Parent(int ctl) const { return impl_->At(ctl).parent; }

// ---------------------------------------------------------------------------------------------
// Values.

std::string Window::Text(int ctl) const { return impl_->At(ctl).text; }

// The text is stored as given, without applying the picture, and the control no longer counts as
// dirty.
void Window::SetText(int ctl, std::string text) {
  auto& c = impl_->At(ctl);
  c.text = std::move(text);
  c.dirty = false;
}

Decimal Window::Number(int ctl) const {
  const auto& c = impl_->At(ctl);
  switch (c.type) {
    case kCtlCheck: case kCtlOption: case kCtlProgress:
      return Decimal(c.value);
    default: {
      auto d = c.picture.kind == Picture::Kind::Number ? c.picture.ParseNumber(c.text) : Decimal::Parse(c.text);
      // Text that cannot be read as a number gives a default Decimal and no error.
      return d.value_or(Decimal());
    }
  }
}

void Window::SetNumber(int ctl, Decimal value) {
  auto& c = impl_->At(ctl);
  switch (c.type) {
    case kCtlCheck: case kCtlOption: case kCtlProgress:
      // The integer division drops the fraction, so 2.75 sets 2. SetLong handles these three types
      // itself and does not call back here, so the two methods cannot loop.
      SetLong(ctl, static_cast<int32_t>(value.Units() / Decimal::kScale));
      return;
    default:
      c.text = c.picture.kind == Picture::Kind::Number ? c.picture.FormatNumber(value) : value.ToString();
      c.dirty = false;
  }
}

// Check boxes, options, progress bars and sheets hold their number in value; for a sheet it is the
// selected tab. The rest is read from the text by its picture, and a plain number loses its
// fraction: "12.9" gives 12.
int32_t Window::Long(int ctl) const {
  const auto& c = impl_->At(ctl);
  switch (c.type) {
    case kCtlCheck: case kCtlOption: case kCtlProgress: case kCtlSheet:
      return c.value;
    default:
      if (c.picture.kind == Picture::Kind::Date) return Date(ctl);
      if (c.picture.kind == Picture::Kind::Time) return Time(ctl);
      return static_cast<int32_t>(Number(ctl).Truncate(0).Units() / Decimal::kScale);
  }
}

void Window::SetLong(int ctl, int32_t value) {
  auto& c = impl_->At(ctl);
  switch (c.type) {
    case kCtlCheck:
      c.value = value != 0 ? 1 : 0;
      return;
    case kCtlOption:
      c.value = value;
      return;
    case kCtlProgress:
      // The max keeps the bounds in order for std::clamp when high is below low; the value is then
      // low. With a range of 0 to 100, 130 becomes 100.
      c.value = std::clamp(value, c.low, std::max(c.low, c.high));
      return;
    default:
      if (c.picture.kind == Picture::Kind::Date) return SetDate(ctl, value);
      if (c.picture.kind == Picture::Kind::Time) return SetTime(ctl, value);
      SetNumber(ctl, Decimal(value));
  }
}

// Text that is not a date gives 0, so callers cannot tell it from an empty field.
int32_t Window::Date(int ctl) const { return ParseDate(impl_->At(ctl).text).value_or(0); }
void Window::SetDate(int ctl, int32_t hostDay) { SetText(ctl, FormatDate(hostDay)); }
int32_t Window::Time(int ctl) const { return ParseTime(impl_->At(ctl).text).value_or(0); }
void Window::SetTime(int ctl, int32_t hostTime) { SetText(ctl, FormatTime(hostTime)); }

// Replaces the items but not the control's text, so Choice gives 0 if that text is not among the
// new ones.
void Window::SetItems(int ctl, std::string_view items) { impl_->At(ctl).items = detail::SplitItems(items); }
std::vector<std::string> Window::Items(int ctl) const { return impl_->At(ctl).items; }

// The position is not stored but found by comparing the text with the items. With equal items the
// first wins: after SetChoice to item 3 of "a|b|a" this gives 1.
int Window::Choice(int ctl) const {
  const auto& c = impl_->At(ctl);
  for (size_t i = 0; i < c.items.size(); ++i)
    if (c.items[i] == c.text) return static_cast<int>(i) + 1;
  return 0;
}

// A position outside the list, such as 0, clears the choice.
void Window::SetChoice(int ctl, int item) {
  auto& c = impl_->At(ctl);
  if (item >= 1 && item <= static_cast<int>(c.items.size())) c.text = c.items[static_cast<size_t>(item - 1)];
  else c.text.clear();
  c.dirty = false;
}

// The present value is not moved into the new range; the limits take effect the next time a value
// is set or a spin box is normalized.
void Window::SetRange(int ctl, int low, int high) {
  auto& c = impl_->At(ctl);
  c.low = low;
  c.high = high;
}

// ---------------------------------------------------------------------------------------------
// Appearance and state.

namespace {

// A control that can no longer hold the focus gives it to the next one.
void KeepFocusValid(WindowImpl& w) {
  // The search starts from the control that lost the focus, so the focus goes to the tab stop
  // after it, or to 0 when none is left.
  if (w.focus != 0 && !w.Focusable(w.focus)) w.SetFocus(w.NextTabStop(w.focus, 1));
}

// When the selected tab gets hidden, the sheet turns to its first tab that is not hidden.
void KeepTabValid(WindowImpl& w, int tab) {
  int sheet = w.SheetOf(tab);
  Control* s = w.Get(sheet);
  // There is nothing to do for an unselected tab or one still visible. If the sheet itself cannot
  // be seen, its tabs cannot either, and the selection is kept for when it is shown again.
  if (!s || s->value != tab || w.Visible(tab) || !w.Visible(sheet)) return;
  for (const auto& c : w.controls)
    if (c.type == kCtlTab && c.parent == sheet && !c.hidden) {
      s->value = c.number;
      return;
    }
}

}  // namespace

// The tab is settled before the focus, because changing the page changes which controls Focusable
// accepts.
void Window::Hide(int ctl) {
  impl_->At(ctl).hidden = true;
  KeepTabValid(*impl_, ctl);
  KeepFocusValid(*impl_);
}
// Showing a tab does not select it again, and the focus does not come back to a control shown once
// more.
void Window::Show(int ctl) { impl_->At(ctl).hidden = false; }
bool Window::IsHidden(int ctl) const { return impl_->At(ctl).hidden; }
// Unlike IsHidden, which gives the control's own flag, this also counts its parents and the
// selected tab.
bool Window::IsVisible(int ctl) const { return impl_->Visible(ctl); }
void Window::Disable(int ctl) {
  impl_->At(ctl).disabled = true;
  KeepFocusValid(*impl_);
}
void Window::Enable(int ctl) { impl_->At(ctl).disabled = false; }
bool Window::IsDisabled(int ctl) const { return impl_->At(ctl).disabled; }
// Also counts disabled parents, where IsDisabled gives the control's own flag alone.
bool Window::IsEnabled(int ctl) const { return impl_->Enabled(ctl); }
void Window::SetReadOnly(int ctl, bool on) { impl_->At(ctl).readOnly = on; }
bool Window::IsReadOnly(int ctl) const { return impl_->At(ctl).readOnly; }
void Window::SetRequired(int ctl, bool on) { impl_->At(ctl).required = on; }
bool Window::IsRequired(int ctl) const { return impl_->At(ctl).required; }
// The focus needs no check here, since a skipped control may keep it.
void Window::SetSkip(int ctl, bool on) { impl_->At(ctl).skip = on; }
void Window::Move(int ctl, Rect r) { impl_->At(ctl).rect = r; }
Rect Window::Position(int ctl) const { return impl_->At(ctl).rect; }

void Window::SetColor(int ctl, int background) { impl_->At(ctl).background = background; }
int Window::Color(int ctl) const { return impl_->At(ctl).background; }
void Window::SetListPartColor(int ctl, int background, int fontStyle) {
  auto& c = impl_->At(ctl);
  c.listPartColor = background;
  c.listPartStyle = fontStyle;
}
int Window::ListPartColor(int ctl) const { return impl_->At(ctl).listPartColor; }
int Window::ListPartFontStyle(int ctl) const { return impl_->At(ctl).listPartStyle; }
void Window::SetFontColor(int ctl, int color) { impl_->At(ctl).fontColor = color; }
int Window::FontColor(int ctl) const { return impl_->At(ctl).fontColor; }
void Window::SetFontStyle(int ctl, int style) { impl_->At(ctl).fontStyle = style; }
int Window::FontStyle(int ctl) const { return impl_->At(ctl).fontStyle; }
void Window::SetFont(int ctl, std::string face, int size, int color, int style) {
  auto& c = impl_->At(ctl);
  c.fontFace = std::move(face);
  c.fontSize = size;
  c.fontColor = color;
  SetFontStyle(ctl, style);
}
std::string Window::FontFace(int ctl) const { return impl_->At(ctl).fontFace; }
int Window::FontSize(int ctl) const { return impl_->At(ctl).fontSize; }
void Window::SetIcon(int ctl, std::string icon) { impl_->At(ctl).icon = std::move(icon); }
std::string Window::Icon(int ctl) const { return impl_->At(ctl).icon; }
void Window::SetTooltip(int ctl, std::string text) { impl_->At(ctl).tooltip = std::move(text); }
std::string Window::Tooltip(int ctl) const { return impl_->At(ctl).tooltip; }
void Window::SetKey(int ctl, int key) { impl_->At(ctl).key = key; }
int Window::Key(int ctl) const { return impl_->At(ctl).key; }

// Each slot holds one key: setting it again replaces the key, and key 0 frees the slot.
void Window::SetAlert(int ctl, int slot, int key) {
  if (slot < 1 || slot > 255) throw std::out_of_range("alert slots are 1 to 255");
  auto& c = impl_->At(ctl);
  if (key == 0) c.alerts.erase(slot);
  else c.alerts[slot] = key;
}
int Window::Alert(int ctl, int slot) const {
  const auto& a = impl_->At(ctl).alerts;
  auto it = a.find(slot);
  return it == a.end() ? 0 : it->second;
}
void Window::Alert(int key) { impl_->alerts.insert(key); }
void Window::Unalert(int key) { impl_->alerts.erase(key); }
// Asks about the window's own keys; those in the controls' slots are not looked at here.
bool Window::IsAlerted(int key) const { return impl_->alerts.count(key) > 0; }

// ---------------------------------------------------------------------------------------------
// Focus and sheets.

int Window::Focus() const { return impl_->focus; }

// A tab's number turns the sheet to that tab. For other controls the focus moves, but the call
// does nothing if the control cannot take it.
void Window::Select(int ctl) {
  auto& w = *impl_;
  const Control& c = w.At(ctl);
  if (c.type == kCtlTab) return SelectTab(c.parent, ctl);
  if (w.Focusable(ctl)) w.SetFocus(ctl);
}
bool Window::Complete() { return impl_->CompleteFocused(); }
void Window::SelectNext() { impl_->SetFocus(impl_->NextTabStop(impl_->focus, 1)); }
void Window::SelectPrevious() { impl_->SetFocus(impl_->NextTabStop(impl_->focus, -1)); }

void Window::SelectTab(int sheet, int tab) {
  auto& w = *impl_;
  if (w.SheetOf(tab) != sheet) throw std::invalid_argument("tab " + std::to_string(tab) + " is not on that sheet");
  w.At(sheet).value = tab;
  // The control with the focus may stand on the page just left, so the focus must move to one that
  // can be seen.
  KeepFocusValid(w);
}
int Window::SelectedTab(int sheet) const { return impl_->At(sheet).value; }

// Gives the lowest-numbered required control still empty, or 0. Hidden and disabled ones are
// passed over, because the user could not fill them in.
int Window::Incomplete() const {
  const auto& w = *impl_;
  for (const auto& c : w.controls) {
    if (!c.required || !w.Visible(c.number) || !w.Enabled(c.number)) continue;
    // An unchecked box counts as empty, and so does text made up of spaces.
    bool empty = c.type == kCtlCheck ? c.value == 0 : c.text.find_first_not_of(' ') == std::string::npos;
    if (empty) return c.number;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Input, events and timers.

void Window::PressKey(int key) { impl_->keys.push_back(key); }

void Window::Post(int event, int field, int64_t value) {
  auto& mb = *impl_->mailbox;
  {
    std::lock_guard lock(mb.mutex);
    mb.events.push_back(Event{event, field, 0, 0, 0, value});
  }
  // The lock is released before the notify, so the woken thread does not run straight into a held
  // mutex.
  mb.wake.notify_one();
}

void Window::Redraw() { impl_->Raise(kEventRedraw); }

// Closing is just an event in the mailbox, so this returns before the window has acted on it.
void Window::Close() { Post(kEventCloseWindow); }

// A negative period becomes 0. Each call restarts the countdown from the present time: at 500, a
// period of 100 makes the timer due at 600.
void Window::SetTimer(int hundredths) {
  impl_->timerPeriod = std::max(0, hundredths);
  impl_->timerDue = detail::Runtime::Get().Now() + impl_->timerPeriod;
}
int Window::Timer() const { return impl_->timerPeriod; }

// ---------------------------------------------------------------------------------------------
// Drawing.

void Window::SetPenColor(int color) { impl_->penColor = color; }
int Window::PenColor() const { return impl_->penColor; }
void Window::DrawText(int x, int y, std::string text) {
  impl_->Touch(0);
  // The pen colour is copied into the drawing, so a later SetPenColor leaves it as it is. The text
  // is stored with no width or height.
  impl_->drawings.push_back({Drawing::Kind::Text, {x, y, 0, 0}, std::move(text), impl_->penColor, 0});
}
void Window::DrawBox(Rect r, int fill, int border) {
  impl_->Touch(0);
  impl_->drawings.push_back({Drawing::Kind::Box, r, {}, fill, border});
}
// Removes the drawings that lie wholly inside r. Erasing {0,0,10,10} takes the box {2,2,8,8},
// which ends at 10, but leaves {5,5,6,6}, which ends at 11. Text is judged by its starting point
// alone, since its stored size is zero.
void Window::Erase(Rect r) {
  impl_->Touch(0);
  auto inside = [&](const Drawing& d) {
    return d.rect.x >= r.x && d.rect.y >= r.y && d.rect.x + d.rect.w <= r.x + r.w &&
           d.rect.y + d.rect.h <= r.y + r.h;
  };
  std::erase_if(impl_->drawings, inside);
}
std::vector<Window::Drawing> Window::Drawings() const { return impl_->drawings; }

}  // namespace kv::tk
