/*
 * Runs the setup dialog for one device kind on a private copy of the caller's values. List choices
 * enter the copy as they are made, and the check box is read once more on saving. The caller's
 * variables are written only after the window has closed with the saved flag set.
 */
#include "devices/windows/dlg_device_setup.h"

#include <string>

#include "devices/module/kvscan_main.h"
#include "devices/registry/ecr_types.h"
#include "devices/windows/windowbase.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

// The position in this list is used directly as the port number, so the entries must stay in order
// from COM1 without gaps.
constexpr const char* kPorts = "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8";
constexpr int kListPartColor = 0xB5C7C6;

struct SetupValues {
  int32_t installed = 0;
  int32_t port = 1;
  int32_t type = 0;
};

class DeviceSetupDlg : public scan::WindowBase {
 public:
  DeviceSetupDlg(const SetupDeviceKind& kind, SetupValues values)
      : WindowBase({.procedure = kind.procedure,
                    .helpTopic = kind.helpTopic,
                    .error = scan::CurrentErrorObject(),
                    .settings = scan::CurrentSettingsObject()}),
        kind_(kind),
        v_(values) {}

  void Build(Window& w) {
    w.AddGroup({4, 4, 232, 76}, "Ustawienia podstawowe");
    w.AddPrompt({10, 18, 60, 10}, kind_.typeLabel);
    type_ = w.AddDropList({76, 16, 154, 12}, TypeListText(kind_), "TYP");
    installed_ = w.AddCheck({76, 32, 120, 10}, kind_.installedLabel, "ZAINSTALOWANY");
    w.AddPrompt({10, 48, 60, 10}, "Numer portu");
    port_ = w.AddDropList({76, 46, 60, 12}, kPorts, "PORT");
    individual_ = w.AddButton({76, 62, 154, 14}, kind_.individualButton);
    w.AddString({94, 89, 20, 10}, "F10");
    save_ = w.AddButton({116, 86, 56, 14}, "Zapisz", tk::kKeyF10);
    w.AddString({176, 89, 16, 10}, "Esc");
    cancel_ = w.AddButton({194, 86, 42, 14}, "Anuluj", tk::kKeyEsc);
  }

  Level OnInit(Window& w) override {
    w.SetText(type_, std::string(EcrTypeText(static_cast<uint32_t>(v_.type))));
    w.SetLong(installed_, v_.installed);
    // The list is preset by its text: port 3 becomes "COM3", which has to be spelled as in kPorts.
    w.SetText(port_, "COM" + std::to_string(v_.port));
    if (tk::CurrentTheme().active) {
      w.SetListPartColor(type_, kListPartColor, tk::kFontNormal);
      w.SetListPartColor(port_, kListPartColor, tk::kFontNormal);
    }
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == type_) {
      // The list gives a position, which depends on the kind, and TypeFromListPos turns it into
      // the type number kept in the copy.
      v_.type = TypeFromListPos(kind_, static_cast<uint32_t>(w.Choice(type_)));
    } else if (field == port_) {
      // Position 0 means no entry is chosen; the earlier port is then kept instead of storing 0.
      if (w.Choice(port_) > 0) v_.port = w.Choice(port_);
    } else if (field == installed_) {
      v_.installed = w.Long(installed_);
    } else if (field == individual_) {
      TakeScreenValues(w);
    } else if (field == save_) {
      // The check box is read before closing, and any value other than 0 becomes 1. The saved flag
      // is set only on this path, so Esc and the close box count as cancelled.
      TakeScreenValues(w);
      saved_ = true;
      w.Close();
    } else if (field == cancel_) {
      w.Close();
    }
    return Level::Benign;
  }

  bool Saved() const { return saved_; }
  const SetupValues& Values() const { return v_; }

 private:
  // The check box as it stands; the lists' values were taken as they were chosen.
  void TakeScreenValues(Window& w) { v_.installed = w.Long(installed_) != 0 ? 1 : 0; }

  // Held by reference, so the kind must outlive the dialog; Run ends before DlgDeviceSetUp
  // returns, which keeps this true.
  const SetupDeviceKind& kind_;
  SetupValues v_;
  bool saved_ = false;
  int type_ = 0, installed_ = 0, port_ = 0, individual_ = 0, save_ = 0, cancel_ = 0;
};

}  // namespace

int32_t DlgDeviceSetUp(const SetupDeviceKind& kind, int32_t& installed, int32_t& port, int32_t& type) {
  Window w(kind.procedure, kind.title, {0, 0, 240, 104});
  DeviceSetupDlg dlg(kind, {installed, port, type});
  dlg.Build(w);
  w.Run(dlg);
  // Leaving here keeps all three of the caller's variables untouched.
  if (!dlg.Saved()) return 0;
  installed = dlg.Values().installed;
  port = dlg.Values().port;
  type = dlg.Values().type;
  return 1;
}

}  // namespace kv
