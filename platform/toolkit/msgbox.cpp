// Message boxes and the small question windows of the toolkit, built as ordinary windows so
// that they run in the same modal loop (and the same script) as every other window.
#include <algorithm>

#include "platform/toolkit/model.h"
#include "platform/toolkit/runtime.h"

namespace kv::tk {
namespace {

// Builds message boxes, a delete confirmation and a password question as ordinary windows, and
// turns the way each one closed into a return value. MessageBox works out the buttons and the
// answer for closing without one, sizes the window to its text, and runs it with a manager that
// maps the pressed control to an answer. The managers end the loop by returning Fatal from
// TakeAccepted, and their result is read after Run returns. Finished message boxes are also handed
// to the runtime's recorder.
struct BoxButton {
  std::string caption;
  int answer;
};

// Standard buttons in the order they stand in a box.
constexpr std::pair<int, const char*> kStandardButtons[] = {
    {kButtonAbort, "Przerwij"}, {kButtonRetry, "Ponów"}, {kButtonIgnore, "Ignoruj"}, {kButtonYes, "Tak"},
    {kButtonNo, "Nie"},         {kButtonOk, "OK"},       {kButtonCancel, "Anuluj"},  {kButtonHelp, "Pomoc"},
};

std::vector<BoxButton> Buttons(const kv::MessageBoxSpec& box) {
  std::vector<BoxButton> out;
  if (!box.customButtons.empty()) {
    auto captions = detail::SplitItems(box.customButtons);
    // Custom buttons replace the standard ones and answer with their position from 1, so three
    // captions give 1, 2 and 3.
    for (size_t i = 0; i < captions.size(); ++i) out.push_back({captions[i], static_cast<int>(i) + 1});
  } else {
    for (auto [mask, caption] : kStandardButtons)
      if (box.buttons & mask) out.push_back({caption, mask});
  }
  // The list is never empty, which EscapeAnswer relies on when it takes the first or last button.
  if (out.empty()) out.push_back({"OK", kButtonOk});
  return out;
}

// What closing the box without a button answers: Cancel, else No, else Abort, else OK; with
// buttons of its own, the last of them.
int EscapeAnswer(const kv::MessageBoxSpec& box, const std::vector<BoxButton>& buttons) {
  if (!box.customButtons.empty()) return buttons.back().answer;
  for (int mask : {kButtonCancel, kButtonNo, kButtonAbort, kButtonOk})
    for (const auto& b : buttons)
      if (b.answer == mask) return mask;
  // Reached when none of the four is present: a box with just Retry and Ignore answers Retry.
  return buttons.front().answer;
}

const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return "information";
    case MsgIcon::Exclamation: return "exclamation";
    case MsgIcon::Question: return "question";
    case MsgIcon::Hand: return "hand";
    case MsgIcon::Asterisk: return "asterisk";
    case MsgIcon::None: break;
  }
  return "";
}

class BoxManager : public WindowManager {
 public:
  // The answer starts as the escape one, so closing the box without a button needs no handling of
  // its own.
  BoxManager(std::vector<std::pair<int, int>> answers, int escape) : answers_(std::move(answers)), answer_(escape) {}
  Level TakeAccepted(Window& w) override {
    for (auto [ctl, answer] : answers_)
      if (ctl == w.Field()) {
        answer_ = answer;
        // Fatal makes the loop close the box at once, with no close event.
        return Level::Fatal;
      }
    return Level::Benign;
  }
  int answer() const { return answer_; }

 private:
  std::vector<std::pair<int, int>> answers_;
  int answer_;
};

}  // namespace

int MessageBox(const kv::MessageBoxSpec& box) {
  auto buttons = Buttons(box);
  int escape = EscapeAnswer(box, buttons);
  auto lines = detail::SplitItems(box.text);
  // A text ending in the separator gets a blank line below it.
  if (!box.text.empty() && box.text.back() == '|') lines.emplace_back();
  if (lines.empty()) lines.emplace_back();

  const int left = box.icon == MsgIcon::None ? 8 : 60;
  size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, detail::Utf8Length(l));
  int buttonsWidth = static_cast<int>(buttons.size()) * 48;
  // Four units a character and 48 a button slot. With an icon, 40 characters and two buttons, the
  // text needs 60 + 160 + 12 = 232 and the buttons 96 + 16 = 112, so the width is 232.
  int width = std::max({120, left + static_cast<int>(longest) * 4 + 12, buttonsWidth + 16});
  int textBottom = 8 + static_cast<int>(lines.size()) * 8;
  int height = textBottom + 30;

  Window w("MessageBox", box.title, {0, 0, width, height});
  if (box.icon != MsgIcon::None) w.Add({.type = kCtlImage, .rect = {4, 8, 52, 16}, .icon = IconName(box.icon)});
  for (size_t i = 0; i < lines.size(); ++i)
    w.AddString({left, 8 + static_cast<int>(i) * 8, static_cast<int>(detail::Utf8Length(lines[i])) * 4, 8}, lines[i]);

  std::vector<std::pair<int, int>> answers;
  // A slot is a 40-wide button and a gap of 8, half of it on each side. At width 232 two buttons
  // start at 72 and 120, leaving 72 free at both ends.
  int x = (width - buttonsWidth) / 2 + 4;
  int focus = 0;
  for (const auto& b : buttons) {
    int ctl = w.AddButton({x, textBottom + 10, 40, 14}, b.caption, b.answer == escape ? kKeyEsc : 0);
    answers.emplace_back(ctl, b.answer);
    // The first button takes the focus provisionally and keeps it unless a later one is the
    // default.
    if (b.answer == box.defaultButton || focus == 0) focus = ctl;
    x += 48;
  }
  if (focus) w.Select(focus);

  BoxManager manager(answers, escape);
  w.Run(manager);
  // The box is already off the stack, so this asks about the windows below it. If they are being
  // closed, or the agent failed, a button pressed meanwhile does not count.
  int answer = detail::Runtime::Get().agent().Failed() || detail::StackAbandoned() ? escape : manager.answer();

  BoxRecord rec{box.title, box.text, box.icon, {}, answer};
  for (const auto& b : buttons) rec.buttons.push_back(b.caption);
  detail::Runtime::Get().recorder().Box(std::move(rec));
  return answer;
}

bool ConfirmDelete() {
  kv::MessageBoxSpec box;
  box.title = "Usuwanie wiersza";
  box.text = "Czy na pewno usunąć wybrany wiersz?";
  box.icon = MsgIcon::Question;
  box.buttons = kButtonYes | kButtonNo;
  box.defaultButton = kButtonNo;
  // No has the focus and is also the escape answer, so only an explicit Yes confirms.
  return MessageBox(box) == kButtonYes;
}

namespace {

class PasswordManager : public WindowManager {
 public:
  PasswordManager(int entry, int ok) : entry_(entry), ok_(ok) {}
  Level TakeAccepted(Window& w) override {
    if (w.Field() == ok_) {
      // Set only by OK, so an empty password that was entered differs from a cancelled question,
      // which returns no value.
      password_ = w.Text(entry_);
      return Level::Fatal;
    }
    return Level::Benign;
  }
  std::optional<std::string> password_;

 private:
  int entry_, ok_;
};

}  // namespace

std::optional<std::string> AskFunctionPassword(std::string_view function) {
  Window w("AskFunctionPassword", "Korvel: Hasło funkcji", {0, 0, 180, 60});
  w.AddPrompt({8, 8, 160, 8}, "Hasło funkcji " + std::string(function) + ":");
  int entry = w.Add({.type = kCtlEntry, .rect = {8, 20, 160, 10}, .name = "HASLO", .password = true});
  int ok = w.Add({.type = kCtlButton, .rect = {40, 38, 40, 14}, .text = "OK", .isDefault = true});
  // Needs no code in the manager: accepting it is benign there, and `closes` makes the loop raise
  // the close event.
  w.Add({.type = kCtlButton, .rect = {96, 38, 40, 14}, .text = "Anuluj", .key = kKeyEsc, .closes = true});
  w.Select(entry);
  PasswordManager manager(entry, ok);
  w.Run(manager);
  return manager.password_;
}

}  // namespace kv::tk
