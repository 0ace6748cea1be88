/*
 * Keeps the list of default devices for one computer and the window that edits it. The bindings in
 * ECRINI, joined with ECR, are read into a queue with one row per device group, and a separate map
 * remembers the bindings that the queue leaves out. User actions change ECRINI through the list
 * object, and the window then rebuilds the queue from the database. The computer name must be set
 * before the first fill, since each statement here is limited to it. Row numbers start at 1 and
 * hold only until the next fill, which sorts the rows again.
 */
#include "devices/windows/device_admin.h"

#include <utility>
#include <vector>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/transaction.h"
#include "devices/exchange/selection.h"
#include "devices/module/kvscan_main.h"
#include "devices/registry/computer_name.h"
#include "devices/registry/connection_text.h"
#include "devices/registry/ecr_types.h"
#include "devices/registry/registry.h"
#include "devices/windows/comport_brw.h"
#include "devices/windows/windowbase.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "AdminComPort";
constexpr std::size_t kTextChars = 63;  // CSTRING(64)

// The device groups of the list, with the type a placeholder row of the group carries.
struct AdminGroup {
  uint32_t placeholderType;
  const char* name;
};
// The name also serves as the key of a group's row, because RowOfGroup compares it with CTYPEDESC.
// Two groups must not share a name.
constexpr AdminGroup kGroups[] = {
    {400, "Czytnik kodów kresk."}, {200, "Drukarka fiskalna"},   {300, "Drukarka etykietująca"},
    {500, "Kolektor danych"},      {600, "Waga elektroniczna"},
};

const AdminGroup* GroupOf(uint32_t type) {
  // Integer division reduces a type to its hundred: 313 and 300 both give 3 and so match. A type
  // such as 150 matches nothing and yields null.
  for (const AdminGroup& g : kGroups)
    if (type / 100 == g.placeholderType / 100) return &g;
  return nullptr;
}

// The fields of a row; those starting with N are numbers.
constexpr const char* kFields[] = {"NON_OFF", "NON_OFF_ICON", "NCOMERR", "NCOMERR_ICON", "CTYPEDESC", "CNAME", "CTYPE",
                                   "CCONNECTION", "NID", "NTYPE", "NCOMPORT", "NMODEM", "NMUX"};

// The field order matters as well: the Append calls in AddBinding and AddPlaceholders pass their
// values by position, so a new field must be added there in the same place.
tk::Queue NewComPortQueue() {
  tk::Queue q;
  for (const char* f : kFields) q.AddField(f, f[0] == 'N');
  return q;
}

// Devices that no serial port serves show port 0, so they never conflict with one.
bool WithoutSerialPort(uint32_t type, int32_t mux) {
  // Fiscal printers, 200 to 299, count as portless only with mux 11 or 12; the other cases depend
  // on the type alone.
  switch (type) {
    case 302: case 312: case 313: case 314: case 505: case 513: case 520: return true;
    default: return type / 100 == 2 && (mux == 11 || mux == 12);
  }
}

int64_t Whole(double value) { return static_cast<int64_t>(value); }

std::string Number(int64_t value) { return std::to_string(value); }

void ShowCountError(int code) {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = "error " + std::to_string(code);
  box.icon = MsgIcon::Information;
  box.buttons = kButtonOk;
  box.defaultButton = kButtonOk;
  ShowMessageBox(box);
}

void RemoveBinding(int64_t id, std::string_view computer) {
  if (EXECSQL("DELETE FROM ECRINI where ID_ECR = " + SqlLiteral(id) + " and NAZWA_KOMPUTERA = " +
              SqlText(computer)) != kErrNoError)
    ShowRegistryWarning();
  CLOSESQL();
}

// The computer's bindings; a failed count shows its code and counts none.
int64_t CountBindings(const std::string& computerLiteral) {
  // The comma expression runs only if the statement succeeded: it fetches the single count row,
  // then tests that fetch. The joins and conditions must stay the same as in FillComPortList,
  // which uses the count as its number of fetches.
  if (EXECSQL("select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr)  and ini.NAZWA_KOMPUTERA = " +
              computerLiteral) != kErrNoError ||
      (NextVaxRow(), ErrorCode() != kErrNoError)) {
    ShowCountError(ErrorCode());
    return 0;
  }
  return SelectionRow{}.Ulong(1);
}

// The connection columns of a row of the bindings' statement.
DeviceConnection ConnectionOfBinding(const SelectionRow& r, uint32_t type) {
  // The numbers are positions in the select list of FillComPortList, counted from 1: 4 is COM, 9
  // is MUX, 13 is NR_SERYJNY. Inserting a column there shifts these and the ones read in
  // AddBinding.
  DeviceConnection d;
  d.type = type;
  d.com = Whole(r.Real(4));
  d.baud = Whole(r.Real(5));
  d.modem = static_cast<int32_t>(r.Real(7));
  d.line1 = std::string(r.Text(8));
  d.mux = static_cast<int32_t>(r.Real(9));
  d.channel = Whole(r.Real(11));
  d.dynIpHost = std::string(r.Text(12));
  d.serialNumber = std::string(r.Text(13));
  return d;
}

}  // namespace

ComPortList::ComPortList(std::string computer) : computer_(std::move(computer)), rows_(NewComPortQueue()) {}

void ComPortList::FillComPortList() {
  rows_.Clear();
  bound_.clear();
  const std::string computer = SqlText(computer_);
  const int64_t count = CountBindings(computer);
  // The order by ID_TYPU decides which device represents a group, because AddBinding lists the
  // first one it meets.
  EXECSQL("select ini.ID_ECR,e.NAZWA,e.ID_TYPU,e.COM,e.BAUD,ini.P2,e.MODEM,e.LINE_1,e.MUX,e.ID_MAGAZYNU,e.CHANNEL,"
          "e.DYN_IP_HOST,e.NR_SERYJNY from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and "
          "ini.NAZWA_KOMPUTERA = " + computer + " order by e.ID_TYPU");
  for (int64_t i = 0; i < count; ++i) {
    NextVaxRow();
    // A failed fetch ends the reading with a warning; the rows already added stay in the list.
    if (ErrorCode() != kErrNoError) {
      ShowRegistryWarning();
      break;
    }
    AddBinding(SelectionRow{});
  }
  CLOSESQL();
  // The order counts here: placeholders go only to groups that got no device. Sorting comes last,
  // when the rows are complete.
  AddPlaceholders();
  MarkPortConflicts();
  rows_.Sort("+CTYPEDESC");
}

// One binding of the computer: remembered, and listed when it is the first of its group.
void ComPortList::AddBinding(const SelectionRow& r) {
  const int64_t id = Whole(r.Real(1));
  const uint32_t type = r.Ulong(3);
  const int on = r.Real(6) == 1 ? 1 : 0;
  // Stored before the checks below, so that BindChosen also recognises devices the list does not
  // show.
  bound_[id] = on;
  const AdminGroup* group = GroupOf(type);
  if (!group || RowOfGroup(type) != 0) return;
  // A fiscal printer of another company stays in the map but gets no row. If no other one
  // qualifies, the group receives a placeholder.
  if (type / 100 == 2 && r.Real(10) != Glo().ID_FIRMY) return;
  const DeviceConnection d = ConnectionOfBinding(r, type);
  rows_.Append({Number(on), Number(on ? kSwitchedOnIcon : 0), "0", "0", group->name, CutUtf8(r.Text(2), kTextChars),
                CutUtf8(EcrTypeText(type), kTextChars),
                CutUtf8(DeviceConnectionText(d, ConnectionForm::Full), kTextChars), Number(id), Number(type),
                Number(WithoutSerialPort(type, d.mux) ? 0 : d.com), Number(d.modem), Number(d.mux)});
}

// NID 0 marks the row as having no device, which makes the switch ignore it. NTYPE still carries
// the group's type, so ChooseOtherDevice opens the right group from such a row.
void ComPortList::AddPlaceholders() {
  for (const AdminGroup& g : kGroups)
    if (RowOfGroup(g.placeholderType) == 0)
      rows_.Append({"0", "0", "0", "0", g.name, kNoDeviceName, "", "", "0", Number(g.placeholderType), "0", "0", "0"});
}

void ComPortList::MarkPortConflicts() {
  for (int a = 1; a <= rows_.Records(); ++a) {
    const int32_t port = rows_.GetLong(a, "NCOMPORT");
    // Row a is the one that claims a port: it holds a real device with mux 1 and a port above 0.
    if (rows_.GetLong(a, "NID") == 0 || rows_.GetLong(a, "NMUX") != 1 || port <= 0) continue;
    for (int b = 1; b <= rows_.Records(); ++b) {
      // The mark goes on the other row, not on a. With a on port 3 and mux 1, a device b on port 3
      // with modem 0 is marked; a itself is marked only if b also has mux 1 and a has modem 0.
      if (b == a || rows_.GetLong(b, "NID") == 0 || rows_.GetLong(b, "NCOMPORT") != port ||
          rows_.GetLong(b, "NMODEM") != 0)
        continue;
      rows_.Set(b, "NCOMERR", "1");
      rows_.Set(b, "NCOMERR_ICON", Number(kConflictIcon));
    }
  }
}

// Returns 0 both for a type outside the groups and for a group without a row, so callers can test
// the result as a condition.
int ComPortList::RowOfGroup(uint32_t type) const {
  const AdminGroup* group = GroupOf(type);
  if (!group) return 0;
  for (int r = 1; r <= rows_.Records(); ++r)
    if (rows_.Get(r, "CTYPEDESC") == group->name) return r;
  return 0;
}

void ComPortList::ToggleDeviceSwitch(int row) {
  if (row < 1 || row > rows_.Records()) return;
  const int64_t id = rows_.GetLong(row, "NID");
  if (id == 0) return;
  const int on = rows_.GetLong(row, "NON_OFF") ? 0 : 1;
  rows_.Set(row, "NON_OFF", Number(on));
  rows_.Set(row, "NON_OFF_ICON", Number(on ? kSwitchedOnIcon : 0));
  // The queue row is changed first and the database after it. The window's rebuild then reads P2
  // again, so what finally shows is the stored value.
  EcrIniSetP2(id, on, computer_);
}

void ComPortList::ChooseOtherDevice(int row) {
  if (row < 1 || row > rows_.Records()) return;
  // The request and response words are how the two windows talk, so both are set before the call;
  // a completed response left over from earlier would otherwise look like a choice.
  GlobalRequest() = kSelectRecord;
  GlobalResponse() = 0;
  XComPort_brw(static_cast<uint32_t>(rows_.GetLong(row, "NTYPE")));
  if (GlobalResponse() == kRequestCompleted) {
    const RecordBuffer& chosen = ECR().Record();
    // The group is looked up from the chosen device's own type, not from the row that was clicked.
    // Without a row for that group the old id is 0, and the device is bound in addition.
    const int groupRow = RowOfGroup(static_cast<uint32_t>(chosen.GetLong("ID_TYPU")));
    BindChosen(groupRow ? rows_.GetLong(groupRow, "NID") : 0, chosen.GetLong("ID_ECR"));
  }
  FillComPortList();
}

// The computer keeps one binding per device: a device bound here already (a second one of its
// group, which the list does not show) is switched on and the group's binding goes, instead
// of moving that binding onto it.
void ComPortList::BindChosen(int64_t oldId, int64_t chosenId) {
  // Suppose device 7 is the group's binding and 9 is chosen. If 9 is bound already, it is switched
  // on and 7 is removed; if not, the binding moves from 7 to 9. With old id 0, a new binding for 9
  // is inserted. Choosing 7 again takes the update with equal ids.
  if (chosenId != oldId && bound_.count(chosenId)) {
    SwitchOnInsteadOf(oldId, chosenId);
  } else if (oldId > 0) {
    EcrIniUpdate(oldId, chosenId, computer_);
  } else {
    EcrIniInsert(chosenId, computer_);
  }
}

void ComPortList::SwitchOnInsteadOf(int64_t oldId, int64_t chosenId) {
  // Both changes share one transaction. An error from the update returns before the old binding is
  // touched; with old id 0 there is nothing to remove and the update alone is committed.
  SqlTransaction transaction;
  EcrIniUpdate(chosenId, chosenId, computer_);
  if (ErrorCode() != kErrNoError) return;
  if (oldId > 0) {
    RemoveBinding(oldId, computer_);
    if (ErrorCode() != kErrNoError) return;
  }
  transaction.Commit();
}

void EcrIniSetP2(int64_t id, int on, std::string_view computer) {
  if (id == 0) return;
  // Both conditions are needed: the same device can be bound on other computers, and their P2 must
  // not change.
  if (EXECSQL("UPDATE ECRINI SET P2 = " + SqlLiteral(on) + " where ID_ECR = " + SqlLiteral(id) +
              " and NAZWA_KOMPUTERA = " + SqlText(computer)) != kErrNoError)
    ShowRegistryWarning();
  CLOSESQL();
}

namespace {

class AdminComPortWindow : public WindowBase {
 public:
  AdminComPortWindow()
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = kDeviceAdminHelpTopic,
                    .error = CurrentErrorObject(),
                    .settings = CurrentSettingsObject()}) {}

  void Build(Window& w) {
    w.Add({.type = tk::kCtlString, .rect = {4, 4, 300, 10}, .text = "Domyślne urządzenia zewnętrzne",
           .fontStyle = tk::kFontBold});
    list_ = w.AddList({.type = tk::kCtlList, .rect = {4, 16, 472, 90}, .name = "LISTA"}, devices_.Rows(),
                      {{.heading = "A", .width = 12, .align = tk::Align::Center, .iconField = "NON_OFF_ICON"},
                       {.heading = "K", .width = 12, .align = tk::Align::Center, .iconField = "NCOMERR_ICON"},
                       {.heading = "Rodzaj urządzenie", .width = 90, .field = "CTYPEDESC"},
                       {.heading = "Nazwa urządzenia", .width = 110, .field = "CNAME"},
                       {.heading = "Model", .width = 110, .field = "CTYPE"},
                       {.heading = "Opis połączenia", .width = 130, .field = "CCONNECTION"}});
    // The rows refer to icons by position, counted from 1: kSwitchedOnIcon is 1 and kConflictIcon
    // is 3. The blank icon holds place 2, so removing it would break the conflict mark.
    w.List(list_).SetIcons({"~check.ico", "~blank.ico", "~warning.ico"});
    toggle_ = w.AddButton({4, 112, 120, 14}, "Podłącz/Odłącz urządzenie");
    choose_ = w.AddButton({128, 112, 120, 14}, "Wybierz inne urządzenie");
    w.AddString({396, 115, 16, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {416, 112, 60, 14}, .text = "Zamknij", .key = tk::kKeyEsc,
           .closes = true});
  }

  Level OnInit(Window& w) override {
    // The list object is created with an empty computer name, so the real one has to be set before
    // the first Rebuild.
    devices_.SetComputer(LocalComputerName());
    Rebuild(w);
    w.Select(list_);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == toggle_) Act(w, &ComPortList::ToggleDeviceSwitch);
    else if (field == choose_) Act(w, &ComPortList::ChooseOtherDevice);
    else if (field == list_ && w.KeyCode() == tk::kMouseLeft2 && ColumnAt(w) > 1)
      Act(w, &ComPortList::ChooseOtherDevice);
    return Level::Benign;
  }

  Level TakeNewSelection(Window& w) override {
    // ColumnAt gives 0 off the rows, so moving the selection elsewhere never switches a device.
    if (w.Field() == list_ && w.KeyCode() == tk::kMouseLeft && ColumnAt(w) == 1)
      Act(w, &ComPortList::ToggleDeviceSwitch);
    return Level::Benign;
  }

  Level TakeFieldEvent(Window& w) override {
    if (w.Field() != list_ || w.EventNo() != tk::kEventMouseUp || w.KeyCode() != tk::kMouseRight)
      return Level::Benign;
    switch (PopupMenu("Wybierz inne urządzenie|Podłącz/Odłącz urządzenie").Ask()) {
      case 1: Act(w, &ComPortList::ChooseOtherDevice); break;
      case 2: Act(w, &ComPortList::ToggleDeviceSwitch); break;
      default: break;
    }
    return Level::Benign;
  }

 private:
  // The column of the row the mouse is on; 0 off the rows (a row chosen by keys or by a script).
  int ColumnAt(Window& w) {
    const tk::ListView::Hit hit = w.List(list_).HitTest(w.MouseX(), w.MouseY());
    return hit.header || hit.row == 0 ? 0 : hit.column;
  }

  void Rebuild(Window& w) {
    devices_.FillComPortList();
    w.List(list_).Refreshed();
  }

  // Every action works on the selected row; the list is built again and keeps the focus.
  void Act(Window& w, void (ComPortList::*action)(int)) {
    (devices_.*action)(w.List(list_).Selected());
    // This runs even when the action did nothing, for instance with no row selected, because the
    // methods reject row numbers below 1 themselves.
    Rebuild(w);
    w.Select(list_);
  }

  ComPortList devices_{std::string()};
  int list_ = 0, toggle_ = 0, choose_ = 0;
};

}  // namespace

void AdminComPort() {
  Window w(kProcedure, "Lista urządzeń podłączonych do tego komputera", {0, 0, 480, 132});
  AdminComPortWindow admin;
  admin.Build(w);
  w.Run(admin);
}

}  // namespace kv::scan
