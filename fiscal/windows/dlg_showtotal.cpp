#include "fiscal/windows/dlg_showtotal.h"

#include <optional>
#include <string>
#include <utility>

#include "devices/windows/windowbase.h"
#include "fiscal/module/kvfprn_main.h"
#include "common/decimal.h"
#include "fiscal/receipts/due.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "DlgFPrnXExtShowTotal";
constexpr int kBlue = 0xFF0000;  // 0x00BBGGRR

std::string_view Clip(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

struct Amounts {
  std::string currency;
  Decimal rate;
  Decimal change;
  Decimal paid;
  Decimal due;
};

class ShowTotalDlg : public scan::WindowBase {
 public:
  explicit ShowTotalDlg(Amounts a)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                    .focusHelpTopic = "han_det.htm",
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        a_(std::move(a)) {}

  void Build(Window& w) {
    auto prompt = [&](tk::Rect r, const char* text, int color) {
      return w.Add({.type = tk::kCtlPrompt, .rect = r, .text = text, .fontFace = "Arial", .fontSize = 20,
                    .fontColor = color});
    };
    auto amount = [&](tk::Rect r, const char* name, int color) {
      return w.Add({.type = tk::kCtlEntry, .rect = r, .name = name, .picture = tk::Picture::Number(15, 2),
                    .readOnly = true, .fontFace = "Arial", .fontSize = 20, .fontStyle = tk::kFontBold,
                    .fontColor = color});
    };
    prompt({8, 8, 90, 22}, "Należność", tk::kColorNone);
    due_ = amount({100, 8, 110, 22}, "NALEZNOSC_BRUTTO", tk::kColorNone);
    prompt({8, 34, 90, 22}, "Wpłata", kBlue);
    paid_ = amount({100, 34, 110, 22}, "WPLATA", kBlue);
    currencyLabel_ = w.Add({.type = tk::kCtlString, .rect = {214, 40, 30, 12}, .name = "WALUTA", .hidden = true});
    prompt({8, 60, 90, 22}, "Reszta", tk::kColorNone);
    change_ = amount({100, 60, 110, 22}, "RESZTA", tk::kColorNone);
    homeLabel_ = w.Add({.type = tk::kCtlString, .rect = {214, 66, 30, 12}, .text = "PLN", .hidden = true});
    w.Add({.type = tk::kCtlPanel, .rect = {4, 88, 244, 24}});
    w.AddString({140, 95, 20, 10}, "Esc");
    close_ = w.Add({.type = tk::kCtlButton, .rect = {164, 92, 80, 16}, .text = "Zamknij", .key = tk::kKeyEsc,
                    .closes = true});
  }

  Level OnInit(Window& w) override {
    return receipt::WithinAmountRange([&] { return Show(w); }) ? Level::Benign : Level::Fatal;
  }

  Level TakeAccepted(Window& w) override {
    if (w.Field() == close_) closing_ = true;
    return Level::Benign;
  }

  // The close box does nothing: the cashier closes the window with its button.
  Level TakeCloseEvent(Window&) override { return closing_ ? Level::Benign : Level::Notify; }

 private:
  // The amounts in the home currency or the document's; throws DecimalOverflow beyond range.
  bool Show(Window& w) {
    Decimal paid = a_.paid.Round(2);
    Decimal change = a_.change.Round(2);
    if (a_.rate > Decimal()) {
      const std::string_view symbol = Clip(a_.currency);
      if (symbol != "PLN") {
        w.SetText(currencyLabel_, std::string(symbol));
        w.Show(currencyLabel_);
        w.Show(homeLabel_);
        paid = (a_.paid / a_.rate).Round(2);
      }
      if (!(change > a_.rate * Decimal::FromUnits(Decimal::kScale / 100))) change = Decimal();
    }
    w.SetNumber(due_, a_.due.Round(2));
    w.SetNumber(paid_, paid);
    w.SetNumber(change_, change);
    return true;
  }

  Amounts a_;
  bool closing_ = false;
  int due_ = 0, paid_ = 0, change_ = 0, currencyLabel_ = 0, homeLabel_ = 0, close_ = 0;
};

}  // namespace

void DlgFPrnXExtShowTotal(std::string_view currency, const double& rate, double change, double paid, double due) {
  std::optional<Amounts> amounts;
  if (!receipt::WithinAmountRange([&] {
        amounts = Amounts{std::string(currency), Decimal::FromDouble(rate), Decimal::FromDouble(change),
                          Decimal::FromDouble(paid), Decimal::FromDouble(due)};
        return true;
      }))
    return;
  Window w(kProcedure, kShowTotalTitle, {0, 0, 252, 116});
  ShowTotalDlg dlg(std::move(*amounts));
  dlg.Build(w);
  w.Run(dlg);
}

}  // namespace kv
