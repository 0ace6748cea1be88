#include "fiscal/windows/dlg_endbill.h"

#include <optional>

#include "common/krvrun.h"
#include "devices/windows/windowbase.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/due.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "XDlgFPrnEndBill";
const tk::Picture kAmount = tk::Picture::Number(15, 2);

struct Parameters {
  Decimal due;
  int32_t advanceMode = 0;
  int32_t givenDue = 0;
  int32_t invoiceMode = 0;
};

class EndBillDlg : public scan::WindowBase {
 public:
  explicit EndBillDlg(const Parameters& p)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                    .focusHelpTopic = "han_det.htm",
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        p_(p),
        due_(p.due) {}

  void Build(Window& w) {
    w.AddGroup({4, 2, 172, 62}, "");
    w.AddPrompt({12, 12, 60, 10}, "Należność");
    dueField_ = w.Add({.type = tk::kCtlEntry, .rect = {80, 12, 88, 10}, .name = "NALEZNOSC", .picture = kAmount,
                      .readOnly = true, .skip = true});
    w.AddPrompt({12, 28, 60, 10}, "Wpłata");
    paidField_ = w.AddEntry({80, 28, 88, 10}, "WPLATA", kAmount);
    w.AddPrompt({12, 44, 60, 10}, "Reszta");
    changeField_ = w.Add({.type = tk::kCtlEntry, .rect = {80, 44, 88, 10}, .name = "RESZTA", .picture = kAmount,
                         .readOnly = true, .skip = true});
    w.AddGroup({4, 66, 172, 26}, "");
    w.AddString({10, 75, 16, 10}, "F10");
    accept_ = w.AddButton({28, 72, 72, 16}, p_.invoiceMode == 1 ? "Zatwierdź fakturę" : "Zatwierdź paragon",
                          tk::kKeyF10);
    w.AddString({106, 75, 16, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {124, 72, 48, 16}, .text = "Anuluj", .key = tk::kKeyEsc, .closes = true});
  }

  Level OnInit(Window& w) override {
    const receipt::SalesDocument doc = receipt::CurrentDocument();
    const std::optional<Decimal> due = receipt::PaymentDue(doc, due_, p_.advanceMode != 0, p_.givenDue == 1);
    if (!due) return Level::Fatal;
    due_ = due->Round(2);
    w.SetNumber(dueField_, due_);
    w.SetNumber(paidField_, due_);
    w.SetNumber(changeField_, Decimal());
    if (!(doc.PaymentForm() == "gotówka" && doc.dueDate == doc.issueDate &&
          POBIERZPARAMKONF("RozDokGot", "s") == "automatycznie"))
      w.Disable(paidField_);
    if (p_.invoiceMode == 1) w.SetTitle(kEndBillInvoiceTitle);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    if (w.Field() == paidField_) return PaidAccepted(w);
    if (w.Field() == accept_) return AcceptPressed(w);
    return Level::Benign;
  }

  bool Accepted() const { return accepted_; }
  Decimal Due() const { return due_; }
  Decimal Paid() const { return paid_; }
  Decimal Change() const { return change_; }

 private:
  // The change of the amount paid; nullopt (told) when it is beyond range.
  std::optional<Decimal> ChangeOf(Window& w, Decimal paid) {
    std::optional<Decimal> change;
    if (!receipt::WithinAmountRange([&] { change = paid - due_; return true; })) w.Select(paidField_);
    return change;
  }

  Level PaidAccepted(Window& w) {
    const Decimal paid = w.Number(paidField_);
    if (paid < due_) {
      MSG_OSTRZEZENIE(kEndBillAmountTooLow);
      w.Select(paidField_);
      return Level::Notify;
    }
    const std::optional<Decimal> change = ChangeOf(w, paid);
    if (!change) return Level::Notify;
    w.SetNumber(changeField_, *change);
    w.Redraw();
    return Level::Benign;
  }

  Level AcceptPressed(Window& w) {
    // F10 pressed in WPLATA completes the entry first: a short amount has had the entry's
    // warning by then, and gets the button's as well.
    const Decimal paid = w.Number(paidField_);
    if (paid < due_) {
      MSG_OSTRZEZENIE(kEndBillAmountTooLowOnAccept);
      w.Select(paidField_);
      return Level::Notify;
    }
    const std::optional<Decimal> change = ChangeOf(w, paid);
    if (!change) return Level::Notify;
    paid_ = paid;
    change_ = *change;
    w.SetNumber(changeField_, change_);
    accepted_ = true;
    return Level::Fatal;
  }

  Parameters p_;
  Decimal due_;
  Decimal paid_;
  Decimal change_;
  bool accepted_ = false;
  int dueField_ = 0, paidField_ = 0, changeField_ = 0, accept_ = 0;
};

}  // namespace

uint8_t XDlgFPrnEndBill(double& due, double& paid, double& change, int32_t advanceMode, int32_t givenDue,
                        int32_t invoiceMode) {
  std::optional<Decimal> given;
  if (!receipt::WithinAmountRange([&] { given = Decimal::FromDouble(due).Round(2); return true; })) return 0;
  Parameters p{*given, advanceMode, givenDue, invoiceMode};
  Window w(kProcedure, kEndBillTitle, {0, 0, 180, 96});
  EndBillDlg dlg(p);
  dlg.Build(w);
  w.Run(dlg);
  due = dlg.Due().ToDouble();
  if (!dlg.Accepted()) return 0;
  paid = dlg.Paid().ToDouble();
  change = dlg.Change().ToDouble();
  return 1;
}

}  // namespace kv
