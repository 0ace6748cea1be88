#pragma once
// Message boxes as the system asks for them. The host runtime forwards every box to the
// service that is installed (the window toolkit); until one is, a recording service answers.
#include <string>
#include <vector>

#include "common/export.h"

namespace kv {

// Standard buttons, as a mask; the answer of a box with standard buttons is one of them.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonYes = 2;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonAbort = 8;
inline constexpr int kButtonRetry = 16;
inline constexpr int kButtonIgnore = 32;
inline constexpr int kButtonCancel = 64;
inline constexpr int kButtonHelp = 128;

enum class MsgIcon { None, Information, Exclamation, Question, Hand, Asterisk };

struct MessageBoxSpec {
  std::string title;
  std::string text;  // "|" starts a new line
  MsgIcon icon = MsgIcon::None;
  int buttons = kButtonOk;     // mask of kButton*; ignored when customButtons is given
  std::string customButtons;   // "Tak|Nie": the answer is the button's position, from 1
  int defaultButton = 0;       // a kButton* value, or a position among the custom buttons
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows the box modally on the calling thread and answers the button chosen.
  virtual int Show(const MessageBoxSpec& box) = 0;
  // The asterisk beep.
  virtual void Beep() = 0;
};

// Installs the service every later box goes to; nullptr brings back the recording one.
KV_EXPORT void SetMessageBoxService(MessageBoxService* service);
KV_EXPORT int ShowMessageBox(const MessageBoxSpec& box);
KV_EXPORT void MessageBeep();

}  // namespace kv
