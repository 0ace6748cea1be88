#pragma once
// The window toolkit as the system's windows see it: a window model of numbered controls run
// modally on the calling thread, a window manager whose handlers hold a window's logic,
// events, key input, timers, posting between threads, popup menus, the cursor, help and
// tooltips. The numbers of control types, events and keys are the host toolkit's, kept as our
// own constants. Lists and browses are in common/toolkit_list.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/msgbox.h"
#include "common/decimal.h"

namespace kv {

// Popup menus: items with icons and separators; Ask answers the chosen item's position among
// the items that are no separators (from 1), 0 when none was chosen.
class KV_EXPORT PopupMenu {
 public:
  struct Item {
    std::string text;
    std::string icon;
    bool separator = false;
    bool disabled = false;
  };
  PopupMenu() = default;
  // "Zaznacz wszystko|Odznacz wszystko|-|Odwróć zaznaczone": "-" is a separator.
  explicit PopupMenu(std::string_view items);
  void Add(std::string text, std::string icon = {});
  void AddSeparator();
  void SetIcon(int item, std::string icon);
  const std::vector<Item>& Items() const { return items_; }
  int Ask() const;

 private:
  std::vector<Item> items_;
};

}  // namespace kv

namespace kv::tk {

using kv::PopupMenu;

// ---------------------------------------------------------------------------------------------
// Control types.
inline constexpr int kCtlString = 1;     // text shown, never focused
inline constexpr int kCtlImage = 2;
inline constexpr int kCtlRegion = 3;     // an invisible area that takes mouse events
inline constexpr int kCtlLine = 4;
inline constexpr int kCtlPanel = 5;      // a plain box
inline constexpr int kCtlPrompt = 7;     // the label of the control after it
inline constexpr int kCtlEntry = 8;
inline constexpr int kCtlButton = 9;
inline constexpr int kCtlOption = 10;    // radio group; its value is the chosen radio's value
inline constexpr int kCtlCheck = 12;
inline constexpr int kCtlGroup = 13;     // group box
inline constexpr int kCtlList = 14;
inline constexpr int kCtlCombo = 15;     // entry with a list of items
inline constexpr int kCtlSpin = 16;
inline constexpr int kCtlText = 17;      // multi-line text
inline constexpr int kCtlProgress = 18;
inline constexpr int kCtlSheet = 19;
inline constexpr int kCtlTab = 20;
inline constexpr int kCtlRadio = 21;
inline constexpr int kCtlDropList = 33;  // choose one of its items
inline constexpr int kCtlDropCombo = 34;
inline constexpr int kCtlListBox40 = 40;  // list-like text kind; handled like a text by keys

// ---------------------------------------------------------------------------------------------
// Events. Field events carry the control in Field(); window events have Field() 0.
inline constexpr int kEventAccepted = 1;      // a control's value was completed, a button pressed
inline constexpr int kEventNewSelection = 2;  // a list row, drop-list item, spin value or tab changed
inline constexpr int kEventAlertKey = 15;     // an alerted key (or mouse click) arrived
inline constexpr int kEventSelecting = 21;    // focus: a control takes the focus
inline constexpr int kEventRejected = 22;     // an entry's text does not fit its picture
inline constexpr int kEventSelected = 257;    // focus: a control has taken the focus
inline constexpr int kEventMouseDown = 258;
inline constexpr int kEventMouseUp = 259;
inline constexpr int kEventMouseMove = 262;
inline constexpr int kEventCloseWindow = 513;  // a request to close; a handler may veto it
inline constexpr int kEventOpenWindow = 515;
inline constexpr int kEventTimer = 527;
inline constexpr int kEventLoseFocus = 528;
inline constexpr int kEventGainFocus = 529;    // the window became the active one
inline constexpr int kEventSized = 563;        // resized and drawn again
inline constexpr int kEventRedraw = 1023;      // drawn again
inline constexpr int kEventUser = 1024;        // user events are kEventUser + n

// ---------------------------------------------------------------------------------------------
// Key codes: the virtual-key code, + 256 with Shift, + 512 with Ctrl, + 1024 with Alt.
inline constexpr int kShift = 256;
inline constexpr int kCtrl = 512;
inline constexpr int kAlt = 1024;
inline constexpr int kKeyAltAlone = kAlt;  // the Alt key pressed and released alone

inline constexpr int kMouseLeft = 1;
inline constexpr int kMouseRight = 2;
inline constexpr int kMouseCenter = 4;
inline constexpr int kMouseLeft2 = 5;  // double click

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyShiftKey = 16;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyPgUp = 33;
inline constexpr int kKeyPgDn = 34;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyIns = 45;
inline constexpr int kKeyDel = 46;
inline constexpr int kKeyNum0 = 96;
inline constexpr int kKeyNumStar = 106;
inline constexpr int kKeyNumPlus = 107;
inline constexpr int kKeyNumMinus = 109;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF2 = 113;
inline constexpr int kKeyF5 = 116;
inline constexpr int kKeyF10 = 121;
inline constexpr int kKeyShiftTab = kShift + kKeyTab;      // 265
inline constexpr int kKeyShiftEnter = kShift + kKeyEnter;  // 269
constexpr int CtrlKey(char letter) { return kCtrl + (letter >= 'a' ? letter - 32 : letter); }
constexpr int FunctionKey(int n) { return kKeyF1 + n - 1; }

// "F10", "Ctrl+Shift+F10", "Esc", "Num+", "Alt", or a number; 0 when unknown.
KV_EXPORT int KeyFromName(std::string_view name);
KV_EXPORT std::string KeyName(int key);

// ---------------------------------------------------------------------------------------------
inline constexpr int kColorNone = -1;  // colours are 0x00BBGGRR; -1 is the control's default
inline constexpr int kFontNormal = 400;
inline constexpr int kFontBold = 700;
inline constexpr int kFontItalic = 0x1000;  // font styles: a weight plus these flags

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Align { Left, Center, Right };

// Results of the window manager's handlers.
enum class Level {
  Benign,  // carry on: the default handling runs
  Notify,  // handled: the default handling is skipped; for a close request, the window stays
  Fatal,   // close the window now, without a close request
};

// How an entry shows and takes its value.
struct KV_EXPORT Picture {
  enum class Kind { Text, Number, Date, Time };
  Kind kind = Kind::Text;
  int width = 0;       // text: maximum characters (0 unlimited); number: digits shown
  int decimals = 0;
  bool negative = true;
  bool blankZero = false;  // a zero number shows as an empty entry
  char thousands = ' ';    // between groups of three digits; '.' for amounts, 0 for none
  bool zeroFill = false;   // the whole part padded with zeros to width − decimals digits

  static Picture Text(int maxLength = 0) { return {Kind::Text, maxLength}; }
  // Decimal comma, blanks between thousands: 1 234,56.
  static Picture Number(int width, int decimals, bool negative = true) {
    return {Kind::Number, width, decimals, negative};
  }
  // Decimal comma, a point between thousands: 99.999,99.
  static Picture Amount(int width, int decimals) {
    Picture p{Kind::Number, width, decimals, false};
    p.thousands = '.';
    return p;
  }
  // Whole numbers of exactly so many digits, leading zeros shown: 0042.
  static Picture Digits(int width) {
    Picture p{Kind::Number, width, 0, false};
    p.thousands = 0;
    p.zeroFill = true;
    return p;
  }
  static Picture Date() { return {Kind::Date, 10}; }  // dd.mm.yyyy; the value is a host day number
  static Picture Time() { return {Kind::Time, 5}; }   // hh:mm; the value is a host time

  std::string FormatNumber(Decimal value) const;
  std::optional<Decimal> ParseNumber(std::string_view text) const;
  // Whether the text fits; Normalize gives it as the entry then shows it.
  bool Accepts(std::string_view text) const;
  std::string Normalize(std::string_view text) const;
};

// Host day numbers (day 0 = 28 December 1800; 36163 = 1 January 1900) and host times
// (hundredths of a second after midnight, + 1; 0 = no time).
KV_EXPORT std::string FormatDate(int32_t hostDay);  // dd.mm.yyyy, empty for 0
KV_EXPORT std::optional<int32_t> ParseDate(std::string_view text);
KV_EXPORT std::string FormatTime(int32_t hostTime);  // hh:mm, empty for 0
KV_EXPORT std::optional<int32_t> ParseTime(std::string_view text);
// "1 234,56" with the given places: how the system's windows show amounts.
KV_EXPORT std::string FormatAmount(Decimal value, int places);

// Everything a control can be created with. Its number is given by the window, in order.
struct ControlSpec {
  int type = kCtlEntry;
  Rect rect;
  std::string text{};        // caption, prompt, initial entry text; items of a list "a|b|"
  std::string name{};        // the window variable it shows ("WPLATA"): scripts address it
  int parent = 0;          // the group, radio group or tab it stands in
  Picture picture{};
  int key = 0;             // a button's own key
  int value = 0;           // a radio's value; initial state of a check box, spin, progress
  int low = 0, high = 100; // spin and progress range
  std::string icon{};
  std::string tooltip{};
  bool hidden = false;
  bool disabled = false;
  bool readOnly = false;
  bool required = false;
  bool password = false;   // never shows its text
  bool skip = false;       // Tab passes it by
  bool fixedPitch = false;
  bool isDefault = false;  // Enter in an entry presses it
  bool closes = false;     // pressing it asks the window to close
  std::string fontFace{};
  int fontSize = 0;
  int fontStyle = kFontNormal;
  int fontColor = kColorNone;
  int background = kColorNone;
};

// One event, as the handlers see it.
struct Event {
  int event = 0;
  int field = 0;
  int keyCode = 0;
  int mouseX = 0, mouseY = 0;  // relative to the control (or to the window)
  int64_t value = 0;           // what a posted event carries
};

class Window;
class Queue;
struct ListColumn;
class ListView;
namespace detail { struct WindowImpl; }

// The logic of one window: every handler may be overridden.
class KV_EXPORT WindowManager {
 public:
  virtual ~WindowManager();
  // Before the first event; a result other than Benign closes the window unopened.
  virtual Level Init(Window& w);
  // After the last event.
  virtual void Kill(Window& w);
  // Every event; the default dispatches to the handlers below.
  virtual Level TakeEvent(Window& w);
  virtual Level TakeWindowEvent(Window& w);
  virtual Level TakeFieldEvent(Window& w);
  virtual Level TakeAccepted(Window& w);
  virtual Level TakeSelected(Window& w);
  virtual Level TakeNewSelection(Window& w);
  // Notify keeps the window open.
  virtual Level TakeCloseEvent(Window& w);
};

// A window: built by its procedure, then run modally on the calling thread.
class KV_EXPORT Window {
 public:
  Window(std::string procedure, std::string title, Rect rect = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ----- building
  int Add(const ControlSpec& spec);
  int AddPrompt(Rect r, std::string text, int parent = 0);
  int AddString(Rect r, std::string text, int parent = 0);
  int AddGroup(Rect r, std::string text, int parent = 0);
  int AddEntry(Rect r, std::string name, Picture picture = {}, int parent = 0);
  int AddButton(Rect r, std::string text, int key = 0, int parent = 0);
  int AddCheck(Rect r, std::string text, std::string name = {}, int parent = 0);
  int AddOption(Rect r, std::string text, std::string name = {}, int parent = 0);
  int AddRadio(int option, Rect r, std::string text, int value);
  int AddDropList(Rect r, std::string items, std::string name = {}, int parent = 0);
  int AddSpin(Rect r, int low, int high, std::string name = {}, int parent = 0);
  int AddText(Rect r, std::string name = {}, int parent = 0);
  int AddSheet(Rect r, int parent = 0);
  int AddTab(int sheet, std::string text);
  int AddProgress(Rect r, int parent = 0);
  // A list over a queue the caller keeps alive while the window is open.
  int AddList(const ControlSpec& spec, Queue& queue, std::vector<ListColumn> columns);

  // ----- running
  // Init, then events until the window closes, then Kill.
  void Run(WindowManager& manager);
  // A hidden window runs as any other (its loop, its timer, the events posted to it) and no
  // backend ever shows it: never drawn, never offered to the user. Set before Run.
  void SetWindowHidden(bool hidden);
  bool IsWindowHidden() const;
  void Close();  // posts a close request
  bool IsOpen() const;
  int32_t Handle() const;  // 0 until Run
  const std::string& Procedure() const;
  std::string Title() const;
  void SetTitle(std::string title);
  Rect Position() const;
  void SetPosition(Rect r);
  int Background() const;
  void SetBackground(int color);

  // The event being handled.
  const Event& Current() const;
  int EventNo() const;
  int Field() const;
  int KeyCode() const;  // the last key or mouse click
  int MouseX() const;
  int MouseY() const;

  // ----- controls
  int FirstControl() const;  // 1, or 0 when there is none
  int LastControl() const;
  int Type(int ctl) const;  // 0 for no such control
  int Find(std::string_view name) const;  // by name, 0 when none
  std::string Name(int ctl) const;
  int Parent(int ctl) const;

  std::string Text(int ctl) const;
  void SetText(int ctl, std::string text);
  Decimal Number(int ctl) const;  // an entry's or spin's value; 0 when empty or no number
  void SetNumber(int ctl, Decimal value);
  int32_t Long(int ctl) const;  // check box, radio group, spin, progress, or an entry's number
  void SetLong(int ctl, int32_t value);
  int32_t Date(int ctl) const;  // a date entry's host day number, 0 when empty
  void SetDate(int ctl, int32_t hostDay);
  int32_t Time(int ctl) const;
  void SetTime(int ctl, int32_t hostTime);
  // Drop lists and combos.
  void SetItems(int ctl, std::string_view items);  // "a|b|"; a trailing "|" adds no item
  std::vector<std::string> Items(int ctl) const;
  int Choice(int ctl) const;  // 1-based, 0 when the text is none of the items
  void SetChoice(int ctl, int item);
  // Spin boxes and progress bars.
  void SetRange(int ctl, int low, int high);

  void Hide(int ctl);
  void Show(int ctl);
  bool IsHidden(int ctl) const;
  bool IsVisible(int ctl) const;  // not hidden, and neither is what it stands in
  void Disable(int ctl);
  void Enable(int ctl);
  bool IsDisabled(int ctl) const;
  bool IsEnabled(int ctl) const;  // not disabled, and neither is what it stands in
  void SetReadOnly(int ctl, bool on);
  bool IsReadOnly(int ctl) const;
  void SetRequired(int ctl, bool on);
  bool IsRequired(int ctl) const;
  void SetSkip(int ctl, bool on);
  void Move(int ctl, Rect r);
  Rect Position(int ctl) const;
  void SetColor(int ctl, int background);
  // The drop-down part of a combo has colours of its own.
  int Color(int ctl) const;
  void SetListPartColor(int ctl, int background, int fontStyle);
  int ListPartColor(int ctl) const;
  int ListPartFontStyle(int ctl) const;
  void SetFontColor(int ctl, int color);
  int FontColor(int ctl) const;
  void SetFontStyle(int ctl, int style);  // weight plus flags
  int FontStyle(int ctl) const;
  void SetFont(int ctl, std::string face, int size, int color, int style);
  std::string FontFace(int ctl) const;
  int FontSize(int ctl) const;
  void SetIcon(int ctl, std::string icon);
  std::string Icon(int ctl) const;
  void SetTooltip(int ctl, std::string text);
  std::string Tooltip(int ctl) const;
  void SetKey(int ctl, int key);
  int Key(int ctl) const;

  // Alert slots 1..255 of a control: a key listed there reaches the window as an alert-key
  // event while the control has the focus. 0 clears a slot.
  void SetAlert(int ctl, int slot, int key);
  int Alert(int ctl, int slot) const;
  // Window-level alert keys.
  void Alert(int key);
  void Unalert(int key);
  bool IsAlerted(int key) const;

  // ----- focus, sheets, lists
  int Focus() const;
  void Select(int ctl);  // gives the control the focus (or, for a tab, selects it)
  // Completes the focused control as leaving it would (an edited entry is accepted or
  // rejected); false when it was rejected.
  bool Complete();
  void SelectNext();     // next control in tab order
  void SelectPrevious();
  void SelectTab(int sheet, int tab);
  int SelectedTab(int sheet) const;
  ListView List(int ctl);
  // The first required control that is empty, 0 when none.
  int Incomplete() const;

  // ----- input and events
  // Feeds a key into the window's keyboard input as if typed.
  void PressKey(int key);
  // Queues an event for this window (any thread may use kv::tk::PostEvent instead).
  void Post(int event, int field = 0, int64_t value = 0);
  void Redraw();                 // posts kEventRedraw
  void SetTimer(int hundredths);  // 0 stops the timer
  int Timer() const;

  // ----- drawing on the window itself (the focus indicator)
  void SetPenColor(int color);
  int PenColor() const;
  void DrawText(int x, int y, std::string text);  // in the pen colour
  void DrawBox(Rect r, int fill, int border);
  void Erase(Rect r);  // removes what was drawn inside the area
  struct Drawing {
    enum class Kind { Text, Box };
    Kind kind = Kind::Text;
    Rect rect;
    std::string text;
    int color = 0;
    int border = 0;
  };
  std::vector<Drawing> Drawings() const;

  detail::WindowImpl& impl() { return *impl_; }
  const detail::WindowImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<detail::WindowImpl> impl_;
};

// Posts an event to an open window from any thread: never blocks, never lost while the window
// is open; it waits while a modal window is open above its target. False when the handle names
// no open window.
KV_EXPORT bool PostEvent(int32_t window, int event, int field = 0, int64_t value = 0);
// Closes an open window from any thread together with every modal window above it on its
// thread: each loop ends at its next turn, a message box answering as its Esc would, and a
// window opened there meanwhile closes unopened. False when the handle names no open window.
KV_EXPORT bool CloseWithWindowsAbove(int32_t window);
// The window whose modal loop runs on the calling thread (the top of its stack), or nullptr.
KV_EXPORT Window* CurrentWindow();
// True on the process's first thread.
KV_EXPORT bool IsFirstThread();

// The hourglass cursor over the calling thread's window while the guard lives.
class KV_EXPORT WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  int32_t window_ = 0;
};
KV_EXPORT bool IsWaitCursor();  // on the calling thread's window

// Message boxes, the toolkit's own. kv::ShowMessageBox reaches them once the toolkit runs.
KV_EXPORT int MessageBox(const kv::MessageBoxSpec& box);
// The standard question before a list deletes a row: true for Yes.
KV_EXPORT bool ConfirmDelete();
// The question window for a function's password; nullopt when the user cancels.
KV_EXPORT std::optional<std::string> AskFunctionPassword(std::string_view function);

// What the help viewer and the tooltips of a window show. There is no help viewer here: the
// topic shown is recorded (the host's help and tooltip objects of common/temra.h keep theirs).
KV_EXPORT void ShowHelpTopic(std::string_view file, std::string_view topic);
KV_EXPORT void ShowTooltips(const Window& w, int style, bool on);

// The host's visual theme.
struct Theme {
  bool active = false;
  int windowColor = kColorNone;
  int listLineHeight = 11;
  int listColor = 0xB5C7C6;
};
KV_EXPORT Theme CurrentTheme();
KV_EXPORT void SetTheme(const Theme& theme);

}  // namespace kv::tk
