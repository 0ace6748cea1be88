// The host's currency list: a browse of WALUTY by symbol, opened to choose one.
#include "common/lemvor.h"

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/toolkit_browse.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

// Lists the currencies by symbol and name and lets one be picked. Build lays out the window and
// ties the browse to the list, Init fills it, and an accepted list row or button leads through
// TakeAccepted to Choose, which fetches the picked record into the WALUTY table object. WALUTY_BRW
// must call Build before Run, since Init and TakeAccepted use the control numbers Build stores.
// The outcome is reported twice, by the return value and by GlobalResponse.
class CurrencyList : public tk::WindowManager {
 public:
  void Build(Window& w) {
    browse_.AddColumn("a.SYM_WALUTY", "SYM_WALUTY");
    browse_.AddColumn("a.NAZWA", "NAZWA");
    browse_.SetOrder("a.SYM_WALUTY", "SYM_WALUTY");
    list_ = w.AddList({.rect = {4, 4, 172, 90}, .name = "LISTA"}, browse_.Rows(),
                      {{.heading = "Symbol", .width = 40, .field = "SYM_WALUTY"},
                       {.heading = "Nazwa", .width = 132, .field = "NAZWA"}});
    choose_ = w.AddButton({60, 100, 56, 14}, "Wybierz");
    w.Add({.type = tk::kCtlButton, .rect = {120, 100, 56, 14}, .text = "Zamknij", .key = tk::kKeyEsc, .closes = true});
    browse_.Attach(w, list_);
  }

  Level Init(Window& w) override {
    // Cancelled is set up front, so closing without a choice needs no code of its own; Choose
    // changes it to completed.
    GlobalResponse() = kRequestCancelled;
    browse_.Refresh();
    w.Select(list_);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    // Enter or a double click on a row chooses it, as the button does.
    if (w.Field() != choose_ && w.Field() != list_) return Level::Benign;
    return Choose() ? Level::Fatal : Level::Notify;
  }

  bool Chosen() const { return chosen_; }

 private:
  bool Choose() {
    const std::string key = browse_.SelectedKey();
    if (key.empty()) return false;
    TableFile& table = WALUTY();
    if (!table.IsOpen() && !table.Open()) return false;
    // Fetch is given just the key's name, so ID_WALUTY has to be in the record first.
    table.Record().Set("ID_WALUTY", key);
    if (!table.Fetch("PK_WALUTY")) return false;
    chosen_ = true;
    GlobalResponse() = kRequestCompleted;
    return true;
  }

  tk::Browse browse_{"WALUTY", "a", "ID_WALUTY"};
  int list_ = 0, choose_ = 0;
  bool chosen_ = false;
};

}  // namespace

int32_t WALUTY_BRW() {
  GlobalRequest() = 0;
  Window w("WALUTY_BRW", "Waluty", {0, 0, 180, 118});
  CurrencyList list;
  list.Build(w);
  w.Run(list);
  return list.Chosen() ? 1 : 0;
}

}  // namespace kv
