#pragma once
// The message-box service that answers until the window toolkit installs its own: it records
// every box and beep and answers from a queue of scripted answers, else with the box's default
// button. Tests read and clear the record.
#include <deque>
#include <mutex>
#include <vector>

#include "common/msgbox.h"

namespace kv {

struct RecordedBox {
  MessageBoxSpec box;
  int answer = 0;
};

class KV_EXPORT MessageBoxRecorder final : public MessageBoxService {
 public:
  int Show(const MessageBoxSpec& box) override;
  void Beep() override;

  // The next boxes take these answers, in order.
  void QueueAnswer(int answer);
  std::vector<RecordedBox> Boxes() const;
  int Beeps() const;
  // Forgets the boxes, the beeps and the answers not yet used.
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedBox> boxes_;
  std::deque<int> answers_;
  int beeps_ = 0;
};

// The process's recording service (the one in use while no other is installed).
KV_EXPORT MessageBoxRecorder& MessageBoxRecord();

// The answer a box gives when nobody chooses: its default button, else its first button.
KV_EXPORT int DefaultAnswer(const MessageBoxSpec& box);

}  // namespace kv
