/*
 * Runs the list of fiscal printers on a thread of its own, one list at a time, and keeps this
 * computer's default printer in step with what the user does there. StartPrinterList claims the
 * open flag, counts the thread and launches ListThread, which opens the thread's table view and
 * runs the window through FPrn_brw. Inside PrinterList, the browse, the form and the operations
 * button exchange rows through the thread's ECR record buffer, so a row is loaded there before it
 * is used. Waiting and stopping go by the thread count, because the thread still has work to do
 * after its window is gone.
 */
#include "fiscaladmin/windows/printer_list.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/decimal.h"
#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit_browse.h"
#include "devices/kvscan.h"
#include "devices/module/library_objects.h"
#include "devices/registry/computer_name.h"
#include "devices/registry/connection_text.h"
#include "devices/registry/registry.h"
#include "devices/windows/windowbase.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscaladmin/windows/ops_window.h"
#include "fiscaladmin/windows/printer_form.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kHelpTopic = "adm_urzadzenia_druk_fisk.htm";
constexpr int32_t kPrinterGroupType = 200;
constexpr int32_t kDeviceMarks = 301;
// Icons of the list, in this order: the default printer's check mark, the two mark boxes.
constexpr int kDefaultIcon = 1;
constexpr int kUnmarkedIcon = 2;
constexpr int kMarkedIcon = 3;
constexpr int kMarkColumn = 1;
constexpr int kKeyCtrlO = tk::kCtrl + 'O';
constexpr int kListKeys[] = {tk::kKeySpace, tk::kKeyNumStar, tk::kKeyNumPlus, tk::kKeyNumMinus,
                             tk::kMouseLeft, tk::kMouseRight};

// The one list of the process and the threads it ran on.
struct ListModule {
  // Set to 1 by the caller that starts the list, before the thread exists, and cleared when the
  // window dies or the thread finishes or fails to start.
  std::atomic<int32_t> open{0};
  std::atomic<int32_t> userMode{0};
  std::atomic<int32_t> window{0};  // the list's window while it runs
  std::mutex lock;
  std::condition_variable ended;
  // Guarded by `lock`, unlike the atomics above. It can still be above 0 when `open` is back to 0,
  // since the flag goes with the window and the count with the thread's last objects.
  int threads = 0;  // list threads not ended yet
};

// A function-local static, built on first use; the language makes that first use safe between
// threads.
ListModule& Module() {
  static ListModule module;
  return module;
}

// Built first on a list's thread, so it goes last, after the thread's views are closed.
struct ThreadEndNotice {
  ~ThreadEndNotice() {
    ListModule& m = Module();
    // Told under the lock: a waiter that sees the count may end the process, and the module
    // with it, as soon as it has the lock again.
    std::lock_guard guard(m.lock);
    --m.threads;
    m.ended.notify_all();
  }
};

void ShowFileErrorWarning() {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = FileError();
  box.icon = MsgIcon::Information;
  box.buttons = kButtonOk;
  ShowMessageBox(box);
}

bool AskAssignment(const std::string& computer) {
  MessageBoxSpec box;
  box.title = kQuestionTitle;
  box.text = "Uwaga!|Program wykrył brak przypisania urządzenia do|komputera lokalnego <" + computer + ">." +
             "|Czy chcesz dokonać teraz jego aktualizacji ?";
  box.icon = MsgIcon::Exclamation;
  box.buttons = kButtonYes | kButtonNo;
  box.defaultButton = kButtonNo;
  return ShowMessageBox(box) == kButtonYes;
}

// Goes through a double, which is exact for whole numbers up to 2^53.
int64_t Whole(const tk::Queue& rows, int row, std::string_view field) {
  return static_cast<int64_t>(rows.GetNumber(row, field).ToDouble());
}

std::string TypeText(int64_t type) {
  const char* text = ECR_GETDESCTYPE(static_cast<uint32_t>(type));
  return text ? FromCp1250(text) : std::string();
}

FPrnBinding ReadBinding() {
  FPrnBinding binding;
  GETDEFAULTDEVICE(kPrinterGroupType, &binding.id, &binding.on);
  return binding;
}

// The default printer a binding makes: its id when it is switched on, else none.
int32_t DefaultOf(const FPrnBinding& binding) {
  // A binding to printer 7 gives 7 when `on` is 1 and 0 when it is switched off, so a switched-off
  // binding counts as no default.
  return binding.id > 0 && binding.on == 1 ? static_cast<int32_t>(binding.id) : 0;
}

// The registry's one-operations-window flag, given back however the window ends.
class OperationsWindowFlag {
 public:
  OperationsWindowFlag() { ECRBRWOPEN(); }
  ~OperationsWindowFlag() { ECRBRWCLOSE(); }
  OperationsWindowFlag(const OperationsWindowFlag&) = delete;
  OperationsWindowFlag& operator=(const OperationsWindowFlag&) = delete;
};

struct ControlPlace {
  int hint = 0;
  int button = 0;
};

// `binding_` is the registry's binding of this computer as last read. It says whether BindHere
// updates or inserts and whether SetDefault rebinds or toggles, so it is read again after each
// rebinding.
class PrinterList : public scan::WindowBase {
 public:
  explicit PrinterList(int32_t userMode)
      : WindowBase({.procedure = kPrinterListProcedure,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        userMode_(userMode),
        computer_(LocalComputerName()) {}

  void Build(Window& w) {
    window_ = &w;
    browse_.AddColumn("a.NAZWA", "NAZWA");
    for (const char* column : {"ID_MAGAZYNU", "ID_TYPU", "COM", "BAUD", "NO_ECR", "MUX", "CHANNEL", "MODEM"})
      browse_.AddColumn(std::string("a.") + column, column, true);
    for (const char* column : {"NAZWA_KOMPUTERA", "ADRES_IP", "NR_SERYJNY", "DYN_IP_HOST", "LINE_1"})
      browse_.AddColumn(std::string("a.") + column, column);
    // These three fields are not database columns; the row handler below fills them in.
    browse_.AddField("DEFAULT_ICON", true);
    browse_.AddField("typ_kasy");
    browse_.AddField("polaczenie");
    browse_.SetMarks("MARK", kUnmarkedIcon, kMarkedIcon, kDeviceMarks);
    browse_.SetOrder("a.NAZWA, a.ID_ECR", "NAZWA");
    browse_.SetForm([] { FPrn_upd(); });
    // The form edits the record buffer in place, so a new printer needs it empty and an existing
    // one needs its row loaded first.
    browse_.OnBeforeForm([this](int request) {
      if (request == kInsertRecord) ECR().Record().Clear();
      else LoadSelected();
    });
    // The default icon is worked out as a row is loaded. A change of default therefore shows after
    // a refresh, which is why the handlers that change it end with one.
    browse_.OnRowLoaded([](tk::Queue& rows, int row) {
      const bool isDefault = Whole(rows, row, "ID_ECR") == DefaultFPrnId();
      rows.Set(row, "DEFAULT_ICON", std::to_string(isDefault ? kDefaultIcon : 0));
      rows.Set(row, "typ_kasy", TypeText(Whole(rows, row, "ID_TYPU")));
      rows.Set(row, "polaczenie", scan::DeviceConnectionText(scan::DeviceConnectionOfRow(rows, row), scan::ConnectionForm::Full));
    });

    w.Add({.type = tk::kCtlString, .rect = {4, 4, 300, 10}, .text = "Drukarki fiskalne", .fontStyle = tk::kFontBold});
    list_ = w.AddList({.type = tk::kCtlList, .rect = {4, 16, 404, 132}, .name = "LISTA"}, browse_.Rows(),
                      {{.heading = "", .width = 12, .iconField = "MARK"},
                       {.heading = "Nazwa drukarki", .width = 130, .field = "NAZWA", .iconField = "DEFAULT_ICON"},
                       {.heading = "Typ drukarki", .width = 110, .field = "typ_kasy"},
                       {.heading = "Opis połączenia", .width = 150, .field = "polaczenie"}});
    // The icons are addressed by position from 1, so this order has to match kDefaultIcon,
    // kUnmarkedIcon and kMarkedIcon; 0 in DEFAULT_ICON shows none.
    w.List(list_).SetIcons({"~32redchk.ico", "~boxoff.ico", "~boxon.ico"});
    browse_.Attach(w, list_);
    // Each key hint stands above its button.
    insert_ = AddButton(w, 4, 56, "Dodaj", "Ins", tk::kKeyIns);
    change_ = AddButton(w, 64, 56, "Popraw", "F2", tk::kKeyF2);
    remove_ = AddButton(w, 124, 56, "Usuń", "Del", tk::kKeyDel);
    operations_ = AddButton(w, 184, 60, "Operacje...", "Ctrl+O", kKeyCtrlO);
    default_ = AddButton(w, 248, 100, "Ustaw jako domyślną", "F5", tk::kKeyF5);
    w.SetIcon(default_.button, "~32redchk.ico");
    w.AddString({352, 153, 56, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {352, 164, 56, 14}, .text = "Zamknij", .key = tk::kKeyEsc, .closes = true});
  }

  // The order matters. The handle is published first so that a stop request can find the window.
  // The assignment check comes before the filter, because rows it assigns to this computer would
  // otherwise be missing from the list. The default is read before the rows are loaded, since
  // their icons depend on it.
  Level OnInit(Window& w) override {
    Module().window.store(w.Handle());
    FPrnCheckEcrAssignment();
    FPrnRefreshDefault(binding_);
    if (userMode_ == 1) UserModeLayout(w);
    browse_.SetFilter(FPrnListFilter(computer_, Glo().ID_FIRMY));
    int slot = 1;
    for (int key : kListKeys) w.SetAlert(list_, slot++, key);
    browse_.Refresh();
    w.Select(list_);
    return Level::Benign;
  }

  void OnKill(Window&) override {
    Module().window.store(0);
    Module().open.store(0);
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == insert_.button) Insert();
    else if (field == change_.button) Change();
    else if (field == remove_.button) Remove();
    else if (field == operations_.button) Operations();
    else if (field == default_.button) SetDefault(w);
    else return Level::Benign;
    // After a button the focus returns to the list, so its mark keys work again at once.
    if (w.IsVisible(list_)) w.Select(list_);
    return Level::Notify;
  }

  Level TakeFieldEvent(Window& w) override {
    // Only alert keys pressed on the list are handled here; they were registered in OnInit from
    // kListKeys.
    if (w.Field() != list_ || w.EventNo() != tk::kEventAlertKey) return Level::Benign;
    return ListKey(w, w.KeyCode());
  }

 private:
  ControlPlace AddButton(Window& w, int x, int width, const char* text, const char* hint, int key) {
    ControlPlace place;
    place.hint = w.AddString({x, 153, width, 10}, hint);
    place.button = w.AddButton({x, 164, width, 14}, text, key);
    return place;
  }

  // No adding, changing or deleting; the other buttons close up to the left.
  void UserModeLayout(Window& w) {
    for (const ControlPlace& place : {insert_, change_, remove_})
      for (int ctl : {place.button, place.hint}) {
        w.Disable(ctl);
        w.Hide(ctl);
      }
    // Taken before anything is moved. Operations stands at 184 and Insert at 4, so the distance is
    // 180: Operations moves to 4 and the default button from 248 to 68, each with its hint.
    const int distance = w.Position(operations_.button).x - w.Position(insert_.button).x;
    for (int ctl : {operations_.button, operations_.hint, default_.button, default_.hint}) {
      tk::Rect r = w.Position(ctl);
      r.x -= distance;
      w.Move(ctl, r);
    }
  }

  // The selected row into the thread's ECR record buffer; false when there is none or it is gone.
  bool LoadSelected() {
    // Both the row number and the key are checked, so an empty list leaves the record buffer
    // untouched. The row is then fetched from the table rather than rebuilt from the list's
    // columns.
    const int row = window_ ? window_->List(list_).Selected() : 0;
    if (row == 0 || browse_.SelectedKey().empty()) return false;
    return FetchRow(Whole(browse_.Rows(), row, "ID_ECR"), Whole(browse_.Rows(), row, "ID_MAGAZYNU"));
  }

  // PK_ECR is searched with the id and the company together. Clearing the record first keeps
  // columns of an earlier row out of it.
  static bool FetchRow(int64_t id, int64_t company) {
    TableFile& ecr = ECR();
    ecr.Record().Clear();
    ecr.Record().SetLong("ID_ECR", id);
    ecr.Record().SetLong("ID_MAGAZYNU", company);
    return ecr.Fetch("PK_ECR");
  }

  // The browse keeps its key as text; an empty or unreadable one gives 0, which SetDefault treats
  // as nothing selected.
  int64_t SelectedId() const {
    const std::string key = browse_.SelectedKey();
    if (key.empty()) return 0;
    const auto d = Decimal::Parse(key);
    return d ? static_cast<int64_t>(d->ToDouble()) : 0;
  }

  // Binds this computer to the printer in place of its current binding, switched on.
  void BindHere(int64_t id) {
    if (binding_.id != 0) EcrIniUpdate(binding_.id, id, computer_);
    else EcrIniInsert(id, computer_);
  }

  // A default found in the binding takes its configuration from the row in the ECR buffer.
  void TakeDefault(int32_t id) {
    if (id < 1) SetDefaultFPrnState(id, 0, false);
    else SetDefaultFPrnState(id, 1, true);
  }

  void Insert() {
    if (!browse_.Insert()) return;
    // The first printer added where no default is in force becomes this computer's default. The
    // buffer still holds the row the form has just written, which supplies both the id to bind and
    // the configuration for TakeDefault.
    if (DefaultFPrnFound() == 0) {
      BindHere(ECR().Record().GetLong("ID_ECR"));
      binding_ = ReadBinding();
      TakeDefault(DefaultOf(binding_));
    }
    browse_.Refresh();
  }

  void Change() {
    if (!browse_.Change()) return;
    // The configuration in force is reloaded only when the changed row is the default printer;
    // changes to other rows do not concern it.
    if (DefaultFPrnFound() == 1 && ECR().Record().GetLong("ID_ECR") == DefaultFPrnId()) ReloadDefaultFPrn();
    browse_.Refresh();
  }

  void Remove() {
    // Read before the deletion, because afterwards the selection no longer points at the deleted
    // row.
    const int64_t id = SelectedId();
    if (!browse_.Delete()) return;
    // This computer's binding stays; it finds no row from now on.
    if (DefaultFPrnFound() == 1 && DefaultFPrnId() > 0 && id == DefaultFPrnId()) SetDefaultFPrnState(0, 0, false);
    browse_.Refresh();
  }

  void Operations() {
    if (!LoadSelected()) return;
    // Starts from a fresh device object, so no setting of the printer used before carries over.
    device_ = FPrnClass();
    FPrnLoadConnectionFromEcr(device_);
    // Tested before the flag is taken: a second operations window gets a message, and the flag of
    // the first is left alone.
    if (ISECRBRWOPEN() != 0) {
      ECRBRWMSG();
      return;
    }
    OperationsWindowFlag flag;
    OpenDeviceOperations(device_);
  }

  // Choosing a printer other than the bound one binds it; choosing the bound one switches it off
  // or on. With 7 bound and in force, choosing 9 rebinds to 9, while choosing 7 switches it off
  // and leaves no default, and choosing 7 again brings it back.
  void SetDefault(Window& w) {
    const int64_t x = SelectedId();
    if (x <= 0) return;
    int32_t id = 0;
    if (x != static_cast<int64_t>(binding_.id)) {
      BindHere(x);
      binding_ = ReadBinding();
      id = DefaultOf(binding_);
    } else if (DefaultFPrnFound() == 1) {
      SWITCHOFFDEVICE(static_cast<uint32_t>(x));
    } else {
      SWITCHONDEVICE(static_cast<uint32_t>(x));
      id = static_cast<int32_t>(x);
    }
    // TakeDefault reads the configuration from the buffer, so the row is loaded first; if it no
    // longer exists, there is no default.
    if (id >= 1 && !LoadSelected()) id = 0;
    TakeDefault(id);
    browse_.Refresh();
    w.Select(list_);
  }

  // ----- marks

  Level ListKey(Window& w, int key) {
    tk::ListView view = w.List(list_);
    switch (key) {
      case tk::kMouseLeft: {
        const tk::ListView::Hit hit = view.HitTest(w.MouseX(), w.MouseY());
        if (hit.header || hit.row == 0) return Level::Benign;
        // Clicks outside the mark column are not treated as marking and go back as Benign.
        if (hit.column != kMarkColumn) return Level::Benign;
        // Selection has to move first, because SelectedKey and the row fetch in Toggle both go by
        // the selected row, not by the mouse position.
        view.SetSelected(hit.row);
        Toggle(browse_.SelectedKey());
        break;
      }
      case tk::kMouseRight:
        Menu();
        break;
      case tk::kKeySpace: {
        const int row = view.Selected();
        if (row == 0) break;
        Toggle(browse_.SelectedKey());
        // Moves down one row, so repeated presses mark a run of printers; on the last row the
        // selection stays.
        if (row < view.Rows().Records()) view.SetSelected(row + 1);
        break;
      }
      case tk::kKeyNumStar: Invert(); break;
      case tk::kKeyNumPlus: MarkAll(); break;
      case tk::kKeyNumMinus: browse_.UnmarkAll(); break;
      default: return Level::Benign;
    }
    w.Redraw();
    return Level::Notify;
  }

  void Menu() {
    switch (AskMarksMenu()) {
      case 1: MarkAll(); break;
      case 2: browse_.UnmarkAll(); break;
      case 3: Invert(); break;
      default: break;
    }
  }

  // The user's marks from an earlier list go with the first mark made here.
  void MarkedBefore() {
    // Runs once per window; clearing again would also remove the marks made in this list.
    if (markedBefore_) return;
    markedBefore_ = true;
    ODZNACZALLSQL(kDeviceMarks);
  }

  void Toggle(const std::string& key) {
    if (key.empty()) return;
    // Taking a mark off needs no look at the table and does not clear the earlier marks. Setting
    // one does both: the earlier marks go first, then the row is fetched to see that it still
    // exists.
    if (browse_.IsMarked(key)) {
      browse_.SetMark(key, false);
      return;
    }
    MarkedBefore();
    const int row = window_->List(list_).Selected();
    // A row deleted meanwhile is not marked.
    if (row > 0 && FetchRow(Whole(browse_.Rows(), row, "ID_ECR"), Whole(browse_.Rows(), row, "ID_MAGAZYNU")))
      browse_.SetMark(key, true);
  }

  void MarkAll() {
    MarkedBefore();
    browse_.MarkAll();
  }

  void Invert() {
    bool marks = false;
    // Looks for a loaded row without a mark, its key being column 1. If there is one, inverting
    // will create a mark, so the earlier ones are cleared first; if all rows are marked, inverting
    // only takes marks away.
    for (int r = 1; r <= browse_.Rows().Records() && !marks; ++r)
      marks = !browse_.IsMarked(browse_.Rows().Get(r, 1));
    if (marks) MarkedBefore();
    browse_.InvertMarks();
  }

  int32_t userMode_;
  std::string computer_;
  FPrnBinding binding_;
  FPrnClass device_;
  tk::Browse browse_{"ECR", "a", "ID_ECR"};
  Window* window_ = nullptr;
  int list_ = 0;
  ControlPlace insert_, change_, remove_, operations_, default_;
  bool markedBefore_ = false;
};

// The list's own views of the thread, closed when it ends.
void OpenThreadViews() {
  // The error object is set for the tables before ECR is opened, so it is already in place for
  // that first access.
  for (const char* table : kFPrnInitTables) SetTableErrorObject(table, FPrnCurrentError());
  ECR().Open();
  scan::AtThreadEnd([] { ECR().Close(); });
}

void ListThread(int32_t userMode) {
  thread_local ThreadEndNotice notice;
  (void)notice;
  // An exception that left a std::thread's function would end the whole process, so it stops here.
  try {
    OpenThreadViews();
    FPrn_brw(userMode);
  } catch (...) {
    // Nothing leaves the thread; the list can be opened again.
  }
  Module().window.store(0);
  Module().open.store(0);
}

}  // namespace

int32_t FPrnBrwOpen() { return Module().open.load(); }
int32_t FPrnBrwUserMode() { return Module().userMode.load(); }

// For company 3 and computer KASA1 this admits types 200 to 299 of company 3 that are shared
// (MODEM 2) or stored under the name KASA1. Shared printers thus appear on each computer of the
// company. The prefix "a" is the table alias given to the browse.
std::string FPrnListFilter(std::string_view computer, int32_t company) {
  return "(a.ID_TYPU > 199 AND a.ID_TYPU < 300) AND (a.ID_MAGAZYNU = " + SqlLiteral(company) +
         ") AND (a.MODEM = 2 OR (a.NAZWA_KOMPUTERA = " + SqlText(computer) + "))";
}

// First moves printers without a company into the current one, then offers those without a
// computer name to this computer. The count and the second update are not limited to a company, so
// a yes assigns such printers of all companies.
void FPrnCheckEcrAssignment() {
  FUNCSQL("UPDATE ECR SET ID_MAGAZYNU = " + SqlLiteral(Glo().ID_FIRMY) +
          " where (id_typu > 199 and id_typu < 300) and ID_MAGAZYNU = 0");
  if (EXECSQL(std::string("select count(*) from ECR  where (id_typu > 199 and id_typu < 300)  and NAZWA_KOMPUTERA = '") +
              "'") != 0) {
    ShowFileErrorWarning();
    CLOSESQL();
    return;
  }
  // No row, or text that is not a number, counts as 0 and ends the check without a question.
  const int64_t count = NextSqlRow() ? std::atoll(std::string(VAX().Column(1)).c_str()) : 0;
  // Closed before the question is asked, so the query is not held open while the user decides and
  // is out of the way of the update below.
  CLOSESQL();
  if (count <= 0) return;
  const std::string computer = LocalComputerName();
  if (!AskAssignment(computer)) return;
  if (EXECSQL("UPDATE ECR SET NAZWA_KOMPUTERA = " + SqlText(computer) +
              " where (id_typu > 199 and id_typu < 300) and NAZWA_KOMPUTERA = ''") != 0)
    ShowFileErrorWarning();
  CLOSESQL();
}

// Hands the binding just read back to the caller, so the list and the process-wide default start
// from the same reading. A missing or switched-off binding sets the state to 0, 0.
void FPrnRefreshDefault(FPrnBinding& binding) {
  binding = ReadBinding();
  const int32_t id = DefaultOf(binding);
  SetDefaultFPrnState(id, id > 0 ? 1 : 0);
}

// Blocks the calling thread until the window closes; ListThread calls it once the thread's table
// view is open.
void FPrn_brw(int32_t userMode) {
  Window w(kPrinterListProcedure, "Lista drukarek fiskalnych", {0, 0, 412, 184});
  PrinterList list(userMode);
  list.Build(w);
  w.Run(list);
}

void StartPrinterList(int32_t userMode) {
  ListModule& m = Module();
  int32_t closed = 0;
  // The exchange lets one caller turn 0 into 1. Others return at once, so the user mode of a
  // running list is not overwritten.
  if (!m.open.compare_exchange_strong(closed, 1)) return;
  m.userMode.store(userMode);
  {
    // Counted before the thread starts, so a waiter cannot see 0 between the launch and the
    // thread's first step.
    std::lock_guard guard(m.lock);
    ++m.threads;
  }
  try {
    // Detached, so nobody joins it; its end is learned from the count that ThreadEndNotice lowers.
    std::thread(ListThread, userMode).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard guard(m.lock);
      --m.threads;
    }
    m.open.store(0);
  }
}

namespace {

// Waits for the list threads to end; with close, an open list is closed first with every
// window above it.
bool AwaitListThreads(std::chrono::milliseconds bound, bool close) {
  ListModule& m = Module();
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::unique_lock guard(m.lock);
  while (m.threads > 0) {
    // The window may not be open yet, or a window may have opened above it: close again.
    if (const int32_t window = m.window.load(); close && window != 0) tk::CloseWithWindowsAbove(window);
    // Waits in slices of at most 20 ms so that the close request is repeated. A bound of 50 ms
    // gives waits ending near 20, 40 and 50 ms, or sooner when a thread reports its end. A bound
    // of 0 still passes through once, so an open window gets one close request.
    const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    m.ended.wait_until(guard, slice);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  // The count is read again under the lock, so a thread that ended during the last slice still
  // counts as success.
  return m.threads == 0;
}

}  // namespace

int32_t PrinterListWindow() { return Module().window.load(); }

bool WaitForPrinterList(std::chrono::milliseconds bound) { return AwaitListThreads(bound, false); }

bool StopPrinterList(std::chrono::milliseconds bound) { return AwaitListThreads(bound, true); }

}  // namespace kv
