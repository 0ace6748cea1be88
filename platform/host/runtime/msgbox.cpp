// Message boxes: forwarded to the installed service, recorded while none is installed.
#include <atomic>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "platform/host/runtime/msgbox_recorder.h"

namespace kv {
namespace {

// Routes message boxes and beeps to one current service. Service picks the pointer set by
// SetMessageBoxService or, while that is null, the process-wide recorder, which keeps the box and
// answers from its queue or by DefaultAnswer. The MSG_ helpers and StopMessage fill a spec and go
// through ShowMessageBox. The pointer is not owned, so a service must outlive its use here.
std::atomic<MessageBoxService*> installed{nullptr};

MessageBoxService& Service() {
  // Acquire pairs with the release store in SetMessageBoxService, so a thread that sees the
  // pointer also sees what was written to the service before it was installed.
  MessageBoxService* service = installed.load(std::memory_order_acquire);
  return service ? *service : MessageBoxRecord();
}

}  // namespace

int DefaultAnswer(const MessageBoxSpec& box) {
  if (box.defaultButton != 0) return box.defaultButton;
  if (!box.customButtons.empty()) return 1;
  // Unsigned arithmetic makes ~mask + 1 the two's complement, which leaves the lowest set bit:
  // mask 6 (110) gives 2 (010).
  unsigned mask = static_cast<unsigned>(box.buttons);
  if (mask == 0) return kButtonOk;
  // Buttons are numbered in the order they stand: the lowest bit is the first one.
  return static_cast<int>(mask & (~mask + 1));
}

int MessageBoxRecorder::Show(const MessageBoxSpec& box) {
  std::lock_guard lock(mutex_);
  int answer = DefaultAnswer(box);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back({box, answer});
  return answer;
}

void MessageBoxRecorder::Beep() {
  std::lock_guard lock(mutex_);
  ++beeps_;
}

void MessageBoxRecorder::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<RecordedBox> MessageBoxRecorder::Boxes() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so the caller can read it while other threads add boxes.
  return boxes_;
}

int MessageBoxRecorder::Beeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}

void MessageBoxRecorder::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  answers_.clear();
  beeps_ = 0;
}

MessageBoxRecorder& MessageBoxRecord() {
  static MessageBoxRecorder recorder;
  return recorder;
}

void SetMessageBoxService(MessageBoxService* service) {
  installed.store(service, std::memory_order_release);
}

int ShowMessageBox(const MessageBoxSpec& box) { return Service().Show(box); }

void MessageBeep() { Service().Beep(); }

int MSG_OSTRZEZENIE(std::string_view text) {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = std::string(text);
  box.icon = MsgIcon::Exclamation;
  box.buttons = kButtonOk;
  box.defaultButton = kButtonOk;
  return ShowMessageBox(box);
}

int MSG_PYTANIE(std::string_view text) {
  MessageBoxSpec box;
  box.title = kQuestionTitle;
  box.text = std::string(text);
  box.icon = MsgIcon::Question;
  box.buttons = kButtonYes | kButtonNo;
  // With the recorder in use and its queue empty, this default makes the question answer Yes.
  box.defaultButton = kButtonYes;
  int answer = ShowMessageBox(box);
  // A box closed without Yes counts as No.
  return answer == kButtonYes ? kButtonYes : kButtonNo;
}

void StopMessage(std::string_view text) {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = std::string(text);
  box.icon = MsgIcon::Hand;
  box.buttons = kButtonOk;
  box.defaultButton = kButtonOk;
  ShowMessageBox(box);
}

}  // namespace kv
