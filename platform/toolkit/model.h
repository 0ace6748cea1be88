#pragma once
// The window model behind kv::tk::Window: controls with their properties, the window's queues
// and the operations that input (keys, clicks, typed text) performs on them. Only the toolkit
// sees it; backends read it to mirror a window and call its input operations to feed one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "common/toolkit_list.h"

namespace kv::tk {
class Browse;
}

namespace kv::tk::detail {

struct ListData {
  Queue* queue = nullptr;
  std::vector<ListColumn> columns;
  std::vector<std::string> icons;
  int selected = 0;
  int top = 1;
  int lineHeight = 8;
  Browse* browse = nullptr;  // set while a browse drives the list
};

struct Control {
  int number = 0;
  int type = 0;
  int parent = 0;
  std::string name;
  Rect rect;
  std::string text;  // what the control shows: caption, entry text, chosen item
  Picture picture;
  int key = 0;
  int value = 0;  // check state, radio value, radio group's choice, spin and progress value
  int low = 0, high = 100;
  std::vector<std::string> items;
  std::string icon;
  std::string tooltip;
  bool hidden = false, disabled = false, readOnly = false, required = false;
  bool password = false, skip = false, fixedPitch = false, isDefault = false, closes = false;
  std::string fontFace;
  int fontSize = 0;
  int fontStyle = kFontNormal;
  int fontColor = kColorNone;
  int background = kColorNone;
  int listPartColor = kColorNone;
  int listPartStyle = kFontNormal;
  std::map<int, int> alerts;  // slot -> key
  bool dirty = false;          // edited since it was last completed
  std::unique_ptr<ListData> list;
};

// What other threads may touch: the posted events of an open window.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Event> events;
  bool open = true;
  // Set from any thread: this window and every modal window above it on its thread close.
  std::atomic<bool> abandoned{false};
};

struct KV_EXPORT WindowImpl {
  Window* self = nullptr;
  std::string procedure;
  std::string title;
  Rect rect;
  int background = kColorNone;
  std::vector<Control> controls;
  int focus = 0;
  Event current;
  int lastKey = 0;
  int32_t handle = 0;
  std::shared_ptr<Mailbox> mailbox;
  std::deque<Event> internal;  // raised by the window's own processing, before posted ones
  std::deque<int> keys;        // keyboard input
  std::set<int> alerts;        // window-level alert keys
  int timerPeriod = 0;
  int64_t timerDue = 0;
  int ticksToWait = 0;         // timer ticks a script waits for before its next step
  bool running = false;
  bool closing = false;
  bool hidden = false;         // no backend shows it (fixed from Init to Kill)
  bool inRun = false;          // inside Run, Init and Kill included
  int penColor = 0;
  std::vector<Window::Drawing> drawings;
  int waitCursor = 0;
  WindowManager* manager = nullptr;
  std::chrono::steady_clock::time_point activeAt;  // last time something happened
  // What changed since the backend last heard: control numbers, 0 for the window's own
  // properties (title, position, focus, cursor, drawings). Every change of a control goes
  // through the non-const Get or At, which note it.
  std::set<int> changed;

  void Touch(int ctl) { changed.insert(ctl); }
  Control* Get(int ctl);
  const Control* Get(int ctl) const;
  Control& At(int ctl);  // throws std::out_of_range for no such control
  const Control& At(int ctl) const;

  bool Visible(int ctl) const;
  bool Enabled(int ctl) const;
  bool Focusable(int ctl) const;     // may take the focus at all
  bool TabStop(int ctl) const;       // reached by Tab
  int NextTabStop(int from, int step) const;

  void Raise(int event, int field = 0, int keyCode = 0, int mouseX = 0, int mouseY = 0);
  // Gives the focus; focus events follow.
  void SetFocus(int ctl);
  // The user leaves the focused control: an edited one is completed first. False when it was
  // rejected (the focus stays).
  bool CompleteFocused();
  bool UserFocus(int ctl);

  // Input.
  void ProcessKey(int key);
  void PressButton(int ctl);
  void MouseClick(int ctl, int x, int y, int code);
  void MouseRaw(int event, int ctl, int x, int y, int code);
  void TypeText(int ctl, std::string_view text);
  void ChooseItem(int ctl, int item);
  void ChooseRow(int ctl, int row, int code);
  void ToggleCheck(int ctl);
  void ChooseRadio(int radio);
  void ChooseTab(int tab);
  void InsertText(Control& c, std::string_view text);

  // Values.
  void SetChoiceText(Control& c, std::string text);
  void Normalize(Control& c);
  void HoldSpinInRange(Control& c);
  int SheetOf(int tab) const;
  bool IsAlerted(const Control* c, int key) const;
};

// Whether the kind takes the focus, keys and a value.
KV_EXPORT bool IsInputType(int type);
KV_EXPORT bool IsEditableText(int type);  // entries, spins, combos, texts
bool IsItemList(int type);      // drop lists and combos
KV_EXPORT std::string StripAmpersand(std::string_view text);
std::vector<std::string> SplitItems(std::string_view items);
KV_EXPORT std::size_t Utf8Length(std::string_view text);
char KeyChar(int key);  // the character a key types, 0 for none
// Texts as the Polish alphabet orders them, ignoring case; and a text with its case folded.
int CompareNoCase(const std::string& a, const std::string& b);
std::string FoldCase(std::string_view text);

// The modal loop and the window registry (loop.cpp).
void RunLoop(WindowImpl& w, WindowManager& manager);
void Dispatch(WindowImpl& w, const Event& e);
// Tells the backend what changed in the calling thread's open windows.
KV_EXPORT void NotifyChanges();

}  // namespace kv::tk::detail
