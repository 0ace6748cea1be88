#pragma once
// The payment of a receipt as the end-of-bill dialogs take it, without their windows: the due,
// cash and card in the chosen currency, the change, the payment form and term, the payer, the
// card's authorization state, and the rules of every event. A dialog maps its events here and
// shows what the model then holds and answers (a box, the control to focus).
//
// Money is exact in cents; an amount beyond the decimal's range throws DecimalOverflow, which
// the dialogs refuse with the receipts' own warning. The due is the document's gross value to 2 places; a currency's
// rate is kept as the database gives it (an average rate for a number of units), so every
// amount times the rate is exact before it is compared or rounded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"

namespace kv::pay {

inline constexpr const char* kHomeCurrency = "PLN";
inline constexpr const char* kCash = "gotówka";
inline constexpr const char* kCreditCard = "karta kredytowa";
inline constexpr const char* kTransfer = "przelew";
inline constexpr const char* kCashOnDelivery = "pobranie";
inline constexpr const char* kRetailContractor = "sprzedaż detaliczna";

inline constexpr const char* kTooLittle = "Proszę wprowadzić kwotę większą od należności.";
inline constexpr const char* kTooLittleOnAccept = "Proszę wprowadzić kwotę większą od należności!";
inline constexpr const char* kCardTooMuch = "Proszę wprowadzić kwotę płatności kartą mniejszą od należności.";
inline constexpr const char* kCardTooMuchOnAccept =
    "Proszę wprowadzić kwotę płatności kartą równą lub mniejszą od należności.";
inline constexpr const char* kCardZero = "Proszę wprowadzić kwotę płatności kartą różną od zera.";
inline constexpr const char* kChangeTooBig =
    "Kwota reszt jest wieksza lub równa wprowadzonej kwocie płatności gotówką.";
inline constexpr const char* kAlreadyAuthorized = "Autoryzacja zapłaty kartą została już raz wykonana !";
inline constexpr const char* kAuthorizationFailed =
    "Autoryzacja zapłaty kartą nie została zakończona sukcesem.|Czy chcesz mimo to autoryzować transakcje ?";
inline constexpr const char* kNotAuthorized = "Brak autoryzacji. Nie można zatwierdzić paragonu !";
inline constexpr const char* kCannotCancel = "Paragon nie może zostać anulowany!";
inline constexpr const char* kCancelAuthorized =
    "Autoryzacja zapłaty kartą została już raz wykonana.|Czy chcesz mimo to anulować paragon ?";
inline constexpr const char* kCancelFunction = "DETAL_STORNO";
inline constexpr const char* kSummaryPrefix = "Suma płatności po przeliczeniu : ";
inline constexpr const char* kOtherCashPrefix = "Inne waluty - gotówka : ";
// A currency the database knows no rate of (the text is followed by the symbol and ".").
inline constexpr const char* kNoRatePrefix = "Brak kursu waluty ";

// ---- payment forms and the document's parties ----

// "karta kredytowa", any form whose lower-case text holds "karta", and "przelew".
bool IsCardForm(std::string_view form);
// The terminal knows one card form only.
bool IsTerminalCardForm(std::string_view form);
// Whether the contractor is the retail-sale one (its lower-case name).
bool IsRetailContractor(double contractorId);
// The payer of a retail sale paid by the form: the configured payer of credit, card and
// instalment sales, else the document's own.
double PayerFor(std::string_view form, double documentPayer);
// The payer's term in days (TERMIN_ZOBOWIAZAN).
int32_t PayerTermDays(double payerId);

// ---- drop lists ----

// The active payment forms "a|b|" (the toolkit adds no item for the trailing "|").
std::string PaymentFormItems();
// The forms a user without "DokHandlFormaPlat" may choose for a named contractor.
std::string RestrictedFormItems(std::string_view documentForm);

struct Currency {
  std::string symbol;
  Decimal units = Decimal(1);  // the rate in the database is for this many units
};
// The currencies "PLN|EUR|" and their units.
std::string CurrencyItems(std::vector<Currency>& currencies);

// ---- rates ----

// A currency's rate: the average rate of `units` units (one unit: average ÷ units).
struct Rate {
  Decimal average;
  Decimal units = Decimal(1);
  bool Known() const { return average > Decimal() && units > Decimal(); }
};
// The latest average rate of the currency for its units; nullopt when there is none, it is 0,
// or the units are 0.
std::optional<Rate> LatestRate(std::string_view symbol, Decimal units);

// amount × rate against the due: <0, 0, >0. Exact.
int CompareHome(Decimal amount, const Rate& rate, Decimal due);
// amount × rate to 0.01, half away from zero. DecimalOverflow beyond the decimal's range.
Decimal HomeAmount(Decimal amount, const Rate& rate);
// due ÷ rate to 0.01.
Decimal ForeignAmount(Decimal due, const Rate& rate);
// The rate rule: amount raised by the fewest cents (at most 10) for amount × rate to reach the
// due; unchanged when it reaches it already or even 0.10 is not enough.
Decimal RaiseToCover(Decimal amount, const Rate& rate, Decimal due);
// One unit's rate in plain decimal form with at most `places` places ("3", "0.0109").
std::string RateLiteral(const Rate& rate, int places = 8);
// One unit's rate to 4 places, with a comma: "3,0000".
std::string RateText(const Rate& rate);
double RateValue(const Rate& rate);

// ---- the model ----

enum class Control { None, Cash, Card, Form, Term, Currency, Accept };
enum class BoxKind { None, Message, Warning, Question };

// What an event answers besides the values: a box to show, and where the focus goes.
struct Answer {
  BoxKind box = BoxKind::None;
  std::string text;
  Control focus = Control::None;
  bool authorize = false;  // the terminal is to be asked now
  bool ok() const { return box == BoxKind::None; }
};

enum class Dialog { Extended, Terminal };

// What the model reads of the sales document and writes back.
struct DocumentFields {
  int32_t id = 0;
  int32_t typeId = 0;
  int32_t registerId = 0;
  int32_t issueDate = 0;  // host day
  int32_t dueDate = 0;    // TERMIN_PLAT, host day; 0 not set
  double contractor = 0;
  double payer = 0;
  std::string form;       // without trailing blanks
  Decimal gross;          // WARTOSC_BRUTTO
  Decimal cashPaid;       // ZAPLACONO_GOTOWKA, written on acceptance
};

// What an accepted dialog hands to its caller, in the home currency.
struct Settlement {
  Decimal paid;
  Decimal change;
  Decimal card;
  std::string currency;  // empty for the home currency
  double rate = 0;
};

class PaymentModel {
 public:
  PaymentModel(Dialog dialog, DocumentFields doc);

  // Opening: the form lists, the payer, the term and the card fields. Reads the database.
  void Open();

  // Events.
  Answer FormAccepted(std::string form);
  Answer TermAccepted(int32_t days);
  Answer CurrencyAccepted(std::string symbol);
  Answer CashAccepted(Decimal cash);
  Answer CardAccepted(Decimal card);
  // "Inne - gotówka": the cash becomes what the currency-payment list recorded; `confirmed`
  // is the list's answer, `sum` the sum of the document's rows in the home currency, `first`
  // one row's amount and symbol ("50.00 EUR").
  void OtherCashEntered(bool confirmed, Decimal sum, const std::string& first);

  // The whole payment before an authorization and acceptance; the first refusal.
  Answer Validate();
  // Authorization: Answer ok with `amount` set when the terminal is to be asked for it.
  Answer BeginAuthorization(Decimal& amount);
  // The terminal's answer, or the cashier's Yes (true) / No (false) after a refusal.
  Answer AuthorizationDone(bool accepted);
  // Acceptance: fails with the refusal, or fills the settlement and does the currency rows.
  Answer Accept(Settlement& out);
  // Whether the window may close without accepting; the password asked when it must be.
  enum class CancelStep { Close, Refuse, Ask };
  CancelStep Cancel(Answer& answer);
  // After a cancel that closed: the currency rows of this opening go.
  void Cancelled();

  // What the window shows.
  Dialog dialog() const { return dialog_; }
  const DocumentFields& document() const { return doc_; }
  Decimal due() const { return due_; }
  Decimal cash() const { return cash_; }
  Decimal card() const { return card_; }
  Decimal change() const { return change_; }
  int32_t termDays() const { return termDays_; }
  const std::string& form() const { return doc_.form; }
  const std::string& currency() const { return currency_; }
  const std::optional<Rate>& rate() const { return rate_; }
  const std::string& info() const { return info_; }
  int cardState() const { return cardState_; }
  bool otherCashEnabled() const { return otherCashEnabled_; }
  bool cardEnabled() const { return cardState_ == 1; }
  bool paymentLocked() const { return cardState_ == 2; }  // form, cash and card
  bool homeCurrency() const { return !rate_; }
  const std::string& cardPrompt() const { return cardPrompt_; }
  const std::string& formItems() const { return formItems_; }
  const std::string& currencyItems() const { return currencyItems_; }
  bool currencyRowsEntered() const { return rowsEntered_; }
  Control openingFocus() const { return cardState_ == 1 ? Control::Card : Control::Cash; }

  // Test and dialog support: the document's currency rows are deleted.
  static void DeleteCurrencyRows(int32_t documentId);

 private:
  bool CardForm() const;
  void ApplyTerm();
  void ChoosePayer();
  void CardFields(bool propose);
  void Propose();
  void RefreshSummary();
  void UpdateOtherCash();
  Decimal Home(Decimal amount) const;
  int Compare(Decimal amount, Decimal due) const;  // in the home currency
  Decimal CoverWith(Decimal other) const;           // what, with `other`, covers the due
  bool CashOnTheSpot() const;
  bool KeepsCurrencyRows() const;
  void InsertCurrencyRow(Decimal homeAmount);

  Dialog dialog_;
  DocumentFields doc_;
  Decimal due_;
  Decimal cash_, card_, change_;
  int32_t termDays_ = 0;
  std::string currency_ = kHomeCurrency;
  std::optional<Rate> rate_;
  std::vector<Currency> currencies_;
  std::string info_;
  int cardState_ = 0;
  bool otherCashEnabled_ = false;
  bool retail_ = false;
  std::string cardPrompt_ = "Płatność kartą";
  std::string formItems_, currencyItems_;
  bool rowsEntered_ = false;   // the currency-payment list returned rows in this opening
  bool rowsShown_ = false;     // the cash is still the sum of those rows
  Decimal rowsSum_;
};

}  // namespace kv::pay
