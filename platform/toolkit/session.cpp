// The toolkit session: the message-box service it installs, the agent's script and the records.
#include <stdexcept>

#include "common/krvrun.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk {
namespace {

// kv::ShowMessageBox and kv::MessageBeep end here while a session runs.
class ToolkitBoxes : public kv::MessageBoxService {
 public:
  int Show(const kv::MessageBoxSpec& box) override { return MessageBox(box); }
  void Beep() override { detail::Runtime::Get().recorder().Beep(); }
};

ToolkitBoxes& Boxes() {
  static ToolkitBoxes boxes;
  return boxes;
}

// The host's standard list icons go to the first four items of a list's popup menu.
void ApplyBrowserIcons(kv::PopupMenu* popup, const std::array<std::string, 4>& icons) {
  if (!popup) return;
  for (int i = 0; i < 4; ++i) popup->SetIcon(i + 1, icons[static_cast<size_t>(i)]);
}

// The runtime's boxes, function-password question and list icons are the toolkit's while a
// session runs.
void Install(bool on) {
  kv::SetMessageBoxService(on ? &Boxes() : nullptr);
  kv::SetFunctionPasswordAsker(on ? kv::FunctionPasswordAsker(AskFunctionPassword) : nullptr);
  kv::SetBrowserIconsApplier(on ? kv::BrowserIconsApplier(ApplyBrowserIcons) : nullptr);
}

}  // namespace

Session::Session() {
  auto& rt = detail::Runtime::Get();
  if (rt.sessionOpen.exchange(true)) throw std::logic_error("a toolkit session is already running");
  rt.agent().Reset();
  rt.recorder().Clear();
  Install(true);
}

Session::Session(Script script) : Session() { Add(std::move(script)); }

Session::~Session() {
  auto& rt = detail::Runtime::Get();
  Install(false);
  rt.agent().Reset();
  rt.sessionOpen = false;
}

void Session::Add(Script script) { detail::Runtime::Get().agent().Add(std::move(script)); }
void Session::Add(std::string_view scriptText) { Add(Script::Parse(scriptText)); }
void Session::SetIdleLimit(std::chrono::milliseconds limit) { detail::Runtime::Get().agent().SetIdleLimit(limit); }
void Session::SetAnswersUnscriptedBoxes(bool on) { detail::Runtime::Get().agent().SetAnswersUnscriptedBoxes(on); }
void Session::OnFailure(std::function<void(const std::string&)> handler) {
  detail::Runtime::Get().agent().OnFailure(std::move(handler));
}
void Session::SetTranscript(std::function<void(const std::string&)> sink) {
  detail::Runtime::Get().agent().SetTranscript(std::move(sink));
}
std::vector<std::string> Session::Failures() const { return detail::Runtime::Get().agent().Failures(); }
bool Session::ScriptDone() const { return detail::Runtime::Get().agent().Done(); }
int Session::OpenWindows() const { return detail::Runtime::Get().OpenWindows(); }
std::vector<BoxRecord> Session::Boxes() const { return detail::Runtime::Get().recorder().Boxes(); }
int Session::Beeps() const { return detail::Runtime::Get().recorder().Beeps(); }
std::vector<HelpRecord> Session::HelpTopics() const { return detail::Runtime::Get().recorder().HelpTopics(); }
std::vector<TooltipRecord> Session::Tooltips() const { return detail::Runtime::Get().recorder().Tooltips(); }
void Session::ClearRecords() { detail::Runtime::Get().recorder().Clear(); }

}  // namespace kv::tk
