/*
 * Words the refusal of a zero unit factor and shows database errors and yes/no questions in boxes.
 * AskYesNo is true only for answer 1, "Tak"; a different answer counts as no.
 */
#include "fiscal/receipts/messages.h"

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/text.h"

namespace kv::receipt {

std::string ZeroUnitFactorText(std::string_view articleName) {
  return "Pozycja \"" + Trim(articleName) +
         "\" ma przelicznik jednostki równy zero - brak możliwości fiskalizacji dokumentu!";
}

void ShowDatabaseError() { MSG_OSTRZEZENIE(FileError()); }

bool AskYesNo(std::string_view text) {
  MessageBoxSpec box;
  box.title = kQuestionTitle;
  box.text = std::string(text);
  box.icon = MsgIcon::Question;
  box.customButtons = "Tak|Nie";
  box.defaultButton = 2;
  return ShowMessageBox(box) == 1;
}

}  // namespace kv::receipt
