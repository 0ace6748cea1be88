#include "fiscal/windows/dlg_celtoendbill.h"

#include "common/krvrun.h"
#include "fiscal/windows/payment_dialog.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "DlgCELTOEndBill";

class CeltoEndBillDlg : public PaymentDialog {
 public:
  explicit CeltoEndBillDlg(FPrnClass& device) : PaymentDialog(kProcedure, device, pay::Dialog::Terminal) {}

  void Build(Window& w) {
    w.AddGroup({4, 2, 200, 70}, "");
    AddAmounts(w);
    cardPrompt_ = w.AddPrompt({12, 54, 70, 10}, "Płatność kartą");
    card_ = w.AddEntry({86, 54, 80, 10}, "KARTA", kPaymentAmount);
    const int forms = w.AddGroup({4, 74, 200, 30}, "");
    w.AddPrompt({12, 80, 70, 10}, "Forma płatności", forms);
    form_ = w.AddDropList({86, 80, 100, 10}, "", "DOKH:FORMA_PLATNOSCI", forms);
    w.AddPrompt({12, 92, 90, 10}, "Termin płatności (dni)", forms);
    term_ = w.AddEntry({106, 92, 30, 10}, "TERMIN_PLATNOSCI", tk::Picture::Number(5, 0, false), forms);
    AddKeys(w, {4, 106, 200, 24});
  }

 protected:
  Level TakeAccepted(Window& w) override {
    if (TakeCommon(w)) return Level::Benign;
    if (w.Field() == accept_) return AcceptPressed(w);
    return Level::Benign;
  }

 private:
  // A card payment is authorized first: an authorized one shows that it was and goes on.
  Level AcceptPressed(Window& w) {
    if (pay::IsTerminalCardForm(model_.form())) {
      bool authorized = false;
      Run(w, [&] {
        pay::Answer a = Authorize(w);
        authorized = model_.cardState() == 2;
        return a;
      });
      if (!authorized) {
        Show(w, {pay::BoxKind::Warning, pay::kNotAuthorized, pay::Control::Cash});
        return Level::Notify;
      }
    }
    return Accept(w);
  }
};

}  // namespace

uint8_t DlgCELTOEndBill(FPrnClass& device, double& due, double& paid, double& change, double& card) {
  Window w(kProcedure, kPaymentTitle, {0, 0, 208, 134});
  CeltoEndBillDlg dlg(device);
  dlg.Build(w);
  card = 0;
  w.Run(dlg);
  due = dlg.Model().due().ToDouble();
  if (!dlg.Accepted()) return 0;
  const pay::Settlement& s = dlg.Result();
  paid = s.paid.ToDouble();
  change = s.change.ToDouble();
  card = s.card.ToDouble();
  return 1;
}

}  // namespace kv
