// The headless backend: a loop with nothing queued asks the scripted agent for the next step;
// without one it waits for posted events and its timer (a test clock jumps to the timer only
// when nothing else arrives), and fails when the window stays idle past the limit.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "common/text.h"
#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A short real-time wait before a test clock jumps, so that events posted by other threads
// at that moment still come first.
constexpr auto kGrace = std::chrono::milliseconds(2);
// Upper bound of one wait in Idle when the clock does not jump. After it Idle returns, and its
// next call asks the script again.
constexpr auto kSlice = std::chrono::milliseconds(20);

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for the
// negative values that bytes of UTF-8 letters have where char is signed.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool SameText(std::string_view a, std::string_view b) { return Lower(Trim(a)) == Lower(Trim(b)); }

// Empty text, a sign or a space gives false, so "-1" is looked up as a caption and "12" as a
// number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WindowLabel(const WindowImpl& w) { return "\"" + w.title + "\" (" + w.procedure + ")"; }

// Puts the rendered window, with the popup if there is one, under the reason, so the reader sees
// the state in which the step failed.
std::string FailureText(const WindowImpl& w, const std::string& reason, const PopupMenu* popup = nullptr) {
  return "user agent: " + reason + "\n" + RenderImpl(w, popup);
}

// True when an event is waiting; the event stays in the mailbox for the loop to take. The
// predicate is tested before sleeping, so an event posted earlier is not missed, and a time
// already past still gives one check.
bool WaitPosted(WindowImpl& w, SteadyClock::time_point until) {
  std::unique_lock lock(w.mailbox->mutex);
  w.mailbox->wake.wait_until(lock, until, [&] { return !w.mailbox->events.empty(); });
  return !w.mailbox->events.empty();
}

// A control by number, by the variable it shows, or by its caption (a prompt names the control
// after it). Visible controls win over hidden ones with the same caption.
int Resolve(const WindowImpl& w, const std::string& target, std::string& error) {
  // Digits are settled here and do not fall through to names or captions: "7" is control 7 or an
  // error, even if some caption reads "7".
  if (AllDigits(target)) {
    int n = std::stoi(target);
    if (w.Get(n)) return n;
    error = "no control " + target;
    return 0;
  }
  // A variable name beats any caption. Visibility is not looked at here, so a hidden control may
  // be returned, and callers that care must call Usable.
  for (const auto& c : w.controls)
    if (!c.name.empty() && SameText(c.name, target)) return c.number;
  int hidden = 0;
  for (const auto& c : w.controls) {
    if (c.text.empty() || !SameText(StripAmpersand(c.text), target)) continue;
    // A prompt stands for the control with the next number: prompt 4 captioned "&Name" makes the
    // target "name" resolve to 5, or to 4 itself if there is no control 5. Visibility is then
    // tested on that control, not on the prompt.
    int ctl = c.type == kCtlPrompt && w.Get(c.number + 1) ? c.number + 1 : c.number;
    if (w.Visible(ctl)) return ctl;
    // Keeps the first hidden match as a fallback, so that Usable can later report it as not
    // visible instead of as missing.
    if (!hidden) hidden = ctl;
  }
  if (hidden) return hidden;
  error = "no control \"" + target + "\"";
  return 0;
}

// Writes the error only when it returns false. Visibility is tested first, so a control that is
// both hidden and disabled is reported as not visible.
bool Usable(const WindowImpl& w, int ctl, std::string& error) {
  if (!w.Visible(ctl)) error = "control " + std::to_string(ctl) + " is not visible";
  else if (!w.Enabled(ctl)) error = "control " + std::to_string(ctl) + " is disabled";
  else return true;
  return false;
}

// The button a box answer names: its caption, its position among the buttons, or a standard
// name in English.
int AnswerButton(const WindowImpl& w, const std::string& answer) {
  // The names on the left must be in lower case, since they are compared with the lowered answer.
  static const std::pair<const char*, const char*> kStandard[] = {
      {"yes", "Tak"}, {"no", "Nie"}, {"ok", "OK"}, {"cancel", "Anuluj"}, {"abort", "Przerwij"},
      {"retry", "Ponów"}, {"ignore", "Ignoruj"}, {"help", "Pomoc"}};
  // Positions count visible buttons in control order. With buttons 3, 4 and 5 where 4 is hidden,
  // the answer "2" means button 5.
  std::vector<int> buttons;
  for (const auto& c : w.controls)
    if (c.type == kCtlButton && w.Visible(c.number)) buttons.push_back(c.number);
  if (AllDigits(answer)) {
    size_t n = std::stoul(answer);
    // Position 0 or one past the last button gives 0, which callers read as no such button.
    return n >= 1 && n <= buttons.size() ? buttons[n - 1] : 0;
  }
  // The real captions are tried before the standard names, so a box's own wording wins. "yes"
  // matches no caption "Tak" here and is translated by the loop below.
  for (int b : buttons)
    if (SameText(StripAmpersand(w.At(b).text), answer)) return b;
  for (auto [name, caption] : kStandard)
    if (Lower(answer) == name)
      for (int b : buttons)
        if (SameText(StripAmpersand(w.At(b).text), caption)) return b;
  return 0;
}

// The point is relative to the control's own corner, so the rectangle's position is left out: a
// control 80 wide and 14 high gives 40, 7.
void Centre(const WindowImpl& w, int ctl, int& x, int& y) {
  Rect r = w.At(ctl).rect;
  x = r.w / 2;
  y = r.h / 2;
}

// Where a click lands: at the given point, on a list's cell, or at the control's centre.
void ClickPoint(WindowImpl& w, int ctl, const Step& s, int& x, int& y) {
  // A negative x stands for no given point. With a given x, a negative y is raised to 0.
  if (s.x >= 0) {
    x = s.x;
    y = std::max(0, s.y);
    return;
  }
  const Control& c = w.At(ctl);
  // Row 0 means no cell was asked for and falls through to the centre; a missing column counts as
  // the first.
  if (c.list && s.row > 0) {
    ListView(*w.self, ctl).CellCentre(s.row, std::max(1, s.column), x, y);
    return;
  }
  Centre(w, ctl, x, y);
}

// Expects the caller to have checked ctl with Usable. A nonzero number in the step takes
// precedence over its text. False means that the step does not fit the control, not that the
// window refused it.
bool ChooseStep(WindowImpl& w, int ctl, const Step& s, std::string& error) {
  Control& c = w.At(ctl);
  if (c.list) {
    Queue& q = *c.list->queue;
    int row = s.number;
    // Without a number, the first row with a matching cell in any column is taken. If none
    // matches, row stays 0 and the range check below reports it.
    if (row == 0) {
      ListView view(*w.self, ctl);
      for (int r = 1; r <= q.Records() && row == 0; ++r)
        for (int col = 1; col <= view.Columns(); ++col)
          if (SameText(view.CellText(r, col), s.text)) row = r;
    }
    if (row < 1 || row > q.Records()) {
      error = "the list has no row " + (s.number ? std::to_string(s.number) : "\"" + s.text + "\"");
      return false;
    }
    // When UserFocus returns false the choice is dropped, yet the step counts as done: it did fit
    // the window. The other branches do the same.
    if (!w.UserFocus(ctl)) return true;
    // Must be set before ChooseRow, so that code running inside that call and reading lastKey
    // finds a mouse click.
    w.lastKey = kMouseLeft;
    w.ChooseRow(ctl, row, kMouseLeft);
    return true;
  }
  if (IsItemList(c.type)) {
    int item = s.number;
    // Items are stored from 0 but numbered from 1, so a match at index 2 becomes item 3.
    if (item == 0)
      for (size_t i = 0; i < c.items.size() && item == 0; ++i)
        if (SameText(c.items[i], s.text)) item = static_cast<int>(i) + 1;
    if (item < 1 || item > static_cast<int>(c.items.size())) {
      error = "the drop list has no item " + (s.number ? std::to_string(s.number) : "\"" + s.text + "\"");
      return false;
    }
    if (!w.UserFocus(ctl)) return true;
    w.ChooseItem(ctl, item);
    return true;
  }
  if (c.type == kCtlOption) {
    // Radios are controls of their own, tied to the group by parent. A number is compared with the
    // radio's value, not with its position in the group.
    for (const auto& r : w.controls) {
      if (r.type != kCtlRadio || r.parent != ctl) continue;
      bool hit = s.number ? r.value == s.number : SameText(StripAmpersand(r.text), s.text);
      if (hit) {
        // The group's own check says nothing about the single radio, which may be hidden or
        // disabled by itself.
        if (!Usable(w, r.number, error)) return false;
        if (w.UserFocus(r.number)) w.ChooseRadio(r.number);
        return true;
      }
    }
    error = "the radio group has no such radio";
    return false;
  }
  error = "control " + std::to_string(ctl) + " has nothing to choose";
  return false;
}

// Here the caption goes before the number, the reverse of Resolve: "2" picks a tab captioned "2"
// first, and control 2 only if no such tab exists and control 2 is a tab. Gives 0 when neither
// fits.
int TabByText(const WindowImpl& w, const std::string& text) {
  for (const auto& c : w.controls)
    if (c.type == kCtlTab && SameText(StripAmpersand(c.text), text)) return c.number;
  return AllDigits(text) && w.Get(std::stoi(text)) && w.At(std::stoi(text)).type == kCtlTab ? std::stoi(text) : 0;
}

// The step as a transcript may show it: what is typed into a password entry stays unseen.
Step Shown(const WindowImpl& w, Step s) {
  // The lookup error is dropped on purpose: a target that cannot be resolved leaves the step as it
  // is, and Perform reports the problem.
  std::string error;
  // The number of stars comes from Utf8Length rather than from the byte count, so letters of
  // several bytes do not lengthen the mask.
  if (s.kind == Step::Kind::Type)
    if (int ctl = Resolve(w, s.target, error); ctl && w.At(ctl).password) s.text = std::string(Utf8Length(s.text), '*');
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Steps.

bool Perform(WindowImpl& w, const Step& s, std::string& error) {
  using K = Step::Kind;
  // Steps that name no control are handled before Resolve, which would fail them for lack of a
  // target. The key is merely queued here, so true does not mean it has had its effect.
  if (s.kind == K::Press) {
    w.keys.push_back(s.key);
    return true;
  }
  if (s.kind == K::Close) {
    w.Raise(kEventCloseWindow);
    return true;
  }
  if (s.kind == K::Timer) {
    if (w.timerPeriod <= 0) {
      error = "the window has no timer";
      return false;
    }
    // Any number below 1 counts as one tick. While ticksToWait is not 0, Idle takes no further
    // script steps, which makes the script wait for the timer.
    w.ticksToWait = std::max(1, s.number);
    return true;
  }
  // Menu steps are handed out by NextMenu while a popup is open, and Next holds them back, so one
  // that gets this far has no menu to act on.
  if (s.kind == K::Menu) {
    error = "no popup menu is open";
    return false;
  }
  if (s.kind == K::Answer) {
    int b = AnswerButton(w, s.text);
    if (b == 0) {
      error = "no button \"" + s.text + "\"";
      return false;
    }
    if (!Usable(w, b, error)) return false;
    w.MouseClick(b, 0, 0, kMouseLeft);
    return true;
  }
  if (s.kind == K::Tab) {
    int tab = TabByText(w, s.text);
    if (tab == 0) {
      error = "no tab \"" + s.text + "\"";
      return false;
    }
    if (!Usable(w, tab, error)) return false;
    w.ChooseTab(tab);
    return true;
  }

  // The remaining steps act on one control. Resolve has already filled the error when it returns
  // 0.
  int ctl = Resolve(w, s.target, error);
  if (ctl == 0) return false;
  const Control& c = w.At(ctl);
  switch (s.kind) {
    case K::Type:
      if (!IsEditableText(c.type)) {
        error = "control " + std::to_string(ctl) + " takes no typed text";
        return false;
      }
      if (!Usable(w, ctl, error)) return false;
      if (c.readOnly) {
        error = "control " + std::to_string(ctl) + " is read-only";
        return false;
      }
      // If the focus is refused the text is not typed, but the step still counts as done.
      if (w.UserFocus(ctl)) w.TypeText(ctl, s.text);
      return true;
    case K::Button:
      if (c.type != kCtlButton) {
        error = "control " + std::to_string(ctl) + " is no button";
        return false;
      }
      if (!Usable(w, ctl, error)) return false;
      w.MouseClick(ctl, c.rect.w / 2, c.rect.h / 2, kMouseLeft);
      return true;
    case K::Choose:
      if (!Usable(w, ctl, error)) return false;
      return ChooseStep(w, ctl, s, error);
    case K::Click:
    case K::DoubleClick:
    case K::RightClick: {
      if (!Usable(w, ctl, error)) return false;
      int x = 0, y = 0;
      ClickPoint(w, ctl, s, x, y);
      // The modifiers are bits joined to the button code, so the window gets a modified click as
      // one key code.
      int code = (s.kind == K::RightClick ? kMouseRight : kMouseLeft) | s.modifiers;
      w.MouseClick(ctl, x, y, code);
      // The first press of a double click has already been sent as a plain click; the second goes
      // to the same point with the double-click code.
      if (s.kind == K::DoubleClick) w.MouseClick(ctl, x, y, kMouseLeft2 | s.modifiers);
      return true;
    }
    case K::Header: {
      if (!c.list) {
        error = "control " + std::to_string(ctl) + " is no list";
        return false;
      }
      if (!Usable(w, ctl, error)) return false;
      int x = 0, y = 0;
      // Row 0 of CellCentre is the header, so the click lands on the heading of the given column.
      ListView(*w.self, ctl).CellCentre(0, s.column, x, y);
      w.MouseClick(ctl, x, y, kMouseLeft | s.modifiers);
      return true;
    }
    case K::MouseDown:
      // The three raw mouse steps pass their coordinates on unchanged and do not go through Usable
      // or ClickPoint. A drag is written as a down, one or more moves and an up.
      w.MouseRaw(kEventMouseDown, ctl, s.x, s.y, kMouseLeft);
      return true;
    case K::MouseMove:
      w.MouseRaw(kEventMouseMove, ctl, s.x, s.y, kMouseLeft);
      return true;
    case K::MouseUp:
      w.MouseRaw(kEventMouseUp, ctl, s.x, s.y, kMouseLeft);
      return true;
    case K::Focus:
      if (!w.Focusable(ctl)) {
        error = "control " + std::to_string(ctl) + " cannot take the focus";
        return false;
      }
      // The result is not used: a control that can take the focus makes the step fit, whether or
      // not the window lets the focus move.
      w.UserFocus(ctl);
      return true;
    default:
      error = "unknown step";
      return false;
  }
}

// True means that a step was used up, even if it failed. False means that Next had nothing for
// this window now, and nothing has changed for it.
bool TakeScriptStep(WindowImpl& w) {
  Agent& agent = Runtime::Get().agent();
  auto step = agent.Next(w);
  if (!step) return false;
  // Written before the step runs, so the transcript shows the window as it was when the step was
  // taken, and a failing step is recorded too.
  agent.Transcript(w, Shown(w, *step).ToString());
  // Restarts the idle time for this window; the deadline in Idle counts from here.
  w.activeAt = SteadyClock::now();
  std::string error;
  if (!Perform(w, *step, error))
    agent.Fail(FailureText(w, "step \"" + Shown(w, *step).ToString() + "\" does not fit window " + WindowLabel(w) + ": " + error));
  return true;
}

namespace {

// Does one thing per call, a step, a default answer, a clock jump or a bounded wait, and returns
// to the loop, which calls again while nothing is queued. After a failure it returns at once.
void Idle(WindowImpl& w) {
  Runtime& rt = Runtime::Get();
  Agent& agent = rt.agent();
  if (agent.Failed()) return;
  // A hidden window is nobody's to act on: it only waits for what is posted and its timer.
  if (w.ticksToWait == 0 && !w.hidden) {
    if (TakeScriptStep(w)) return;
    // Reached when Next had nothing for this box, also because the current scene belongs to
    // another window. The focused control is then clicked as the default answer, if the agent
    // allows it.
    if (w.procedure == "MessageBox" && agent.AnswersUnscriptedBoxes() && w.focus != 0) {
      agent.Transcript(w, "answer \"" + StripAmpersand(w.At(w.focus).text) + "\" (the default)");
      w.activeAt = SteadyClock::now();
      w.MouseClick(w.focus, 0, 0, kMouseLeft);
      return;
    }
  }
  // The limit runs in real time from the last activity, even when a test clock drives the timer.
  auto deadline = w.activeAt + agent.IdleLimit();
  // Waits in slices, so that a step that becomes this window's (another window took the steps
  // before it) is seen soon.
  auto slice = std::min(deadline, SteadyClock::now() + kSlice);
  if (w.timerPeriod > 0) {
    Clock* clock = rt.CurrentClock();
    if (clock->Jumps()) {
      // The grace wait is skipped while the script is waiting for ticks: the clock then jumps at
      // once.
      if (w.ticksToWait == 0 && WaitPosted(w, std::min(SteadyClock::now() + kGrace, deadline))) return;
      // Scripted ticks are carried out even past the deadline. Without them the jumps stop at the
      // deadline and control falls through to the failure below; otherwise a window with a timer
      // would tick on for ever.
      if (w.ticksToWait > 0 || SteadyClock::now() < deadline) {
        clock->JumpTo(w.timerDue);
        return;
      }
    } else {
      // The clock counts hundredths of a second, hence the factor 10: a timer due in 25 units is
      // 250 ms away, and the slice cuts that wait to 20 ms. An overdue timer gives 0, so the
      // mailbox is looked at without waiting.
      auto untilDue = std::chrono::milliseconds(std::max<int64_t>(0, w.timerDue - clock->Now()) * 10);
      if (WaitPosted(w, std::min(SteadyClock::now() + untilDue, slice))) return;
      if (SteadyClock::now() < deadline) return;
    }
  } else if (WaitPosted(w, slice)) {
    return;
  }
  // Nothing was posted during the wait. Before the deadline this is no failure yet, and the loop
  // comes back.
  if (SteadyClock::now() < deadline) return;
  std::string idleFor = std::to_string(agent.IdleLimit().count()) + " ms";
  if (w.hidden) {
    agent.Fail("user agent: hidden window " + WindowLabel(w) + " idle for " + idleFor + ", nothing was posted to it");
    return;
  }
  agent.Fail(FailureText(w, "no step for window " + WindowLabel(w) + ", idle for " + idleFor + "; " + agent.Expected()));
}

// Gives the position of the chosen item, or 0 for none. Unlike Idle it does not wait: a missing
// menu step fails at once.
int AskMenu(WindowImpl& w, const PopupMenu& menu) {
  Agent& agent = Runtime::Get().agent();
  if (agent.Failed()) return 0;
  auto step = agent.NextMenu(w);
  if (!step) {
    agent.Fail(FailureText(w, "no menu step for the popup menu of window " + WindowLabel(w) + "; " + agent.Expected(), &menu));
    return 0;
  }
  agent.Transcript(w, step->ToString());
  // A scripted "none" or "0" closes the menu without a choice and is no failure.
  if (Lower(step->text) == "none" || step->text == "0") return 0;
  int pos = 0;
  // Separators are not counted but disabled items are: in Open, separator, Print, both "2" and
  // "Print" return 2.
  for (const auto& item : menu.Items()) {
    if (item.separator) continue;
    ++pos;
    bool hit = AllDigits(step->text) ? pos == std::stoi(step->text) : SameText(StripAmpersand(item.text), step->text);
    if (!hit) continue;
    // A disabled match ends the search and fails like an unknown item; a later item with the same
    // caption is not tried.
    if (item.disabled) break;
    return pos;
  }
  agent.Fail(FailureText(w, "the popup menu has no item \"" + step->text + "\" to choose", &menu));
  return 0;
}

// Holds no state of its own; what it works on lives in the window and in the runtime's agent.
class HeadlessBackend : public Backend {
 public:
  void Idle(WindowImpl& w) override { detail::Idle(w); }
  int Menu(WindowImpl& w, const PopupMenu& menu) override { return AskMenu(w, menu); }
};

}  // namespace

// One instance, built at the first call and shared by all callers, who must not delete it.
Backend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

// ---------------------------------------------------------------------------------------------
// The agent.

void Agent::Reset() {
  // The failure handler and the transcript sink go too, so they have to be set again after a
  // reset.
  std::lock_guard lock(mutex_);
  scenes_.clear();
  scene_ = step_ = 0;
  idleLimit_ = std::chrono::milliseconds(5000);
  onFailure_ = nullptr;
  transcript_ = nullptr;
  failures_.clear();
  failed_ = false;
  answersBoxes_ = false;
}

// Appends and leaves the current position alone. If two scenes have been played to the end, scene_
// is 2 and the next scene added is the one that plays.
void Agent::Add(Script script) {
  std::lock_guard lock(mutex_);
  for (auto& s : script.scenes) scenes_.push_back(std::move(s));
}

void Agent::SetIdleLimit(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  idleLimit_ = limit;
}

std::chrono::milliseconds Agent::IdleLimit() const {
  std::lock_guard lock(mutex_);
  return idleLimit_;
}

void Agent::OnFailure(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(mutex_);
  onFailure_ = std::move(handler);
}

void Agent::SetTranscript(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(mutex_);
  transcript_ = std::move(sink);
}

// An empty scene only names a window; it has nothing to hand out.
void Agent::SkipEmpty() {
  while (scene_ < scenes_.size() && scenes_[scene_].steps.empty()) {
    ++scene_;
    step_ = 0;
  }
}

// Needs mutex_ held. True guarantees that scene_ and step_ point to a real step. Scenes run
// strictly in order: one for this window further on does not count until those before it are used
// up.
bool Agent::Matches(const WindowImpl& w) {
  SkipEmpty();
  if (scene_ >= scenes_.size()) return false;
  const std::string& key = scenes_[scene_].window;
  // Exact comparison with case, unlike the control lookups; "*" fits any window.
  return key == "*" || key == w.procedure || key == w.title;
}

// Needs mutex_ held and a current step. In a scene of three steps, step_ goes from 2 to 3, which
// moves on to step 0 of the next scene.
void Agent::Advance() {
  if (++step_ >= scenes_[scene_].steps.size()) {
    ++scene_;
    step_ = 0;
  }
}

std::optional<Step> Agent::Next(const WindowImpl& w) {
  std::lock_guard lock(mutex_);
  if (failed_ || !Matches(w)) return std::nullopt;
  const Step& s = scenes_[scene_].steps[step_];
  // The menu step is left in place, not used up, so that NextMenu can hand it out when the popup
  // opens.
  if (s.kind == Step::Kind::Menu) return std::nullopt;
  // Copied while the lock is held: once it is released, Add may move the scenes in memory.
  Step out = s;
  Advance();
  return out;
}

std::optional<Step> Agent::NextMenu(const WindowImpl& w) {
  std::lock_guard lock(mutex_);
  if (failed_ || !Matches(w)) return std::nullopt;
  const Step& s = scenes_[scene_].steps[step_];
  // The mirror of Next: any other kind of step stays where it is, and the caller reports that the
  // menu has none.
  if (s.kind != Step::Kind::Menu) return std::nullopt;
  Step out = s;
  Advance();
  return out;
}

// Moves past empty scenes but uses up no step, so it can be called for a message at any time.
std::string Agent::Expected() {
  std::lock_guard lock(mutex_);
  SkipEmpty();
  if (scene_ >= scenes_.size()) return "the script has no steps left";
  return "the next step is \"" + scenes_[scene_].steps[step_].ToString() + "\" for window \"" +
         scenes_[scene_].window + "\"";
}

void Agent::Transcript(const WindowImpl& w, const std::string& what) {
  // The sink is copied under the lock and called outside it, so it may call the agent again
  // without blocking on the same mutex.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(mutex_);
    sink = transcript_;
  }
  if (sink) sink(RenderImpl(w) + "> " + what + "\n");
}

void Agent::Fail(const std::string& message) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    // Failures add up, and failed_ stays set until Reset, which stops Next and NextMenu from
    // handing out steps. Both are stored before the handler runs, so the handler can already read
    // them.
    failures_.push_back(message);
    failed_ = true;
    handler = onFailure_;
  }
  if (handler) handler(message);
  else std::cerr << message << std::endl;
}

std::vector<std::string> Agent::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool Agent::Done() const {
  std::lock_guard lock(mutex_);
  // Counts on a local copy, since a const method cannot use SkipEmpty. Done means that the steps
  // have been handed out, not that they succeeded; Failures tells that.
  size_t s = scene_;
  while (s < scenes_.size() && scenes_[s].steps.empty()) ++s;
  return s >= scenes_.size();
}

}  // namespace kv::tk::detail
