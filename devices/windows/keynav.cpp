/*
 * Turns Enter and the arrow keys into Tab and Shift+Tab presses. Init decides which keys arrive by
 * alerting them per control type, and TakeEvent later acts on those alert keys, using the same
 * window_ and the two public lists. The lists have to be filled before Init runs: an exclusion
 * added afterwards still stops TakeEvent, but the alerts are already set.
 */
#include "devices/windows/keynav.h"

#include <algorithm>

namespace kv::scan {
namespace {

// Alert slots the class uses; slots below 249 stay the window's own.
constexpr int kSlotTab = 249;
constexpr int kSlotShiftTab = 250;

}  // namespace

KeyNavigationClass::KeyNavigationClass() = default;
KeyNavigationClass::~KeyNavigationClass() = default;

bool KeyNavigationClass::Excluded(int ctl) const {
  return std::any_of(EXCLUDEDCONTROL.begin(), EXCLUDEDCONTROL.end(),
                     [ctl](const ExcludedControl& e) { return e.CT == ctl; });
}

// When several entries match, the first one in the list wins.
const KeyNavigationClass::NextTabStop* KeyNavigationClass::ByControl(int ctl) const {
  for (const auto& n : NEXTTABSTOPCONTROLQ)
    if (n.CT == ctl) return &n;
  return nullptr;
}

// The reverse lookup for Shift+Tab: if controls 5 and 7 both lead to 9, going back from 9 lands on
// whichever was listed first.
const KeyNavigationClass::NextTabStop* KeyNavigationClass::ByNext(int ctl) const {
  for (const auto& n : NEXTTABSTOPCONTROLQ)
    if (n.NEXTCT == ctl) return &n;
  return nullptr;
}

// Left and Right are not alerted for entries, nor Up and Down for lists, so these alerts do not
// bring those keys to TakeEvent. Slots 251 to 255 stay clear of the two tab slots, so Init can set
// both kinds on one control.
void KeyNavigationClass::AlertByType(int ctl, uint8_t flag) {
  tk::Window& w = *window_;
  switch (w.Type(ctl)) {
    case tk::kCtlEntry:
      w.SetAlert(ctl, 253, tk::kKeyDown);
      w.SetAlert(ctl, 254, tk::kKeyEnter);
      w.SetAlert(ctl, 255, tk::kKeyUp);
      break;
    case tk::kCtlButton:
      w.SetAlert(ctl, 252, tk::kKeyUp);
      w.SetAlert(ctl, 253, tk::kKeyDown);
      w.SetAlert(ctl, 254, tk::kKeyRight);
      w.SetAlert(ctl, 255, tk::kKeyLeft);
      break;
    case tk::kCtlCheck:
      w.SetAlert(ctl, 251, tk::kKeyEnter);
      w.SetAlert(ctl, 252, tk::kKeyUp);
      w.SetAlert(ctl, 253, tk::kKeyDown);
      w.SetAlert(ctl, 254, tk::kKeyRight);
      w.SetAlert(ctl, 255, tk::kKeyLeft);
      break;
    case tk::kCtlList:
    case tk::kCtlDropList:
      w.SetAlert(ctl, 253, tk::kKeyEnter);
      if (flag == 0) {
        w.SetAlert(ctl, 254, tk::kKeyRight);
        w.SetAlert(ctl, 255, tk::kKeyLeft);
      }
      break;
    case tk::kCtlCombo:
    case tk::kCtlDropCombo:
      w.SetAlert(ctl, 255, tk::kKeyEnter);
      break;
    case tk::kCtlSpin:
    case tk::kCtlText:
    case tk::kCtlListBox40:
      w.SetAlert(ctl, 254, tk::kKeyEnter);
      break;
    case tk::kCtlRadio:
      w.SetAlert(ctl, 251, tk::kKeyEnter);
      break;
    default:
      break;
  }
}

void KeyNavigationClass::Init(uint8_t flag) {
  window_ = tk::CurrentWindow();
  if (!window_) return;
  for (int ctl = window_->FirstControl(); ctl != 0 && ctl <= window_->LastControl(); ++ctl) {
    if (!Excluded(ctl)) AlertByType(ctl, flag);
    if (const NextTabStop* n = ByControl(ctl)) {
      window_->SetAlert(ctl, kSlotTab, tk::kKeyTab);
      // Shift+Tab is alerted on the successor because the way back starts there; TakeEvent then
      // finds this entry through ByNext.
      if (window_->Type(n->NEXTCT) != 0) window_->SetAlert(n->NEXTCT, kSlotShiftTab, tk::kKeyShiftTab);
    }
  }
  INITED = 1;
}

bool KeyNavigationClass::TakeEvent() {
  if (INITED != 1 || !window_) return false;
  tk::Window& w = *window_;
  int focus = w.Focus();
  if (focus == 0 || w.EventNo() != tk::kEventAlertKey || Excluded(focus)) return false;
  switch (w.KeyCode()) {
    case tk::kKeyEnter:
      // Shift+Enter has its own key code, so it does not match the Enter alert that led here.
      if (int type = w.Type(focus); type == tk::kCtlText || type == tk::kCtlListBox40) {
        PressKey(tk::kKeyShiftEnter);
        PressKey(tk::kShift + tk::kKeyShiftKey);
      } else {
        PressKey(tk::kKeyTab);
      }
      return true;
    case tk::kKeyDown:
    case tk::kKeyRight:
      PressKey(tk::kKeyTab);
      return true;
    case tk::kKeyUp:
    case tk::kKeyLeft:
      PressKey(tk::kKeyShiftTab);
      return true;
    case tk::kKeyTab:
      // The user leaves the control: an edited entry is completed first.
      if (!w.Complete()) return true;
      if (const NextTabStop* n = ByControl(focus)) w.Select(n->NEXTCT);
      else w.SelectNext();
      return true;
    case tk::kKeyShiftTab:
      // A failed Complete still answers true: the default handling is skipped and no other control
      // is selected.
      if (!w.Complete()) return true;
      if (const NextTabStop* n = ByNext(focus)) w.Select(n->CT);
      else w.SelectPrevious();
      return true;
    default:
      return false;
  }
}

void KeyNavigationClass::PressKey(int32_t key) {
  tk::Window* w = window_ ? window_ : tk::CurrentWindow();
  if (w) w->PressKey(key);
}

}  // namespace kv::scan
