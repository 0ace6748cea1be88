/*
 * Edits one printer row in the calling thread's ECR record buffer and picks the setup dialog that
 * suits its type. FPrn_upd builds and runs PrinterForm, then turns its completed flag into the
 * global response. The form shows the buffer's columns, copies the typed values back before a
 * setup dialog or a save, and writes the row through the thread's table manager. The setup dialogs
 * work on the same buffer, so the form has to bring it up to date before it opens one. The type
 * list and the dispatch table are plain data used by the free functions at the end.
 */
#include "fiscaladmin/windows/printer_form.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "devices/kvscan.h"
#include "devices/registry/computer_name.h"
#include "devices/windows/windowbase.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscaladmin/windows/setup_dialogs.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "FPrn_upd";
// Preset for a record whose ID_TYPU is still 0, as a cleared record has it.
constexpr int32_t kDefaultType = 204;
// The local computer name's length: what "Nazwa komp." takes, so a stored name is never cut.
constexpr int kComputerNameLength = 19;
// Counts the terminator, so the joined list text may reach 2047 bytes.
constexpr std::size_t kListTextCapacity = 2048;

// The order here is the order on screen: position 1 is 205, position 5 is 204 and position 61 is
// 232. FPrnTypeListText and FPrnTypeFromListPos both rely on it. Fewer entries than
// kFPrnTypeListCount would leave zeros at the end, so change the two together.
constexpr std::array<int32_t, kFPrnTypeListCount> kListTypes = {
    205, 217, 225, 231, 204, 240, 259, 260, 203, 206, 219, 239, 237, 258, 226, 221, 257, 252, 251, 265, 238,
    253, 234, 229, 230, 250, 233, 236, 208, 209, 223, 210, 211, 220, 242, 200, 213, 214, 201, 215, 235, 261,
    202, 216, 222, 227, 264, 246, 243, 247, 248, 249, 244, 245, 263, 241, 218, 254, 262, 255, 232};

struct DispatchLine {
  std::vector<int32_t> types;
  FPrnSetupKind kind;
};

// Searched from top to bottom. No type stands on two lines at present, so the order has no effect
// yet; with a duplicate the upper line would win. Types 207 and 212 are served here although the
// drop list does not offer them.
const DispatchLine kDispatch[] = {
    {{200, 213, 214, 207, 208, 209, 223, 230, 220, 201, 202, 215, 216}, FPrnSetupKind::Plain},
    {{203, 204, 240, 206, 218, 229, 233, 234, 238, 231, 258, 257, 221, 226, 222, 227, 235, 241, 232, 237, 242, 243,
      262},
     FPrnSetupKind::X},
    {{219, 254, 239}, FPrnSetupKind::EP},
    {{205, 217, 210, 211, 212, 236, 225}, FPrnSetupKind::X},
    {{263, 264, 247, 248, 249, 244, 245, 261}, FPrnSetupKind::XX},
};
// Consulted for types that no dispatch line names, such as 259; membership in one of these
// families gives the X dialog.
constexpr int32_t kFallbackFamilies[] = {243, 253, 238, 240, 232};

std::string TypeText(int32_t type) {
  const char* text = ECR_GETDESCTYPE(static_cast<uint32_t>(type));
  return text ? FromCp1250(text) : std::string();
}

std::string TitleOf(int request) {
  switch (request) {
    case kInsertRecord: return "Dodawanie drukarki fiskalnej do listy";
    case kChangeRecord: return "Edycja ustawień drukarki fiskalnej";
    case kViewRecord: return "View Record";
    default: return "Konfiguracja drukarki fiskalnej";
  }
}

// Holds a reference to the thread's ECR record, not a copy, so what it sets stays in the buffer
// even when the user cancels; only Save writes the row.
class PrinterForm : public scan::WindowBase {
 public:
  PrinterForm()
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        ecr_(ECR().Record()) {}

  void Build(Window& w) {
    w.AddPrompt({6, 7, 60, 10}, "Nazwa");
    name_ = w.AddEntry({70, 6, 120, 12}, "ECR:NAZWA", tk::Picture::Text(19));
    w.AddPrompt({6, 23, 60, 10}, "Typ drukarki");
    type_ = w.AddDropList({70, 22, 180, 12}, "", "CTMPTYPE");
    location_ = w.AddOption({6, 38, 250, 40}, "Ustawienia podstawowe", "LTMPCOMP");
    w.AddRadio(location_, {12, 50, 240, 10}, "Drukarka podłączona do tego komputera", 0);
    w.AddRadio(location_, {12, 62, 240, 10}, "Drukarka podłączona do innego komputera lub terminalowo", 1);
    shared_ = w.AddCheck({12, 82, 120, 10}, "Drukarka współdzielona", "LTMPNET");
    addressPrompt_ = w.AddPrompt({6, 97, 60, 10}, "TCP/IP adres");
    address_ = w.AddEntry({70, 96, 180, 12}, "ECR:ADRES_IP", tk::Picture::Text(100));
    portPrompt_ = w.AddPrompt({6, 113, 60, 10}, "Numer portu");
    tk::Picture port = tk::Picture::Number(6, 0, false);
    // Turns digit grouping off, so that a port such as 6789 shows as plain digits.
    port.thousands = 0;
    port_ = w.AddEntry({70, 112, 40, 12}, "ECR:NO_MASTER", port);
    w.AddPrompt({6, 129, 60, 10}, "Nazwa komp.");
    computer_ = w.AddEntry({70, 128, 100, 12}, "ECR:NAZWA_KOMPUTERA", tk::Picture::Text(kComputerNameLength));
    setup_ = w.AddButton({6, 146, 180, 14}, "Ustawienia indywidualne drukarki ...");
    w.AddString({130, 169, 18, 10}, "F10");
    save_ = w.AddButton({150, 166, 56, 14}, "Zapisz", tk::kKeyF10);
    w.AddString({210, 169, 16, 10}, "Esc");
    cancel_ = w.AddButton({228, 166, 42, 14}, "Anuluj", tk::kKeyEsc);
    w.SetPosition({0, 0, 276, 186});
  }

  Level OnInit(Window& w) override {
    w.SetTitle(TitleOf(Request()));
    w.SetItems(type_, FPrnTypeListText());
    // The default type is put into the record before its text is shown, so the list and the record
    // agree from the start.
    if (ecr_.GetLong("ID_TYPU") == 0) ecr_.SetLong("ID_TYPU", kDefaultType);
    w.SetText(type_, TypeText(static_cast<int32_t>(ecr_.GetLong("ID_TYPU"))));
    local_ = LocalComputerName(kComputerNameLength + 1);
    // The column stays 0 in the buffer while the form is open; Save fills in the current company
    // just before writing.
    ecr_.SetLong("ID_MAGAZYNU", 0);
    if (Request() == kInsertRecord) {
      ResetConnection();
      ecr_.SetLong("MODEM", 0);
      ecr_.Set("NAZWA_KOMPUTERA", local_);
      ecr_.Set("ADRES_IP", local_);
      ecr_.SetLong("NO_MASTER", 6789);
    }
    const int64_t modem = ecr_.GetLong("MODEM");
    // MODEM packs two controls into one number: 0 is a printer on this computer, 1 one attached
    // elsewhere, 2 one attached elsewhere and shared. A value of 2 selects the second radio button
    // and ticks the check box; a value outside 1 and 2 shows as local.
    w.SetLong(location_, modem == 1 || modem == 2 ? 1 : 0);
    w.SetLong(shared_, modem == 2 ? 1 : 0);
    EnableRemote(w, modem == 1 || modem == 2);
    ShowColumns(w);
    if (Request() == kViewRecord)
      for (int ctl : {name_, type_, location_, shared_, address_, port_, computer_, setup_}) w.Disable(ctl);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    // Location and type go into the record as soon as they are chosen. The setup button thus opens
    // the dialog of the type now on screen, and TakeColumns has no need to read the type.
    if (field == location_) ChooseLocation(w);
    else if (field == type_ && w.Choice(type_) > 0) ecr_.SetLong("ID_TYPU", FPrnTypeFromListPos(w.Choice(type_)));
    else if (field == setup_) RunSetup(w);
    else if (field == save_) Save(w);
    else if (field == cancel_) w.Close();
    return Level::Benign;
  }

  bool Completed() const { return completed_; }

 private:
  void ResetConnection() {
    ecr_.SetLong("COM", 1);
    ecr_.SetLong("BAUD", 9600);
    ecr_.SetLong("MUX", 1);
    ecr_.SetLong("CHANNEL", 0);
  }

  // The shared box belongs to this group because sharing counts only for a printer attached
  // elsewhere.
  void EnableRemote(Window& w, bool on) {
    for (int ctl : {addressPrompt_, address_, portPrompt_, port_, shared_}) {
      if (on) w.Enable(ctl);
      else w.Disable(ctl);
    }
  }

  void ShowColumns(Window& w) {
    w.SetText(name_, ecr_.Get("NAZWA"));
    w.SetText(address_, ecr_.Get("ADRES_IP"));
    w.SetLong(port_, static_cast<int32_t>(ecr_.GetLong("NO_MASTER")));
    w.SetText(computer_, ecr_.Get("NAZWA_KOMPUTERA"));
  }

  // Copies the screen into the record, folding the location and the shared box back into MODEM:
  // remote and ticked gives 2, remote alone 1, local 0 whatever the box holds.
  void TakeColumns(Window& w) {
    ecr_.Set("NAZWA", w.Text(name_));
    ecr_.Set("ADRES_IP", w.Text(address_));
    ecr_.SetLong("NO_MASTER", w.Long(port_));
    ecr_.Set("NAZWA_KOMPUTERA", w.Text(computer_));
    const bool remote = w.Long(location_) == 1;
    ecr_.SetLong("MODEM", remote ? (w.Long(shared_) != 0 ? 2 : 1) : 0);
  }

  void ChooseLocation(Window& w) {
    const bool remote = w.Long(location_) == 1;
    EnableRemote(w, remote);
    // Clears the tick, so that going back to the remote option later starts unshared.
    if (!remote) w.SetLong(shared_, 0);
    ecr_.SetLong("MODEM", remote ? (w.Long(shared_) != 0 ? 2 : 1) : 0);
  }

  void RunSetup(Window& w) {
    // The setup dialog reads the same record, so the values typed so far must be in it first.
    TakeColumns(w);
    // For a new printer, each opening of the setup dialog starts from the default connection
    // columns.
    if (Request() == kInsertRecord) ResetConnection();
    FPrnRunSetupDialog(static_cast<int32_t>(ecr_.GetLong("ID_TYPU")));
  }

  void Save(Window& w) {
    // A viewed record is closed without writing, and the answer stays cancelled.
    if (Request() == kViewRecord) return w.Close();
    // An incomplete form stays open, and neither the record nor the table has been touched yet.
    if (!w.Complete()) return;
    TakeColumns(w);
    // A local printer is stored under this computer's name, whatever the name and address entries
    // contain; the list filter finds it by that name.
    if (ecr_.GetLong("MODEM") == 0) {
      ecr_.Set("NAZWA_KOMPUTERA", local_);
      ecr_.Set("ADRES_IP", local_);
    }
    ecr_.SetLong("ID_MAGAZYNU", Glo().ID_FIRMY);
    TableFile& table = ECR();
    bool written = false;
    if (Request() == kInsertRecord) {
      // The key goes in as null, so an old key left in the buffer cannot be used for the new row.
      ecr_.SetNull("ID_ECR");
      written = table.Insert();
    } else {
      written = table.Update();
    }
    // The table manager told the user why; the form stays as it was typed.
    if (!written) return;
    // Set after a successful write alone, so Esc, a view or a failed write followed by closing all
    // answer kRequestCancelled.
    completed_ = true;
    w.Close();
  }

  RecordBuffer& ecr_;
  std::string local_;
  bool completed_ = false;
  int name_ = 0, type_ = 0, location_ = 0, shared_ = 0, addressPrompt_ = 0, address_ = 0;
  int portPrompt_ = 0, port_ = 0, computer_ = 0, setup_ = 0, save_ = 0, cancel_ = 0;
};

}  // namespace

std::string FPrnTypeListText() {
  std::string cp1250;
  for (size_t i = 0; i < kListTypes.size(); ++i) {
    const char* text = ECR_GETDESCTYPE(static_cast<uint32_t>(kListTypes[i]));
    // A type without a description still adds an empty item, which keeps the later positions in
    // step with kListTypes.
    std::string item = (i > 0 ? "|" : "") + std::string(text ? text : "");
    // Length is measured in CP1250 bytes, separator included. With 2040 bytes collected, a 10-byte
    // item would make 2050, above 2047, so the list ends before it; items are not split and the
    // earlier positions stay valid.
    if (cp1250.size() + item.size() > kListTextCapacity - 1) break;
    cp1250 += item;
  }
  return FromCp1250(cp1250);
}

// Positions count from 1: 5 gives element 4, which is 204, while 0 and 62 give 0.
int32_t FPrnTypeFromListPos(int32_t position) {
  if (position < 1 || position > kFPrnTypeListCount) return 0;
  return kListTypes[static_cast<size_t>(position - 1)];
}

// For example, 207 is found on the Plain line and 219 on the EP line, while 259 is on none and
// goes on to the family test.
FPrnSetupKind FPrnSetupDialogOf(int32_t type) {
  for (const DispatchLine& line : kDispatch)
    if (std::find(line.types.begin(), line.types.end(), type) != line.types.end()) return line.kind;
  for (int32_t family : kFallbackFamilies)
    if (FPrnTypeInFamily(family, type) != 0) return FPrnSetupKind::X;
  return FPrnSetupKind::None;
}

int32_t FPrnRunSetupDialog(int32_t type) {
  switch (FPrnSetupDialogOf(type)) {
    case FPrnSetupKind::XX: return DlgFPrnXXSetUp();
    case FPrnSetupKind::X: return DlgFPrnXSetUp();
    case FPrnSetupKind::Plain: return DlgFPrnSetUp();
    case FPrnSetupKind::EP: return DlgEP_SetUp();
    case FPrnSetupKind::None: break;
  }
  return 0;
}

void FPrn_upd() {
  PrinterForm form;
  Window w(kProcedure, "Konfiguracja drukarki fiskalnej");
  form.Build(w);
  w.Run(form);
  GlobalResponse() = form.Completed() ? kRequestCompleted : kRequestCancelled;
}

}  // namespace kv
