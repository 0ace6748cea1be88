#pragma once
// The window manager every window of both libraries derives from: what each window does when
// it opens, while it runs and when it closes, around the window's own logic.
//
// Opening: names the window to the error object; reads the host's request words into
// Request() and clears them; restores the window's position from the settings object under
// the procedure name; registers with the host's tooltip object when GLO:TOOLTIPTYPE is 2;
// opens help (krv2000.chm in GLO:LOCALPATH) at the window's topic. Then the window's OnInit.
// Then the host's theme when it is active, the focus highlight and the key navigation, and the
// alerts of Alt alone, Shift+F10 and Ctrl+Shift+F10.
// Running: every event goes through the highlight and the navigation first; Alt alone becomes
// F10 on the process's first thread; the two other keys are swallowed; the help topic is set
// again whenever the window gains the focus.
// Closing: the window's OnKill, then the position is stored, the tooltip registration and help
// released, and the error object gets back the name it had.
#include <cstdint>
#include <string>

#include "common/export.h"
#include "common/temra.h"
#include "common/toolkit.h"
#include "devices/windows/fieldhighlight.h"
#include "devices/windows/keynav.h"

namespace kv::scan {

struct WindowBaseOptions {
  std::string procedure{};       // the window procedure's name
  std::string helpTopic{};       // the topic when the window opens
  std::string focusHelpTopic{};  // the topic once it has the focus; empty: helpTopic
  ErrorClass* error = nullptr;    // the library's current error object
  IniClass* settings = nullptr;   // the library's current settings object
  bool keyNavigation = true;      // false: the highlight alone
};

inline constexpr const char* kHelpFile = "krv2000.chm";
inline constexpr int kKeyShiftF10 = tk::kShift + tk::kKeyF10;               // 377
inline constexpr int kKeyCtrlShiftF10 = tk::kCtrl + tk::kShift + tk::kKeyF10;  // 889

class KV_EXPORT WindowBase : public tk::WindowManager {
 public:
  explicit WindowBase(WindowBaseOptions options);
  ~WindowBase() override;

  // The window's own opening and closing; the base's work runs around them.
  virtual tk::Level OnInit(tk::Window& w);
  virtual void OnKill(tk::Window& w);

  tk::Level Init(tk::Window& w) final;
  void Kill(tk::Window& w) final;
  // A window that overrides this calls it first and stops when it answers Notify.
  tk::Level TakeEvent(tk::Window& w) override;

  int Request() const { return request_; }  // insert 1, change 2, delete 3, view 6, or 0
  const WindowBaseOptions& Options() const { return options_; }
  FieldHighlightClass& Highlight() { return highlight_; }
  KeyNavigationClass& Navigation() { return navigation_; }
  tagHTMLHelp& Help() { return help_; }

 private:
  void SetHelpTopic(const std::string& topic);
  bool BaseKey(tk::Window& w);

  WindowBaseOptions options_;
  FieldHighlightClass highlight_;
  KeyNavigationClass navigation_;
  tagHTMLHelp help_;
  int request_ = 0;
  std::string previousProcedure_;
  bool tooltips_ = false;
};

// The help file of the host in its local folder.
std::string HelpFilePath();

}  // namespace kv::scan
