#pragma once
// What both end-of-bill payment dialogs share on the window base: the payment model they map
// their events to, how they show what it holds and answers, the card authorization on the
// terminal, the cancel guard (for "Anuluj", Esc and the close box alike), and the document
// fields they write back into the thread's DOKUMENT_HANDLOWY buffer.
#include <functional>
#include <optional>
#include <string>

#include "devices/windows/windowbase.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/windows/payment_model.h"

namespace kv {

inline constexpr const char* kPaymentTitle = "Zatwierdzenie paragonu";
inline constexpr const char* kPaymentQuestionTitle = "Korvel:Pytanie";
inline const tk::Picture kPaymentAmount = tk::Picture::Number(15, 2);

class PaymentDialog : public scan::WindowBase {
 public:
  PaymentDialog(std::string procedure, FPrnClass& device, pay::Dialog dialog);

  bool Accepted() const { return accepted_; }
  const pay::Settlement& Result() const { return result_; }
  const pay::PaymentModel& Model() const { return model_; }

 protected:
  tk::Level OnInit(tk::Window& w) override;
  tk::Level TakeCloseEvent(tk::Window& w) override;

  // "Należność", "Wpłata - gotówka" and "Reszta" with their entries, one under the other.
  void AddAmounts(tk::Window& w);
  // The group of the keys: "Ctrl+A" and "Autoryzacja" (hidden), "Zatwierdź paragon" (F10) and
  // "Anuluj" (Esc) with their hints, spread over the group.
  void AddKeys(tk::Window& w, tk::Rect group);
  // Runs one event of the model; an amount beyond range is refused with the receipts'
  // warning and leaves the focus where it was.
  void Run(tk::Window& w, const std::function<pay::Answer()>& event);
  // Shows the model's values and enabled controls, then the answer's box and focus.
  void Show(tk::Window& w, const pay::Answer& answer = {});
  virtual void ShowExtra(tk::Window&) {}
  // The entry's amount; nullopt (told) when it is beyond range.
  std::optional<Decimal> Amount(tk::Window& w, int ctl);
  // The terminal asked for the card amount; true when the card counts as authorized.
  pay::Answer Authorize(tk::Window& w);
  tk::Level Accept(tk::Window& w);
  // The common controls' events; false when the field is none of them.
  bool TakeCommon(tk::Window& w);
  void WriteDocument(bool withCashPaid);
  int Control(pay::Control c) const;

  FPrnClass& device_;
  pay::PaymentModel model_;
  pay::Settlement result_;
  bool accepted_ = false;
  int due_ = 0, cash_ = 0, change_ = 0, card_ = 0, cardPrompt_ = 0, form_ = 0, term_ = 0;
  int authorize_ = 0, authorizeHint_ = 0, accept_ = 0, cancel_ = 0;
};

// The document the calling thread holds, as the payment model reads it.
pay::DocumentFields CurrentPaymentDocument();

}  // namespace kv
