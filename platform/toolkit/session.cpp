// The toolkit session: the message-box service it installs, the agent's script and the records.
#include <stdexcept>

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

void Install(bool on) {
#if KV_TK_HAVE_RUNTIME
  kv::SetMessageBoxService(on ? &Boxes() : nullptr);
#else
  (void)on;
  (void)Boxes();
#endif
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
void Session::OnFailure(std::function<void(const std::string&)> handler) {
  detail::Runtime::Get().agent().OnFailure(std::move(handler));
}
void Session::SetTranscript(std::function<void(const std::string&)> sink) {
  detail::Runtime::Get().agent().SetTranscript(std::move(sink));
}
std::vector<std::string> Session::Failures() const { return detail::Runtime::Get().agent().Failures(); }
bool Session::ScriptDone() const { return detail::Runtime::Get().agent().Done(); }
std::vector<BoxRecord> Session::Boxes() const { return detail::Runtime::Get().recorder().Boxes(); }
int Session::Beeps() const { return detail::Runtime::Get().recorder().Beeps(); }
std::vector<HelpRecord> Session::HelpTopics() const { return detail::Runtime::Get().recorder().HelpTopics(); }
std::vector<TooltipRecord> Session::Tooltips() const { return detail::Runtime::Get().recorder().Tooltips(); }
void Session::ClearRecords() { detail::Runtime::Get().recorder().Clear(); }

}  // namespace kv::tk
