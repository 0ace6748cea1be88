#pragma once
// Running the toolkit without a display: the session (start-up and records), the scripted user
// agent, the clock of timers, and the text rendering of a window.
//
// Script files (kvhost --script FILE, Session::Add(text)) hold one scene a line: the window it is
// for, then the steps, separated by "|". Blank lines and lines starting with "#" are skipped.
//
//   window "Zatwierdzenie paragonu" | type WPLATA "100,00" | press F10
//   box "Korvel: Pytanie" | answer Tak
//
// A window is named by its procedure name or its title ("*" matches any window); "box" is the
// same as "window" and reads better for message boxes. Controls are named by their number, by
// the window variable they show (WPLATA), or by a quoted text: a button's or check box's caption
// (without "&"), a tab's text, or a prompt, which names the control after it. Steps:
//
//   type CTL "text"            focus the control and replace its text (completed by what follows)
//   press KEY                  a key: F10, Esc, Enter, Tab, Shift+Tab, Ctrl+A, Alt, Num+, Num1, X,
//                              or a key code as a number (121, 272)
//   button CTL                 click a button
//   choose CTL N | "item"      a list row, or a drop list's item by position or text
//   click CTL [row R] [col C] [at X Y] [shift] [ctrl]
//   dblclick CTL ...  rclick CTL ...   as click, with the double or the right button
//   header CTL C [shift] [ctrl]        click the heading of column C of a list
//   mousedown CTL X Y | mousemove CTL X Y | mouseup CTL X Y
//   focus CTL                  give the control the focus as the user would
//   tab "text"                 select a sheet's tab
//   answer BUTTON              press a button by its caption, its position, or OK/Yes/No/Cancel
//   menu "item" | N | none     choose in the popup menu the window opens
//   timer N                    let the window's timer run N times before the next step
//   close                      the window's close box
//
// Scenes are used in order: while the current scene names a window that has nothing to do, that
// window gets the scene's next step, and the scene ends with its last step. A window with no
// step waits for events posted to it and for its timer; when nothing arrives within the idle
// limit the agent fails, and every window then closes without further events.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/msgbox.h"
#include "common/toolkit.h"

namespace kv::tk {

// Timers run on this clock, in hundredths of a second.
class KV_EXPORT Clock {
 public:
  virtual ~Clock();
  virtual int64_t Now() = 0;
  // A clock that may be moved forward when nothing else can happen.
  virtual bool Jumps() const { return false; }
  virtual void JumpTo(int64_t /*time*/) {}
};

class KV_EXPORT TestClock : public Clock {
 public:
  int64_t Now() override { return now_.load(); }
  bool Jumps() const override { return true; }
  void JumpTo(int64_t time) override;
  void Advance(int64_t hundredths) { now_ += hundredths; }

 private:
  std::atomic<int64_t> now_{0};
};

// nullptr brings back the real clock.
KV_EXPORT void SetClock(Clock* clock);

struct KV_EXPORT Step {
  enum class Kind {
    Type, Press, Button, Choose, Click, DoubleClick, RightClick, Header,
    MouseDown, MouseMove, MouseUp, Focus, Tab, Answer, Menu, Timer, Close,
  };
  Kind kind = Kind::Press;
  std::string target{};  // the control
  std::string text{};    // typed text, item, button or menu text
  int key = 0;
  int number = 0;      // list row or item position, timer ticks, menu item
  int row = 0, column = 0;
  int x = -1, y = -1;
  int modifiers = 0;   // kShift, kCtrl
  std::string ToString() const;
};

struct Scene {
  std::string window;
  std::vector<Step> steps;
};

class KV_EXPORT Script {
 public:
  Script& Window(std::string key);
  Script& Box(std::string title) { return Window(std::move(title)); }
  Script& Type(std::string ctl, std::string text);
  Script& Press(std::string_view key);
  Script& Press(int key);
  Script& Button(std::string ctl);
  Script& Choose(std::string ctl, int item);
  Script& Choose(std::string ctl, std::string item);
  Script& Click(std::string ctl, int row = 0, int column = 0, int modifiers = 0);
  Script& DoubleClick(std::string ctl, int row = 0, int column = 0);
  Script& RightClick(std::string ctl, int row = 0, int column = 0);
  Script& ClickAt(std::string ctl, int x, int y, int modifiers = 0);
  Script& Header(std::string ctl, int column, int modifiers = 0);
  Script& Mouse(Step::Kind kind, std::string ctl, int x, int y);
  Script& Focus(std::string ctl);
  Script& Tab(std::string tab);
  Script& Answer(std::string button);
  Script& Menu(std::string item);  // a text, a position, or "none"
  Script& Timer(int ticks);
  Script& Close();

  // The line format above; std::invalid_argument names the line and what is wrong.
  static Script Parse(std::string_view text);
  static Script Load(const std::string& path);

  std::vector<Scene> scenes;

 private:
  Script& Add(Step step);
};

struct BoxRecord {
  std::string title;
  std::string text;
  MsgIcon icon = MsgIcon::None;
  std::vector<std::string> buttons;
  int answer = 0;
};

struct HelpRecord {
  std::string file;
  std::string topic;
};

struct TooltipRecord {
  std::string window;  // the procedure name
  int style = 0;
  bool registered = true;  // false: removed
};

// The toolkit running: installs the toolkit's message boxes (kv::ShowMessageBox shows them),
// gives the headless backend its script, and records what the windows showed. One at a time.
class KV_EXPORT Session {
 public:
  Session();
  explicit Session(Script script);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Add(Script script);  // steps after those given so far
  void Add(std::string_view scriptText);
  void SetIdleLimit(std::chrono::milliseconds limit);  // default 5 s
  // A message box no step is for is answered with its default button at once, instead of
  // failing after the idle limit: for a demo whose faults bring boxes nobody scripted.
  void SetAnswersUnscriptedBoxes(bool on);
  // Called with the failure message (the window rendered as text); the default prints it.
  void OnFailure(std::function<void(const std::string&)> handler);
  // Gets every window as the agent finds it, with the step it takes, for a demo.
  void SetTranscript(std::function<void(const std::string&)> sink);

  std::vector<std::string> Failures() const;
  bool ScriptDone() const;  // every step was used
  int OpenWindows() const;  // windows whose loop runs, on every thread
  std::vector<BoxRecord> Boxes() const;
  int Beeps() const;
  std::vector<HelpRecord> HelpTopics() const;
  std::vector<TooltipRecord> Tooltips() const;
  void ClearRecords();
};

// The window as plain text: title, controls in place with their values, what is drawn on the
// window (the focus indicator), then a line per input control and the focus.
KV_EXPORT std::string Render(const Window& w);

}  // namespace kv::tk
