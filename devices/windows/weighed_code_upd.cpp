/*
 * Edits one definition as a prefix and a mask and returns them joined as a single text.
 * KonfKodKreskowyWagowy_Upd runs the form until it closes; OnInit splits the given structure into
 * the two fields, and Structure joins them again for the read-only display and for the answer.
 */
#include "devices/windows/weighed_code_upd.h"

#include <cstdio>
#include <string>

#include "common/text.h"
#include "devices/module/kvscan_main.h"
#include "devices/windows/windowbase.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "KonfKodKreskowyWagowy_Upd";
constexpr int64_t kDefaultPrefix = 27;
constexpr const char* kDefaultMask = "TTTTVWWWWWK";

// The prefix of a structure, read as a number: its leading digits, 0 when there are none.
int64_t PrefixNumber(std::string_view structure) {
  int64_t value = 0;
  // Looks at two characters at most and stops at the first that is no digit: "27TTTT" gives 2,
  // then 2 * 10 + 7 = 27, while "5TTTT" gives 5.
  for (char c : structure.substr(0, 2)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

class UpdateForm : public WindowBase {
 public:
  UpdateForm(std::string_view structure, int32_t mode)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_czytniki.htm",
                    .error = CurrentErrorObject(),
                    .settings = CurrentSettingsObject()}),
        structure_(structure),
        mode_(mode) {}

  void Build(Window& w) {
    w.AddPrompt({8, 8, 50, 10}, "Struktura");
    shown_ = w.Add({.type = tk::kCtlEntry, .rect = {60, 6, 90, 12}, .name = "STRUKTURA",
                    .picture = tk::Picture::Text(20), .readOnly = true, .skip = true});
    w.AddPrompt({8, 24, 50, 10}, "Prefiks");
    prefix_ = w.AddEntry({60, 22, 20, 12}, "PREFIKS", tk::Picture::Number(2, 0, false));
    w.AddPrompt({8, 40, 50, 10}, "Maska");
    mask_ = w.AddDropList({60, 38, 90, 12}, kWeighedCodeMasks, "MASKA");
    w.AddString({42, 61, 20, 10}, "F10");
    save_ = w.AddButton({64, 58, 44, 14}, "Zapisz", tk::kKeyF10);
    w.AddString({112, 61, 16, 10}, "Esc");
    cancel_ = w.AddButton({130, 58, 44, 14}, "Anuluj", tk::kKeyEsc);
  }

  Level OnInit(Window& w) override {
    const bool given = !structure_.empty();
    w.SetLong(prefix_, static_cast<int32_t>(given ? PrefixNumber(structure_) : kDefaultPrefix));
    // The size test matters because substr(2) throws on a text shorter than two characters. The
    // cut at 11 is the length of each mask in the list, so "27TTTTVWWWWWK" leaves "TTTTVWWWWWK".
    w.SetText(mask_, given ? CutUtf8(structure_.size() > 2 ? structure_.substr(2) : std::string(), 11) : kDefaultMask);
    if (mode_ == kChangeDefinition) w.Disable(prefix_);
    // Comes after both fields are set, since the display is computed from them.
    ShowStructure(w);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == prefix_ || field == mask_) {
      ShowStructure(w);
    } else if (field == save_) {
      // The answer is set here alone, so closing the form in another way returns the empty text
      // that callers take as a cancel.
      answer_ = Structure(w);
      w.Close();
    } else if (field == cancel_) {
      w.Close();
    }
    return Level::Benign;
  }

  const std::string& Answer() const { return answer_; }

 private:
  std::string Structure(Window& w) const {
    return WeighedCodeStructure(w.Long(prefix_), w.Text(mask_));
  }
  void ShowStructure(Window& w) { w.SetText(shown_, Structure(w)); }

  std::string structure_;
  int32_t mode_;
  std::string answer_;
  int shown_ = 0, prefix_ = 0, mask_ = 0, save_ = 0, cancel_ = 0;
};

}  // namespace

std::string WeighedCodeStructure(int64_t prefix, std::string_view mask) {
  char digits[24];
  // Two digits are a minimum width: 5 becomes "05", and with the first mask the result is
  // "05TTTTVWWWWWK", 13 characters. The longest 64-bit number takes 20 characters with its sign,
  // so the buffer holds it and the closing zero.
  std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(prefix));
  return CutUtf8(std::string(digits) + std::string(mask), 20);
}

std::string KonfKodKreskowyWagowy_Upd(std::string_view structure, int32_t mode) {
  Window w(kProcedure, "Aktualizacja rekordu", {0, 0, 180, 78});
  UpdateForm form(structure, mode);
  form.Build(w);
  w.Run(form);
  return form.Answer();
}

}  // namespace kv::scan
