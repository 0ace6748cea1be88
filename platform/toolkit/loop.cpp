// The modal loop: Init, then events until the window closes, then Kill. Each thread keeps its
// own stack of modal windows; the registry lets any thread post to an open window.
#include <sys/syscall.h>
#include <unistd.h>

#include <set>

#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk {
namespace detail {

// Runs each modal window on the thread that opens it. RunLoop makes the window's mailbox findable
// under a fresh handle, pushes the window on the thread's stack and calls Init, then repeats Turn
// until the window closes, the agent fails or a window on the stack is abandoned. Turn picks one
// event and hands it to Dispatch, where the Level returned by the manager decides whether the
// window closes. Other threads go through PostEvent and CloseWithWindowsAbove, which touch only
// the mailbox, under its lock. OpenGuard takes it all back when RunLoop leaves.
std::vector<WindowImpl*>& ThreadStack() {
  thread_local std::vector<WindowImpl*> stack;
  return stack;
}

// ---------------------------------------------------------------------------------------------
// Runtime.

bool StackAbandoned() {
  // The whole stack counts, not just its top. With A, B and C open and B abandoned, the loops of C
  // and B end in turn; once B is popped, A no longer sees the mark and goes on.
  for (const WindowImpl* w : ThreadStack())
    if (w->mailbox->abandoned.load()) return true;
  return false;
}

Runtime& Runtime::Get() {
  static Runtime runtime;
  return runtime;
}

namespace {

class RealClock : public Clock {
 public:
  int64_t Now() override {
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    // Time is in hundredths of a second: 1234 ms gives 123. Timer periods and due times use the
    // same unit.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count() / 10;
  }
};

RealClock& TheRealClock() {
  static RealClock clock;
  return clock;
}

}  // namespace

Clock* Runtime::CurrentClock() {
  Clock* c = clock_.load();
  // Null stands for the steady clock, so SetClock(nullptr) goes back to it.
  return c ? c : &TheRealClock();
}
int64_t Runtime::Now() { return CurrentClock()->Now(); }
void Runtime::SetClock(Clock* clock) { clock_.store(clock); }

int32_t Runtime::Register(std::shared_ptr<Mailbox> mailbox) {
  std::lock_guard lock(registryMutex_);
  int32_t handle = nextHandle_++;
  if (nextHandle_ <= 0) nextHandle_ = 0x10001;
  windows_[handle] = std::move(mailbox);
  return handle;
}

void Runtime::Unregister(int32_t handle) {
  std::lock_guard lock(registryMutex_);
  windows_.erase(handle);
}

int Runtime::OpenWindows() {
  std::lock_guard lock(registryMutex_);
  return static_cast<int>(windows_.size());
}

std::shared_ptr<Mailbox> Runtime::Find(int32_t handle) {
  std::lock_guard lock(registryMutex_);
  auto it = windows_.find(handle);
  // The caller shares ownership, so the mailbox stays valid even if its window closes meanwhile.
  // That is why posting still checks `open` after a successful Find.
  return it == windows_.end() ? nullptr : it->second;
}

Theme Runtime::theme() {
  std::lock_guard lock(themeMutex_);
  return theme_;
}

void Runtime::SetTheme(const Theme& t) {
  std::lock_guard lock(themeMutex_);
  theme_ = t;
}

// ---------------------------------------------------------------------------------------------
// The loop.

void Dispatch(WindowImpl& w, const Event& e) {
  // TakeEvent receives only the window, so the event travels in it.
  w.current = e;
  Level r = w.manager->TakeEvent(*w.self);
  // Fatal closes at once, without a close event that a handler could veto.
  if (r == Level::Fatal) {
    w.closing = true;
    return;
  }
  if (e.event == kEventCloseWindow) {
    // Any other level here is a veto, and the loop goes on.
    if (r == Level::Benign) w.closing = true;
    return;
  }
  if (r == Level::Benign && e.event == kEventAccepted) {
    const Control* c = w.Get(e.field);
    // A closing button only asks: the close event it raises passes through the manager like any
    // other and may still be refused.
    if (c && c->type == kCtlButton && c->closes) w.Raise(kEventCloseWindow);
  }
}

void NotifyChanges() {
  Backend& backend = Runtime::Get().backend();
  for (WindowImpl* w : ThreadStack()) {
    if (w->changed.empty()) continue;
    std::set<int> changed;
    // Emptied before the backend is called, because reading through the non-const Get notes a
    // change too. For a window not yet running or hidden the noted changes are simply dropped.
    changed.swap(w->changed);
    if (!w->running || w->hidden) continue;
    backend.Changed(*w, changed);
    w->changed.clear();  // what the backend read while it copied is no change
  }
}

namespace {

std::optional<Event> TakePosted(WindowImpl& w) {
  // The lock covers only the removal. A handler run under it would deadlock when posting to its
  // own window.
  std::lock_guard lock(w.mailbox->mutex);
  if (w.mailbox->events.empty()) return std::nullopt;
  Event e = w.mailbox->events.front();
  w.mailbox->events.pop_front();
  return e;
}

// One turn: the window's own events first, then posted ones, then keys, then the timer; with
// nothing to do the backend is asked.
void Turn(WindowImpl& w) {
  if (!w.internal.empty()) {
    Event e = w.internal.front();
    w.internal.pop_front();
    // Also after a nested window: the time it was open does not count as this one idling.
    w.activeAt = std::chrono::steady_clock::now();
    Dispatch(w, e);
    return;
  }
  if (auto e = TakePosted(w)) {
    w.activeAt = std::chrono::steady_clock::now();
    Dispatch(w, *e);
    return;
  }
  if (!w.keys.empty()) {
    int key = w.keys.front();
    w.keys.pop_front();
    w.activeAt = std::chrono::steady_clock::now();
    w.ProcessKey(key);
    return;
  }
  if (w.timerPeriod > 0) {
    int64_t now = Runtime::Get().Now();
    if (now >= w.timerDue) {
      // Counted from now, not from the missed due time, so late ticks are not made up. With period
      // 100, due 500 and now 730, one event is sent and the next is due at 830.
      w.timerDue = now + w.timerPeriod;
      // Only ticks a script waits for count as activity; an ordinary timer does not keep the
      // window from being idle.
      if (w.ticksToWait > 0) {
        --w.ticksToWait;
        w.activeAt = std::chrono::steady_clock::now();
      }
      Dispatch(w, Event{kEventTimer, 0, 0, 0, 0, 0});
      return;
    }
  }
  // What the user sees is up to date before the backend waits for what the user does.
  NotifyChanges();
  Runtime::Get().backend().Idle(w);
}

// Undoes the opening however the loop ends.
struct OpenGuard {
  WindowImpl& w;
  bool opened = false;
  ~OpenGuard() {
    if (opened) Runtime::Get().backend().Closed(w);
    // Unregistering stops new lookups; clearing `open` under the lock then turns away threads that
    // had already found the mailbox.
    Runtime::Get().Unregister(w.handle);
    {
      std::lock_guard lock(w.mailbox->mutex);
      w.mailbox->open = false;
      w.mailbox->events.clear();
    }
    w.running = false;
    w.inRun = false;
    auto& stack = ThreadStack();
    if (!stack.empty() && stack.back() == &w) stack.pop_back();
    // The window below becomes the active one again.
    if (!stack.empty() && stack.back()->running) stack.back()->Raise(kEventGainFocus);
  }
};

}  // namespace

void RunLoop(WindowImpl& w, WindowManager& manager) {
  if (w.running) throw std::logic_error("window " + w.procedure + " is already open");
  Runtime& rt = Runtime::Get();
  {
    std::lock_guard lock(w.mailbox->mutex);
    w.mailbox->open = true;
  }
  // Both flags are reset because a window may be run again, and before Register, so that a close
  // request sent through the new handle is not wiped out.
  w.mailbox->abandoned.store(false);
  w.handle = rt.Register(w.mailbox);
  w.manager = &manager;
  w.closing = false;
  w.activeAt = std::chrono::steady_clock::now();
  ThreadStack().push_back(&w);
  OpenGuard guard{w};
  w.inRun = true;

  Level init = manager.Init(*w.self);
  // When Init refuses, the backend never hears of the window, but Kill still runs.
  if (init == Level::Benign && !rt.agent().Failed() && !StackAbandoned()) {
    // The windows below show what their handler changed before this one opened over them.
    NotifyChanges();
    w.changed.clear();
    w.running = true;
    if (!w.hidden) {
      rt.backend().Opened(w);
      guard.opened = true;
    }
    w.Raise(kEventOpenWindow);
    // A focus chosen before or during Init is kept if the control can take it; otherwise the first
    // tab stop gets it. With none, the selection events are left out.
    if (w.focus == 0 || !w.Focusable(w.focus)) w.focus = w.NextTabStop(0, 1);
    if (w.focus != 0) {
      w.Raise(kEventSelecting, w.focus);
      w.Raise(kEventSelected, w.focus);
    }
    w.Raise(kEventGainFocus);
    while (!w.closing && !rt.agent().Failed() && !StackAbandoned()) {
      Turn(w);
      NotifyChanges();
    }
  }
  w.running = true;  // Kill may still use the window
  // Not reached when Init or a handler throws; then only the guard cleans up.
  manager.Kill(*w.self);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The window manager's defaults.

WindowManager::~WindowManager() = default;
Level WindowManager::Init(Window&) { return Level::Benign; }
void WindowManager::Kill(Window&) {}
Level WindowManager::TakeWindowEvent(Window&) { return Level::Benign; }
Level WindowManager::TakeFieldEvent(Window&) { return Level::Benign; }
Level WindowManager::TakeAccepted(Window&) { return Level::Benign; }
Level WindowManager::TakeSelected(Window&) { return Level::Benign; }
Level WindowManager::TakeNewSelection(Window&) { return Level::Benign; }
Level WindowManager::TakeCloseEvent(Window&) { return Level::Benign; }

Level WindowManager::TakeEvent(Window& w) {
  Level r = Level::Benign;
  switch (w.EventNo()) {
    case kEventAccepted: r = TakeAccepted(w); break;
    case kEventSelected: r = TakeSelected(w); break;
    case kEventNewSelection: r = TakeNewSelection(w); break;
    case kEventCloseWindow: r = TakeCloseEvent(w); break;
    default: break;
  }
  // The specific handler comes first and can cut the event short. An accepted event on field 5
  // goes to TakeAccepted and, if that is benign, to TakeFieldEvent; a timer event has field 0 and
  // goes to TakeWindowEvent.
  if (r != Level::Benign) return r;
  return w.Field() != 0 ? TakeFieldEvent(w) : TakeWindowEvent(w);
}

void Window::Run(WindowManager& manager) { detail::RunLoop(*impl_, manager); }

// True means the event was queued, not that it was handled: events left when the window closes are
// discarded.
bool PostEvent(int32_t window, int event, int field, int64_t value) {
  auto mb = detail::Runtime::Get().Find(window);
  if (!mb) return false;
  {
    std::lock_guard lock(mb->mutex);
    if (!mb->open) return false;
    mb->events.push_back(Event{event, field, 0, 0, 0, value});
  }
  mb->wake.notify_one();
  return true;
}

bool CloseWithWindowsAbove(int32_t window) {
  auto mb = detail::Runtime::Get().Find(window);
  if (!mb) return false;
  {
    std::lock_guard lock(mb->mutex);
    if (!mb->open) return false;
    // This flag ends the loops, whatever a close handler answers. The event and the notification
    // wake just this window; one above it waits on its own mailbox and sees the flag when its turn
    // ends.
    mb->abandoned.store(true);
    mb->events.push_back(Event{kEventCloseWindow, 0, 0, 0, 0, 0});
  }
  mb->wake.notify_one();
  return true;
}

Window* CurrentWindow() {
  auto& stack = detail::ThreadStack();
  return stack.empty() ? nullptr : stack.back()->self;
}

// On Linux the thread id of a process's first thread equals the process id.
bool IsFirstThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

Theme CurrentTheme() { return detail::Runtime::Get().theme(); }
void SetTheme(const Theme& theme) { detail::Runtime::Get().SetTheme(theme); }

Clock::~Clock() = default;

void TestClock::JumpTo(int64_t time) {
  int64_t now = now_.load();
  // Time only moves forward: at 100, a jump to 80 does nothing. A failed exchange reloads `now`,
  // so a later time set by another thread is kept.
  while (time > now && !now_.compare_exchange_weak(now, time)) {
  }
}

void SetClock(Clock* clock) { detail::Runtime::Get().SetClock(clock); }

}  // namespace kv::tk
