/*
 * Chooses the operations window for a printer type and runs it from the family's descriptor. Build
 * creates the controls, OnInit then restores the article marks and fills the list, and events end
 * in Press for buttons or ListKey for the article list. Press takes the selected item through its
 * action, parameter dialog and record to the device job. The report, printout and programming
 * records are members, so what one run leaves in them is still there for the next. Article marks
 * live in marks_ and are written to the database alongside.
 */
#include "fiscaladmin/windows/ops_window.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/decimal.h"
#include "common/fprn_codes.h"
#include "common/krvrun.h"
#include "common/rows.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit_browse.h"
#include "common/transaction.h"
#include "devices/kvscan.h"
#include "devices/module/library_objects.h"
#include "devices/windows/windowbase.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/binding.h"
#include "fiscal/receipts/messages.h"
#include "fiscaladmin/operations/status_text.h"
#include "fiscaladmin/windows/param_dialogs.h"
#include "fiscaladmin/windows/plu_check.h"

namespace kv {

// ---------------------------------------------------------------------------------------------
// Families by printer type.

namespace {

// One row of the table that assigns printer types to a window family.
struct FamilyTypes {
  PrinterFamily family;
  std::vector<uint32_t> types;
};

const std::vector<FamilyTypes>& FamilyTable() {
  // The lookup returns the first row that holds the type, so a type belongs in one row only. A
  // type missing here gets no operations window.
  static const std::vector<FamilyTypes> table = {
      {PrinterFamily::CDF, {242, 243, 244, 245, 246, 247, 248, 249, 261, 263, 264}},
      {PrinterFamily::TM, {205, 210, 211, 212, 217, 236}},
      {PrinterFamily::F6, {203, 204, 231, 232, 237, 240, 255, 259, 260}},
      {PrinterFamily::TH, {200, 201, 202, 206, 208, 209, 213, 214, 215, 216, 218, 219, 220, 221, 222, 223, 226, 227,
                           229, 230, 233, 234, 235, 238, 239, 241, 250, 251, 252, 253, 254, 257, 258, 262, 265}},
  };
  return table;
}

bool Holds(const std::vector<uint32_t>& types, uint32_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

PrinterFamily PrinterDialogFamily(uint32_t type) {
  for (const FamilyTypes& f : FamilyTable())
    if (Holds(f.types, type)) return f.family;
  return PrinterFamily::None;
}

// Asks what to do with the marks of the article list. ListKey reads the answers 1, 2 and 3 as mark
// all, unmark all and invert, so the order of the entries must stay in step with its switch.
int AskMarksMenu() {
  PopupMenu menu;
  menu.Add("Zaznacz wszystko", "~_zaznall.ICO");
  menu.Add("Odznacz wszystko", "~_odznall.ICO");
  menu.AddSeparator();
  menu.Add("Odwróć zaznaczone", "~_odznacz.ICO");
  return menu.Ask();
}

// Opens the window of the device's family and waits for nothing else; a type without a family
// opens none. The result is 1 in either case, so a caller cannot tell from it whether a window was
// shown.
int32_t OpenDeviceOperations(FPrnClass& device) {
  switch (PrinterDialogFamily(device.M_NTYPE)) {
    case PrinterFamily::CDF: DlgCDF_Menu(device); break;
    case PrinterFamily::TM: DlgTM_Menu(device); break;
    case PrinterFamily::F6: DlgF6_Menu(device); break;
    case PrinterFamily::TH: DlgTH_Menu(device); break;
    case PrinterFamily::None: break;
  }
  return 1;
}

void GetPrinterStatus(FPRN_STATUS& status) { status = GetLastPrinterStatus(); }

int32_t VatRateToIndex(double rate) {
  // Both sides are rounded to two places, so binary noise in a double such as 22.999999 does not
  // spoil the match with 23. The first matching row wins, and 0 means no match.
  const Decimal wanted = Decimal::FromDouble(rate).Round(2);
  for (const VatRateRow& row : VatRateRows())
    if (Decimal::FromDouble(row.V_NVAT).Round(2) == wanted) return static_cast<int32_t>(row.V_NINDEXVAT);
  return 0;
}

namespace admin {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kHelpTopic = "adm_urzadzenia_druk_fisk.htm";
constexpr const char* kBlocked = "Artykuł został usunięty lub zablokowany przez innego użytkownika!";
constexpr int32_t kArticleMarks = 305;
constexpr const char* kBlockingColumn = "SEMAFOR";
// These three arrays are read with the index of the item group: 0 reports, 1 other operations, 2
// programming.
constexpr std::array<const char*, 3> kGroupVariables = {"LMENUREPORT", "LMENUOTHERS", "LMENUPGM"};
constexpr std::array<const char*, 3> kGroupButtons = {"Drukuj", "Wykonaj", "Zaprogramuj"};
constexpr std::array<char, 3> kGroupKeys = {'D', 'W', 'P'};
// Heading and click columns of the list count from 1; the mark is in the first.
constexpr int kMarkColumn = 1;
constexpr int kUnmarkedIcon = 1, kMarkedIcon = 2;

// The sort orders of the article list: drop-list text, order, locator field, the heading made
// bold (its column).
struct SortOrder {
  const char* item;
  const char* order;
  const char* locator;
  int column;
};
// Each order ends with the article's ID, which fixes the sequence of rows with equal names or
// codes. The last number must match the position of the heading in BuildArticles, for example 4
// for the article name.
constexpr std::array<SortOrder, 5> kSortOrders = {{
    {" nazwa", "a.NAZWA, a.ID_ARTYKULU", "NAZWA", 4},
    {" nr katalogowy", "a.INDEKS_KATALOGOWY, a.ID_ARTYKULU", "IKAT", 7},
    {" nr handlowy", "a.INDEKS_HANDLOWY, a.ID_ARTYKULU", "IHAN", 8},
    {" PLU", "a.PLU, a.ID_ARTYKULU", "PLU", 2},
    {" kod kreskowy", "a.KOD_KRESKOWY, a.ID_ARTYKULU", "KOD", 3},
}};

// Host days and times of the local clock.
std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

int32_t HostToday() {
  using namespace std::chrono;
  const std::tm tm = LocalNow();
  const sys_days today{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  // Days are counted from 28 December 1800 as day 0, so 1 January 1801 is day 4.
  return static_cast<int32_t>((today - sys_days{year{1800} / 12 / 28}).count());
}

int32_t HostNow() {
  const std::tm tm = LocalNow();
  // Hundredths of a second since midnight plus 1, so midnight is 1 and 12:30:15 is 4501501.
  return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 + 1;
}

// 17.12.26: the dates of the records.
std::string ShortDate(int32_t hostDay) {
  const std::string d = tk::FormatDate(hostDay);
  // Drops the century by joining the first six characters and the last two: "17.12.2026" becomes
  // "17.12.26". A text of another length is passed on unchanged.
  return d.size() == 10 ? d.substr(0, 6) + d.substr(8, 2) : d;
}

void OpenThreadArticleView() {
  // The view may be opened again for each window on the thread, but its closing at thread end is
  // registered once.
  thread_local bool closeRegistered = false;
  if (!ARTYKUL().IsOpen()) ARTYKUL().Open();
  if (closeRegistered) return;
  closeRegistered = true;
  scan::AtThreadEnd([] { ARTYKUL().Close(); });
}

// The window values the parameter dialogs edit, kept while the window is open.
struct Parameters {
  // Dates are day numbers as HostToday gives them and times are counted as in HostNow; Apply turns
  // them into text for the records.
  int32_t dateFrom = 0, dateTo = 0;
  double amount = 0;
  int32_t pgmDate = 0, pgmTime = 0;
};

// One item's radio, with the separator above it and its second lines.
struct RadioSlot {
  // group and item together identify a slot, since item numbers start again in each group.
  int group;
  int32_t item;
  int control;
  std::vector<int> companions;
};

// The window behind all family menus. It keeps references to the family and the device, so both
// must outlive it, and holds the records the device jobs receive. Build must run before the window
// does, because OnInit and the event methods use the control numbers it stores.
class OperationsWindow : public scan::WindowBase {
 public:
  OperationsWindow(const OpsFamily& family, FPrnClass& device)
      : WindowBase({.procedure = family.procedure,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        family_(family),
        device_(device),
        art_(std::make_unique<ART_PLU>()) {}

  void Build(Window& w) {
    // The tabs come first: the three builders below take their parent from tabs_ by index.
    sheet_ = w.AddSheet({4, 4, 412, 250});
    for (const char* text : {family_.operationsTab, "&Korvel - asortyment", "&Status drukarki"})
      tabs_.push_back(w.AddTab(sheet_, text));
    BuildOperations(w);
    BuildArticles(w);
    BuildStatus(w);
    w.Add({.type = tk::kCtlButton, .rect = {360, 258, 56, 14}, .text = "&Zamknij", .key = tk::kKeyEsc, .closes = true});
    w.SetPosition({0, 0, 420, 278});
  }

  Level OnInit(Window& w) override {
    OpenThreadArticleView();
    VAX().Open();
    const uint32_t type = static_cast<uint32_t>(ECR().Record().GetLong("ID_TYPU"));
    w.SetTitle(FromCp1250(ECR_GETDESCTYPE(type)) + " - operacje");
    // Every group starts on item number 1, whatever row that item stands in.
    for (int ctl : options_) w.SetLong(ctl, 1);
    params_.dateFrom = params_.dateTo = params_.pgmDate = HostToday();
    params_.pgmTime = HostNow();
    pgm_.NLINEFEED = family_.pgmLineFeed;
    // Marks must be known before the list is filled, because ShowRow picks the icon of each loaded
    // row from them.
    RestoreMarks();
    w.SetText(status_, PlaceholderStatusText());
    // Runs after Build has applied the item's own enabled and shown flags, so a rule for this
    // printer type overrides them.
    ApplyOpeningRules(w);
    browse_.Attach(w, list_);
    // Sets the order and the locator field, so the refresh that follows already loads the rows
    // sorted.
    ChooseSort(w, 1);
    browse_.Refresh();
    // Ctrl+W is registered here for two buttons, the second group's and the article check;
    // AlertKey decides between them.
    for (size_t g = 0; g < buttons_.size(); ++g) w.Alert(tk::CtrlKey(kGroupKeys[g]));
    w.Alert(tk::CtrlKey('S'));
    return Level::Benign;
  }

  void OnKill(Window&) override {
    ARTYKUL().Close();
    VAX().Close();
  }

  Level TakeEvent(Window& w) override {
    // The base class sees the event first, and one it has dealt with goes no further.
    if (WindowBase::TakeEvent(w) == Level::Notify) return Level::Notify;
    if (w.EventNo() == tk::kEventAlertKey) return AlertKey(w);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    // A click arrives here and a shortcut through AlertKey; both end in Press, which ignores
    // controls that are not its buttons.
    Press(w, w.Field());
    return Level::Benign;
  }

  Level TakeNewSelection(Window& w) override {
    if (w.Field() == sort_) {
      // A new sort order needs a reload, after which the focus returns to the list so that typing
      // goes to the locator again.
      ChooseSort(w, w.Choice(sort_));
      browse_.Refresh();
      w.Select(list_);
    } else if (w.Field() == list_) {
      w.SetText(locator_, browse_.LocatorText());
    }
    return Level::Benign;
  }

 private:
  // ----- building

  void BuildOperations(Window& w) {
    const int tab = tabs_[0];
    // One box per group, in the order of the descriptor's groups: the first fills the left side,
    // the other two share the right.
    const std::array<tk::Rect, 3> boxes = {{{10, 24, 196, 222}, {212, 24, 198, 128}, {212, 154, 198, 92}}};
    for (int g = 0; g < 3; ++g) {
      const tk::Rect box = boxes[static_cast<size_t>(g)];
      const int option = w.AddOption(box, family_.groupTitles[static_cast<size_t>(g)], kGroupVariables[static_cast<size_t>(g)], tab);
      options_.push_back(option);
      int y = box.y + 10;
      for (const OpsItem& item : family_.groups[static_cast<size_t>(g)]) {
        // Lays out one item from the running height y: 3 units for a separator and 9 for each text
        // line, so a two-line item takes 18. The first line is the radio itself; the rest are
        // plain strings kept as companions, to be shown or hidden with it.
        RadioSlot slot{g, item.value, 0, {}};
        if (item.separatorBefore) {
          slot.companions.push_back(w.Add({.type = tk::kCtlLine, .rect = {box.x + 4, y, box.w - 8, 1}, .parent = tab}));
          y += 3;
        }
        slot.control = w.AddRadio(option, {box.x + 6, y, box.w - 12, 9}, item.lines.front(), item.value);
        if (!item.enabled) w.Disable(slot.control);
        y += 9;
        for (size_t l = 1; l < item.lines.size(); ++l, y += 9)
          slot.companions.push_back(w.AddString({box.x + 18, y, box.w - 24, 9}, item.lines[l], tab));
        // Hidden items keep their space, so an opening rule can show one later without moving the
        // others.
        if (!item.shown) ShowSlot(w, slot, false);
        radios_.push_back(std::move(slot));
      }
      buttons_.push_back(w.AddButton({box.x + box.w - 62, box.y + box.h - 18, 56, 14},
                                     kGroupButtons[static_cast<size_t>(g)], tk::CtrlKey(kGroupKeys[static_cast<size_t>(g)]), tab));
      // A disabled button also stops its shortcut, since AlertKey checks that the button is
      // enabled.
      if (!family_.buttonsEnabled[static_cast<size_t>(g)]) w.Disable(buttons_.back());
    }
  }

  void BuildArticles(Window& w) {
    const int tab = tabs_[1];
    // The columns read from the database come first; R and MARK are extra fields of the queue that
    // ShowRow fills as each row is loaded.
    browse_.AddColumn("a.PLU", "PLU", true);
    browse_.AddColumn("a.KOD_KRESKOWY", "KOD");
    browse_.AddColumn("a.NAZWA", "NAZWA");
    browse_.AddColumn("a.RODZAJ", "RODZAJ");
    browse_.AddColumn("a.STAN", "STAN", true);
    browse_.AddColumn("a.INDEKS_KATALOGOWY", "IKAT");
    browse_.AddColumn("a.INDEKS_HANDLOWY", "IHAN");
    browse_.AddField("R");
    browse_.AddField("MARK", true);
    // Limits the list to the current warehouse. BlockingValues uses the same condition, so its map
    // covers the same articles.
    browse_.SetRange("a.ID_MAGAZYNU", static_cast<double>(Glo().ID_MAGAZYNU));
    browse_.OnRowLoaded([this](tk::Queue& rows, int row) { ShowRow(rows, row); });
    list_ = w.AddList({.rect = {10, 24, 400, 190}, .name = "ARTYKULY", .parent = tab}, browse_.Rows(),
                      {{"", 10, tk::Align::Center, "", "MARK"},
                       {"PLU", 30, tk::Align::Right, "PLU"},
                       {"Kod kreskowy", 60, tk::Align::Left, "KOD"},
                       {"Nazwa artykułu", 120, tk::Align::Left, "NAZWA"},
                       {"", 8, tk::Align::Left, "R"},
                       {"Stan", 40, tk::Align::Right, "STAN", "", tk::Picture::Number(15, 4)},
                       {"Indeks katalogowy", 60, tk::Align::Left, "IKAT"},
                       {"Indeks handlowy", 60, tk::Align::Left, "IHAN"}});
    // The order matters: the first icon is kUnmarkedIcon, the second kMarkedIcon.
    w.List(list_).SetIcons({"~boxoff.ico", "~boxon.ico"});
    // Each key takes a slot of its own on the list, hence the running number.
    for (int key : {tk::kKeySpace, tk::kKeyNumStar, tk::kKeyNumPlus, tk::kKeyNumMinus, tk::kMouseLeft, tk::kMouseRight})
      w.SetAlert(list_, static_cast<int>(alertSlot_++), key);
    w.AddPrompt({10, 218, 40, 10}, "Szukaj:", tab);
    locator_ = w.Add({.type = tk::kCtlEntry, .rect = {52, 218, 120, 10}, .name = "LOKATOR", .parent = tab,
                      .picture = tk::Picture::Text(30), .readOnly = true, .skip = true});
    w.AddCheck({180, 218, 50, 10}, "F7 > od 0", "", tab);
    w.AddCheck({234, 218, 50, 10}, "F8 Filtruj", "", tab);
    std::string items;
    // The entries follow kSortOrders, so the chosen position leads straight back to its row in
    // that table.
    for (const SortOrder& s : kSortOrders) items += std::string(s.item) + "|";
    sort_ = w.AddDropList({290, 218, 120, 10}, items, "SORTOWANIE", tab);
    plu_ = w.AddButton({10, 232, 160, 14}, "Drukuj raport kontroli bazy towarowej", tk::CtrlKey('W'), tab);
    w.AddString({174, 235, 30, 10}, "Ctrl+W", tab);
  }

  void BuildStatus(Window& w) {
    const int tab = tabs_[2];
    status_ = w.Add({.type = tk::kCtlText, .rect = {10, 24, 400, 200}, .name = "CSTATUS", .parent = tab,
                     .readOnly = true, .fixedPitch = true});
    read_ = w.AddButton({330, 230, 80, 14}, "Odczytaj status", tk::CtrlKey('S'), tab);
  }

  // ----- opening

  void ShowRow(tk::Queue& rows, int row) {
    // The narrow R column has room for the first character of the kind, cut without splitting a
    // UTF-8 character.
    rows.Set(row, "R", CutUtf8(rows.Get(row, "RODZAJ"), 1));
    // A catalogue number that begins with five asterisks is shown as empty.
    if (rows.Get(row, "IKAT").rfind("*****", 0) == 0) rows.Set(row, "IKAT", "");
    rows.Set(row, "MARK", std::to_string(IsMarked(rows.Get(row, 1)) ? kMarkedIcon : kUnmarkedIcon));
  }

  void RestoreMarks() {
    // Takes over the marks stored in the database. Once one is found, markedBefore_ is set and
    // later marks are added to them instead of replacing them. The selection is closed on either
    // path.
    if (ART_COUNT() > 0) {
      const int32_t n = ART_SELECTID();
      for (int32_t i = 0; i < n && ART_GETID(art_.get()) != 0; ++i) {
        marks_.insert(art_->NID_ART);
        markedBefore_ = true;
      }
    }
    ART_CLOSE();
  }

  const RadioSlot* SlotOf(int group, int32_t item) const {
    // The linear search returns a pointer into radios_, which stays valid because nothing is added
    // to the vector after Build.
    for (const RadioSlot& r : radios_)
      if (r.group == group && r.item == item) return &r;
    return nullptr;
  }
  int RadioOf(int group, int32_t item) const {
    const RadioSlot* slot = SlotOf(group, item);
    return slot ? slot->control : 0;
  }

  static void ShowSlot(Window& w, const RadioSlot& slot, bool shown) {
    // Companions go with the radio, otherwise a hidden item would leave its separator or second
    // line behind.
    for (int control : slot.companions) shown ? w.Show(control) : w.Hide(control);
    shown ? w.Show(slot.control) : w.Hide(slot.control);
  }

  void ApplyOpeningRules(Window& w) {
    for (const OpsOpeningRule& rule : family_.opening) {
      // Rules for other printer types are passed over, and so is a rule whose item the family does
      // not have. The rest apply in list order, so for one item the later rule prevails.
      if (!Holds(rule.types, device_.M_NTYPE)) continue;
      const RadioSlot* slot = SlotOf(static_cast<int>(rule.group), rule.item);
      if (!slot) continue;
      switch (rule.kind) {
        case OpsRuleKind::Show: ShowSlot(w, *slot, true); break;
        case OpsRuleKind::Hide: ShowSlot(w, *slot, false); break;
        case OpsRuleKind::Enable: w.Enable(slot->control); break;
        case OpsRuleKind::Disable: w.Disable(slot->control); break;
        case OpsRuleKind::Rename:
          // Renaming changes the radio's own text, the first line; the companion lines stay as
          // built.
          if (!rule.lines.empty()) w.SetText(slot->control, rule.lines.front());
          break;
      }
    }
  }

  void ChooseSort(Window& w, int choice) {
    // A choice outside the table is moved to the nearest end, so 0 selects the first order.
    choice = std::clamp(choice, 1, static_cast<int>(kSortOrders.size()));
    const SortOrder& s = kSortOrders[static_cast<size_t>(choice - 1)];
    w.SetChoice(sort_, choice);
    browse_.SetOrder(s.order, s.locator);
    tk::ListView view = w.List(list_);
    // Exactly the heading of the sorted column is bold; the others are reset in the same pass.
    for (int c = 1; c <= view.Columns(); ++c) view.SetHeadingBold(c, c == s.column);
    // The text typed so far belonged to the previous sort field.
    w.SetText(locator_, "");
  }

  // ----- keys: a button on a tab not shown takes none

  Level AlertKey(Window& w) {
    const int key = w.KeyCode();
    if (w.Field() == list_) return ListKey(w, key);
    // Ctrl+W belongs to both the second group's button and the article check. They stand on
    // different tabs, so the visibility test picks the one the user can see.
    for (int button : {buttons_[0], buttons_[1], buttons_[2], plu_, read_})
      if (w.Key(button) == key && w.IsVisible(button) && w.IsEnabled(button)) {
        Press(w, button);
        return Level::Notify;
      }
    return Level::Notify;
  }

  Level ListKey(Window& w, int key) {
    tk::ListView view = w.List(list_);
    if (key == tk::kMouseLeft) {
      const tk::ListView::Hit hit = view.HitTest(w.MouseX(), w.MouseY());
      // Clicks on a heading or below the last row change nothing.
      if (hit.header || hit.row == 0) return Level::Notify;
      view.SetSelected(hit.row);
      // The selection moves with any click on a row, the mark with a click in the first column.
      if (hit.column == kMarkColumn) Toggle(w, hit.row);
      return Level::Notify;
    }
    if (key == tk::kMouseRight) {
      switch (AskMarksMenu()) {
        case 1: MarkAll(w); break;
        case 2: UnmarkAll(w); break;
        case 3: Invert(w); break;
        default: break;
      }
      return Level::Notify;
    }
    // While a search text is being typed, space, star, plus and minus are part of it. They act on
    // the marks again once the locator is empty.
    if (!browse_.LocatorText().empty()) {
      browse_.LocatorKey(key);
      w.SetText(locator_, browse_.LocatorText());
      return Level::Notify;
    }
    switch (key) {
      case tk::kKeySpace: {
        const int row = view.Selected();
        if (row == 0) break;
        Toggle(w, row);
        // Stepping down after the toggle lets repeated presses of space mark consecutive rows; on
        // the last row the selection stays.
        if (row < browse_.Rows().Records()) view.SetSelected(row + 1);
        break;
      }
      case tk::kKeyNumStar: Invert(w); break;
      case tk::kKeyNumPlus: MarkAll(w); break;
      case tk::kKeyNumMinus: UnmarkAll(w); break;
      default: break;
    }
    return Level::Notify;
  }

  // ----- marks

  static int64_t KeyOf(const std::string& key) {
    // Article IDs reach the queue as decimal text. "1234.0000" is cut to a whole number and scaled
    // back to 1234, so one article gives one key however its ID is written. Text that is no number
    // gives 0.
    const std::optional<Decimal> d = Decimal::Parse(key);
    return d ? d->Truncate(0).Units() / Decimal::kScale : 0;
  }
  bool IsMarked(const std::string& key) const { return marks_.count(KeyOf(key)) > 0; }

  void ShowMark(int row) {
    tk::Queue& rows = browse_.Rows();
    rows.Set(row, "MARK", std::to_string(IsMarked(rows.Get(row, 1)) ? kMarkedIcon : kUnmarkedIcon));
  }

  void ClearEarlierMarks() {
    // Runs its deletion before the first new mark when no stored marks were restored. With
    // restored marks it does nothing, so those are kept.
    if (markedBefore_) return;
    ART_DELETEMARK();
    markedBefore_ = true;
  }

  // The article's blocking value as the database holds it now; nullopt when it cannot be
  // fetched.
  static std::optional<double> BlockingValue(int64_t id) {
    TableFile& table = ARTYKUL();
    // Reads the record by primary key at the moment of marking, since another user may have
    // blocked the article after the list was loaded.
    table.Record().SetLong("ID_ARTYKULU", id);
    if (!table.Fetch("PK_ARTYKUL")) return std::nullopt;
    return table.Record().GetReal(kBlockingColumn);
  }

  // Marks one article; a blocked one gets the warning and stays unmarked.
  void Mark(int64_t id, std::optional<double> blocking) {
    // An article already marked is left alone, so its mark is not written twice.
    if (marks_.count(id)) return;
    ClearEarlierMarks();
    // No value means the article could not be read; it stays unmarked, without a message.
    if (!blocking) return;
    if (*blocking > 0) {
      MSG_OSTRZEZENIE(kBlocked);
      return;
    }
    // The set and the database change together here, as they do in Unmark; the icons are drawn
    // from the set.
    marks_.insert(id);
    ZAZNACZSQL(kArticleMarks, static_cast<double>(id));
  }

  void Unmark(int64_t id) {
    // Touches the database only if the article really was marked.
    if (marks_.erase(id) == 0) return;
    ODZNACZSQL(kArticleMarks, static_cast<double>(id));
  }

  void Toggle(Window& w, int row) {
    const int64_t id = KeyOf(browse_.Rows().Get(row, 1));
    // The blocking value is fetched for marking alone; removing a mark needs no check.
    if (marks_.count(id)) Unmark(id);
    else Mark(id, BlockingValue(id));
    ShowMark(row);
    w.Redraw();
  }

  // The blocking values of the listed articles, read at once.
  std::unordered_map<int64_t, double> BlockingValues() {
    // Saves a separate fetch per article when the whole list is marked. A null blocking value
    // counts as 0, that is, not blocked. If the query fails the map is empty, and WalkRows then
    // finds no value for any article and marks none.
    std::unordered_map<int64_t, double> values;
    std::string error;
    std::unique_ptr<RowReader> rows = ReadRows("select ID_ARTYKULU, isnull(" + std::string(kBlockingColumn) +
                                                   ", 0) from ARTYKUL where ID_MAGAZYNU = " +
                                                   SqlLiteral(Glo().ID_MAGAZYNU),
                                               error);
    if (!rows) return values;
    while (rows->Next())
      values[KeyOf(std::string(rows->ColumnText(0)))] = Decimal::Parse(rows->ColumnText(1)).value_or(Decimal()).ToDouble();
    return values;
  }

  // Every listed row walked once in one transaction: mark all (invert false) or invert.
  void WalkRows(Window& w, bool invert) {
    tk::WaitCursor hourglass;
    // Read before the transaction starts, so the walk works with one set of values for the whole
    // list.
    const std::unordered_map<int64_t, double> blocking = BlockingValues();
    SqlTransaction transaction;
    tk::Queue& rows = browse_.Rows();
    for (int r = 1; r <= rows.Records(); ++r) {
      const int64_t id = KeyOf(rows.Get(r, 1));
      // Each row is visited once, so an article unmarked here is not marked again in the same
      // pass. With rows 1, 2 and 3 and a mark on 2, inverting leaves marks on 1 and 3, provided
      // neither is blocked.
      if (invert && marks_.count(id)) {
        Unmark(id);
      } else if (!marks_.count(id)) {
        // An article missing from the map is passed on without a value, which Mark treats as not
        // readable.
        auto found = blocking.find(id);
        Mark(id, found == blocking.end() ? std::nullopt : std::optional<double>(found->second));
      }
      ShowMark(r);
    }
    transaction.Commit();
    w.Redraw();
  }

  void MarkAll(Window& w) { WalkRows(w, false); }
  void Invert(Window& w) { WalkRows(w, true); }

  void UnmarkAll(Window& w) {
    // Clears the whole set and the stored marks in one go, then redraws the icons. The set must be
    // empty before ShowMark runs, as that is where the icon comes from.
    marks_.clear();
    ART_DELETEMARK();
    for (int r = 1; r <= browse_.Rows().Records(); ++r) ShowMark(r);
    w.Redraw();
  }

  // ----- the buttons

  void Press(Window& w, int button) {
    // Buttons and option groups were added in step, so the index of the pressed button also finds
    // the group whose selected item number is read.
    for (size_t g = 0; g < buttons_.size(); ++g)
      if (button == buttons_[g]) return RunItem(w, static_cast<int>(g), w.Long(options_[g]));
    if (button == plu_) {
      CheckMarkedArticles(device_, family_.pluDeviceType, *art_, pluRecord_);
      w.Select(list_);
    } else if (button == read_) {
      ReadStatus(w);
    }
  }

  const OpsItem* ItemOf(int group, int32_t value) const {
    for (const OpsItem& item : family_.groups[static_cast<size_t>(group)])
      if (item.value == value) return &item;
    return nullptr;
  }

  bool IsFor(const OpsAction& a) const {
    // An action without types and families suits every printer. Otherwise one match in either list
    // is enough: the exact type or a family the device reports.
    if (a.types.empty() && a.families.empty()) return true;
    if (Holds(a.types, device_.M_NTYPE)) return true;
    return std::any_of(a.families.begin(), a.families.end(), [this](int32_t f) { return device_.IsInFamily(f) == 1; });
  }

  const OpsAction* ActionFor(const OpsItem& item) const {
    // The first match wins, so descriptors must list narrow actions before general ones. Without a
    // match the item does nothing.
    for (const OpsAction& a : item.actions)
      if (IsFor(a)) return &a;
    return nullptr;
  }

  // The item as the window shows it now: the opening rules may have shown or enabled it.
  void RunItem(Window& w, int group, int32_t value) {
    const OpsItem* item = ItemOf(group, value);
    const int radio = RadioOf(group, value);
    // The radio's present state decides, not the flags in the descriptor, because opening rules
    // may have changed it.
    if (!item || radio == 0 || w.IsDisabled(radio) || w.IsHidden(radio)) return;
    const OpsAction* action = ActionFor(*item);
    if (!action) return;
    // The order is fixed: sets marked before, then the dialog, then the sets marked after, then
    // the device. The first kind takes effect even if the dialog is cancelled; the second needs
    // the accepted values and is skipped on cancel.
    for (OpsSet s : action->before) Apply(s, *action);
    if (!AskParameters(*action)) return;
    for (OpsSet s : action->after) Apply(s, *action);
    switch (action->runner) {
      case OpsRunner::Report: FPrnDoReport(device_, report_); break;
      case OpsRunner::Printout: FPrnDoPrintout(device_, printout_); break;
      case OpsRunner::Job: FPrnDoJob(device_, action->job); break;
      case OpsRunner::Pgm: FPrnDoPgm(device_, action->job, pgm_); break;
      case OpsRunner::BoundPrintout: PrintBound(w); break;
      case OpsRunner::None: break;
    }
  }

  void PrintBound(Window& w) {
    // The binding is a local object, so it exists for the length of the printout and ends with
    // this method. If it cannot be made, nothing is printed.
    receipt::PrinterBinding binding(device_);
    if (!binding.Bind(w.Handle())) {
      MSG_OSTRZEZENIE(receipt::kBindFailedText);
      return;
    }
    FPrnDoPrintout(device_, printout_);
  }

  bool AskParameters(const OpsAction& a) {
    // Dialogs that serve several operations are told which one; dialogKind replaces the action's
    // own kind when it is given.
    const uint32_t kind = a.dialogKind.value_or(a.kind);
    // True means the operation may go on, which takes a result of 1 from the dialog. Some dialogs
    // edit params_, whose values reach a record only through a set in Apply; others write straight
    // into the report, printout or programming record and need no set. InvoiceSign and Rounding
    // share the field NROUND, so a value entered in one appears in the other.
    switch (a.dialog) {
      case OpsDialog::None: return true;
      case OpsDialog::FiscalReport: return DlgTH_fiscalReport(params_.dateFrom) == 1;
      case OpsDialog::DateReport: return DlgF6_report(kind, params_.dateFrom, params_.dateTo) == 1;
      case OpsDialog::NumberReport: return DlgTM_reportN(kind, report_.NFROM, report_.NTO) == 1;
      case OpsDialog::Cashier: return DlgTH_cashier(kind, printout_.CCASHIER, printout_.CNOCHANGE) == 1;
      case OpsDialog::Amount: return DlgTH_payOut(kind, params_.amount) == 1;
      case OpsDialog::ClockAndDate: return DlgTH_pgmDate(params_.pgmDate, params_.pgmTime) == 1;
      case OpsDialog::LineFeed: return DlgF6_pgmLF(pgm_.NLINEFEED) == 1;
      case OpsDialog::Rounding: return DlgF6_pgmRound(pgm_.NROUND) == 1;
      case OpsDialog::Footer: return DlgCDF_pgmFoot(pgm_.CFOOT_LINE1, pgm_.CFOOT_LINE2, pgm_.CFOOT_LINE3) == 1;
      case OpsDialog::Report: return DlgTH_report(kind, params_.dateFrom, params_.dateTo) == 1;
      case OpsDialog::PgmDate: return DlgTM_pgmDate(params_.pgmDate) == 1;
      case OpsDialog::PgmClock: return DlgTM_pgmClock(params_.pgmTime) == 1;
      case OpsDialog::DeviceNo: return DlgTM_pgmNoECR(pgm_.NNOECR) == 1;
      case OpsDialog::CashierNo: return DlgTM_pgmCashier(pgm_.NNOCASHIER) == 1;
      case OpsDialog::CharCode: return DlgTM_pgmCharCode(pgm_.NCHARCODE) == 1;
      case OpsDialog::ClockShift: return DlgF6_pgmClock(pgm_.NMINUTES) == 1;
      case OpsDialog::GiCashier:
        return DlgGI_pgmCashier(pgm_.NNOECR, pgm_.CHEAD_LINE1, pgm_.NNOCASHIER, static_cast<int32_t>(kind)) == 1;
      case OpsDialog::UpCashier: return DlgUP_pgmCashier(pgm_.CID_CASHIER, pgm_.CHEAD_LINE1) == 1;
      case OpsDialog::TillCashier: return DlgF6_pgmCashier(pgm_.NNOECR, pgm_.CID_CASHIER) == 1;
      case OpsDialog::InvoiceSign: return DlgF6_pgmInvoiceSignature(pgm_.NROUND) == 1;
    }
    return false;
  }

  void Apply(OpsSet set, const OpsAction& a) {
    // Copies one value into a device record. The source is the action for fixed values and kinds,
    // and params_ for what a dialog edited. The records are not cleared between runs, so an action
    // must list a set for each field it relies on.
    switch (set) {
      case OpsSet::ReportType: report_.NTYPE = a.kind; break;
      case OpsSet::ReportOneDate:
        // One day fills both ends of the range, so the report covers that day alone.
        PutCString(report_.CFROMDATE, ShortDate(params_.dateFrom));
        PutCString(report_.CTODATE, ShortDate(params_.dateFrom));
        break;
      case OpsSet::ReportDates:
        PutCString(report_.CFROMDATE, ShortDate(params_.dateFrom));
        PutCString(report_.CTODATE, ShortDate(params_.dateTo));
        break;
      case OpsSet::PrintoutType: printout_.NTYPE = a.kind; break;
      case OpsSet::PrintoutAmount: printout_.NAMOUNT = params_.amount; break;
      case OpsSet::PrintoutNoDesc: PutCString(printout_.CDESC, ""); break;
      case OpsSet::ShiftAsTill: PutCString(printout_.CNOECR, GetCString(printout_.CNOCHANGE)); break;
      case OpsSet::PgmDateTime:
        PutCString(pgm_.CDATE, ShortDate(params_.pgmDate));
        PutCString(pgm_.CTIME, tk::FormatTime(params_.pgmTime));
        break;
      case OpsSet::PgmNoLines:
        // Going through pointers loses the array sizes, so the size of the first line serves for
        // all six; none of them may be shorter.
        for (char* line : {pgm_.CHEAD_LINE1, pgm_.CHEAD_LINE2, pgm_.CHEAD_LINE3, pgm_.CFOOT_LINE1, pgm_.CFOOT_LINE2,
                           pgm_.CFOOT_LINE3})
          PutCString(line, sizeof pgm_.CHEAD_LINE1, "");
        break;
      case OpsSet::PrintoutCashier: PutCString(printout_.CCASHIER, a.cashier); break;
      case OpsSet::PrintoutDesc: PutCString(printout_.CDESC, a.desc); break;
      case OpsSet::PrintoutFixedAmount: printout_.NAMOUNT = a.amount; break;
      case OpsSet::PgmDate: PutCString(pgm_.CDATE, ShortDate(params_.pgmDate)); break;
      case OpsSet::PgmTime: PutCString(pgm_.CTIME, tk::FormatTime(params_.pgmTime)); break;
    }
  }

  // The status read-out. The rates left from an earlier read (maybe of another printer) go
  // first: a status delivered without rates must not be shown with them.
  void ReadStatus(Window& w) {
    // The order matters: old rates are cleared, the read job runs, the status is flushed, and only
    // then are the rates taken. Whether any rates arrived decides if the read-out or the
    // placeholder is shown.
    ClearVatList();
    FPrnClearVatItems();
    FPrnDoJob(device_, FPrnJobCode::kReadStatus);
    FPrnFlushStatus();
    const std::vector<VatRateRow> rows = VatRateRows();
    if (rows.empty()) {
      w.SetText(status_, PlaceholderStatusText());
    } else {
      std::array<double, 8> rates{};
      // At most eight rates are taken, in row order. Places without a row stay 0 and would read as
      // 0,00%.
      for (size_t i = 0; i < rates.size() && i < rows.size(); ++i) rates[i] = rows[i].V_NVAT;
      GetPrinterStatus(statusRecord_);
      w.SetText(status_, StatusTextFor(device_.M_NTYPE)(statusRecord_, rates));
    }
    w.Redraw();
  }

  OpsStatusText StatusTextFor(uint32_t type) const {
    // A text registered for the printer's own type goes before the family's common one.
    for (const OpsTypeStatusText& t : family_.typeStatusTexts)
      if (Holds(t.types, type)) return t.text;
    return family_.statusText;
  }


  const OpsFamily& family_;
  FPrnClass& device_;
  Parameters params_;
  FPRN_REPORT report_{};
  FPRN_PRINTOUT printout_{};
  FPRN_PGM pgm_{};
  FPRN_STATUS statusRecord_{};
  // Handed to ART_GETID while marks are restored and to the article check later on.
  std::unique_ptr<ART_PLU> art_;
  ECR_PLU pluRecord_{};
  // Article IDs marked in this window, the source of the icons in the list.
  std::unordered_set<int64_t> marks_;
  // True once stored marks were restored or cleared; until then the first new mark deletes what is
  // stored.
  bool markedBefore_ = false;
  tk::Browse browse_{"ARTYKUL", "a", "ID_ARTYKULU"};
  int sheet_ = 0, list_ = 0, locator_ = 0, sort_ = 0, plu_ = 0, status_ = 0, read_ = 0;
  unsigned alertSlot_ = 1;
  std::vector<int> tabs_, options_, buttons_;
  std::vector<RadioSlot> radios_;
};

}  // namespace

int32_t RunOperationsWindow(const OpsFamily& family, FPrnClass& device) {
  // Both objects live in this function, so the records, marks and entered values end with the
  // window. Run is given a fully built window and the result is always 0.
  Window w(family.procedure, family.procedure);
  OperationsWindow window(family, device);
  window.Build(w);
  w.Run(window);
  return 0;
}

}  // namespace admin
}  // namespace kv
