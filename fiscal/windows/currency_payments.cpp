/*
 * Lets the cashier enter cash payments in foreign currencies against an amount due and tells the
 * caller whether they were confirmed. The list dialog reads the rows of one settlement or
 * document, sums them after a refresh and hands the part still unpaid to the form dialog. Both
 * share the thread's ZAPLATA_WIELO_WAL record buffer: the list clears or loads it before the form
 * opens, and the form fills and stores it. Rows are stored one by one as each form is saved, so
 * leaving the list unconfirmed has to delete them again.
 */
#include "fiscal/windows/currency_payments.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "common/krvrun.h"
#include "common/lemvor.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit_browse.h"
#include "devices/module/library_objects.h"
#include "devices/windows/windowbase.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/due.h"
#include "fiscal/windows/payment_model.h"
#include "fiscal/windows/sort_header.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kHelpTopic = "kar_fin_kas.htm";
constexpr const char* kNoViewPermission = "Brak uprawnień na oglądanie danych kasy!";
constexpr const char* kNoDeletePermission = "Brak uprawnień na usuwanie kas!";
constexpr const char* kNoCurrencyAmount = "Proszę wpisać kwotę waluty!";
constexpr const char* kAdvanceQuestion =
    "Kwota bazowa pozostało jest równa 0.|Zatwierdzenie wpłaty walutowej spowoduje wygenerowanie zaliczki w "
    "rozrachunkach|i rozliczenie  jej dokumentem KW.|Czy kontynuować?";
const tk::Picture kAmount = tk::Picture::Number(17, 2);
const tk::Picture kRate = tk::Picture::Number(15, 6, false);

// The local calendar date as a day number: days since 1 January 1900 plus kHostDayOffset, so 2
// January 1900 gives 1 + kHostDayOffset. The tm fields count years from 1900 and months from 0,
// hence the two corrections.
int32_t TodayHostDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day day{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  const auto days = std::chrono::sys_days{day} - std::chrono::sys_days{std::chrono::year{1900} / 1 / 1};
  return static_cast<int32_t>(days.count()) + kHostDayOffset;
}

// The thread's access object of the table, open; closed again when the thread ends.
TableFile& CurrencyPayments() {
  // A table already open is handed back as it is. The thread_local flag registers the closing step
  // once per thread, even if the table is closed and opened again later. When Open fails, the
  // table is returned unopened and nothing is registered.
  TableFile& table = ZAPLATA_WIELO_WAL();
  if (!table.IsOpen() && table.Open()) {
    thread_local bool registered = false;
    if (!registered) {
      registered = true;
      scan::AtThreadEnd([] { ZAPLATA_WIELO_WAL().Close(); });
    }
  }
  return table;
}

// A positive settlement id wins; the document id counts only when the settlement id is 0 or less.
// The prefix a. is the alias browse_ is built with, and ShowSums names its table the same way, so
// the condition fits both queries.
std::string Where(double settlementId, double documentId) {
  if (settlementId > 0) return "a.ID_ROZRACHUNKU = " + SqlLiteral(settlementId);
  return "a.ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(documentId);
}

// ---------------------------------------------------------------------------------------------
// The list.

class CurrencyListDlg;

// The list's headings sort its browse: the order text becomes the browse's SQL order.
class CurrencySortHeader : public SortHeaderClass {
 public:
  explicit CurrencySortHeader(tk::Browse& browse) : browse_(browse) {}
  void SetSortOrder(const std::string& order) override {
    // A blank order falls back to the row key, the order the list starts with.
    if (Trim(order).empty()) {
      browse_.SetOrder("a.ID_ZAPLATY", "ID_ZAPLATY");
      browse_.Refresh();
      return;
    }
    // Translates the comma-separated order item by item; a leading - means descending, + or no
    // sign ascending. For example "-KWOTA,+UPPER(SYM_WAL)" becomes "a.KWOTA desc,
    // upper(a.SYM_WAL)" with the locator KWOTA.
    std::string sql, locator;
    size_t start = 0;
    while (start <= order.size()) {
      const size_t comma = order.find(',', start);
      std::string item = Trim(order.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      // After the last item start moves past order.size(), which ends the loop. A trailing comma
      // leaves one empty item, skipped below.
      start = comma == std::string::npos ? order.size() + 1 : comma + 1;
      if (item.empty()) continue;
      const bool descending = item[0] == '-';
      if (item[0] == '+' || item[0] == '-') item = item.substr(1);
      std::string field = item;
      bool upper = false;
      if (field.rfind("UPPER(", 0) == 0 && field.back() == ')') {
        // Takes off the 6 characters of UPPER( and the closing bracket: UPPER(SYM_WAL) has 14
        // characters, and 14 - 7 leaves the 7 of SYM_WAL.
        field = field.substr(6, field.size() - 7);
        upper = true;
      }
      // The locator is the first field alone, without alias, upper() or direction.
      if (locator.empty()) locator = field;
      if (!sql.empty()) sql += ", ";
      sql += (upper ? "upper(a." + field + ")" : "a." + field) + (descending ? " desc" : "");
    }
    browse_.SetOrder(sql, locator);
    browse_.Refresh();
  }

 private:
  tk::Browse& browse_;
};

// The list window. Its outcome is result_, which turns 1 only when the accept button is pressed
// while rows are listed; OnKill and Confirmed both go by it.
class CurrencyListDlg : public scan::WindowBase {
 public:
  CurrencyListDlg(Decimal due, double settlementId, double documentId)
      : WindowBase({.procedure = kCurrencyListProcedure,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings(),
                    .keyNavigation = false}),
        due_(due),
        settlementId_(settlementId),
        documentId_(documentId) {}

  void Build(Window& w) {
    w.AddPrompt({8, 6, 110, 10}, "Do zapłaty w walucie bazowej");
    dueField_ = w.Add({.type = tk::kCtlEntry, .rect = {122, 6, 70, 10}, .name = "DO_ZAPLATY",
                       .picture = tk::Picture::Number(15, 2), .readOnly = true, .skip = true});
    listGroup_ = w.AddGroup({4, 20, 232, 100}, "Lista wpłat walutowych");
    browse_.AddColumn("a.KWOTA_WAL", "KWOTA_WAL", true);
    browse_.AddColumn("a.SYM_WAL", "SYM_WAL");
    browse_.AddColumn("a.PRZELICZNIK_WAL", "PRZELICZNIK_WAL", true);
    browse_.AddColumn("a.KWOTA", "KWOTA", true);
    browse_.SetFilter(Where(settlementId_, documentId_));
    browse_.SetOrder("a.ID_ZAPLATY", "ID_ZAPLATY");
    list_ = w.AddList({.rect = {8, 30, 224, 86}, .name = "LISTA"}, browse_.Rows(),
                      {{.heading = "Kwota wal.", .width = 60, .align = tk::Align::Right, .field = "KWOTA_WAL",
                        .picture = tk::Picture::Number(15, 2)},
                       {.heading = "Wal.", .width = 30, .field = "SYM_WAL"},
                       {.heading = "Kurs waluty", .width = 64, .align = tk::Align::Right, .field = "PRZELICZNIK_WAL",
                        .picture = tk::Picture::Number(15, 6)},
                       {.heading = "Kwota", .width = 70, .align = tk::Align::Right, .field = "KWOTA",
                        .picture = tk::Picture::Number(15, 2)}});
    sums_ = w.AddGroup({4, 122, 150, 34}, "Wartości w walucie bazowej");
    w.AddPrompt({8, 130, 70, 10}, "Suma  wpłat", sums_);
    sumField_ = w.Add({.type = tk::kCtlEntry, .rect = {80, 130, 70, 10}, .name = "WPLATY_SUM", .parent = sums_,
                       .picture = tk::Picture::Number(17, 2), .readOnly = true, .skip = true});
    w.AddPrompt({8, 142, 70, 10}, "Reszta / Kasa wyda", sums_);
    changeField_ = w.Add({.type = tk::kCtlEntry, .rect = {80, 142, 70, 10}, .name = "RESZTA", .parent = sums_,
                          .picture = tk::Picture::Number(15, 2), .readOnly = true, .skip = true});
    w.AddString({160, 124, 16, 10}, "Ins");
    insert_ = w.AddButton({178, 122, 56, 12}, "Dodaj", tk::kKeyIns);
    change_ = w.AddButton({178, 136, 56, 12}, "Popraw");
    w.AddString({160, 152, 16, 10}, "Del");
    remove_ = w.AddButton({178, 150, 56, 12}, "Usuń", tk::kKeyDel);
    w.AddString({100, 166, 16, 10}, "F10");
    accept_ = w.AddButton({118, 164, 56, 14}, "Zatwierdź", tk::kKeyF10);
    w.AddString({176, 166, 16, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {194, 164, 42, 14}, .text = "Anuluj", .key = tk::kKeyEsc, .closes = true});

    browse_.Attach(w, list_);
    browse_.SetButtons(insert_, change_, remove_);
    // Deletion opens the form as well, whose OnInit asks and deletes without showing the fields.
    // The row must therefore be in the record buffer by then, which the OnBeforeForm step sees to.
    browse_.SetDeleteThroughForm(true);
    browse_.OnBeforeForm([this](int request) { LoadSelected(request); });
    // remaining_ is read when the form opens, not here, so the form gets what the last ShowSums
    // worked out.
    browse_.SetForm([this] { Zaplaty_wielo_wal_upd(remaining_.ToDouble(), settlementId_, documentId_); });
    browse_.OnRefreshed([this, &w] { ShowSums(w); });
    sort_.Init(w, browse_.Rows(), list_, 0, &key_, &view_, 0, "", "");
    // The space around the list, taken once from the built layout; Layout subtracts it from the
    // window's size. With the sizes given, 240 by 182 for the window and 224 by 86 for the list,
    // it is 16 by 96.
    listMargin_ = {w.Position().w - w.Position(list_).w, w.Position().h - w.Position(list_).h};
  }

  bool Confirmed() const { return result_ == 1; }

 protected:
  Level OnInit(Window& w) override {
    CurrencyPayments();
    w.SetNumber(dueField_, due_);
    sort_.SetAlerts();
    w.Alert(tk::kKeyF5);
    Layout(w);
    browse_.Refresh();
    w.Select(list_);
    return Level::Benign;
  }

  // Undoes the payments unless they were confirmed; an empty list needs no statement. The two ids
  // are tested separately, so when both are positive both deletes run.
  void OnKill(Window&) override {
    sort_.Kill();
    if (result_ == 1 || browse_.Rows().Records() == 0) return;
    if (documentId_ > 0) EXECSQL("delete ZAPLATA_WIELO_WAL where id_dokumentu_handlowego=" + SqlLiteral(documentId_));
    if (settlementId_ > 0) EXECSQL("delete ZAPLATA_WIELO_WAL where id_rozrachunku=" + SqlLiteral(settlementId_));
    CLOSESQL();
  }

  // The sort header sees the event first, and what it takes goes no further. F5 reads the rows
  // again, and a resize lays the list out before the base class handles the event.
  Level TakeEvent(Window& w) override {
    if (sort_.TakeEvents() != 0) return Level::Notify;
    if (w.EventNo() == tk::kEventAlertKey && w.KeyCode() == tk::kKeyF5) {
      browse_.Refresh();
      return Level::Notify;
    }
    if (w.EventNo() == tk::kEventSized) Layout(w);
    return WindowBase::TakeEvent(w);
  }

  // The permission tests come before browse_.TakeEvent, which acts on the buttons it was given;
  // after it, a refusal would come too late to stop the change or deletion.
  Level TakeAccepted(Window& w) override {
    const int f = w.Field();
    if (f == change_ && POBIERZUPRAWNIENIE("OKasy") == 0) return Refuse(w, kNoViewPermission);
    if (f == remove_ && POBIERZUPRAWNIENIE("UKasy") == 0) return Refuse(w, kNoDeletePermission);
    if (browse_.TakeEvent(w)) return Level::Notify;
    if (f == accept_) {
      // Accepting an empty list closes the window too, but counts as not confirmed.
      result_ = browse_.Rows().Records() > 0 ? 1 : 0;
      return Level::Fatal;
    }
    return Level::Benign;
  }

 private:
  Level Refuse(Window& w, const char* text) {
    MSG_OSTRZEZENIE(text);
    w.Select(list_);
    return Level::Notify;
  }

  // Clearing first gives an insert a blank record with nothing left from the previous row. For
  // other requests the selected key is put in and the row fetched by its primary key, so the form
  // works on the stored values rather than on the list's.
  void LoadSelected(int request) {
    TableFile& table = CurrencyPayments();
    table.Record().Clear();
    if (request == kInsertRecord) return;
    table.Record().Set("ID_ZAPLATY", browse_.SelectedKey());
    table.Fetch("PK_ZAPLATA_WIELO_WAL");
  }

  // Sums in the database under the browse's own filter, so the total covers the listed payments;
  // text that does not parse counts as 0. Change and remainder are never negative: with 100.00
  // due, payments of 120.00 give change 20.00 and remainder 0, payments of 60.00 give change 0 and
  // remainder 40.00.
  void ShowSums(Window& w) {
    const std::string text = FUNCSQL("select sum(a.KWOTA) from ZAPLATA_WIELO_WAL a where " + browse_.Filter());
    receipt::WithinAmountRange([&] {
      const Decimal sum = Decimal::Parse(Trim(text)).value_or(Decimal()).Round(2);
      w.SetNumber(sumField_, sum);
      w.SetNumber(changeField_, std::max(sum - due_, Decimal()));
      remaining_ = std::max(due_ - sum, Decimal());
      return true;
    });
  }

  // The list grows with the window.
  void Layout(Window& w) {
    const tk::Rect win = w.Position();
    tk::Rect r = w.Position(list_);
    // The lower limits keep the list usable in a small window: with a margin of 16, a width of 300
    // gives 284, while a width of 50 would give 34 and is raised to 40.
    r.w = std::max(40, win.w - listMargin_.w);
    r.h = std::max(20, win.h - listMargin_.h);
    w.Move(list_, r);
  }

  Decimal due_;
  double settlementId_, documentId_;
  Decimal remaining_;
  // Declared before sort_, which holds a reference to it, so the browse is constructed first and
  // destroyed last.
  tk::Browse browse_{"ZAPLATA_WIELO_WAL", "a", "ID_ZAPLATY"};
  CurrencySortHeader sort_{browse_};
  SortKey key_{{"ID_ZAPLATY", false}};
  SortView view_{{"ID_ZAPLATY", "KWOTA_WAL", "SYM_WAL", "PRZELICZNIK_WAL", "KWOTA"}, true};
  tk::Rect listMargin_{};
  int result_ = 0;
  int dueField_ = 0, listGroup_ = 0, list_ = 0, sums_ = 0, sumField_ = 0, changeField_ = 0;
  int insert_ = 0, change_ = 0, remove_ = 0, accept_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The form.

class CurrencyFormDlg : public scan::WindowBase {
 public:
  // remaining is the unpaid part in the home currency, the base for the proposed amount. The two
  // ids are written only into a new row; an existing row keeps its own.
  CurrencyFormDlg(Decimal remaining, double settlementId, double documentId)
      : WindowBase({.procedure = kCurrencyFormProcedure,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        remaining_(remaining),
        settlementId_(settlementId),
        documentId_(documentId) {}

  void Build(Window& w) {
    w.AddPrompt({8, 6, 80, 10}, "Pozostało w bazowej");
    remainingField_ = w.Add({.type = tk::kCtlEntry, .rect = {92, 6, 70, 10}, .name = "POZOSTALO", .picture = kAmount,
                             .readOnly = true, .skip = true});
    w.AddPrompt({8, 20, 80, 10}, "Waluta");
    symbol_ = w.Add({.type = tk::kCtlEntry, .rect = {92, 20, 30, 10}, .name = "ZWW:SYM_WAL",
                     .picture = tk::Picture::Text(3), .readOnly = true, .skip = true});
    choose_ = w.Add({.type = tk::kCtlButton, .rect = {124, 19, 12, 12}, .name = "WYBIERZ_WALUTE", .icon = "folder.ico"});
    clear_ = w.Add({.type = tk::kCtlButton, .rect = {138, 19, 12, 12}, .name = "BEZ_WALUTY", .icon = "cut.ico"});
    w.AddPrompt({8, 34, 80, 10}, "Kurs waluty");
    rate_ = w.AddEntry({92, 34, 70, 10}, "ZWW:PRZELICZNIK_WAL", kRate);
    w.AddPrompt({8, 48, 80, 10}, "Kwota w walucie");
    amount_ = w.AddEntry({92, 48, 70, 10}, "ZWW:KWOTA_WAL", kAmount);
    propose_ = w.Add({.type = tk::kCtlButton, .rect = {164, 47, 12, 12}, .name = "ZAPROPONUJ", .icon = "calc.ico",
                      .tooltip = "Zaproponuj kwotę w walucie na podstawie\nkursu i kwoty bazowej pozostało."});
    w.AddPrompt({8, 62, 80, 10}, "Kwota bazowa");
    base_ = w.AddEntry({92, 62, 70, 10}, "ZWW:KWOTA", kAmount);
    w.AddString({40, 80, 16, 10}, "F10");
    save_ = w.AddButton({58, 78, 50, 14}, "Zapisz", tk::kKeyF10);
    w.AddString({112, 80, 16, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {130, 78, 50, 14}, .text = "Anuluj", .key = tk::kKeyEsc, .closes = true});
  }

 protected:
  Level OnInit(Window& w) override {
    // Set to cancelled first, so every way out except a successful store or deletion reports a
    // cancelled form.
    GlobalResponse() = kRequestCancelled;
    // Save decides between insert and update by this copy, since ChooseCurrency overwrites the
    // global request word.
    request_ = Request();
    if (request_ == kInsertRecord) w.SetTitle("Dodawanie zapłaty walutowej");
    else if (request_ == kChangeRecord) w.SetTitle("Edycja zapłaty");
    else if (request_ == kViewRecord) w.SetTitle("View Record");
    TableFile& table = CurrencyPayments();
    RecordBuffer& r = table.Record();
    // A deletion needs no input: it is asked and carried out here, and Level::Fatal ends the form
    // before any field is filled. A refused question or a failed delete leaves the response at
    // cancelled.
    if (request_ == kDeleteRecord) {
      if (tk::ConfirmDelete() && table.Delete()) GlobalResponse() = kRequestCompleted;
      return Level::Fatal;
    }
    w.SetNumber(remainingField_, remaining_);
    r.Set("FORMA_PLAT", pay::kCash);
    // A new row starts in EUR at today's rate and is tied to the settlement and the document by
    // their ids.
    if (request_ == kInsertRecord) {
      r.SetReal("ID_ROZRACHUNKU", settlementId_);
      r.SetReal("ID_DOKUMENTU_HANDLOWEGO", documentId_);
      r.Set("SYM_WAL", "EUR");
      r.SetReal("PRZELICZNIK_WAL", WAL_POBIERZPRZELICZNIK("EUR", "", TodayHostDay()));
    }
    w.SetText(symbol_, TrimRight(r.Get("SYM_WAL")));
    w.SetNumber(rate_, Money(r.GetReal("PRZELICZNIK_WAL"), 6));
    w.SetNumber(amount_, Money(r.GetReal("KWOTA_WAL"), 2));
    w.SetNumber(base_, Money(r.GetReal("KWOTA"), 2));
    CurrencyControls(w, !Trim(w.Text(symbol_)).empty());
    if (request_ == kInsertRecord) {
      if (w.Number(rate_) > Decimal()) Guard([&] { Propose(w); });
      w.Select(amount_);
    }
    // Has to follow CurrencyControls, which enables some of these fields again.
    if (request_ == kViewRecord)
      for (int ctl : {choose_, clear_, rate_, amount_, propose_, base_, save_}) w.Disable(ctl);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int f = w.Field();
    if (f == choose_) ChooseCurrency(w);
    else if (f == clear_) ClearCurrency(w);
    else if (f == rate_ || f == amount_) Guard([&] { BaseAmount(w); });
    else if (f == propose_) Guard([&] { Propose(w); });
    else if (f == save_) return Save(w);
    return Level::Benign;
  }

 private:
  // A value that cannot be converted becomes 0. Rates are shown with 6 places, amounts with 2.
  static Decimal Money(double value, int places) {
    return Decimal::TryFromDouble(value).value_or(Decimal()).Round(places);
  }

  void Guard(const std::function<void()>& step) {
    receipt::WithinAmountRange([&] {
      step();
      return true;
    });
  }

  // With a currency the home amount is calculated from rate and amount, so its field is closed to
  // typing. Without one it is typed directly, and rate and amount are closed.
  void CurrencyControls(Window& w, bool withCurrency) {
    if (withCurrency) {
      w.Disable(base_);
      w.Enable(rate_);
      w.Enable(amount_);
    } else {
      w.Enable(base_);
      w.Disable(rate_);
      w.Disable(amount_);
    }
  }

  // Recalculates the home amount from rate and foreign amount, the rate being for 1 unit of the
  // currency. Without a currency the typed home amount is left alone; a zero rate or an amount not
  // above 0 sets it to 0.
  void BaseAmount(Window& w) {
    const Decimal rate = w.Number(rate_);
    const Decimal amount = w.Number(amount_);
    if (Trim(w.Text(symbol_)).empty()) return;
    if (rate != Decimal() && amount > Decimal()) w.SetNumber(base_, pay::HomeAmount(amount, {rate, Decimal(1)}));
    else w.SetNumber(base_, Decimal());
  }

  // Proposes the foreign amount that covers the unpaid part. Nothing is changed when nothing
  // remains or the rate is not positive, which also keeps a zero rate out of the conversion.
  void Propose(Window& w) {
    const Decimal rate = w.Number(rate_);
    if (remaining_ <= Decimal() || rate <= Decimal()) return;
    w.SetNumber(amount_, pay::ForeignAmount(remaining_, {rate, Decimal(1)}));
    BaseAmount(w);
    // Rounding to hundredths can leave the home value just short, so one hundredth is added once.
    // With 100.00 remaining at 4.33, an amount of 23.09 is worth about 99.98, and 23.10 about
    // 100.02.
    if (w.Number(base_) < remaining_) {
      w.SetNumber(amount_, w.Number(amount_) + Decimal::FromUnits(Decimal::kScale / 100));
      BaseAmount(w);
    }
  }

  // Picks a currency from the WALUTY list, which is opened with the select request; the request
  // word is reset to 0 afterwards. Without a choice the previous symbol is put back and rate and
  // amounts stay as they were.
  void ChooseCurrency(Window& w) {
    const std::string previous = w.Text(symbol_);
    GlobalRequest() = kSelectRecord;
    const bool chosen = WALUTY_BRW() == 1;
    GlobalRequest() = 0;
    if (!chosen) {
      w.SetText(symbol_, previous);
      w.SelectNext();
      return;
    }
    const std::string symbol = TrimRight(WALUTY().Record().Get("SYM_WALUTY"));
    // Symbol and rate must be in place before Propose: it divides the unpaid part by the rate
    // field, and BaseAmount does nothing while the symbol is empty.
    w.SetText(symbol_, symbol);
    w.SetNumber(rate_, Money(WAL_POBIERZPRZELICZNIK(symbol, "", TodayHostDay()), 6));
    CurrencyControls(w, true);
    Guard([&] { Propose(w); });
    w.Select(amount_);
  }

  // Switches to a payment without a currency: rate 1, foreign amount 0, and the home amount kept
  // as the starting value for typing.
  void ClearCurrency(Window& w) {
    w.SetText(symbol_, "");
    w.SetNumber(rate_, Decimal(1));
    w.SetNumber(amount_, Decimal());
    CurrencyControls(w, false);
    w.Select(base_);
  }

  // Checks the input, copies the fields into the shared record buffer and inserts or updates the
  // row. The ids are not touched here, as OnInit has set them for a new row.
  Level Save(Window& w) {
    if (!Trim(w.Text(symbol_)).empty() && w.Number(amount_) == Decimal()) {
      MSG_OSTRZEZENIE(kNoCurrencyAmount);
      w.Select(amount_);
      return Level::Notify;
    }
    // Asked only for a new row when nothing remains to be paid; any answer but yes returns to the
    // form with nothing stored.
    if (request_ == kInsertRecord && remaining_ == Decimal() && MSG_PYTANIE(kAdvanceQuestion) != kButtonYes)
      return Level::Notify;
    TableFile& table = CurrencyPayments();
    RecordBuffer& r = table.Record();
    r.Set("SYM_WAL", Trim(w.Text(symbol_)));
    r.SetReal("PRZELICZNIK_WAL", w.Number(rate_).ToDouble());
    r.SetReal("KWOTA_WAL", w.Number(amount_).ToDouble());
    r.SetReal("KWOTA", w.Number(base_).ToDouble());
    r.Set("FORMA_PLAT", pay::kCash);
    const bool stored = request_ == kInsertRecord ? table.Insert() : table.Update();
    // After a failed store the form stays open with its values, and the response is still
    // cancelled.
    if (!stored) return Level::Notify;
    GlobalResponse() = kRequestCompleted;
    return Level::Fatal;
  }

  Decimal remaining_;
  double settlementId_, documentId_;
  int request_ = 0;
  int remainingField_ = 0, symbol_ = 0, choose_ = 0, clear_ = 0, rate_ = 0, amount_ = 0, propose_ = 0, base_ = 0;
  int save_ = 0;
};

// Rounds to 2 places inside the amount range check. The result stays empty unless conversion and
// rounding both complete, and the two entry points below then open no window.
std::optional<Decimal> Amount(double value) {
  std::optional<Decimal> d;
  receipt::WithinAmountRange([&] {
    d = Decimal::FromDouble(value).Round(2);
    return true;
  });
  return d;
}

}  // namespace

// Run lasts until the window is closed, so OnKill has already kept or deleted the rows when
// Confirmed is read. A due amount outside the range gives 0 and leaves the rows untouched.
uint8_t FPrn_Zaplaty_wielo_wal_brw(double due, double settlementId, double documentId) {
  const std::optional<Decimal> amount = Amount(due);
  if (!amount) return 0;
  Window w(kCurrencyListProcedure, kCurrencyListTitle, {0, 0, 240, 182});
  CurrencyListDlg dlg(*amount, settlementId, documentId);
  dlg.Build(w);
  w.Run(dlg);
  return dlg.Confirmed() ? 1 : 0;
}

// Run from the list's browse after LoadSelected has prepared the record buffer. The caller learns
// the outcome from the global response word, as nothing is returned.
void Zaplaty_wielo_wal_upd(double remaining, double settlementId, double documentId) {
  const std::optional<Decimal> amount = Amount(remaining);
  if (!amount) return;
  Window w(kCurrencyFormProcedure, "Zapłata walutowa", {0, 0, 190, 96});
  CurrencyFormDlg dlg(*amount, settlementId, documentId);
  dlg.Build(w);
  w.Run(dlg);
}

}  // namespace kv
