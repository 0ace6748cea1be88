#pragma once
// Process-wide state of the toolkit: the window registry, the clock, the headless backend with
// its agent, and the records of what was shown. Every part is guarded: windows of several
// threads use it at once.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/model.h"
#include "platform/toolkit/session.h"

namespace kv::tk::detail {

class KV_EXPORT Recorder {
 public:
  void Box(BoxRecord r);
  void Beep();
  void Help(HelpRecord r);
  void Tooltip(TooltipRecord r);
  std::vector<BoxRecord> Boxes() const;
  int Beeps() const;
  std::vector<HelpRecord> HelpTopics() const;
  std::vector<TooltipRecord> Tooltips() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<BoxRecord> boxes_;
  int beeps_ = 0;
  std::vector<HelpRecord> help_;
  std::vector<TooltipRecord> tooltips_;
};

// The scripted user: hands out the steps of its scenes to the windows they name.
class KV_EXPORT Agent {
 public:
  void Reset();
  void Add(Script script);
  void SetIdleLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds IdleLimit() const;
  void SetAnswersUnscriptedBoxes(bool on) { answersBoxes_.store(on); }
  bool AnswersUnscriptedBoxes() const { return answersBoxes_.load(); }
  void OnFailure(std::function<void(const std::string&)> handler);
  void SetTranscript(std::function<void(const std::string&)> sink);

  // The next step for this window, when the current scene names it.
  std::optional<Step> Next(const WindowImpl& w);
  // The scene's next step when it is a menu choice for this window.
  std::optional<Step> NextMenu(const WindowImpl& w);
  std::string Expected();  // what the current scene waits for
  void Transcript(const WindowImpl& w, const std::string& what);

  void Fail(const std::string& message);
  bool Failed() const { return failed_.load(); }
  std::vector<std::string> Failures() const;
  bool Done() const;

 private:
  bool Matches(const WindowImpl& w);  // the current scene names the window
  void SkipEmpty();
  void Advance();

  mutable std::mutex mutex_;
  std::vector<Scene> scenes_;
  size_t scene_ = 0;
  size_t step_ = 0;
  std::chrono::milliseconds idleLimit_{5000};
  std::function<void(const std::string&)> onFailure_;
  std::function<void(const std::string&)> transcript_;
  std::vector<std::string> failures_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> answersBoxes_{false};
};

// A backend mirrors the model and feeds it input. The headless one asks the agent; a windowed
// one draws the window and passes on what the user does. A hidden window is never opened or
// closed on a backend, nor told of its changes, and its Idle only waits.
class KV_EXPORT Backend {
 public:
  virtual ~Backend() = default;
  virtual void Opened(WindowImpl&) {}
  virtual void Closed(WindowImpl&) {}
  // The change notice: after each turn of the loop, on the window's thread, what changed since
  // the last notice (control numbers, 0 for the window itself). A windowed backend copies the
  // changed values here (reading only: a list may read rows on demand meanwhile); nothing else
  // may read the model, which has no lock of its own.
  virtual void Changed(WindowImpl&, const std::set<int>& /*changed*/) {}
  // The loop has nothing queued: feed input, or wait for posted events and the timer.
  virtual void Idle(WindowImpl& w) = 0;
  // A popup menu of the window: the position chosen, 0 for none.
  virtual int Menu(WindowImpl& w, const PopupMenu& menu) = 0;
};

KV_EXPORT Backend& Headless();

class KV_EXPORT Runtime {
 public:
  static Runtime& Get();

  int64_t Now();  // the clock of timers
  Clock* CurrentClock();
  void SetClock(Clock* clock);

  int32_t Register(std::shared_ptr<Mailbox> mailbox);
  void Unregister(int32_t handle);
  std::shared_ptr<Mailbox> Find(int32_t handle);
  int OpenWindows();  // on every thread

  Agent& agent() { return agent_; }
  Backend& backend() { return *backend_.load(); }
  void SetBackend(Backend* b) { backend_.store(b ? b : &Headless()); }
  Recorder& recorder() { return recorder_; }
  Theme theme();
  void SetTheme(const Theme& t);
  std::atomic<bool> sessionOpen{false};

 private:
  std::atomic<Clock*> clock_{nullptr};
  std::atomic<Backend*> backend_{&Headless()};
  std::mutex registryMutex_;
  std::map<int32_t, std::shared_ptr<Mailbox>> windows_;
  int32_t nextHandle_ = 0x10001;
  Agent agent_;
  Recorder recorder_;
  std::mutex themeMutex_;
  Theme theme_;
};

// Carries out one step on the window; false (with the reason) when the step does not fit it.
KV_EXPORT bool Perform(WindowImpl& w, const Step& step, std::string& error);
KV_EXPORT std::string RenderImpl(const WindowImpl& w, const PopupMenu* popup = nullptr);
// The agent's next step for the window, carried out when there is one (a failing step fails
// the agent); false when the script has none for it now. Both backends run scripts so.
KV_EXPORT bool TakeScriptStep(WindowImpl& w);

// Modal windows of the calling thread, innermost last.
KV_EXPORT std::vector<WindowImpl*>& ThreadStack();
// Whether a window of the calling thread's stack was closed with the windows above it.
KV_EXPORT bool StackAbandoned();

}  // namespace kv::tk::detail
