/*
 * Wraps a window's own logic in the shared opening, event and closing work. Init and Kill are
 * final and call the OnInit and OnKill hooks at fixed points, so a derived window cannot skip the
 * shared steps. What Init takes over, such as the previous procedure name and the tooltip
 * registration, is remembered in members for Kill to give back.
 */
#include "devices/windows/windowbase.h"

#include "common/toolkit_list.h"

namespace kv::scan {

std::string HelpFilePath() {
  std::string dir = Glo().LOCALPATH;
  // Without a local folder the bare file name is returned; otherwise a slash is added only if the
  // folder does not already end in one.
  if (dir.empty()) return kHelpFile;
  char last = dir.back();
  return dir + (last == '/' || last == '\\' ? "" : "/") + kHelpFile;
}

WindowBase::WindowBase(WindowBaseOptions options) : options_(std::move(options)) {}
WindowBase::~WindowBase() = default;

tk::Level WindowBase::OnInit(tk::Window&) { return tk::Level::Benign; }
void WindowBase::OnKill(tk::Window&) {}

void WindowBase::SetHelpTopic(const std::string& topic) {
  if (topic.empty()) return;
  help_.SetTopic(topic);
  tk::ShowHelpTopic(help_.File(), topic);
}

tk::Level WindowBase::Init(tk::Window& w) {
  if (options_.error) {
    previousProcedure_ = options_.error->ProcedureName();
    options_.error->SetProcedureName(options_.procedure);
  }
  request_ = GlobalRequest();
  // Cleared once copied, so a window opened from this one does not pick up the same request.
  GlobalRequest() = 0;
  VCRRequest() = 0;
  int x = 0, y = 0, width = 0, height = 0;
  if (options_.settings && options_.settings->FetchPosition(options_.procedure, x, y, width, height)) {
    tk::Rect r = w.Position();
    // A stored width or height of 0 or less keeps the window's current size.
    w.SetPosition({x, y, width > 0 ? width : r.w, height > 0 ? height : r.h});
  }
  if (Glo().TOOLTIPTYPE == 2 && !w.IsWindowHidden()) {  // a hidden window shows no tips
    XTOOLTIP().Register(w.Handle());
    tk::ShowTooltips(w, 2, true);
    tooltips_ = true;
  }
  help_.Init(HelpFilePath());
  SetHelpTopic(options_.helpTopic);

  // Runs before the theme loop and the navigation, so both see the controls and exclusions the
  // window adds here.
  tk::Level level = OnInit(w);

  tk::Theme theme = tk::CurrentTheme();
  if (theme.active) {
    w.SetBackground(theme.windowColor);
    for (int ctl = w.FirstControl(); ctl != 0 && ctl <= w.LastControl(); ++ctl)
      if (w.Type(ctl) == tk::kCtlList) {
        w.List(ctl).SetLineHeight(theme.listLineHeight);
        w.SetColor(ctl, theme.listColor);
      }
  }
  highlight_.InitStandard();
  if (options_.keyNavigation) navigation_.Init(0);
  w.Alert(tk::kKeyAltAlone);
  w.Alert(kKeyShiftF10);
  w.Alert(kKeyCtrlShiftF10);
  return level;
}

void WindowBase::Kill(tk::Window& w) {
  OnKill(w);
  if (options_.settings) {
    tk::Rect r = w.Position();
    options_.settings->StorePosition(options_.procedure, r.x, r.y, r.w, r.h);
  }
  // Tests the flag and not the setting, so the release matches what Init registered even if the
  // setting has changed since.
  if (tooltips_) {
    XTOOLTIP().Unregister(w.Handle());
    tk::ShowTooltips(w, 2, false);
    tooltips_ = false;
  }
  help_.Kill();
  if (options_.error) options_.error->SetProcedureName(previousProcedure_);
}

// Alt alone stands for F10 on the first thread (its menu key); the other two are kept from
// the controls.
bool WindowBase::BaseKey(tk::Window& w) {
  if (w.EventNo() != tk::kEventAlertKey) return false;
  switch (w.KeyCode()) {
    case tk::kKeyAltAlone:
      if (tk::IsFirstThread()) w.PressKey(tk::kKeyF10);
      return true;
    case kKeyShiftF10:
    case kKeyCtrlShiftF10:
      return true;
    default:
      return false;
  }
}

tk::Level WindowBase::TakeEvent(tk::Window& w) {
  // The highlight comes first and sees the events that the navigation or BaseKey then consume.
  highlight_.TakeEvent();
  if (options_.keyNavigation && navigation_.TakeEvent()) return tk::Level::Notify;
  if (BaseKey(w)) return tk::Level::Notify;
  if (w.EventNo() == tk::kEventGainFocus)
    SetHelpTopic(options_.focusHelpTopic.empty() ? options_.helpTopic : options_.focusHelpTopic);
  return WindowManager::TakeEvent(w);
}

}  // namespace kv::scan
