/*
 * Shows small modal dialogs described by constant table rows and moves their values between the
 * caller's variables and the window's controls. A public function packs the addresses of its
 * arguments into a list and hands it to Run with a row; the row's param numbers are indexes into
 * that list, so the two must agree. ParamDialog first builds the controls, then fills them from
 * the caller as the window starts, and writes them back only after an accept has passed its check.
 * The answer is 1 for an accepted window and 0 otherwise. The cashier login with a password adds
 * its own opening and checking steps to this path.
 */
#include "fiscaladmin/windows/param_dialogs.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/decimal.h"
#include "common/krvrun.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "devices/windows/windowbase.h"
#include "fiscal/module/kvfprn_main.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kHelpTopic = "adm_urzadzenia_druk_fisk.htm";
constexpr const char* kProgramTitle = "Zaprogramuj w drukarce";

// ---------------------------------------------------------------------------------------------
// The data of one dialog.

enum class Form { OneValue, DateTime, ReportRange, Texts, Amount, VatRates };

// How a window variable is shown and edited.
enum class Show {
  Option,    // radio group, its value the chosen radio's
  Spin,      // whole numbers in [low, high], `width` digits
  DateSpin,  // dd.mm.yyyy
  TimeSpin,  // hh:mm
  Digits,    // entry of `width` digits with leading zeros
  Number,    // entry of `width` digits
  Text,      // entry of `width` characters, `capacity` bytes with the terminator
  Password,  // as Text, hidden
  SecretDigits,  // as Digits, hidden
  Amount,    // two decimals, a point between thousands, at most 99.999,99
};

struct Radio {
  const char* text;
  int32_t value;
};

// Rows fill this struct by position, so the order of the members is part of every row's meaning.
// In the option rows the run "0, 0, 0, 0, 0, 0" means param 0, opensWith 0, then low, high, width
// and capacity unused. In the spin rows "0, {}, 1, 99, 2" means param 0, no fixed opening value,
// range 1 to 99, two digits.
struct Variable {
  const char* prompt;  // the prompt, or an option group's caption
  const char* name;    // the window variable
  Show show;
  int param = -1;      // the caller's parameter it opens with and goes back to; -1: none
  std::optional<int32_t> opensWith{};  // a fixed opening value, whatever the caller holds
  // Read for Spin only; a low below zero also lets the field take a minus sign.
  int low = 0, high = 0;
  // Sets the length of the picture and, for the text kinds, also the drawn width of the field.
  int width = 0;
  int capacity = 0;  // texts: bytes of the window variable, terminator included
  std::vector<Radio> radios{};
};

struct Title {
  // Compared with the kind given to Run; a kind that no entry lists leaves the row's own title
  // standing.
  int32_t kind;
  const char* text;
};

struct DialogRow {
  const char* name;  // the procedure: also its settings and error-object name
  // ParamDialog tests this for VatRates only, which draws the rate boxes; the other values do not
  // change how a row runs.
  Form form;
  const char* title;  // the window's own title
  std::vector<Title> titles{};  // by the kind (or mode) the caller gives
  std::vector<Variable> variables{};
  bool writesZeroAtOpen = false;  // the caller's first parameter is set to 0 as the window opens
};

// A caller's parameter by reference.
using Param = std::variant<uint32_t*, int32_t*, double*, TextRef>;

// ---------------------------------------------------------------------------------------------
// The 23 dialogs.

const DialogRow kInvoiceSignature{
    "DlgF6_pgmInvoiceSignature", Form::OneValue, kProgramTitle, {},
    {{"Podpis na fakturze", "NROUND", Show::Option, 0, 0, 0, 0, 0, 0, {{"wyłączony", 0}, {"włączony", 1}}}}};
// The closing true makes Run clear the caller's code before the window appears, so a cancelled
// dialog leaves 0 there and not the old value.
const DialogRow kCharCode{
    "DlgTM_pgmCharCode", Form::OneValue, kProgramTitle, {},
    {{"Sposób kodowania znaków", "NCHARCODE", Show::Option, 0, 0, 0, 0, 0, 0, {{" Mazowia", 0}, {" Latin II", 1}}}},
    true};
const DialogRow kRound{"DlgF6_pgmRound", Form::OneValue, kProgramTitle, {},
                       {{"Sposób zaokrąglania", "NROUND", Show::Option, 0, 0, 0, 0, 0, 0,
                         {{"jednostki groszy", 0}, {"dziesiątki groszy", 1}, {"jednostki złotych", 2}}}}};
// Opens on choice 1 whatever the caller holds, because opensWith takes precedence over the
// parameter; the chosen radio still goes back to parameter 0.
const DialogRow kOnError{"DlgTH_pgmOnError", Form::OneValue, kProgramTitle, {},
                         {{"Sposób obsługi błędów", "NONERROR", Show::Option, 0, 1, 0, 0, 0, 0,
                           {{"z zatrzymaniem przetwarzania", 0},
                            {"bez zawieszania przetwarzania", 1},
                            {"z zatrzymaniem przetwarzania  + kod błędu", 2},
                            {"bez zawieszania przetwarzania + kod błędu", 3}}}}};
const DialogRow kTmCashier{"DlgTM_pgmCashier", Form::OneValue, kProgramTitle, {},
                           {{"Numer kasjera", "NNOCASHIER", Show::Spin, 0, {}, 1, 99, 2}}};
const DialogRow kTmNoEcr{"DlgTM_pgmNoECR", Form::OneValue, kProgramTitle, {},
                         {{"Numer urządzenia", "NNOECR", Show::Spin, 0, {}, 0, 9999, 4}}};
const DialogRow kF6LineFeed{"DlgF6_pgmLF", Form::OneValue, kProgramTitle, {},
                            {{"Ilość linii do wysunięcia po wydruku paragonu", "NLINEFEED", Show::Spin, 0, {}, 1, 30, 2}}};
const DialogRow kThLineFeed{"DlgTH_pgmLF", Form::OneValue, kProgramTitle, {},
                            {{"Ilość linii do wysunięcia po wydruku paragonu", "NLINEFEED", Show::Spin, 0, {}, 0, 20, 2}}};
const DialogRow kF6Clock{"DlgF6_pgmClock", Form::OneValue, "Zaprogramuj", {},
                         {{"Przestaw zegar w drukarce  (+/- 60 minut)", "NMINUTES", Show::Spin, 0, {}, -60, 60, 3}}};

const DialogRow kFiscalReport{"DlgTH_fiscalReport", Form::DateTime, "Raport dobowy fiskalny", {},
                              {{"Aktualny rok, miesiąc i dzień", "DDATE", Show::DateSpin, 0}}};
const DialogRow kTmDate{"DlgTM_pgmDate", Form::DateTime, kProgramTitle, {},
                        {{"Aktualna data", "DDATE", Show::DateSpin, 0}}};
const DialogRow kTmClock{"DlgTM_pgmClock", Form::DateTime, kProgramTitle, {},
                         {{"Aktualna godzina", "TTIME", Show::TimeSpin, 0}}};
// The time is shown first but is parameter 1, since DlgTH_pgmDate passes the date and then the
// time. Screen order and parameter order are independent.
const DialogRow kThDate{"DlgTH_pgmDate", Form::DateTime, "Zaprogramuj zegar w drukarce", {},
                        {{"Godzina", "TTIME", Show::TimeSpin, 1}, {"Data", "DDATE", Show::DateSpin, 0}}};

// Must stay above the two reports that copy it: objects at namespace scope in one source file are
// initialised in order of definition, so a later definition would hand them a vector not yet
// constructed. Its parameters start at 1 because slot 0 stands for the report kind.
const std::vector<Variable> kDateRange = {{"od dnia", "DFROMDATE", Show::DateSpin, 1},
                                          {"do dnia", "DTODATE", Show::DateSpin, 2}};
const DialogRow kF6Report{"DlgF6_report", Form::ReportRange, "Raport okresowy",
                          {{1, "Raport okresowy fiskalny"}, {3, "Raport okresowy łączny"}}, kDateRange};
const DialogRow kThReport{"DlgTH_report", Form::ReportRange, "Raport okresowy",
                          {{1, "Raport okresowy fiskalny"}, {3, "Raport podsumowanie sprzedaży"}}, kDateRange};
// Here the range is in report numbers, held as unsigned values and shown with four digits, so 12
// appears as 0012.
const DialogRow kTmReportN{"DlgTM_reportN", Form::ReportRange, "Raport okresowy",
                           {{2, "Drukuj - raport fiskalny okresowy"}, {3, "Drukuj - raport okresowy łączny"}},
                           {{"Od numeru raportu", "NFROMNOREPORT", Show::Digits, 1, {}, 0, 0, 4},
                            {"do numeru", "NTONOREPORT", Show::Digits, 2, {}, 0, 0, 4}}};

const DialogRow kFoot{"DlgCDF_pgmFoot", Form::Texts, "Treść linii informacyjnych w stopce", {},
                      {{"Linia 1", "CTMPLINE1", Show::Text, 0, {}, 0, 0, 40, 41},
                       {"Linia 2", "CTMPLINE2", Show::Text, 1, {}, 0, 0, 40, 41},
                       {"Linia 3", "CTMPLINE3", Show::Text, 2, {}, 0, 0, 40, 41}}};
// The cashier is shown first but is parameter 1; DlgUP_pgmCashier passes the till as parameter 0.
const DialogRow kUpCashier{"DlgUP_pgmCashier", Form::Texts, kProgramTitle, {},
                           {{"Identyfikator kasjera", "CCASHIER", Show::Text, 1, {}, 0, 0, 31, 32},
                            {"Identyfikator kasy", "CNOECR", Show::Text, 0, {}, 0, 0, 3, 4}}};
const DialogRow kF6Cashier{"DlgF6_pgmCashier", Form::Texts, kProgramTitle, {},
                           {{"Numer kasy w systemie", "NNOECR", Show::Number, 0, {}, 0, 0, 2},
                            {"Numer kasjera", "CNOCASHIER", Show::Text, 1, {}, 0, 0, 2, 3}}};
// Neither password field has a parameter, so Open and Return do not carry them to or from the
// caller. OpenCashier sets the first one, the fixed 0 opens the second, and CheckCashier writes
// the caller's password itself.
const DialogRow kGiCashier{"DlgGI_pgmCashier", Form::Texts, kProgramTitle, {{1, "Rozpoczęcie pracy kasjera"}},
                           {{"Nazwa kasjera", "CNAME", Show::Text, 1, {}, 0, 0, 14, 16},
                            {"Numer kasjera", "NNOCASHIER", Show::Spin, 0, {}, 1, 4, 2},
                            {"Hasło logowania", "CPASSWORD", Show::Password, -1, {}, 0, 0, 3, 4},
                            {"Potwierdz hasło", "NCONFPASSWORD", Show::SecretDigits, -1, 0, 0, 0, 3}}};
const DialogRow kThCashier{"DlgTH_cashier", Form::Texts, "Kasjer\\zmiana",
                           {{3, "Raport kasy\\zmiany"}, {10, "Rozpoczęcie pracy kasjera"}, {11, "Zakończenie pracy kasjera"}},
                           {{"Kasjer", "CCASHIER", Show::Text, 0, {}, 0, 0, 32, 33},
                            {"Zmiana", "CCHANGE", Show::Text, 1, {}, 0, 0, 8, 9}}};
const DialogRow kPayOut{"DlgTH_payOut", Form::Amount, "Pokwitowanie wpłaty",
                        {{1, "Wpłata do kasy"}, {2, "Wypłata z kasy"}, {5, "Zapłata kartą"}, {8, "Zwrot kaucji"},
                         {9, "Zwrot towaru"}},
                        {{"Kwota", "NAMOUNT", Show::Amount, 0}}};
const DialogRow kVat{"DlgTH_pgmVAT", Form::VatRates, kProgramTitle};

// ---------------------------------------------------------------------------------------------
// The frame.

tk::Picture WholeDigits(int width, bool negative = false) {
  tk::Picture p = tk::Picture::Number(width, 0, negative);
  // Turns off the separator between thousands, so a device number such as 9999 stays four plain
  // digits.
  p.thousands = 0;
  return p;
}

// Translates a row's variable into a control description. What a case does not set keeps the
// toolkit's default, and the type stays an entry field unless the case changes it.
tk::ControlSpec SpecOf(const Variable& v, tk::Rect r) {
  tk::ControlSpec s{.type = tk::kCtlEntry, .rect = r, .name = v.name};
  switch (v.show) {
    case Show::Spin:
      s.type = tk::kCtlSpin;
      s.picture = WholeDigits(v.width, v.low < 0);
      s.low = v.low;
      s.high = v.high;
      // The spin starts at its lower bound, which stands until Open puts the caller's value in.
      s.value = v.low;
      break;
    case Show::DateSpin: s.type = tk::kCtlSpin; s.picture = tk::Picture::Date(); break;
    case Show::TimeSpin: s.type = tk::kCtlSpin; s.picture = tk::Picture::Time(); break;
    case Show::Digits: s.picture = tk::Picture::Digits(v.width); break;
    case Show::SecretDigits: s.picture = tk::Picture::Digits(v.width); s.password = true; break;
    case Show::Number: s.picture = WholeDigits(v.width); break;
    case Show::Text: s.picture = tk::Picture::Text(v.width); break;
    case Show::Password: s.picture = tk::Picture::Text(v.width); s.password = true; break;
    case Show::Amount: s.picture = tk::Picture::Amount(7, 2); break;
    // An option group carries its caption itself, so AddVariable adds no separate prompt for it.
    case Show::Option: s.type = tk::kCtlOption; s.text = v.prompt; break;
  }
  return s;
}

bool IsText(Show show) { return show == Show::Text || show == Show::Password; }

// The caller's text as the window variable holds it: at most capacity − 1 CP1250 bytes.
std::string OpeningText(const TextRef& t, int capacity) {
  std::string text = GetCString(t.data, t.capacity);
  // The cut is made in CP1250, where one character is one byte, and the result is converted back;
  // cutting the unconverted text by bytes could split a Polish letter. With capacity 41 at most 40
  // characters remain. A capacity of 0 means no limit, and testing for it also keeps capacity - 1
  // from turning into a huge length.
  return capacity > 0 ? FromCp1250(ToCp1250(text).substr(0, static_cast<size_t>(capacity - 1))) : text;
}

// Runs one row in one window. The row is held by reference, which works because the rows are
// constants at namespace scope, and the parameters point straight at the caller's variables, which
// must live until the window has ended.
class ParamDialog : public scan::WindowBase {
 public:
  using Check = std::function<bool(ParamDialog&, Window&)>;

  ParamDialog(const DialogRow& row, std::vector<Param> params, std::optional<int32_t> kind)
      : WindowBase({.procedure = row.name,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        row_(row),
        params_(std::move(params)),
        kind_(kind) {}

  // The check runs at accept, before anything is written back by Return; answering false stops the
  // accept.
  void SetCheck(Check check) { check_ = std::move(check); }
  // The opening step runs last in OnInit, so what it sets replaces the values taken from the
  // caller.
  void SetOpening(std::function<void(ParamDialog&, Window&)> opening) { opening_ = std::move(opening); }

  // Lays the controls out downwards, each step returning the y where the next begins, and sizes
  // the window to the result. One spin row takes y from 6 to 22, the buttons then stand at 26 and
  // the window is 46 high. Must run before the window starts, since OnInit indexes the controls
  // created here.
  void Build(Window& w) {
    int y = 6;
    for (const Variable& v : row_.variables) y = AddVariable(w, v, y);
    if (row_.form == Form::VatRates) y = AddVatRates(w, y);
    y += 4;
    w.AddString({96, y + 3, 18, 10}, "F10");
    accept_ = w.AddButton({116, y, 56, 14}, "Zatwierdź", tk::kKeyF10);
    w.AddString({176, y + 3, 16, 10}, "Esc");
    // Closes through its own flag and needs no branch in TakeAccepted; accepted_ stays false, so
    // Run answers 0.
    w.Add({.type = tk::kCtlButton, .rect = {194, y, 46, 14}, .text = "Anuluj", .key = tk::kKeyEsc, .closes = true});
    w.SetPosition({0, 0, 246, y + 20});
  }

  Level OnInit(Window& w) override {
    // Relies on controls_ having one entry per variable in row order, which AddVariable ensures by
    // appending exactly one for each.
    for (size_t i = 0; i < row_.variables.size(); ++i) Open(w, row_.variables[i], controls_[i]);
    if (kind_)
      for (const Title& t : row_.titles)
        if (t.kind == *kind_) w.SetTitle(t.text);
    if (opening_) opening_(*this, w);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == accept_) return Accept(w);
    for (int i = 0; i < 8; ++i)
      if (field == vatBoxes_[static_cast<size_t>(i)]) ToggleRate(w, i);
    return Level::Benign;
  }

  bool Accepted() const { return accepted_; }
  int Control(const char* name) const {
    // The comparison goes through string_view because comparing two char pointers would compare
    // addresses and not the names. An unknown name gives 0.
    for (size_t i = 0; i < row_.variables.size(); ++i)
      if (std::string_view(row_.variables[i].name) == name) return controls_[i];
    return 0;
  }
  // Counts on AddVariable adding the prompt directly before its field, so that the prompt has the
  // preceding control number. It does not suit option groups, which have no prompt of their own.
  // The answer is 0 when there is no such control.
  int PromptOf(const char* name) const {
    int ctl = Control(name);
    return ctl > 1 ? ctl - 1 : 0;
  }
  // Takes the same index as a variable's param and does not check it against the size of the list.
  Param& ParamAt(int index) { return params_[static_cast<size_t>(index)]; }

 private:
  int AddVariable(Window& w, const Variable& v, int y) {
    if (v.show == Show::Option) {
      // The height is 18 for the frame and caption plus 12 for each radio: two radios give 42, and
      // the next control starts 46 lower.
      const int h = 18 + 12 * static_cast<int>(v.radios.size());
      int option = w.Add(SpecOf(v, {6, y, 234, h}));
      int ry = y + 12;
      for (const Radio& r : v.radios) {
        w.AddRadio(option, {14, ry, 220, 10}, r.text, r.value);
        ry += 12;
      }
      controls_.push_back(option);
      return y + h + 4;
    }
    // Keep this directly before the field's Add; a control added between them would make PromptOf
    // point at the wrong one.
    w.AddPrompt({6, y + 1, 132, 10}, v.prompt);
    // Text fields grow with their length up to 96 units: 2 characters give 16, 14 give 64, and 40
    // would give 168 but are held to 96 so that the field stays within the 246 wide window.
    const int width = v.show == Show::DateSpin ? 56 : IsText(v.show) ? std::min(96, 8 + 4 * v.width) : 40;
    controls_.push_back(w.Add(SpecOf(v, {142, y, width, 12})));
    return y + 16;
  }

  int AddVatRates(Window& w, int y) {
    w.AddGroup({6, y, 234, 74}, "Stawki VAT");
    for (int i = 0; i < 8; ++i) {
      // Rates A to D fill the left column and E to H the right. For i = 5 the letter is F, x is
      // 126 and the row lies 26 below the top of the group.
      const int x = i < 4 ? 12 : 126;
      const int ry = y + 12 + 14 * (i % 4);
      const std::string letter(1, static_cast<char>('A' + i));
      vatBoxes_[static_cast<size_t>(i)] =
          w.AddCheck({x, ry, 44, 10}, "VAT " + letter, "ASELECTVAT" + std::to_string(i + 1));
      vatRates_[static_cast<size_t>(i)] = w.AddEntry({x + 48, ry, 44, 10}, "ATMPVAT" + std::to_string(i + 1),
                                                     tk::Picture::Number(4, 2, false));
      w.SetNumber(vatRates_[static_cast<size_t>(i)], Decimal());
    }
    return y + 78;
  }

  void ToggleRate(Window& w, int i) {
    const int entry = vatRates_[static_cast<size_t>(i)];
    // The rate can be edited only while its box is marked.
    if (w.Long(vatBoxes_[static_cast<size_t>(i)]) != 0) w.Enable(entry);
    else w.Disable(entry);
    w.Redraw();
  }

  void Open(Window& w, const Variable& v, int ctl) {
    // A fixed opening value wins over the parameter and also serves variables that have none.
    if (v.opensWith) return w.SetLong(ctl, *v.opensWith);
    if (v.param < 0) return;
    // The type of pointer held in the slot chooses the conversion, so a row's control kind has to
    // suit the type its public function passes.
    std::visit(
        [&](auto&& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, TextRef>) {
            w.SetText(ctl, OpeningText(p, v.capacity));
          } else if constexpr (std::is_same_v<T, double*>) {
            Decimal amount;
            try {
              // Rounds first and limits afterwards, so 99999.996, which rounds to 100000.00, still
              // ends as 99999.99, the most the field's seven digits can show. A negative amount
              // opens as 0.
              amount = std::clamp(Decimal::FromDouble(*p).Round(2), Decimal(0), *Decimal::Parse("99999.99"));
            } catch (const DecimalOverflow&) {
            }
            w.SetNumber(ctl, amount);
          } else {
            // Unsigned parameters pass through the control as signed numbers; Return casts them
            // back, which restores the same 32 bits.
            w.SetLong(ctl, static_cast<int32_t>(*p));
          }
        },
        params_[static_cast<size_t>(v.param)]);
  }

  void Return(Window& w, const Variable& v, int ctl) {
    // Variables without a parameter, such as the password fields, are left for the check to deal
    // with.
    if (v.param < 0) return;
    std::visit(
        [&](auto&& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, TextRef>) {
            // The destination's own capacity goes along with the text, since the caller's buffer
            // need not match the capacity written in the row.
            PutCString(p.data, p.capacity, w.Text(ctl));
          } else if constexpr (std::is_same_v<T, double*>) {
            *p = w.Number(ctl).ToDouble();
          } else if constexpr (std::is_same_v<T, uint32_t*>) {
            *p = static_cast<uint32_t>(w.Long(ctl));
          } else {
            *p = w.Long(ctl);
          }
        },
        params_[static_cast<size_t>(v.param)]);
  }

  Level Accept(Window& w) {
    if (row_.form == Form::VatRates) return Level::Benign;  // its rates have nowhere to go
    // Nothing has been returned at this point, so a refused check leaves the variables handled by
    // Return as the caller had them.
    if (check_ && !check_(*this, w)) return Level::Notify;
    for (size_t i = 0; i < row_.variables.size(); ++i) Return(w, row_.variables[i], controls_[i]);
    // Set only after all values are back with the caller; Run's answer depends on it.
    accepted_ = true;
    return Level::Fatal;
  }

  const DialogRow& row_;
  // In the order of the public function's arguments, with which the param numbers of the row must
  // agree.
  std::vector<Param> params_;
  std::optional<int32_t> kind_;
  Check check_;
  std::function<void(ParamDialog&, Window&)> opening_;
  // Control numbers, parallel to the row's variables.
  std::vector<int> controls_;
  std::array<int, 8> vatBoxes_{};
  std::array<int, 8> vatRates_{};
  int accept_ = 0;
  bool accepted_ = false;
};

int32_t Run(const DialogRow& row, std::vector<Param> params, std::optional<int32_t> kind = std::nullopt,
            ParamDialog::Check check = {}, std::function<void(ParamDialog&, Window&)> opening = {}) {
  // Done before the list is moved into the dialog, while params still holds the pointers. The
  // pointer is not tested for null, so a row with this flag needs a real variable in slot 0; the
  // report rows, which pass null there, leave the flag off.
  if (row.writesZeroAtOpen && !params.empty())
    if (auto* p = std::get_if<uint32_t*>(&params.front())) **p = 0;
  Window w(row.name, row.title);
  ParamDialog dlg(row, std::move(params), kind);
  dlg.SetCheck(std::move(check));
  dlg.SetOpening(std::move(opening));
  dlg.Build(w);
  w.Run(dlg);
  return dlg.Accepted() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The cashier with a password: the one dialog that checks what it is given.

constexpr const char* kNameMissing = "Wprowadz nazwę kasjera";
constexpr const char* kThreeDigits = "Hasło musi składać się z trzech cyfr";
constexpr const char* kNotConfirmed = "Brak potwierdzenia hasła";

// Adjusts the fields after the caller's values are in. Mode 1 needs only a number and a password,
// so the name is emptied and both it and the confirmation are disabled together with their
// prompts.
void OpenCashier(int32_t mode, ParamDialog& dlg, Window& w) {
  const int number = dlg.Control("NNOCASHIER");
  // The caller may hold a number outside the spin's range of 1 to 4, for example 0 on first use;
  // such a number opens as 1.
  if (w.Long(number) < 1 || w.Long(number) > 4) w.SetLong(number, 1);
  // This opening text has three digits but the value 0, which CheckCashier refuses, so a password
  // has to be typed.
  w.SetText(dlg.Control("CPASSWORD"), "000");
  if (mode != 1) return;
  w.SetText(dlg.Control("CNAME"), "");
  for (const char* name : {"CNAME", "NCONFPASSWORD"}) {
    w.Disable(dlg.Control(name));
    w.Disable(dlg.PromptOf(name));
  }
}

bool CheckCashier(int32_t mode, ParamDialog& dlg, Window& w) {
  // A name made only of blanks counts as missing. Mode 1 skips this test because its name field is
  // empty and disabled.
  if (mode != 1 && Trim(w.Text(dlg.Control("CNAME"))).empty()) {
    MSG_OSTRZEZENIE(kNameMissing);
    return false;
  }
  const std::string password = w.Text(dlg.Control("CPASSWORD"));
  // Both length and characters are tested before std::stoi, which would throw on text without a
  // leading number and would quietly accept something like "12x".
  const bool digits = password.size() == 3 && std::all_of(password.begin(), password.end(),
                                                          [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    MSG_OSTRZEZENIE(kThreeDigits);
    return false;
  }
  const uint32_t value = static_cast<uint32_t>(std::stoi(password));
  // Slot 2 must hold an unsigned pointer, as DlgGI_pgmCashier passes it; std::get throws for
  // another type.
  uint32_t& callers = *std::get<uint32_t*>(dlg.ParamAt(2));
  callers = value;
  // Three digits can still give 0: "000" passes the test above and is refused here, and the
  // caller's password is set back to 0. "007" is accepted as 7.
  if (value < 1 || value > 999) {
    MSG_OSTRZEZENIE(kThreeDigits);
    callers = 0;
    return false;
  }
  // Compares numbers and not texts, since the confirmation is a digits field: "007" matches a
  // confirmation whose value is 7.
  if (mode != 1 && value != static_cast<uint32_t>(w.Long(dlg.Control("NCONFPASSWORD")))) {
    MSG_OSTRZEZENIE(kNotConfirmed);
    return false;
  }
  return true;
}

}  // namespace

int32_t DlgF6_pgmInvoiceSignature(uint32_t& signature) { return Run(kInvoiceSignature, {&signature}); }
int32_t DlgTM_pgmCharCode(uint32_t& charCode) { return Run(kCharCode, {&charCode}); }
int32_t DlgF6_pgmRound(uint32_t& rounding) { return Run(kRound, {&rounding}); }
int32_t DlgTH_pgmOnError(uint32_t& onError) { return Run(kOnError, {&onError}); }
int32_t DlgTM_pgmCashier(uint32_t& cashier) { return Run(kTmCashier, {&cashier}); }
int32_t DlgTM_pgmNoECR(uint32_t& deviceNo) { return Run(kTmNoEcr, {&deviceNo}); }
int32_t DlgF6_pgmLF(uint32_t& lineFeed) { return Run(kF6LineFeed, {&lineFeed}); }
int32_t DlgTH_pgmLF(uint32_t& lineFeed) { return Run(kThLineFeed, {&lineFeed}); }
int32_t DlgF6_pgmClock(int32_t& minutes) { return Run(kF6Clock, {&minutes}); }
int32_t DlgTH_fiscalReport(int32_t& date) { return Run(kFiscalReport, {&date}); }
int32_t DlgTM_pgmDate(int32_t& date) { return Run(kTmDate, {&date}); }
int32_t DlgTM_pgmClock(int32_t& time) { return Run(kTmClock, {&time}); }
int32_t DlgTH_pgmDate(int32_t& date, int32_t& time) { return Run(kThDate, {&date, &time}); }

// The kind is the first parameter: slot 0 stays unused so that the variables name the
// parameters as the caller passes them.
int32_t DlgF6_report(uint32_t kind, int32_t& from, int32_t& to) {
  // The null needs its cast because a bare nullptr would fit several pointer types of the variant
  // and not compile. It is not dereferenced: no variable of the row names parameter 0. The kind
  // itself only selects the window title.
  return Run(kF6Report, {static_cast<uint32_t*>(nullptr), &from, &to}, static_cast<int32_t>(kind));
}
int32_t DlgTH_report(uint32_t kind, int32_t& from, int32_t& to) {
  return Run(kThReport, {static_cast<uint32_t*>(nullptr), &from, &to}, static_cast<int32_t>(kind));
}
int32_t DlgTM_reportN(uint32_t kind, uint32_t& from, uint32_t& to) {
  return Run(kTmReportN, {static_cast<uint32_t*>(nullptr), &from, &to}, static_cast<int32_t>(kind));
}
int32_t DlgCDF_pgmFoot(TextRef line1, TextRef line2, TextRef line3) { return Run(kFoot, {line1, line2, line3}); }
int32_t DlgUP_pgmCashier(TextRef till, TextRef cashier) { return Run(kUpCashier, {till, cashier}); }
int32_t DlgF6_pgmCashier(uint32_t& till, TextRef cashier) { return Run(kF6Cashier, {&till, cashier}); }
int32_t DlgGI_pgmCashier(uint32_t& cashier, TextRef name, uint32_t& password, int32_t mode) {
  // Cleared before the window opens, so a password left over from an earlier call does not survive
  // a cancel.
  password = 0;
  int32_t result = Run(
      kGiCashier, {&cashier, name, &password}, mode, [mode](ParamDialog& d, Window& w) { return CheckCashier(mode, d, w); },
      [mode](ParamDialog& d, Window& w) { OpenCashier(mode, d, w); });
  return result;
}
int32_t DlgTH_cashier(uint32_t kind, TextRef cashier, TextRef shift) {
  return Run(kThCashier, {cashier, shift}, static_cast<int32_t>(kind));
}
// The kind changes the title only; the amount is entered and returned without a sign for a payment
// in and a payment out alike.
int32_t DlgTH_payOut(uint32_t kind, double& amount) { return Run(kPayOut, {&amount}, static_cast<int32_t>(kind)); }
int32_t DlgTH_pgmVAT() { return Run(kVat, {}); }

}  // namespace kv
