/*
 * Shows the text of a scan mode in a small window for about a second. ScaleOnReadBarCode builds
 * the window and runs it with a ScanModeWindow as its manager; OnInit starts the timer, and
 * TakeWindowEvent counts the ticks until it closes the window.
 */
#include "devices/windows/scan_mode_window.h"

#include <string>

#include "devices/module/kvscan_main.h"
#include "devices/windows/windowbase.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "ScaleOnReadBarCode";
constexpr int kTickHundredths = 50;
constexpr int kTicksShown = 2;

class ScanModeWindow : public WindowBase {
 public:
  explicit ScanModeWindow(int32_t mode)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_czytniki.htm",
                    .error = CurrentErrorObject(),
                    .settings = CurrentSettingsObject()}),
        mode_(mode) {}

  void Build(Window& w) {
    w.Add({.type = tk::kCtlString, .rect = {8, 10, 184, 12}, .text = std::string(ScanModeText(mode_)),
           .name = "TRYB", .fontStyle = tk::kFontBold});
  }

  Level OnInit(Window& w) override {
    w.SetTimer(kTickHundredths);
    return Level::Benign;
  }

  Level TakeWindowEvent(Window& w) override {
    // The event test comes first, so other events leave the count alone: the first tick makes it 1
    // and the window stays, the second makes it 2 and closes it.
    if (w.EventNo() == tk::kEventTimer && ++ticks_ >= kTicksShown) w.Close();
    return Level::Benign;
  }

 private:
  int32_t mode_;
  int ticks_ = 0;
};

}  // namespace

std::string_view ScanModeText(int32_t mode) {
  switch (mode) {
    case 1: return "Wprowadzanie ilość na pozycje";
    case 2: return "Wybór pozycji asortymentowej";
    default: return "Tryb pracy: normalny";
  }
}

void ScaleOnReadBarCode(int32_t mode) {
  Window w(kProcedure, kScanModeWindowTitle, {0, 0, 200, 32});
  ScanModeWindow manager(mode);
  manager.Build(w);
  w.Run(manager);
}

}  // namespace kv::scan
