#include "fiscal/windows/payment_dialog.h"

#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"

namespace kv {

using tk::Level;
using tk::Window;

namespace {

// The window's own message: titled as the host's warnings, OK alone.
void ShowMessage(const std::string& text) {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = text;
  box.buttons = kButtonOk;
  tk::MessageBox(box);
}

// The window's own question, with the warning icon; true for Yes.
bool AskYesNo(const std::string& text) {
  MessageBoxSpec box;
  box.title = kPaymentQuestionTitle;
  box.text = text;
  box.icon = MsgIcon::Exclamation;
  box.buttons = kButtonYes | kButtonNo;
  box.defaultButton = kButtonNo;
  return tk::MessageBox(box) == kButtonYes;
}

}  // namespace

pay::DocumentFields CurrentPaymentDocument() {
  const receipt::SalesDocument doc = receipt::CurrentDocument();
  const RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  pay::DocumentFields f;
  f.id = doc.id;
  f.typeId = doc.typeId;
  f.registerId = static_cast<int32_t>(r.GetLong("ID_REJESTRU"));
  f.issueDate = doc.issueDate;
  f.dueDate = doc.dueDate;
  f.contractor = doc.contractor;
  f.payer = r.GetReal("ID_PLATNIKA");
  f.form = doc.PaymentForm();
  f.gross = doc.gross;
  f.cashPaid = doc.cashPaid;
  return f;
}

PaymentDialog::PaymentDialog(std::string procedure, FPrnClass& device, pay::Dialog dialog)
    : WindowBase({.procedure = std::move(procedure),
                  .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                  .focusHelpTopic = "han_det.htm",
                  .error = FPrnCurrentError(),
                  .settings = FPrnCurrentSettings()}),
      device_(device),
      model_(dialog, CurrentPaymentDocument()) {}

void PaymentDialog::AddAmounts(Window& w) {
  w.AddPrompt({12, 12, 70, 10}, "Należność");
  due_ = w.Add({.type = tk::kCtlEntry, .rect = {86, 12, 80, 10}, .name = "DOKH:WARTOSC_BRUTTO",
                .picture = kPaymentAmount, .readOnly = true, .skip = true});
  w.AddPrompt({12, 26, 70, 10}, "Wpłata - gotówka");
  cash_ = w.AddEntry({86, 26, 80, 10}, "WPLATA", kPaymentAmount);
  w.AddPrompt({12, 40, 70, 10}, "Reszta");
  change_ = w.Add({.type = tk::kCtlEntry, .rect = {86, 40, 80, 10}, .name = "RESZTA", .picture = kPaymentAmount,
                   .readOnly = true, .skip = true});
}

void PaymentDialog::AddKeys(Window& w, tk::Rect g) {
  const int keys = w.AddGroup(g, "");
  const int y = g.y + 4, hint = g.y + 8, third = g.w / 3;
  authorizeHint_ = w.Add({.type = tk::kCtlString, .rect = {g.x + 4, hint, 24, 10}, .text = "Ctrl+A", .parent = keys,
                          .hidden = true});
  w.AddString({g.x + third + 4, hint, 16, 10}, "F10", keys);
  w.AddString({g.x + 2 * third + 8, hint, 16, 10}, "Esc", keys);
  authorize_ = w.Add({.type = tk::kCtlButton, .rect = {g.x + 8, y, third - 12, 16}, .text = "Autoryzacja",
                      .parent = keys, .key = tk::CtrlKey('A'), .hidden = true});
  accept_ = w.AddButton({g.x + third + 22, y, third - 20, 16}, "Zatwierdź paragon", tk::kKeyF10, keys);
  cancel_ = w.Add({.type = tk::kCtlButton, .rect = {g.x + 2 * third + 26, y, third - 30, 16}, .text = "Anuluj",
                   .parent = keys, .key = tk::kKeyEsc, .closes = true});
}

Level PaymentDialog::OnInit(Window& w) {
  bool opened = receipt::WithinAmountRange([&] {
    model_.Open();
    return true;
  });
  if (!opened) return Level::Fatal;
  w.SetItems(form_, model_.formItems());
  WriteDocument(false);
  Show(w, {pay::BoxKind::None, {}, model_.openingFocus()});
  return Level::Benign;
}

int PaymentDialog::Control(pay::Control c) const {
  switch (c) {
    case pay::Control::Cash: return cash_;
    case pay::Control::Card: return card_;
    case pay::Control::Form: return form_;
    case pay::Control::Term: return term_;
    case pay::Control::Accept: return accept_;
    default: return 0;
  }
}

void PaymentDialog::Show(Window& w, const pay::Answer& answer) {
  w.SetNumber(due_, model_.due());
  w.SetNumber(cash_, model_.cash());
  w.SetNumber(change_, model_.change());
  w.SetNumber(card_, model_.card());
  w.SetText(form_, model_.form());
  w.SetNumber(term_, Decimal(model_.termDays()));
  w.SetText(cardPrompt_, model_.cardPrompt());
  for (int ctl : {card_, cardPrompt_, authorize_}) {
    if (model_.cardState() == 0) w.Disable(ctl);
    else w.Enable(ctl);
  }
  for (int ctl : {form_, cash_}) {
    if (model_.paymentLocked()) w.Disable(ctl);
    else w.Enable(ctl);
  }
  if (model_.paymentLocked()) w.Disable(card_);
  ShowExtra(w);
  switch (answer.box) {
    case pay::BoxKind::Warning: MSG_OSTRZEZENIE(answer.text); break;
    case pay::BoxKind::Message:
      ShowMessage(answer.text);
      break;
    default: break;
  }
  if (int ctl = Control(answer.focus); ctl != 0 && w.IsEnabled(ctl)) w.Select(ctl);
  w.Redraw();
}

void PaymentDialog::Run(Window& w, const std::function<pay::Answer()>& event) {
  pay::Answer answer;
  // An event refused half way leaves the payment as it was before it.
  const pay::PaymentModel before = model_;
  if (!receipt::WithinAmountRange([&] {
        answer = event();
        return true;
      })) {
    model_ = before;
    Show(w);
    return;
  }
  WriteDocument(false);
  Show(w, answer);
}

std::optional<Decimal> PaymentDialog::Amount(Window& w, int ctl) {
  const std::string text = Trim(w.Text(ctl));
  if (text.empty()) return Decimal();
  std::optional<Decimal> amount = Decimal::Parse(text);
  if (!amount) {
    MSG_OSTRZEZENIE(receipt::kAmountOutOfRangeText);
    w.Select(ctl);
  }
  return amount;
}

pay::Answer PaymentDialog::Authorize(Window& w) {
  Decimal amount;
  pay::Answer start = model_.BeginAuthorization(amount);
  if (!start.authorize) return start;
  FPRN_PRINTOUT printout{};
  printout.NTYPE = FPrnPrintoutKind::kCardConfirmation;
  printout.NAMOUNT = amount.ToDouble();
  bool accepted = FPrnDoPrintout(device_, printout) == 1;
  if (!accepted) {
    accepted = AskYesNo(pay::kAuthorizationFailed);
  }
  (void)w;
  return model_.AuthorizationDone(accepted);
}

Level PaymentDialog::Accept(Window& w) {
  pay::Answer answer;
  const bool done = receipt::WithinAmountRange([&] {
    answer = model_.Accept(result_);
    return true;
  });
  if (!done || !answer.ok()) {
    Show(w, answer);
    return Level::Notify;
  }
  WriteDocument(true);
  accepted_ = true;
  return Level::Fatal;
}

bool PaymentDialog::TakeCommon(Window& w) {
  const int f = w.Field();
  if (f == form_) {
    Run(w, [&] { return model_.FormAccepted(w.Text(form_)); });
  } else if (f == term_) {
    Run(w, [&] { return model_.TermAccepted(w.Long(term_)); });
  } else if (f == cash_ || f == card_) {
    // An amount beyond range is refused and the entry shows the amount it had.
    const std::optional<Decimal> amount = Amount(w, f);
    if (!amount) Show(w);
    else if (f == cash_) Run(w, [&] { return model_.CashAccepted(*amount); });
    else Run(w, [&] { return model_.CardAccepted(*amount); });
  } else if (f == authorize_) {
    Run(w, [&] { return Authorize(w); });
  } else {
    return false;
  }
  return true;
}

// "Anuluj", Esc and the close box alike: none of them passes the guard.
Level PaymentDialog::TakeCloseEvent(Window& w) {
  pay::Answer answer;
  switch (model_.Cancel(answer)) {
    case pay::PaymentModel::CancelStep::Refuse:
      Show(w, answer);
      return Level::Notify;
    case pay::PaymentModel::CancelStep::Ask: {
      if (!AskYesNo(answer.text)) return Level::Notify;
      break;
    }
    case pay::PaymentModel::CancelStep::Close: break;
  }
  model_.Cancelled();
  return Level::Benign;
}

void PaymentDialog::WriteDocument(bool withCashPaid) {
  RecordBuffer& r = DOKUMENT_HANDLOWY().Record();
  const pay::DocumentFields& d = model_.document();
  r.Set("FORMA_PLATNOSCI", d.form);
  r.SetDate("TERMIN_PLAT", d.dueDate);
  r.SetReal("ID_PLATNIKA", d.payer);
  if (withCashPaid) r.SetReal("ZAPLACONO_GOTOWKA", d.cashPaid.ToDouble());
}

}  // namespace kv
