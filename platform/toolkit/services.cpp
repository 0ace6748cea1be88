// Popup menus, the hourglass cursor, the help and tooltip objects, and the records of what
// the windows showed.
#include <algorithm>

#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv {

// ---------------------------------------------------------------------------------------------
// Popup menus.

PopupMenu::PopupMenu(std::string_view items) {
  // The pieces live in a temporary that lasts for the whole loop, so their strings can be moved
  // out. "Open|-|Close" gives two items with a separator between them.
  for (auto& text : tk::detail::SplitItems(items)) {
    if (text == "-") AddSeparator();
    else Add(std::move(text));
  }
}

void PopupMenu::Add(std::string text, std::string icon) { items_.push_back({std::move(text), std::move(icon), false, false}); }
void PopupMenu::AddSeparator() { items_.push_back({{}, {}, true, false}); }

// Items are counted from 1 and separators are passed over, so in "A|-|B" item 2 is B. A position
// outside the menu changes nothing.
void PopupMenu::SetIcon(int item, std::string icon) {
  int n = 0;
  for (auto& i : items_)
    if (!i.separator && ++n == item) i.icon = std::move(icon);
}

int PopupMenu::Ask() const {
  auto& stack = tk::detail::ThreadStack();
  // Without a window, or over a hidden one, nobody sees the menu to choose in it.
  if (stack.empty() || stack.back()->hidden) return 0;
  tk::detail::NotifyChanges();  // the menu opens over the window as it now is
  return tk::detail::Runtime::Get().backend().Menu(*stack.back(), *this);
}

}  // namespace kv

namespace kv::tk {

// ---------------------------------------------------------------------------------------------
// The hourglass.

namespace {

// A cursor keeps its window's handle instead of a pointer, so a window that has left this thread's
// stack is simply not found here.
detail::WindowImpl* OnThread(int32_t handle) {
  for (auto* w : detail::ThreadStack())
    if (w->handle == handle) return w;
  return nullptr;
}

}  // namespace

// The hourglass is a count on the window and not a flag, so with two nested cursors the inner one
// can end while the outer one still shows.
WaitCursor::WaitCursor() {
  auto& stack = detail::ThreadStack();
  if (stack.empty()) return;
  window_ = stack.back()->handle;
  stack.back()->waitCursor++;
  stack.back()->Touch(0);
}

WaitCursor::~WaitCursor() {
  // The window may have left the stack while the cursor object lived on; then there is no count to
  // lower.
  if (auto* w = OnThread(window_)) {
    w->waitCursor = std::max(0, w->waitCursor - 1);
    w->Touch(0);
  }
}

bool IsWaitCursor() {
  auto& stack = detail::ThreadStack();
  return !stack.empty() && stack.back()->waitCursor > 0;
}

// ---------------------------------------------------------------------------------------------
// Help and tooltips.

void ShowHelpTopic(std::string_view file, std::string_view topic) {
  detail::Runtime::Get().recorder().Help({std::string(file), std::string(topic)});
}

void ShowTooltips(const Window& w, int style, bool on) {
  detail::Runtime::Get().recorder().Tooltip({w.Procedure(), style, on});
}

// ---------------------------------------------------------------------------------------------
// Records.

namespace detail {

// The mutex lets windows on several threads write to the same recorder.
void Recorder::Box(BoxRecord r) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(std::move(r));
}
void Recorder::Beep() {
  std::lock_guard lock(mutex_);
  ++beeps_;
}
void Recorder::Help(HelpRecord r) {
  std::lock_guard lock(mutex_);
  help_.push_back(std::move(r));
}
void Recorder::Tooltip(TooltipRecord r) {
  std::lock_guard lock(mutex_);
  tooltips_.push_back(std::move(r));
}
// The copy is made while the lock is held, so the caller can walk it while other threads go on
// recording.
std::vector<BoxRecord> Recorder::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}
int Recorder::Beeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}
std::vector<HelpRecord> Recorder::HelpTopics() const {
  std::lock_guard lock(mutex_);
  return help_;
}
std::vector<TooltipRecord> Recorder::Tooltips() const {
  std::lock_guard lock(mutex_);
  return tooltips_;
}
void Recorder::Clear() {
  // One lock covers the four resets, so a record from another thread falls wholly before or wholly
  // after the clearing.
  std::lock_guard lock(mutex_);
  boxes_.clear();
  beeps_ = 0;
  help_.clear();
  tooltips_.clear();
}

}  // namespace detail
}  // namespace kv::tk
