#pragma once
// What the GUI thread knows of a window: copies taken on the window's own thread, carried to
// the GUI thread by queued notices. Nothing here points into the model.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/toolkit_list.h"
#include "platform/toolkit/model.h"

namespace kv::tk::qt {

struct ListCopy {
  std::vector<ListColumn> columns;
  std::vector<std::string> icons;
  int total = 0;       // rows of the queue, read or not
  int selected = 0;
  int top = 1;
  uint64_t revision = 0;  // of the queue: a new one drops the rows the GUI holds
  struct Cell {
    std::string text;
    int icon = 0;
  };
  std::map<int, std::vector<Cell>> rows;  // the rows copied this time, by row number
};

struct ControlCopy {
  int number = 0, type = 0, parent = 0;
  std::string name;
  Rect rect;
  std::string text;
  Picture picture;
  int key = 0, value = 0, low = 0, high = 100;
  std::vector<std::string> items;
  std::string icon, tooltip;
  bool readOnly = false, password = false, isDefault = false, fixedPitch = false;
  std::string fontFace;
  int fontSize = 0, fontStyle = kFontNormal, fontColor = kColorNone, background = kColorNone;
  bool isList = false;
  ListCopy list;
};

struct WindowCopy {
  int32_t handle = 0;
  std::string procedure, title;
  Rect rect;
  int background = kColorNone;
  int focus = 0;
  bool waitCursor = false;
  std::vector<Window::Drawing> drawings;
  // Of every control, since a tab or a group changes what its children show.
  std::vector<bool> visible, enabled;
};

// One notice: the window's own part and the controls that changed (every control when it opens).
struct Notice {
  enum class Kind { Open, Change, Close };
  Kind kind = Kind::Change;
  WindowCopy window;
  std::vector<ControlCopy> controls;
};

// The rows of a list the GUI asked for, kept by the backend per list (first..last).
struct RowRange {
  int first = 1, last = 0;
};

ControlCopy CopyControl(detail::WindowImpl& w, const detail::Control& c, RowRange wanted);
WindowCopy CopyWindow(const detail::WindowImpl& w);

}  // namespace kv::tk::qt
