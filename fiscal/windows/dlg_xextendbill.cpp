#include "fiscal/windows/dlg_xextendbill.h"

#include "common/krvrun.h"
#include "common/text.h"
#include "fiscal/windows/currency_payments.h"
#include "fiscal/windows/payment_dialog.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "DlgFPrnXExtEndBill";

class ExtEndBillDlg : public PaymentDialog {
 public:
  explicit ExtEndBillDlg(FPrnClass& device) : PaymentDialog(kProcedure, device, pay::Dialog::Extended) {}

  void Build(Window& w) {
    w.AddGroup({4, 2, 252, 96}, "");
    AddAmounts(w);
    plnChange_ = w.Add({.type = tk::kCtlString, .rect = {170, 40, 16, 10}, .text = "PLN", .hidden = true});
    card_ = w.AddEntry({86, 54, 80, 10}, "KARTA", kPaymentAmount);
    currency_ = w.AddDropList({190, 26, 56, 10}, "", "WALUTA");
    otherCash_ = w.AddButton({190, 40, 56, 12}, "Inne - gotówka");
    info_ = w.Add({.type = tk::kCtlString, .rect = {12, 70, 236, 10}, .name = "WALUTABAZOWA"});
    plnCard_ = w.Add({.type = tk::kCtlString, .rect = {170, 54, 16, 10}, .text = "PLN", .hidden = true});
    w.AddString({190, 14, 56, 10}, "Płatność walutą");
    cardPrompt_ = w.AddPrompt({12, 54, 70, 10}, "Płatność kartą");
    const int forms = w.AddGroup({4, 100, 252, 30}, "");
    w.AddPrompt({12, 106, 70, 10}, "Forma płatności", forms);
    form_ = w.AddDropList({86, 106, 100, 10}, "", "DOKH:FORMA_PLATNOSCI", forms);
    w.AddPrompt({12, 118, 90, 10}, "Termin płatności (dni)", forms);
    term_ = w.AddEntry({106, 118, 30, 10}, "TERMIN_PLATNOSCI", tk::Picture::Number(5, 0, false), forms);
    AddKeys(w, {4, 132, 252, 24});
  }

 protected:
  Level OnInit(Window& w) override {
    Level level = PaymentDialog::OnInit(w);
    if (level != Level::Benign) return level;
    w.SetItems(currency_, model_.currencyItems());
    ShowExtra(w);
    return level;
  }

  void ShowExtra(Window& w) override {
    w.SetText(currency_, model_.currency());
    w.SetText(info_, model_.info());
    for (int ctl : {plnChange_, plnCard_}) {
      if (model_.homeCurrency()) w.Hide(ctl);
      else w.Show(ctl);
    }
    if (model_.otherCashEnabled() && !model_.paymentLocked()) w.Enable(otherCash_);
    else w.Disable(otherCash_);
    if (model_.paymentLocked()) w.Disable(currency_);
  }

  Level TakeAccepted(Window& w) override {
    if (TakeCommon(w)) return Level::Benign;
    const int f = w.Field();
    if (f == currency_) Run(w, [&] { return model_.CurrencyAccepted(w.Text(currency_)); });
    else if (f == otherCash_) OtherCash(w);
    else if (f == accept_) return Accept(w);
    return Level::Benign;
  }

 private:
  void OtherCash(Window& w) {
    const int32_t id = model_.document().id;
    const uint8_t confirmed = FPrn_Zaplaty_wielo_wal_brw(model_.due().ToDouble(), 0, id);
    const std::string where = " from ZAPLATA_WIELO_WAL where id_dokumentu_handlowego=" + SqlLiteral(id);
    const Decimal sum = Decimal::Parse(Trim(FUNCSQL("select sum(KWOTA)" + where))).value_or(Decimal()).Round(2);
    const std::string first =
        FUNCSQL("select top 1 LTRIM(RTRIM(STR(KWOTA_WAL,14,2) +' ' +SYM_WAL))" + where);
    Run(w, [&] {
      model_.OtherCashEntered(confirmed == 1, sum, first);
      return pay::Answer{pay::BoxKind::None, {}, pay::Control::Cash};
    });
  }

  int currency_ = 0, otherCash_ = 0, info_ = 0, plnChange_ = 0, plnCard_ = 0;
};

}  // namespace

uint8_t DlgFPrnXExtEndBill(FPrnClass& device, double& due, double& paid, double& change, double& rate,
                           std::string& currency, double& card) {
  Window w(kProcedure, kPaymentTitle, {0, 0, 260, 160});
  ExtEndBillDlg dlg(device);
  dlg.Build(w);
  card = 0;
  rate = 0;
  currency.clear();
  w.Run(dlg);
  due = dlg.Model().due().ToDouble();
  if (!dlg.Accepted()) return 0;
  const pay::Settlement& s = dlg.Result();
  paid = s.paid.ToDouble();
  change = s.change.ToDouble();
  card = s.card.ToDouble();
  rate = s.rate;
  currency = s.currency;
  return 1;
}

}  // namespace kv
