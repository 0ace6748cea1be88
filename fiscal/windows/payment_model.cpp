#include "fiscal/windows/payment_model.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit.h"

namespace kv::pay {
namespace {

using Wide = __int128;

constexpr int64_t kCentUnits = Decimal::kScale / 100;

// num ÷ den (den > 0), half away from zero.
Wide RoundDiv(Wide num, Wide den) {
  Wide q = num / den;
  Wide r = num % den;
  if (r < 0) r = -r;
  if (2 * r >= den) q += num < 0 ? -1 : 1;
  return q;
}

Decimal FromCents(Wide cents) {
  const Wide units = cents * kCentUnits;
  if (units > INT64_MAX || units < -INT64_MAX) ThrowDecimalOverflow();
  return Decimal::FromUnits(static_cast<int64_t>(units));
}

Wide Pow10(int places) {
  Wide p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

Decimal Number(std::string_view text) { return Decimal::Parse(Trim(text)).value_or(Decimal()); }

const Decimal kCent = Decimal::FromUnits(kCentUnits);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Forms and parties.

bool IsCardForm(std::string_view form) {
  const std::string f = TrimRight(form);
  return f == kCreditCard || Lower(f).find("karta") != std::string::npos || f == kTransfer;
}

bool IsTerminalCardForm(std::string_view form) { return TrimRight(form) == kCreditCard; }

bool IsRetailContractor(double contractorId) {
  return TrimRight(FUNCSQL("select lower(nazwa) from kontrahent where id_kontrahenta=" + SqlLiteral(contractorId))) ==
         kRetailContractor;
}

double PayerFor(std::string_view form, double documentPayer) {
  const std::string f = TrimRight(form);
  const char* key = f == "kredyt gotówkowy" ? "PłatnikKredyt"
                    : f == kCreditCard      ? "PłatnikKarta"
                    : f == "sprzedaż ratalna" ? "PłatnikSprzRat"
                                              : nullptr;
  if (!key) return documentPayer;
  return Number(POBIERZPARAMKONF(key, "s")).ToDouble();
}

int32_t PayerTermDays(double payerId) {
  const Decimal days =
      Number(FUNCSQL("select TERMIN_ZOBOWIAZAN from kontrahent where id_kontrahenta=" + SqlLiteral(payerId)));
  return static_cast<int32_t>(days.Units() / Decimal::kScale);
}

// ---------------------------------------------------------------------------------------------
// Drop lists.

std::string PaymentFormItems() {
  std::string items;
  if (EXECSQL("select nazwa,dni_naleznosci from forma_platnosci where aktywna=1") == kErrNoError)
    while (NextSqlRow()) items = TrimRight(items) + TrimRight(VAX().Column(1)) + "|";
  CLOSESQL();
  return items;
}

std::string RestrictedFormItems(std::string_view documentForm) {
  std::string items = std::string(kCash) + "|" + kCreditCard;
  const std::string form = TrimRight(documentForm);
  if (form == kTransfer || form == kCashOnDelivery) items += "|" + form;
  return items;
}

std::string CurrencyItems(std::vector<Currency>& currencies) {
  std::string items;
  currencies.clear();
  if (EXECSQL("select sym_waluty, mnoznik_waluty, numer from waluty nolock") == kErrNoError)
    while (NextSqlRow()) {
      const std::string symbol = TrimRight(VAX().Column(1));
      items = TrimRight(items) + symbol + "|";
      currencies.push_back({symbol, Number(VAX().Column(2))});
    }
  CLOSESQL();
  return items;
}

// ---------------------------------------------------------------------------------------------
// Rates.

std::optional<Rate> LatestRate(std::string_view symbol, Decimal units) {
  const std::string text = FUNCSQL("select top 1 kurs_sredni from KURSY_WALUT nolock where sym_waluty = " +
                                   SqlText(TrimRight(symbol)) + " order by ID_KURSU desc");
  const std::optional<Decimal> average = Decimal::Parse(Trim(text));
  Rate rate{average.value_or(Decimal()), units};
  if (!rate.Known()) return std::nullopt;
  return rate;
}

int CompareHome(Decimal amount, const Rate& rate, Decimal due) {
  const Wide left = static_cast<Wide>(amount.Units()) * rate.average.Units();
  const Wide right = static_cast<Wide>(due.Units()) * rate.units.Units();
  return left < right ? -1 : left > right ? 1 : 0;
}

Decimal HomeAmount(Decimal amount, const Rate& rate) {
  const Wide num = static_cast<Wide>(amount.Units()) * rate.average.Units();
  return FromCents(RoundDiv(num, static_cast<Wide>(rate.units.Units()) * kCentUnits));
}

Decimal ForeignAmount(Decimal due, const Rate& rate) {
  const Wide num = static_cast<Wide>(due.Units()) * rate.units.Units();
  return FromCents(RoundDiv(num, static_cast<Wide>(rate.average.Units()) * kCentUnits));
}

Decimal RaiseToCover(Decimal amount, const Rate& rate, Decimal due) {
  if (CompareHome(amount, rate, due) >= 0) return amount;
  for (int i = 1; i <= 10; ++i) {
    const Decimal raised = amount + Decimal::FromUnits(i * kCentUnits);
    if (CompareHome(raised, rate, due) >= 0) return raised;
  }
  return amount;
}

namespace {

// One unit's rate times 10^places, rounded.
Wide ScaledRate(const Rate& rate, int places) {
  return RoundDiv(static_cast<Wide>(rate.average.Units()) * Pow10(places), rate.units.Units());
}

}  // namespace

std::string RateLiteral(const Rate& rate, int places) {
  const Wide scaled = ScaledRate(rate, places);
  const Wide p = Pow10(places);
  const Wide whole = scaled / p;
  Wide fraction = scaled % p;
  std::string text = std::to_string(static_cast<long long>(whole));
  if (fraction == 0) return text;
  std::string digits = std::to_string(static_cast<long long>(fraction));
  digits.insert(0, static_cast<size_t>(places) - digits.size(), '0');
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

std::string RateText(const Rate& rate) {
  const Wide scaled = ScaledRate(rate, 4);
  return Trim(tk::FormatAmount(Decimal::FromUnits(static_cast<int64_t>(scaled * 100)), 4));
}

double RateValue(const Rate& rate) { return std::strtod(RateLiteral(rate).c_str(), nullptr); }

// ---------------------------------------------------------------------------------------------
// The model.

PaymentModel::PaymentModel(Dialog dialog, DocumentFields doc) : dialog_(dialog), doc_(std::move(doc)) {}

bool PaymentModel::CardForm() const {
  return dialog_ == Dialog::Terminal ? IsTerminalCardForm(doc_.form) : IsCardForm(doc_.form);
}

Decimal PaymentModel::Home(Decimal amount) const { return rate_ ? HomeAmount(amount, *rate_) : amount; }

int PaymentModel::Compare(Decimal amount, Decimal due) const {
  if (rate_) return CompareHome(amount, *rate_, due);
  return amount < due ? -1 : amount > due ? 1 : 0;
}

Decimal PaymentModel::CoverWith(Decimal other) const {
  if (!rate_) return due_ - other;
  const Decimal total = RaiseToCover(ForeignAmount(due_, *rate_), *rate_, due_);
  return std::max(total - other, Decimal());
}

bool PaymentModel::CashOnTheSpot() const {
  return doc_.form == kCash && termDays_ == 0 && POBIERZPARAMKONF("RozDokGot", "s") == "automatycznie";
}

void PaymentModel::Open() {
  due_ = doc_.gross.Round(2);
  cash_ = due_;
  card_ = change_ = Decimal();
  currency_ = kHomeCurrency;
  rate_.reset();
  rowsEntered_ = rowsShown_ = false;
  retail_ = IsRetailContractor(doc_.contractor);
  if (dialog_ == Dialog::Extended) currencyItems_ = CurrencyItems(currencies_);
  formItems_ = PaymentFormItems();
  if (dialog_ == Dialog::Extended && !retail_ &&
      POBIERZUPRAWNIENIE("DokHandlFormaPlat", {doc_.typeId, doc_.registerId}) == 0)
    formItems_ = RestrictedFormItems(doc_.form);
  if (doc_.form.empty()) doc_.form = kCash;
  if (retail_) {
    doc_.payer = PayerFor(doc_.form, doc_.payer);
    if (dialog_ == Dialog::Terminal) doc_.dueDate = doc_.issueDate + PayerTermDays(doc_.payer);
  }
  ApplyTerm();
  CardFields(false);
  UpdateOtherCash();
}

void PaymentModel::ApplyTerm() {
  if (doc_.dueDate != 0) {
    termDays_ = doc_.dueDate - doc_.issueDate;
  } else {
    termDays_ = 0;
    doc_.dueDate = doc_.issueDate;
  }
}

void PaymentModel::ChoosePayer() {
  if (!retail_) return;
  doc_.payer = PayerFor(doc_.form, doc_.payer);
  doc_.dueDate = doc_.issueDate + PayerTermDays(doc_.payer);
}

void PaymentModel::UpdateOtherCash() {
  otherCashEnabled_ = dialog_ == Dialog::Extended && !rate_ && doc_.form == kCash && termDays_ == 0;
}

void PaymentModel::CardFields(bool propose) {
  const bool card = CardForm();
  cardState_ = card ? 1 : 0;
  cardPrompt_ = card && doc_.form == kTransfer ? "Płatność przelew" : "Płatność kartą";
  if (propose) {
    Propose();
    return;
  }
  card_ = card ? due_ : Decimal();
  cash_ = card ? Decimal() : due_;
  change_ = Decimal();
}

void PaymentModel::Propose() {
  const Decimal amount = rate_ ? RaiseToCover(ForeignAmount(due_, *rate_), *rate_, due_) : due_;
  if (CardForm()) {
    cash_ = Decimal();
    card_ = amount;
  } else {
    card_ = Decimal();
    cash_ = amount;
  }
  change_ = Home(amount) - due_;
  rowsShown_ = false;
  if (rate_) RefreshSummary();
}

void PaymentModel::RefreshSummary() {
  if (!rate_) return;
  info_ = kSummaryPrefix + Trim(tk::FormatAmount(Home(card_ + cash_), 2)) + " PLN" + " wg kursu : " + RateText(*rate_);
}

Answer PaymentModel::FormAccepted(std::string form) {
  doc_.form = TrimRight(form);
  if (dialog_ == Dialog::Terminal) {
    if (retail_) {
      doc_.payer = PayerFor(doc_.form, doc_.payer);
      doc_.dueDate = doc_.issueDate + PayerTermDays(doc_.payer);
    }
    ApplyTerm();
    CardFields(false);
    return {BoxKind::None, {}, openingFocus()};
  }
  ChoosePayer();
  ApplyTerm();
  UpdateOtherCash();
  if (!otherCashEnabled_ && !rate_) info_.clear();
  CardFields(true);
  return {BoxKind::None, {}, openingFocus()};
}

Answer PaymentModel::TermAccepted(int32_t days) {
  termDays_ = days;
  doc_.dueDate = doc_.issueDate + days;
  if (dialog_ == Dialog::Extended) {
    UpdateOtherCash();
    if (!otherCashEnabled_ && !rate_) info_.clear();
  }
  return {};
}

Answer PaymentModel::CurrencyAccepted(std::string symbol) {
  symbol = Trim(symbol);
  if (symbol.empty()) symbol = kHomeCurrency;
  Answer answer;
  rate_.reset();
  currency_ = kHomeCurrency;
  if (symbol != kHomeCurrency) {
    Decimal units(1);
    for (const Currency& c : currencies_)
      if (c.symbol == symbol) units = c.units;
    rate_ = LatestRate(symbol, units);
    if (rate_) currency_ = symbol;
    else answer = {BoxKind::Warning, kNoRatePrefix + symbol + ".", Control::Currency};
  }
  UpdateOtherCash();
  info_.clear();
  Propose();
  return answer;
}

Answer PaymentModel::CashAccepted(Decimal cash) {
  cash_ = cash;
  if (rowsShown_ && cash_ != rowsSum_) rowsShown_ = false;
  const Answer tooLittle{BoxKind::Message, kTooLittle, Control::Cash};
  if (dialog_ == Dialog::Terminal) {
    const Decimal total = cash_ + (CardForm() ? card_ : Decimal());
    if (total < due_) return tooLittle;
    change_ = total - due_;
    return {};
  }
  const bool card = CardForm();
  if (card && Compare(cash_, due_) < 0) {
    const Decimal proposal = rate_ ? RaiseToCover(ForeignAmount(due_, *rate_), *rate_, due_) : due_;
    if (card_ == proposal) card_ = CoverWith(cash_);
  }
  const Decimal paid = card ? card_ + cash_ : cash_;
  if (Compare(paid, due_) < 0) return tooLittle;
  change_ = Home(paid) - due_;
  RefreshSummary();
  return {};
}

Answer PaymentModel::CardAccepted(Decimal card) {
  card_ = card;
  const bool cardForm = CardForm();
  if (cardForm && card_ > Decimal() && Compare(card_, due_) < 0) cash_ = CoverWith(card_);
  auto refuse = [](const char* text) { return Answer{BoxKind::Message, text, Control::Card}; };
  if (Compare(card_ + cash_, due_) < 0) return refuse(kTooLittle);
  const bool above = dialog_ == Dialog::Extended && rate_
                         ? Compare(card_, due_) > 0 && Compare(card_ - kCent, due_) > 0
                         : card_ > due_;
  if (above) return refuse(kCardTooMuch);
  if (card_ == Decimal()) return refuse(kCardZero);
  change_ = Home(card_ + cash_) - due_;
  RefreshSummary();
  return {};
}

void PaymentModel::OtherCashEntered(bool confirmed, Decimal sum, const std::string& first) {
  cash_ = Decimal();
  rowsShown_ = false;
  if (confirmed) {
    cash_ = sum;
    change_ = std::max(sum - due_, Decimal());
  }
  if (cash_ > Decimal()) {
    rowsEntered_ = rowsShown_ = true;
    rowsSum_ = cash_;
    info_ = kOtherCashPrefix + first + ", ...";
  } else {
    info_.clear();
  }
}

Answer PaymentModel::Validate() {
  if (Compare(card_ + cash_, due_) < 0) return {BoxKind::Warning, kTooLittleOnAccept, Control::Cash};
  if (!CardForm()) return {};
  if (dialog_ == Dialog::Terminal) {
    if (card_ > due_) return {BoxKind::Warning, kCardTooMuch, Control::Card};
    if (card_ == Decimal()) return {BoxKind::Message, kCardZero, Control::Card};
    return {};
  }
  const bool above = rate_ ? Compare(card_, due_) > 0 && Compare(card_ - kCent, due_) > 0 : card_ > due_;
  if (above) return {BoxKind::Warning, kCardTooMuchOnAccept, Control::Card};
  if (card_ == Decimal()) return {BoxKind::Message, kCardZero, Control::Card};
  change_ = Home(card_ + cash_) - due_;
  const bool changeTooBig = rate_ ? CompareHome(cash_, *rate_, change_) <= 0 : change_ >= cash_;
  if (cash_ > Decimal() && changeTooBig) return {BoxKind::Message, kChangeTooBig, Control::Card};
  return {};
}

Answer PaymentModel::BeginAuthorization(Decimal& amount) {
  amount = Decimal();
  if (cardState_ == 2) return {BoxKind::Warning, kAlreadyAuthorized, Control::Cash};
  if (cardState_ == 0) return {BoxKind::None, {}, Control::Cash};
  Answer v = Validate();
  if (!v.ok()) return v;
  // The terminal charges the home currency: the receipt records the card in it.
  amount = Home(card_);
  Answer go;
  go.authorize = true;
  return go;
}

Answer PaymentModel::AuthorizationDone(bool accepted) {
  if (!accepted) return {BoxKind::None, {}, Control::Cash};
  cardState_ = 2;
  return {BoxKind::None, {}, Control::Accept};
}

bool PaymentModel::KeepsCurrencyRows() const {
  return !rate_ && doc_.form == kCash && termDays_ == 0 && rowsShown_ && cash_ == rowsSum_;
}

void PaymentModel::DeleteCurrencyRows(int32_t documentId) {
  EXECSQL("delete ZAPLATA_WIELO_WAL where id_dokumentu_handlowego=" + SqlLiteral(documentId));
  CLOSESQL();
}

void PaymentModel::InsertCurrencyRow(Decimal homeAmount) {
  const std::string statement =
      "insert into ZAPLATA_WIELO_WAL (ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL, KWOTA, "
      "ID_UZYTKOWNIKA, ID_ROZRACHUNKU, FORMA_PLAT) values (" +
      SqlLiteral(doc_.id) + "," + cash_.ToString() + "," + SqlText(currency_) + "," + RateLiteral(*rate_) + "," +
      homeAmount.ToString() + "," + SqlLiteral(Glo().ID_UZYTKOWNIKA) + ",0," + SqlText(kCash) + ")";
  if (EXECSQL(statement) != kErrNoError) MSG_OSTRZEZENIE(FileError());
  CLOSESQL();
}

Answer PaymentModel::Accept(Settlement& out) {
  if (dialog_ == Dialog::Terminal && CardForm() && cardState_ == 1)
    return {BoxKind::Warning, kNotAuthorized, Control::Cash};
  if (dialog_ == Dialog::Extended || !CardForm()) {
    Answer v = Validate();
    if (!v.ok()) return v;
  }
  doc_.cashPaid = CashOnTheSpot() ? doc_.gross : Decimal();
  change_ = Home(cash_ + card_) - due_;
  Settlement s;
  if (!rate_) {
    if (rowsEntered_ && !KeepsCurrencyRows()) DeleteCurrencyRows(doc_.id);
    s.paid = cash_ + card_;
    s.change = change_;
    s.card = card_;
    out = s;
    return {};
  }
  if (rowsEntered_) DeleteCurrencyRows(doc_.id);
  s.paid = Home(cash_ + card_);
  s.change = change_;
  s.card = Home(card_);
  s.currency = currency_;
  s.rate = RateValue(*rate_);
  // Change of less than one cent of the currency is no change: the due is paid exactly.
  const bool smallChange = CompareHome(kCent, *rate_, s.change) >= 0;
  if (cash_ <= Decimal() && card_ > Decimal() && smallChange) {
    s.change = Decimal();
    s.paid = due_;
    s.card = due_;
  }
  if (cash_ > Decimal() && (CashOnTheSpot() || CardForm())) {
    Decimal amount = HomeAmount(cash_, *rate_);
    if (smallChange) {
      s.change = Decimal();
      s.paid = due_;
      amount = card_ != Decimal() ? due_ - s.card : due_;
    }
    InsertCurrencyRow(amount);
  }
  out = s;
  return {};
}

PaymentModel::CancelStep PaymentModel::Cancel(Answer& answer) {
  answer = {};
  const bool itemByItem = POBIERZPARAMKONF("DetalPozPoPoz", "u") == "Tak";
  if (itemByItem && POBIERZPARAMKONF("BlokFuncHaslo", "s") == "Tak") {
    if (HASLOFUNKCJI(kCancelFunction) == 1) return CancelStep::Close;
    answer = {BoxKind::Warning, kCannotCancel, Control::Cash};
    return CancelStep::Refuse;
  }
  if (!itemByItem && cardState_ == 2) {
    answer = {BoxKind::Question, kCancelAuthorized, Control::Cash};
    return CancelStep::Ask;
  }
  return CancelStep::Close;
}

void PaymentModel::Cancelled() {
  if (rowsEntered_) DeleteCurrencyRows(doc_.id);
}

}  // namespace kv::pay
