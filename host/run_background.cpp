/*
 * Runs a library call against the real clock and tells its windows and printouts as they come.
 * WallClockRun puts a TellingBackend in front of the headless one. For Ctrl+C the signal handler
 * writes a byte into a pipe, and a watcher thread reads it and posts the close event to the window
 * whose handle the backend stored. Backend and watcher work on the same State, so the destructor
 * takes both away before it is freed.
 */
#include "host/run_background.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/krvrun.h"
#include "common/toolkit.h"
#include "host/host_output.h"
#include "platform/toolkit/runtime.h"

namespace kv::host {

// What the wall-clock run shares with its backend, its signal handler and its watcher thread.
struct WallClockRun::State {
  std::string procedure;
  std::ostream& out;
  JournalWatch journal;
  // Written when the window opens and read by the watcher thread. It is 0 until then, and a Ctrl+C
  // that comes so early is dropped.
  std::atomic<int32_t> window{0};
  bool shown = false;
  std::mutex outMutex;
  int pipe[2] = {-1, -1};
  struct sigaction previous {};
  std::thread watcher;

  State(std::string procedureName, std::string printerState, std::ostream& stream)
      : procedure(std::move(procedureName)), out(stream), journal(std::move(printerState)) {}
};

namespace {

using tk::detail::WindowImpl;

// The signal handler's only way out: one byte into the pipe, which the watcher reads.
std::atomic<int> interruptPipe{-1};
constexpr char kInterrupted = 'i';
constexpr char kFinished = 'f';

// Does no more than write a byte, since a signal handler may not take locks or post events.
extern "C" void OnInterrupt(int) {
  const int fd = interruptPipe.load();
  if (fd >= 0) {
    const char byte = kInterrupted;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
}

// The headless backend, telling each window as it opens and what was printed after it closes.
class TellingBackend : public tk::detail::Backend {
 public:
  explicit TellingBackend(WallClockRun::State& state) : state_(state) {}

  void Opened(WindowImpl& w) override {
    std::lock_guard lock(state_.outMutex);
    if (w.procedure == state_.procedure) {
      // Stored before the shown check, so a window opened again still gets the close event.
      state_.window = w.handle;
      if (state_.shown) return;
      state_.shown = true;
    }
    state_.out << tk::detail::RenderImpl(w) << std::flush;
    tk::detail::Headless().Opened(w);
  }
  void Closed(WindowImpl& w) override {
    tk::detail::Headless().Closed(w);
    std::lock_guard lock(state_.outMutex);
    if (const std::string printed = state_.journal.Appended(); !printed.empty() && printed != told_) {
      // Appended is taken as all the text since the start, of which told_ is the part already
      // shown: after A, an answer of AB tells only B.
      state_.out << "== Printed:\n" << printed.substr(told_.size()) << std::flush;
      told_ = printed;
    }
  }
  void Changed(WindowImpl& w, const std::set<int>& changed) override { tk::detail::Headless().Changed(w, changed); }
  void Idle(WindowImpl& w) override { tk::detail::Headless().Idle(w); }
  int Menu(WindowImpl& w, const PopupMenu& menu) override { return tk::detail::Headless().Menu(w, menu); }

 private:
  WallClockRun::State& state_;
  std::string told_;
};

// The runtime is handed a bare pointer, so the one backend is kept alive here; null frees it.
TellingBackend* Telling(WallClockRun::State* state) {
  static std::unique_ptr<TellingBackend> backend;
  backend = state ? std::make_unique<TellingBackend>(*state) : nullptr;
  return backend.get();
}

// Reads the pipe until the run ends; each Ctrl+C becomes a close request of the window.
void Watch(WallClockRun::State& state) {
  char byte = 0;
  while (::read(state.pipe[0], &byte, 1) == 1 && byte == kInterrupted) {
    if (const int32_t window = state.window.load()) tk::PostEvent(window, tk::kEventCloseWindow);
  }
}

}  // namespace

bool RunsOnWallClock(const ExportRow& row, const std::vector<std::string>& args, bool scripted) {
  return !scripted && row.after == AfterCall::QueueLeft && args.size() == 1 && args[0] == "2";
}

WallClockRun::WallClockRun(tk::Session& session, std::string procedure, std::string printerState, std::ostream& out)
    : state_(std::make_unique<State>(std::move(procedure), std::move(printerState), out)) {
  tk::SetClock(nullptr);
  session.SetIdleLimit(std::chrono::hours(24 * 365));
  tk::detail::Runtime::Get().SetBackend(Telling(state_.get()));
  // Without a pipe the run still goes on, but Ctrl+C keeps the effect it had before.
  if (::pipe(state_->pipe) == 0) {
    // Set before the handler is installed, so that the first signal finds the pipe.
    interruptPipe = state_->pipe[1];
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &state_->previous);
    state_->watcher = std::thread([state = state_.get()] { Watch(*state); });
  }
}

WallClockRun::~WallClockRun() {
  if (state_->watcher.joinable()) {
    ::sigaction(SIGINT, &state_->previous, nullptr);
    interruptPipe = -1;
    // The watcher sits blocked in read; without this byte join would not return.
    const char byte = kFinished;
    [[maybe_unused]] const ssize_t written = ::write(state_->pipe[1], &byte, 1);
    state_->watcher.join();
    ::close(state_->pipe[0]);
    ::close(state_->pipe[1]);
  }
  // Taken out of the runtime first, because the next line frees the backend.
  tk::detail::Runtime::Get().SetBackend(nullptr);
  Telling(nullptr);
}

std::string QueuedRowsLeft(int32_t user) {
  return FUNCSQL("select count(*) from zaznaczone where uzycie= 333 and id_sesji=" + SqlLiteral(user));
}

}  // namespace kv::host
