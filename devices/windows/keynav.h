#pragma once
// Keyboard navigation of every window: Enter and the arrow keys move between the controls as
// Tab and Shift+Tab do. Created by the window procedure before its window opens, initialised at
// the end of the window manager's Init, fed every event from TakeEvent.
#include <cstdint>
#include <vector>

#include "common/export.h"
#include "common/toolkit.h"

namespace kv::scan {

class KV_EXPORT KeyNavigationClass {
 public:
  struct ExcludedControl {
    uint16_t CT = 0;
  };
  struct NextTabStop {
    int32_t CT = 0;
    int32_t NEXTCT = 0;
  };

  KeyNavigationClass();  // both lists empty
  virtual ~KeyNavigationClass();
  KeyNavigationClass(const KeyNavigationClass&) = delete;
  KeyNavigationClass& operator=(const KeyNavigationClass&) = delete;

  // Alerts the navigation keys on the controls of the window that is opening (the calling
  // thread's current window). Every window passes flag 0.
  virtual void Init(uint8_t flag);
  // True when it handled the current event; the window then skips its default handling.
  virtual bool TakeEvent();
  // Feeds one key into the window's keyboard input as if typed.
  void PressKey(int32_t key);

  std::vector<ExcludedControl> EXCLUDEDCONTROL;  // controls that get no key handling
  std::vector<NextTabStop> NEXTTABSTOPCONTROLQ;  // explicit tab order
  uint8_t INITED = 0;

 private:
  bool Excluded(int ctl) const;
  const NextTabStop* ByControl(int ctl) const;
  const NextTabStop* ByNext(int ctl) const;
  void AlertByType(int ctl, uint8_t flag);

  tk::Window* window_ = nullptr;
};

}  // namespace kv::scan
