// Popup menus, the hourglass cursor, the help and tooltip objects, and the records of what
// the windows showed.
#include <algorithm>

#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk {

// ---------------------------------------------------------------------------------------------
// Popup menus.

PopupMenu::PopupMenu(std::string_view items) {
  for (auto& text : detail::SplitItems(items)) {
    if (text == "-") AddSeparator();
    else Add(std::move(text));
  }
}

void PopupMenu::Add(std::string text, std::string icon) { items_.push_back({std::move(text), std::move(icon), false, false}); }
void PopupMenu::AddSeparator() { items_.push_back({{}, {}, true, false}); }

void PopupMenu::SetIcon(int item, std::string icon) {
  int n = 0;
  for (auto& i : items_)
    if (!i.separator && ++n == item) i.icon = std::move(icon);
}

int PopupMenu::Ask() const {
  auto& stack = detail::ThreadStack();
  if (stack.empty()) return 0;
  return detail::AskMenu(*stack.back(), *this);
}

// ---------------------------------------------------------------------------------------------
// The hourglass.

namespace {

detail::WindowImpl* OnThread(int32_t handle) {
  for (auto* w : detail::ThreadStack())
    if (w->handle == handle) return w;
  return nullptr;
}

}  // namespace

WaitCursor::WaitCursor() {
  auto& stack = detail::ThreadStack();
  if (stack.empty()) return;
  window_ = stack.back()->handle;
  stack.back()->waitCursor++;
}

WaitCursor::~WaitCursor() {
  if (auto* w = OnThread(window_)) w->waitCursor = std::max(0, w->waitCursor - 1);
}

bool IsWaitCursor() {
  auto& stack = detail::ThreadStack();
  return !stack.empty() && stack.back()->waitCursor > 0;
}

// ---------------------------------------------------------------------------------------------
// Help and tooltips.

void HelpClass::Init(std::string file) {
  file_ = std::move(file);
  open_ = true;
}

void HelpClass::SetTopic(std::string topic) {
  topic_ = std::move(topic);
  if (open_) detail::Runtime::Get().recorder().Help({file_, topic_});
}

void HelpClass::Kill() { open_ = false; }

void TooltipClass::Init(int style, std::string title, int /*flag*/) {
  std::lock_guard lock(mutex_);
  style_ = style;
  title_ = std::move(title);
}

void TooltipClass::Kill() {
  std::lock_guard lock(mutex_);
  windows_.clear();
}

void TooltipClass::Register(const Window& w) {
  std::lock_guard lock(mutex_);
  windows_.push_back(w.Handle());
  detail::Runtime::Get().recorder().Tooltip({w.Procedure(), style_, true});
}

void TooltipClass::Unregister(const Window& w) {
  std::lock_guard lock(mutex_);
  auto it = std::find(windows_.begin(), windows_.end(), w.Handle());
  if (it == windows_.end()) return;
  windows_.erase(it);
  detail::Runtime::Get().recorder().Tooltip({w.Procedure(), style_, false});
}

bool TooltipClass::IsRegistered(int32_t window) const {
  std::lock_guard lock(mutex_);
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// ---------------------------------------------------------------------------------------------
// Records.

namespace detail {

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
  std::lock_guard lock(mutex_);
  boxes_.clear();
  beeps_ = 0;
  help_.clear();
  tooltips_.clear();
}

}  // namespace detail
}  // namespace kv::tk
