// The window threads' side of the windowed backend: change notices carrying copies go to the
// GUI thread queued; the user's input comes back through the window's mailbox (its lock and
// its wake, as any posted event) and is applied on the window's thread between its events.
#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/toolkit/qt/gui.h"
#include "platform/toolkit/qt/qt_backend.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk::qt {
namespace {

using SteadyClock = std::chrono::steady_clock;
using detail::Control;
using detail::WindowImpl;

// How long a window waits at a time: a script step that becomes its own is seen this soon.
constexpr auto kSlice = std::chrono::milliseconds(50);
// A short real-time wait before a test clock jumps to the timer, as the headless backend does.
constexpr auto kGrace = std::chrono::milliseconds(2);

// The input of one shown window. Its mailbox's lock guards `inputs`.
struct Inbox {
  std::shared_ptr<detail::Mailbox> mailbox;
  std::deque<Input> inputs;
  std::map<int, RowRange> wanted;  // the window's thread only
};

// The backend's module data: the GUI thread and the inboxes of the shown windows.
struct Module {
  std::mutex mutex;  // guards inboxes
  std::map<int32_t, std::shared_ptr<Inbox>> inboxes;
  std::thread thread;
  std::atomic<QApplication*> app{nullptr};
  GuiPtr gui;  // the GUI thread's
  std::atomic<int> pending{0};
  std::atomic<bool> running{false};
};

Module& Mod() {
  static Module module;
  return module;
}

std::shared_ptr<Inbox> FindInbox(int32_t handle) {
  Module& m = Mod();
  std::lock_guard lock(m.mutex);
  auto it = m.inboxes.find(handle);
  return it == m.inboxes.end() ? nullptr : it->second;
}

// Queued to the GUI thread; the copies travel with it.
void Send(Notice notice) {
  Module& m = Mod();
  if (!m.gui) return;
  auto shared = std::make_shared<const Notice>(std::move(notice));
  ++m.pending;
  QMetaObject::invokeMethod(
      GuiObject(*m.gui), [shared] {
        Module& mod = Mod();
        Apply(*mod.gui, *shared);
        --mod.pending;
      },
      Qt::QueuedConnection);
}

std::optional<Input> TakeInput(Inbox& inbox) {
  std::lock_guard lock(inbox.mailbox->mutex);
  if (inbox.inputs.empty()) return std::nullopt;
  Input in = std::move(inbox.inputs.front());
  inbox.inputs.pop_front();
  return in;
}

void ApplyInput(WindowImpl& w, Inbox& inbox, Input& in) {
  w.activeAt = SteadyClock::now();
  switch (in.kind) {
    case Input::Kind::Step: {
      std::string ignored;  // what no longer fits (a button disabled meanwhile) is dropped
      Perform(w, in.step, ignored);
      break;
    }
    case Input::Kind::Text:
      if (Control* f = w.Get(w.focus); f && detail::IsEditableText(f->type)) w.InsertText(*f, in.text);
      break;
    case Input::Kind::Rows:
      inbox.wanted[in.ctl] = in.rows;
      w.Touch(in.ctl);
      return;
    case Input::Kind::Moved:
      w.rect.x = in.rect.x;
      w.rect.y = in.rect.y;
      return;
    case Input::Kind::Mouse:
      if (w.Get(in.ctl) && w.Visible(in.ctl) && w.Enabled(in.ctl)) w.MouseClick(in.ctl, in.rect.x, in.rect.y, in.code);
      break;
    case Input::Kind::Cell: {
      Control* c = w.Get(in.ctl);
      if (!c || !c->list || !w.Enabled(in.ctl)) break;
      int x = 0, y = 0;
      ListView(*w.self, in.ctl).CellCentre(in.rows.first, in.column, x, y);
      w.MouseClick(in.ctl, x, y, in.code);
      break;
    }
  }
  // The GUI shows the model's answer, also when nothing changed (a rejected entry keeps the
  // focus, a vetoed close leaves the window open).
  w.Touch(0);
  if (w.Get(w.focus)) w.Touch(w.focus);
}

bool Waiting(const WindowImpl& w, const Inbox* inbox) {
  return !w.mailbox->events.empty() || (inbox && !inbox->inputs.empty());
}

// Until something is posted or put in the inbox, or the deadline; true when something was.
bool Wait(WindowImpl& w, Inbox* inbox, SteadyClock::time_point until) {
  std::unique_lock lock(w.mailbox->mutex);
  w.mailbox->wake.wait_until(lock, until, [&] { return Waiting(w, inbox); });
  return Waiting(w, inbox);
}

class QtBackend : public detail::Backend {
 public:
  void Opened(WindowImpl& w) override {
    auto inbox = std::make_shared<Inbox>();
    inbox->mailbox = w.mailbox;
    {
      std::lock_guard lock(Mod().mutex);
      Mod().inboxes[w.handle] = inbox;
    }
    Notice n;
    n.kind = Notice::Kind::Open;
    n.window = CopyWindow(w);
    for (const auto& c : w.controls) n.controls.push_back(CopyControl(w, c, {}));
    Send(std::move(n));
  }

  void Closed(WindowImpl& w) override {
    {
      std::lock_guard lock(Mod().mutex);
      Mod().inboxes.erase(w.handle);
    }
    Notice n;
    n.kind = Notice::Kind::Close;
    n.window.handle = w.handle;
    Send(std::move(n));
  }

  void Changed(WindowImpl& w, const std::set<int>& changed) override {
    std::shared_ptr<Inbox> inbox = FindInbox(w.handle);
    if (!inbox) return;
    Notice n;
    n.window = CopyWindow(w);
    for (int ctl : changed) {
      const Control* c = static_cast<const WindowImpl&>(w).Get(ctl);
      if (!c) continue;
      auto want = inbox->wanted.find(ctl);
      n.controls.push_back(CopyControl(w, *c, want == inbox->wanted.end() ? RowRange{} : want->second));
    }
    Send(std::move(n));
  }

  void Idle(WindowImpl& w) override {
    detail::Runtime& rt = detail::Runtime::Get();
    if (rt.agent().Failed()) return;
    // A script still drives the windows, and they show what it does.
    if (w.ticksToWait == 0 && !w.hidden && detail::TakeScriptStep(w)) return;
    std::shared_ptr<Inbox> inbox = w.hidden ? nullptr : FindInbox(w.handle);
    if (inbox)
      if (auto in = TakeInput(*inbox)) {
        ApplyInput(w, *inbox, *in);
        return;
      }
    // A person answers: no idle limit, only the timer and what arrives.
    auto until = SteadyClock::now() + kSlice;
    if (w.timerPeriod > 0) {
      Clock* clock = rt.CurrentClock();
      if (clock->Jumps()) {
        if (!Wait(w, inbox.get(), SteadyClock::now() + kGrace)) clock->JumpTo(w.timerDue);
        return;
      }
      auto due = std::chrono::milliseconds(std::max<int64_t>(0, w.timerDue - clock->Now()) * 10);
      until = std::min(until, SteadyClock::now() + due);
    }
    Wait(w, inbox.get(), until);
  }

  int Menu(WindowImpl& w, const PopupMenu& menu) override {
    // A script's menu step answers the menu as it does without windows.
    if (!detail::Runtime::Get().agent().Done()) return detail::Headless().Menu(w, menu);
    Module& m = Mod();
    if (!m.gui) return 0;
    std::promise<int> chosen;
    std::future<int> answer = chosen.get_future();
    std::vector<PopupMenu::Item> items = menu.Items();
    int32_t handle = w.handle;
    QMetaObject::invokeMethod(
        GuiObject(*m.gui), [&chosen, items, handle] { chosen.set_value(AskMenu(*Mod().gui, handle, items)); },
        Qt::QueuedConnection);
    return answer.get();  // a menu's choice is synchronous by nature
  }
};

QtBackend& TheBackend() {
  static QtBackend backend;
  return backend;
}

bool HasDisplay(std::string& error) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string name = platform ? platform : "";
  bool needsDisplay = name.empty() || name.rfind("xcb", 0) == 0 || name.rfind("wayland", 0) == 0;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!needsDisplay || (x && *x) || (wayland && *wayland)) return true;
  error = "no display to show windows on: neither DISPLAY nor WAYLAND_DISPLAY is set (use --ui text)";
  return false;
}

void GuiMain(std::promise<void>& ready) {
  static int argc = 1;
  static char name[] = "kvhost";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Module& m = Mod();
  m.gui = MakeGui();
  m.app = &app;
  ready.set_value();
  QApplication::exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m.gui.reset();
  m.app = nullptr;
}

}  // namespace

void PostInput(int32_t handle, Input input) {
  std::shared_ptr<Inbox> inbox = FindInbox(handle);
  if (!inbox) return;
  {
    std::lock_guard lock(inbox->mailbox->mutex);
    if (!inbox->mailbox->open) return;
    inbox->inputs.push_back(std::move(input));
  }
  inbox->mailbox->wake.notify_one();
}

bool Start(std::string& error) {
  Module& m = Mod();
  if (m.running) return true;
  if (!HasDisplay(error)) return false;
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  m.thread = std::thread([&ready] { GuiMain(ready); });
  started.wait();
  m.running = true;
  detail::Runtime::Get().SetBackend(&TheBackend());
  return true;
}

void Stop() {
  Module& m = Mod();
  if (!m.running) return;
  detail::Runtime::Get().SetBackend(nullptr);
  QMetaObject::invokeMethod(m.app.load(), [] { QApplication::quit(); }, Qt::QueuedConnection);
  m.thread.join();
  m.running = false;
  std::lock_guard lock(m.mutex);
  m.inboxes.clear();
}

bool Running() { return Mod().running; }

void RunOnGui(const std::function<void()>& fn) {
  Module& m = Mod();
  if (!m.gui) return;
  QMetaObject::invokeMethod(GuiObject(*m.gui), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

QWidget* WindowWidget(int32_t handle) { return Mod().gui ? WindowOf(*Mod().gui, handle) : nullptr; }
QWidget* ControlWidget(int32_t handle, int ctl) { return Mod().gui ? ControlOf(*Mod().gui, handle, ctl) : nullptr; }
int32_t TopWindowHandle() { return Mod().gui ? TopHandle(*Mod().gui) : 0; }
QWidget* TopWindow() { return WindowWidget(TopWindowHandle()); }
int PendingNotices() { return Mod().pending.load(); }

}  // namespace kv::tk::qt

extern "C" int kvtk_qt_start(char* error, int size) {
  std::string reason;
  if (kv::tk::qt::Start(reason)) return 0;
  if (error && size > 0) {
    std::strncpy(error, reason.c_str(), static_cast<size_t>(size) - 1);
    error[size - 1] = '\0';
  }
  return 1;
}

extern "C" void kvtk_qt_stop(void) { kv::tk::qt::Stop(); }
