// Qt's keys as the toolkit's key codes: the virtual-key code, + 256 Shift, + 512 Ctrl, + 1024 Alt.
#include <Qt>

#include "platform/toolkit/qt/gui.h"

namespace kv::tk::qt {
namespace {

// ToolkitKey is the way in: it looks the Qt key up in the keypad table or the main one, then adds
// the modifiers to what it found. The two tables differ because a keypad digit or sign has a code
// of its own. Either table answers 0 for a key it lacks, and that 0 goes back to the caller as it
// is.
int KeypadKey(int k) {
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return kKeyNum0 + (k - Qt::Key_0);
  switch (k) {
    case Qt::Key_Asterisk: return kKeyNumStar;
    case Qt::Key_Plus: return kKeyNumPlus;
    case Qt::Key_Minus: return kKeyNumMinus;
    case Qt::Key_Period: case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    case Qt::Key_Enter: case Qt::Key_Return: return kKeyEnter;
    default: return 0;
  }
}

// The key's code without modifiers; `shifted` when the key itself means Shift (Backtab, ':').
int BaseKey(int k, bool& shifted) {
  // Cleared first, so a key that sets no flag leaves the caller with false whatever was there
  // before.
  shifted = false;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // the same codes
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
  // Both runs must be contiguous: F5 gives kKeyF1 + 4.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Escape: return kKeyEsc;
    case Qt::Key_Tab: return kKeyTab;
    // Qt reports Shift+Tab as a key of its own, so the Shift has to be put back here.
    case Qt::Key_Backtab: shifted = true; return kKeyTab;
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_PageUp: return kKeyPgUp;
    case Qt::Key_PageDown: return kKeyPgDn;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Insert: return kKeyIns;
    case Qt::Key_Delete: return kKeyDel;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Less: shifted = true; return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Underscore: shifted = true; return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Greater: shifted = true; return 190;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Colon: shifted = true; return 186;
    default: return 0;
  }
}

}  // namespace

int ToolkitKey(int qtKey, unsigned modifiers, bool keypad) {
  bool shifted = false;
  int base = keypad ? KeypadKey(qtKey) : BaseKey(qtKey, shifted);
  // Tested before the modifiers are added; otherwise an unknown key held with Ctrl would come out
  // as 512 and pass for a real code.
  if (base == 0) return 0;
  int code = base;
  // Shift counts once even when both the key and the modifiers tell of it: '<' with Shift and Ctrl
  // is 188 + 256 + 512 = 956.
  if (shifted || (modifiers & Qt::ShiftModifier)) code += kShift;
  if (modifiers & Qt::ControlModifier) code += kCtrl;
  if (modifiers & Qt::AltModifier) code += kAlt;
  return code;
}

}  // namespace kv::tk::qt
