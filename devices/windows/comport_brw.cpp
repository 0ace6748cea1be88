/*
 * Shows the registered devices of one group in a list where rows can be marked and one can be
 * chosen. The type number is turned into titles and an SQL filter, the browse loads the matching
 * ECR rows, and two display texts are worked out for each loaded row. Marks live in the browse,
 * while a choice travels back through the thread's ECR record and the global response word. ECR
 * therefore has to be open before the window runs, and a caller reads the record only after a
 * completed response.
 */
#include "devices/windows/comport_brw.h"

#include <string>
#include <utility>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/toolkit_browse.h"
#include "devices/module/kvscan_main.h"
#include "devices/module/library_objects.h"
#include "devices/registry/computer_name.h"
#include "devices/registry/connection_text.h"
#include "devices/registry/ecr_types.h"
#include "devices/registry/registry.h"
#include "devices/windows/windowbase.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "XComPort_brw";
constexpr int kUnmarkedIcon = 1;
constexpr int kMarkedIcon = 2;
// Alert slots of the list for the mark keys; the key navigation keeps 249 to 255.
constexpr int kMarkKeys[] = {tk::kKeySpace, tk::kKeyNumPlus, tk::kKeyNumMinus, tk::kKeyNumStar};

// Both ends of the range are inclusive. The condition starts with AND because it is appended
// directly to the computer condition.
struct GroupText {
  uint32_t first, last;
  const char* title;
  const char* heading;
  const char* condition;  // added to the computer's own rows
};

// The SQL bounds are exclusive, so 300 to 399 is written as > 299 and < 400; change both forms
// together. Types 200 to 299 are absent because their filter also needs the company, which a
// constant cannot hold.
constexpr GroupText kGroups[] = {
    {300, 399, "Lista drukarek etykietujących", "Drukarki etykietujące",
     " AND ((a.ID_TYPU > 299) AND (a.ID_TYPU < 400))"},
    {400, 499, "Lista czytników kodów kreskowych", "Czytniki kodów kreskowych",
     " AND ((a.ID_TYPU > 399) AND (a.ID_TYPU < 500))"},
    {500, 599, "Lista kolektorów danych", "Kolektory danych", " AND ((a.ID_TYPU > 499) AND (a.ID_TYPU < 600))"},
    {600, 699, "Lista wag elektronicznych", "Wagi elektroniczne", " AND ((a.ID_TYPU > 599)  AND (a.ID_TYPU < 700))"},
};

// The value passes through a double, so a fraction is cut off and whole numbers stay exact up to 2
// to the power of 53.
int64_t Whole(const tk::Queue& rows, int row, std::string_view field) {
  return static_cast<int64_t>(rows.GetNumber(row, field).ToDouble());
}

class ComPortBrowse : public WindowBase {
 public:
  explicit ComPortBrowse(DeviceBrowseGroup group)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = kDeviceAdminHelpTopic,
                    .error = CurrentErrorObject(),
                    .settings = CurrentSettingsObject()}),
        group_(std::move(group)) {}

  void Build(Window& w) {
    browse_.AddColumn("a.NAZWA", "NAZWA");
    // None of these gets a list column of its own. ID_TYPU feeds the TYP text and ID_MAGAZYNU is
    // half of the key that Choose fetches by, so neither can be dropped as unseen.
    for (const char* column : {"ID_MAGAZYNU", "ID_TYPU", "COM", "BAUD", "MUX", "MODEM", "CHANNEL"})
      browse_.AddColumn(std::string("a.") + column, column, true);
    for (const char* column : {"LINE_1", "DYN_IP_HOST", "NR_SERYJNY"})
      browse_.AddColumn(std::string("a.") + column, column);
    // These two fields have no database column behind them; the row callback below fills them.
    browse_.AddField("TYP");
    browse_.AddField("OPIS");
    browse_.SetMarks("MARK", kUnmarkedIcon, kMarkedIcon, MarkUsage::kDevices);
    browse_.SetFilter(group_.filter);
    browse_.SetOrder("a.NAZWA", "NAZWA");
    browse_.OnRowLoaded([](tk::Queue& rows, int row) {
      rows.Set(row, "TYP", std::string(EcrTypeText(static_cast<uint32_t>(Whole(rows, row, "ID_TYPU")))));
      rows.Set(row, "OPIS", DeviceConnectionText(DeviceConnectionOfRow(rows, row), ConnectionForm::List));
    });

    w.Add({.type = tk::kCtlString, .rect = {4, 4, 300, 10}, .text = group_.heading, .fontStyle = tk::kFontBold});
    list_ = w.AddList({.type = tk::kCtlList, .rect = {4, 16, 392, 120}, .name = "LISTA"}, browse_.Rows(),
                      {{.heading = "", .width = 12, .iconField = "MARK"},
                       {.heading = "Nazwa urządzenia", .width = 120, .field = "NAZWA"},
                       {.heading = "Typ urządzenia", .width = 108, .field = "TYP"},
                       {.heading = "Opis połączenia", .width = 152, .field = "OPIS"}});
    w.List(list_).SetIcons({"~boxoff.ico", "~boxon.ico"});
    // Attach needs the list's control number, so it has to follow AddList.
    browse_.Attach(w, list_);
    w.AddString({222, 145, 24, 10}, "Enter");
    choose_ = w.Add({.type = tk::kCtlButton, .rect = {248, 142, 70, 14}, .text = "Wybierz", .key = tk::kKeyEnter,
                     .isDefault = true});
    w.AddString({322, 145, 16, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {340, 142, 56, 14}, .text = "Zamknij", .key = tk::kKeyEsc,
           .closes = true});
  }

  Level OnInit(Window& w) override {
    // Starting from cancelled means that closing with Esc needs no code of its own; only a
    // successful Choose replaces the value.
    GlobalResponse() = kRequestCancelled;
    int slot = 1;
    for (int key : kMarkKeys) w.SetAlert(list_, slot++, key);
    browse_.Refresh();
    w.Select(list_);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    if (w.Field() == choose_) Choose(w);
    return Level::Benign;
  }

  Level TakeNewSelection(Window& w) override {
    // The column test keeps an ordinary click, which just selects a row, from changing its mark.
    if (w.Field() == list_ && w.KeyCode() == tk::kMouseLeft && InMarkColumn(w)) Toggle(browse_.SelectedKey());
    return Level::Benign;
  }

  Level TakeFieldEvent(Window& w) override {
    if (w.Field() != list_ || w.EventNo() != tk::kEventAlertKey) return Level::Benign;
    switch (w.KeyCode()) {
      case tk::kKeySpace: {
        // The mark is toggled before the selection moves, since the key comes from the selected
        // row. Moving down afterwards lets repeated presses of the space bar work through
        // consecutive rows.
        Toggle(browse_.SelectedKey());
        tk::ListView view = w.List(list_);
        view.SetSelected(view.Selected() + 1);
        break;
      }
      case tk::kKeyNumPlus:
        // Clearing has to come first; done after MarkAll it would remove the marks just set.
        ClearEarlierMarks();
        browse_.MarkAll();
        break;
      case tk::kKeyNumMinus:
        earlierCleared_ = true;  // every mark of the user goes
        browse_.UnmarkAll();
        break;
      case tk::kKeyNumStar:
        ClearEarlierMarks();
        browse_.InvertMarks();
        break;
      default:
        return Level::Benign;
    }
    // Notify is returned just for the four mark keys handled above; other keys leave with Benign.
    return Level::Notify;
  }

 private:
  // The user's marks from an earlier list go with the first mark set here.
  void ClearEarlierMarks() {
    // The flag limits the clearing to once per window, so a second mark does not wipe the first
    // one set here.
    if (earlierCleared_) return;
    earlierCleared_ = true;
    ODZNACZALLSQL(MarkUsage::kDevices);
  }

  bool InMarkColumn(Window& w) {
    const tk::ListView::Hit hit = w.List(list_).HitTest(w.MouseX(), w.MouseY());
    return !hit.header && hit.row > 0 && hit.column == 1;
  }

  void Toggle(const std::string& key) {
    // An empty key means there is no row to mark. Removing a mark skips the clearing, because only
    // setting one starts a new set.
    if (key.empty()) return;
    if (!browse_.IsMarked(key)) ClearEarlierMarks();
    browse_.ToggleMark(key);
  }

  void Choose(Window& w) {
    const int row = w.List(list_).Selected();
    if (row == 0) return;
    const tk::Queue& rows = browse_.Rows();
    TableFile& ecr = ECR();
    ecr.Record().Clear();
    ecr.Record().SetLong("ID_ECR", Whole(rows, row, "ID_ECR"));
    ecr.Record().SetLong("ID_MAGAZYNU", Whole(rows, row, "ID_MAGAZYNU"));
    // The list row may be out of date, so the full record is read again by its two key fields. If
    // that fails, the warning appears, the window stays open and the response remains cancelled.
    if (!ecr.Fetch("PK_ECR")) {
      ShowRegistryWarning();
      return;
    }
    GlobalResponse() = kRequestCompleted;
    w.Close();
  }

  DeviceBrowseGroup group_;
  tk::Browse browse_{"ECR", "a", "ID_ECR"};
  int list_ = 0, choose_ = 0;
  bool earlierCleared_ = false;
};

}  // namespace

// Type 450 matches the second table entry, for example, and 250 takes the fiscal branch. A type
// outside 200 to 699 reaches the last return, whose filter is the computer condition alone.
DeviceBrowseGroup DeviceBrowseGroupOf(uint32_t type, std::string_view computer, int32_t company) {
  const std::string own = "(a.NAZWA_KOMPUTERA = " + SqlText(computer) + ")";
  // The parentheses around the OR matter: AND binds tighter in SQL, so without them a row with
  // MODEM = 2 would pass whatever its type or company.
  if (type >= 200 && type <= 299)
    return {"Lista drukarek fiskalnych", "Drukarki fiskalne",
            "(a.MODEM = 2 OR " + own + ")" + " AND ((a.ID_TYPU > 199) AND (a.ID_TYPU < 300)) AND (a.id_magazynu = " +
                SqlLiteral(company) + ")"};
  for (const GroupText& g : kGroups)
    if (type >= g.first && type <= g.last) return {g.title, g.heading, own + g.condition};
  return {"Lista czytników kodów kreskowych", "Czytniki kodów kreskowych", own};
}

void OpenThreadEcrView() {
  // The flag is separate for each thread, so the closing handler is registered once per thread,
  // while the open check above it runs on every call and can reopen a closed table.
  thread_local bool closeRegistered = false;
  TableFile& ecr = ECR();
  if (!ecr.IsOpen()) ecr.Open();
  if (closeRegistered) return;
  closeRegistered = true;
  AtThreadEnd([] { ECR().Close(); });
}

void XComPort_brw(uint32_t type) {
  OpenThreadEcrView();
  // The title is read for the window before the group is moved into the browse; after the move its
  // strings are unspecified.
  DeviceBrowseGroup group = DeviceBrowseGroupOf(type, LocalComputerName(), Glo().ID_FIRMY);
  Window w(kProcedure, group.title, {0, 0, 400, 160});
  ComPortBrowse browse(std::move(group));
  browse.Build(w);
  w.Run(browse);
}

}  // namespace kv::scan
