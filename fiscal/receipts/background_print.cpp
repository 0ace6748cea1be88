#include "fiscal/receipts/background_print.h"

#include <optional>
#include <string>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/toolkit.h"
#include "devices/windows/windowbase.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/receipt_issued.h"
#include "fiscal/receipts/receipt_silent.h"
#include "fiscal/receipts/receipt_stored.h"

namespace kv {
namespace {

using receipt::DocumentId;
using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "FPrnBackgroundWork";
constexpr const char* kTitle = "Drukarka fiskalna";
constexpr int kTickHundredths = 100;
constexpr const char* kHeartbeatAtOpening = "-0-0-";
constexpr const char* kHeartbeatEven = "-0--0-";
constexpr const char* kHeartbeatOdd = "-------";

std::string User() { return SqlLiteral(Glo().ID_UZYTKOWNIKA); }

std::string PrintingMarkerSql() {
  return std::string("update AKTYWNOSC_UZYTKOWNIKA set OPIS = '") + kPrintingMarker +
         "' where ID_AKTYWNOSC in (select top 1 ID_AKTYWNOSC from AKTYWNOSC_UZYTKOWNIKA where ID_UZYTKOWNIKA = " +
         User() + " and KOD_OPERACJI = 4 order by ID_AKTYWNOSC desc)";
}

std::string NextQueuedSql() {
  return "select top 1 id from zaznaczone with (NOLOCK) where uzycie= " + SqlLiteral(kQueueUsage) +
         " and id_sesji=" + User() + " order by id";
}

std::string DeleteQueuedSql(DocumentId id) {
  return "delete zaznaczone where uzycie= " + SqlLiteral(kQueueUsage) + " and id =" + SqlLiteral(id) +
         " and id_sesji=" + User();
}

// The user's lowest queued id; nothing when the queue is empty or cannot be read.
std::optional<DocumentId> ReadNextQueued() {
  ResultFile& rows = VAX1();
  if (rows.SetSql(NextQueuedSql()) != kErrNoError || !rows.Next()) return std::nullopt;
  return MarkedDocumentId(rows);
}

// The handled row goes, sent so that a failure is seen: false with the database's text shown.
bool RemoveQueued(DocumentId id) {
  const bool removed = EXECSQL(DeleteQueuedSql(id)) == kErrNoError;
  const std::string error = removed ? std::string() : FileError();
  CLOSESQL();
  if (!removed) MSG_OSTRZEZENIE(error);
  return removed;
}

// Only a printed document or one the checks refuse leaves the queue: a printer that is not
// there or fails, or a document held elsewhere, leaves it for a later tick.
bool LeavesTheQueue(int32_t printed, SilentMiss miss) { return printed != 0 || miss == SilentMiss::Document; }

class BackgroundWork : public scan::WindowBase {
 public:
  BackgroundWork()
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}) {}

  void Build(Window& w) {
    w.AddString({8, 8, 184, 10}, "Moduł wydruku paragonów fiskalnych - Pardel");
    heartbeat_ = w.Add({.type = tk::kCtlString, .rect = {8, 22, 184, 10}, .text = kHeartbeatAtOpening,
                        .name = "STAN", .fontStyle = tk::kFontBold});
    w.AddString({84, 42, 20, 10}, "Esc");
    w.Add({.type = tk::kCtlButton, .rect = {108, 38, 84, 16}, .text = "Przerwij", .key = tk::kKeyEsc,
           .closes = true});
  }

  Level OnInit(Window& w) override {
    GlobalResponse() = 0;
    ticks_ = 0;
    busy_ = false;
    w.SetTimer(kTickHundredths);
    return Level::Benign;
  }

  void OnKill(Window&) override { GlobalResponse() = kRequestCancelled; }

  Level TakeWindowEvent(Window& w) override {
    if (w.EventNo() == tk::kEventTimer) Tick(w);
    return Level::Benign;
  }

 private:
  // A tick that comes while a document is still printing (a wait dialog or a box of the worker
  // runs its own loop on this thread) starts nothing.
  void Tick(Window& w) {
    if (!busy_) {
      busy_ = true;
      const bool goesOn = FPrnPrintNextQueued(run_);
      busy_ = false;
      if (!goesOn) {
        w.Close();
        return;
      }
      // The next tick comes a second after this print ended: a print longer than a tick does
      // not run straight into the next one.
      w.SetTimer(kTickHundredths);
    }
    ticks_ %= 2;
    w.SetText(heartbeat_, ticks_ == 0 ? kHeartbeatEven : kHeartbeatOdd);
    w.Redraw();
    ++ticks_;
  }

  QueueRun run_;
  bool busy_ = false;
  int32_t ticks_ = 0;
  int heartbeat_ = 0;
};

}  // namespace

bool FPrnPrintNextQueued(QueueRun& run) {
  MarksFile queue;
  const std::optional<DocumentId> id = ReadNextQueued();
  if (!id) return true;
  SilentMiss miss = SilentMiss::None;
  const int32_t printed = FPrnPrintDocBillSilent(0, *id, &miss);
  if (miss == SilentMiss::Printer && LastFPrnFound() == 0 && !run.warnedNoPrinter) {
    MSG_OSTRZEZENIE(kNoDefaultPrinterText);
    run.warnedNoPrinter = true;
  }
  return !LeavesTheQueue(printed, miss) || RemoveQueued(*id);
}

void FPrnBackgroundWork() {
  Window w(kProcedure, kTitle, {0, 0, 200, 60});
  BackgroundWork manager;
  manager.Build(w);
  w.Run(manager);
}

void PrintQueuedInBackground() {
  FUNCSQL(PrintingMarkerSql());
  FPrnBackgroundWork();
}

}  // namespace kv
