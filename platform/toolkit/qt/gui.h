#pragma once
// Between the two sides of the backend: the window threads' side (backend.cpp) sends notices
// to the GUI thread's side (gui.cpp), which posts the user's input back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "platform/toolkit/qt/mirror.h"
#include "platform/toolkit/session.h"

class QObject;
class QWidget;

namespace kv::tk::qt {

// An input of the user, applied on the window's thread.
struct Input {
  enum class Kind {
    Step,   // as a script's step: a key, a click, a choice, the close box
    Text,   // text typed without a key code of its own (AltGr letters): into the focused control
    Rows,   // the GUI shows these rows of a list and has not got them
    Moved,  // the user moved the window (its position in dialog units)
    Mouse,  // a click on a control at a point (dialog units), code kMouse* with kShift, kCtrl
    Cell,   // a click on a list's cell (rows.first; column in ctl's step), code as for Mouse
  };
  Kind kind = Kind::Step;
  Step step{};
  std::string text{};
  int ctl = 0;
  RowRange rows{};
  Rect rect{};  // Moved: the position; Mouse: the point (x, y)
  int code = 0;
  int column = 0;
};

// Window threads' side, thread-safe: queues the input for the window (dropped once it closed).
void PostInput(int32_t handle, Input input);

// GUI side (gui.cpp): created and used on the GUI thread only.
class Gui;
struct GuiDeleter {
  void operator()(Gui* gui) const;
};
using GuiPtr = std::unique_ptr<Gui, GuiDeleter>;
GuiPtr MakeGui();
QObject* GuiObject(Gui& gui);
void Apply(Gui& gui, const Notice& notice);
// The position chosen in the popup menu (0 for none), shown over the window.
int AskMenu(Gui& gui, int32_t handle, const std::vector<PopupMenu::Item>& items);
QWidget* WindowOf(Gui& gui, int32_t handle);
QWidget* ControlOf(Gui& gui, int32_t handle, int ctl);
int32_t TopHandle(Gui& gui);

// Keys: a Qt key event as the toolkit's key code (+256 Shift, +512 Ctrl, +1024 Alt); 0 when the
// key has no code (then its text, if any, is typed as text).
int ToolkitKey(int qtKey, unsigned modifiers, bool keypad);

// Dialog units to pixels and back.
inline constexpr double kUnitX = 1.8;
inline constexpr double kUnitY = 2.0;

}  // namespace kv::tk::qt
