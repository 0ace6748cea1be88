#include "fiscal/jobs/fprn_waitdlg.h"

#include <fmt/format.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/krvrun.h"
#include "common/toolkit_list.h"
#include "devices/windows/windowbase.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscal/device/fprn_codes.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

using SteadyClock = std::chrono::steady_clock;

constexpr int kTickHundredths = 100;
constexpr int kHiddenTickHundredths = 10;  // a hidden dialog watches its bound closely
constexpr int32_t kErrorTicks = 5;  // with errors listed the dialog stays this many ticks
// After a break the server's end must come within this many ticks; a server that never
// answers would otherwise keep a window nobody can leave.
constexpr int32_t kBreakTicks = 30;
// A dialog closed before its job ended, with no break asked, breaks the job off and waits this
// long for the server's end, so the next job does not find the printer busy.
constexpr auto kCloseWait = std::chrono::seconds(5);
constexpr auto kCloseWaitPoll = std::chrono::milliseconds(10);

// ---- module data, each object through its one accessor

// WaitDlgOpen, WaitDlgThread and the window progress events go to. The server's thread reads
// them at any time, also while the process ends: constant-initialised, trivially destroyed.
struct WaitDlgTargetState {
  std::atomic<uint8_t> WaitDlgOpen{0};
  std::atomic<int32_t> WaitDlgThread{0};
  std::atomic<int32_t> WaitDlgWindow{0};
};

WaitDlgTargetState& WaitDlgTarget() {
  constinit static WaitDlgTargetState target;
  return target;
}

// WaitDlgDisplay. Written only on the open dialog's thread; the lock keeps readers on other
// threads (WaitDlgDisplaySnapshot) from seeing it half-written. The lists are the queues the
// dialog's list controls show.
struct WaitDlgDisplayState {
  std::mutex mutex;
  std::string message;
  int32_t value1 = 0;
  int32_t value2 = 0;
  std::string CINFOMSG;
  std::string CFILEINFO;
  int32_t percent = 0;
  std::string CPERCENTAGE;
  tk::Queue tasks{std::vector<std::string>{"J_CDESC", "J_CSTATUS"}};
  tk::Queue errors = ErrorQueue();

  static tk::Queue ErrorQueue() {
    tk::Queue q;
    q.AddField("E_NERROR", true);
    q.AddField("E_CDESC");
    return q;
  }
};

WaitDlgDisplayState& WaitDlgDisplay() {
  static WaitDlgDisplayState display;
  return display;
}

int32_t CurrentThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

// ---- the family

struct DialogTraits {
  const char* procedure;
  const char* title;
  bool binds;       // binds the device itself, else needs the caller's binding
  bool progress;    // progress bar and percent
  bool lists;       // task and error lists
  bool fileInfo;    // the item line
};

const DialogTraits& Traits(WaitDlgKind kind) {
  static const DialogTraits kFull{"FCancelDlg", "Drukarki fiskalne - transmisja danych", true, true, true, true};
  static const DialogTraits kSmall{"FXXCancelDlg", "Drukarka fiskalna", true, false, false, true};
  static const DialogTraits kBill{"FXCancelDlg", "Drukarki fiskalne - transmisja danych", false, true, false, true};
  static const DialogTraits kTerminal{"FAuthorizationCreditCardDlg", "Terminal płatniczy - operacja autoryzacji",
                                      false, false, false, false};
  switch (kind) {
    case WaitDlgKind::FCancel: return kFull;
    case WaitDlgKind::FXXCancel: return kSmall;
    case WaitDlgKind::FXCancel: return kBill;
    case WaitDlgKind::FAuthorizationCreditCard: return kTerminal;
  }
  return kFull;
}

// Whether the dialog runs the job at all; any other job starts nothing.
bool RunsJob(WaitDlgKind kind, int32_t job) {
  namespace J = FPrnJobCode;
  if (!Traits(kind).binds)
    return job == J::kOpenBill || job == J::kCancelBill || job == J::kEndBill || job == J::kPrintout ||
           job == J::kPrintBill;
  return (job >= J::kOpenBill && job <= J::kPrintout) || job == J::kOpenDrawer || J::PgmSubcode(job) != 0 ||
         J::DeviceTask(job) != 0;
}

std::string TitleOf(WaitDlgKind kind, const FPrnClass& device, int32_t job) {
  if (kind != WaitDlgKind::FXXCancel) return Traits(kind).title;
  if (job == FPrnJobCode::kOpenDrawer) return "Drukarka fiskalna - otwórz szufladę";
  if (job == FPrnJobCode::kPrintout && device.M_PRINTOUT.NTYPE == FPrnPrintoutKind::kDepositRefund)
    return "Drukarka fiskalna - zwrot kaucji";
  if (job == FPrnJobCode::kPrintout && device.M_PRINTOUT.NTYPE == FPrnPrintoutKind::kFreeText)
    return "Drukarka fiskalna - doładowaie konta GSM PrePaid";
  return Traits(kind).title;
}

// The controls of one dialog; 0 where the dialog has none.
struct Controls {
  int animation = 0, fileInfo = 0, infoMsg = 0, progress = 0, percent = 0;
  int sheet = 0, tasksTab = 0, errorsTab = 0, tasks = 0, errors = 0;
  int breakButton = 0;
};

tk::ControlSpec Line(tk::Rect r, const char* name) {
  return {.type = tk::kCtlString, .rect = r, .name = name};
}

Controls Build(Window& w, const DialogTraits& t, WaitDlgDisplayState& display) {
  Controls c;
  c.animation = w.Add(Line({8, 6, 40, 10}, "ANIMACJA"));
  if (t.fileInfo) c.fileInfo = w.Add(Line({52, 6, 200, 10}, "CFILEINFO"));
  c.infoMsg = w.Add(Line({8, 20, 244, 10}, "CINFOMSG"));
  int y = 36;
  if (t.progress) {
    c.progress = w.AddProgress({8, y, 180, 10});
    w.AddPrompt({194, y, 36, 10}, "Wykonano");
    c.percent = w.Add(Line({232, y, 20, 10}, "CPERCENTAGE"));
    y += 16;
  }
  if (t.lists) {
    c.sheet = w.AddSheet({8, y, 244, 92});
    c.tasksTab = w.AddTab(c.sheet, "&Zadania");
    c.tasks = w.AddList({.rect = {12, y + 14, 236, 74}, .name = "ZADANIA", .parent = c.tasksTab}, display.tasks,
                        {{.heading = "Zadania", .width = 170, .field = "J_CDESC"},
                         {.heading = "Stan", .width = 62, .field = "J_CSTATUS"}});
    c.errorsTab = w.AddTab(c.sheet, "&Błędy");
    c.errors = w.AddList({.rect = {12, y + 14, 236, 74}, .name = "BLEDY", .parent = c.errorsTab}, display.errors,
                         {{.heading = "Nr błędu", .width = 40, .align = tk::Align::Right, .field = "E_NERROR",
                           .picture = tk::Picture::Number(6, 0, true)},
                          {.heading = "Opis", .width = 192, .field = "E_CDESC"}});
    y += 98;
  }
  w.AddString({150, y, 20, 10}, "Esc");
  c.breakButton = w.Add({.type = tk::kCtlButton, .rect = {176, y, 76, 16}, .text = "Przerwij", .key = tk::kKeyEsc,
                         .closes = true});
  w.SetPosition({0, 0, 260, y + 22});
  return c;
}

int32_t Percent(int32_t value) { return std::clamp(value, 0, 100); }

class WaitDlg : public scan::WindowBase {
 public:
  WaitDlg(WaitDlgKind kind, FPrnClass& device, int32_t job, std::chrono::milliseconds limit)
      : WindowBase({.procedure = Traits(kind).procedure,
                    .helpTopic = kWaitDlgHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        kind_(kind),
        traits_(Traits(kind)),
        device_(device),
        job_(job),
        limit_(limit) {}
  ~WaitDlg() override { Release(); }

  void SetControls(const Controls& c) { c_ = c; }
  WaitDlgResult Result() const { return {failed_, ended_ || !RunsJob(kind_, job_), ticks_}; }

  Level OnInit(Window& w) override {
    // The printer first: until this thread holds it, the display and the mailbox may be
    // another thread's open dialog's.
    if (!TakePrinter(w.Handle())) {
      // Nothing can run: the dialog says why and closes.
      failed_ = true;
      std::string why = traits_.binds ? device_.ErrMsg() : std::string(kFPrnPrinterHeldText);
      MSG_OSTRZEZENIE(why.empty() ? std::string(kWaitDlgBindFailed) : std::string(kWaitDlgBindFailed) + "|" + why);
      return Level::Fatal;
    }
    ResetDisplay();
    ResetProgressMailbox();  // nothing of an earlier job passes for this one's
    Show(w);
    SetWaitDlgTarget(0, w.Handle());
    targeted_ = true;
    device_.M_PPROGRESSFUNC = &FPrnProgressCallback;
    WaitDlgTarget().WaitDlgOpen.store(1);
    if (RunsJob(kind_, job_) && StartJob() != 1) {
      // The job never started: once its refusal is shown the dialog closes by itself.
      failed_ = true;
      startFailed_ = true;
      w.SetTimer(kTickHundredths);
    } else if (RunsJob(kind_, job_)) {
      started_ = true;
      // Nobody can break a hidden dialog's job: it is given up by itself after its bound.
      if (limit_.count() > 0) {
        limitAt_ = SteadyClock::now() + limit_;
        w.SetTimer(kHiddenTickHundredths);
      }
    }
    return Level::Benign;
  }

  void OnKill(Window&) override { Release(); }

  Level TakeEvent(Window& w) override {
    Level base = WindowBase::TakeEvent(w);
    if (base != Level::Benign) return base;
    int event = w.EventNo();
    int code = event - FPrnProgressCode::kEventBase;
    if (code >= FPrnProgressCode::kStart && code <= FPrnProgressCode::kDone && code != FPrnProgressCode::kIgnored) {
      Progress(w, code, FPrnDispatchProgress(code));
      Show(w);
      return Level::Benign;
    }
    if (event == tk::kEventTimer) {
      Level tick = Tick(w);
      Show(w);
      return tick;
    }
    return base;
  }

  // Every close request: a job still running is broken off only when the user says so, and
  // the dialog then waits for the end the server reports.
  Level TakeCloseEvent(Window& w) override {
    if (device_.IsDone() == 1) return Level::Benign;
    int answer = ShowMessageBox({.title = kWaitDlgQuestionTitle,
                                 .text = kWaitDlgBreakQuestion,
                                 .icon = MsgIcon::Question,
                                 .buttons = kButtonYes | kButtonNo,
                                 .customButtons = {},
                                 .defaultButton = kButtonNo});
    if (answer == kButtonYes) AskBreak(w);
    return Level::Notify;
  }

 private:
  bool TakePrinter(int32_t window) {
    if (traits_.binds) {
      bound_ = device_.Create(window) == 1;
      return bound_;
    }
    held_ = FPrnHold::Acquire();
    return held_;
  }

  void AskBreak(Window& w) {
    device_.BreakJob();
    // A hidden dialog's job gets its limit again for the server to end it; the server works in
    // real time, whatever clock the timers run on.
    if (!breakAsked_ && limit_.count() > 0) limitAt_ = SteadyClock::now() + limit_;
    breakAsked_ = true;
    if (w.Timer() == 0) w.SetTimer(kTickHundredths);
  }

  // A dialog closed by force while its job runs breaks the job off and waits, within a bound,
  // for the server to end it: the job must not outlive its dialog. After a break the server
  // has had its time already.
  void EndUnfinishedJob() {
    if (!started_ || ended_ || breakAsked_ || device_.IsDone() == 1) return;
    failed_ = true;
    device_.BreakJob();
    const auto until = SteadyClock::now() + kCloseWait;
    while (device_.IsDone() != 1 && SteadyClock::now() < until) std::this_thread::sleep_for(kCloseWaitPoll);
  }

  // Gives back what the dialog took: the job, the progress events, then the binding and the
  // hold.
  void Release() {
    EndUnfinishedJob();
    started_ = false;
    if (targeted_) WaitDlgTarget().WaitDlgOpen.store(0);
    targeted_ = false;
    if (bound_) device_.Delete();
    bound_ = false;
    if (held_) FPrnHold::Release();
    held_ = false;
  }

  // 1 started, 0 refused.
  int32_t StartJob() {
    namespace J = FPrnJobCode;
    FPrnClass& d = device_;
    switch (job_) {
      case J::kOpenBill: return d.M_BILL ? d.OpenBill(*d.M_BILL) : 0;
      case J::kCancelBill: return d.CancelBill();
      case J::kEndBill: return d.EndBill(d.M_TOTAL);
      case J::kCheckPlu: return d.M_PLU ? d.CheckPLU(*d.M_PLU) : 0;
      case J::kReadStatus:
        FPrnClearStatusBuffer();
        d.M_PGETSTATUSFUNC = &FPrnStatusCallback;
        return d.ReadStatus();
      case J::kReadVat:
        d.M_PGETVATITEMSFUNC = &FPrnVatItemsCallback;
        return d.ReadVAT();
      case J::kReport: return d.Report(d.M_REPORT);
      case J::kPrintout: return d.PrintNoFisc(d.M_PRINTOUT);
      case J::kOpenDrawer: return d.OpenDrawer();
      case J::kPrintBill: return d.M_BILL ? d.PrintBill(*d.M_BILL, d.M_TOTAL) : 0;
      default:
        if (int32_t sub = J::PgmSubcode(job_)) return d.Pgm(sub, d.M_PGM);
        if (int32_t task = J::DeviceTask(job_)) return d.ToDo(task);
        return 0;
    }
  }

  // An event whose own message did not come (dropped while the slot was busy, or replaced by a
  // later one) leaves the current message empty with number 0: its task or error row is still
  // added, so the cashier sees that an error came, and no line takes a stale text.
  void Progress(Window& w, int32_t code, bool delivered) {
    namespace P = FPrnProgressCode;
    WaitDlgDisplayState& d = WaitDlgDisplay();
    bool selectTasks = false, selectErrors = false, ended = false;
    {
      std::lock_guard lock(d.mutex);
      if (!delivered) ClearMessage(d);
      switch (code) {
        case P::kStart:
          d.tasks.Clear();
          d.errors.Clear();
          d.CINFOMSG = "Start transmisji.";
          SetPercent(d, 0);
          selectTasks = true;
          break;
        case P::kTask:
          d.tasks.Append({d.message, "Wykonywanie"});
          SetPercent(d, 0);
          break;
        case P::kInfo:
          if (!delivered) break;
          d.CINFOMSG = d.message;
          SetPercent(d, Percent(d.value1));
          break;
        case P::kItem:
          if (!delivered) break;
          d.CFILEINFO = d.message;
          SetPercent(d, Percent(d.value1));
          break;
        case P::kError: AddError(d); break;
        case P::kTaskAborted:
          SetTaskState(d, "Przerwane");
          if (delivered) d.CINFOMSG = d.message;
          AddError(d);
          break;
        case P::kAborted:
          // A list-less dialog whose job never started shows the refusal itself.
          d.CINFOMSG = delivered && startFailed_ && !traits_.lists && !d.message.empty() ? d.message
                                                                                        : "Transmisja przerwana.";
          AddError(d);
          if (!errorsSelected_) {
            errorsSelected_ = true;
            selectErrors = true;
          }
          ended = true;
          break;
        case P::kWaiting: d.CINFOMSG = "Oczekiwanie na dane..."; break;
        case P::kTaskDone:
          d.CINFOMSG = "Zadanie zakończone.";
          SetPercent(d, 100);
          SetTaskState(d, "Zakończone");
          break;
        case P::kDone:
          d.CINFOMSG = "Transmisja zakończona.";
          ended = true;
          break;
        default: break;
      }
    }
    if (c_.sheet && selectTasks) w.SelectTab(c_.sheet, c_.tasksTab);
    if (c_.sheet && selectErrors) w.SelectTab(c_.sheet, c_.errorsTab);
    if (ended) {
      ended_ = true;
      WaitDlgTarget().WaitDlgOpen.store(0);
      // Nobody reads a hidden dialog: it closes at the next hundredth, not a second later.
      w.SetTimer(w.IsWindowHidden() ? 1 : kTickHundredths);
    }
  }

  Level Tick(Window& w) {
    WaitDlgDisplayState& d = WaitDlgDisplay();
    bool noErrors;
    {
      std::lock_guard lock(d.mutex);
      noErrors = d.errors.Records() == 0;
    }
    animation_ = animationCounter_++ % 2 == 0 ? "-0--0-" : "-------";
    if ((WaitDlgTarget().WaitDlgOpen.load() == 0 || startFailed_) && device_.IsDone() == 1) {
      if (noErrors) return Level::Fatal;
      if (++ticks_ >= kErrorTicks) return Level::Fatal;
    }
    if (!ended_ && !breakAsked_ && limit_.count() > 0 && SteadyClock::now() >= limitAt_) {
      // A hidden job past its bound: broken off, and failed whatever the server answers.
      failed_ = true;
      AskBreak(w);
    }
    if (breakAsked_ && BreakGivenUp()) {
      failed_ = true;
      std::lock_guard lock(d.mutex);
      d.CINFOMSG = "Transmisja przerwana.";
      return Level::Fatal;
    }
    return Level::Benign;
  }

  // Whether the server has had its time to end a job broken off.
  bool BreakGivenUp() {
    if (limit_.count() > 0) return SteadyClock::now() >= limitAt_;
    return ++breakTicks_ >= kBreakTicks;
  }

  static void SetPercent(WaitDlgDisplayState& d, int32_t percent) {
    d.percent = percent;
    d.CPERCENTAGE = fmt::format("{:>3}", percent);
  }

  static void AddError(WaitDlgDisplayState& d) { d.errors.Append({std::to_string(d.value2), d.message}); }

  static void ClearMessage(WaitDlgDisplayState& d) {
    d.message.clear();
    d.value1 = d.value2 = 0;
  }

  static void SetTaskState(WaitDlgDisplayState& d, const char* state) {
    if (d.tasks.Records() > 0) d.tasks.Set(d.tasks.Records(), "J_CSTATUS", state);
  }

  void ResetDisplay() {
    WaitDlgDisplayState& d = WaitDlgDisplay();
    std::lock_guard lock(d.mutex);
    d.message.clear();
    d.value1 = d.value2 = 0;
    d.CINFOMSG = "Proszę czekać...";
    d.CFILEINFO.clear();
    d.tasks.Clear();
    d.errors.Clear();
    SetPercent(d, 0);
  }

  void Show(Window& w) {
    WaitDlgDisplayState& d = WaitDlgDisplay();
    std::lock_guard lock(d.mutex);
    w.SetText(c_.animation, animation_);
    if (c_.fileInfo) w.SetText(c_.fileInfo, d.CFILEINFO);
    w.SetText(c_.infoMsg, d.CINFOMSG);
    if (c_.progress) w.SetLong(c_.progress, d.percent);
    if (c_.percent) w.SetText(c_.percent, d.CPERCENTAGE);
    if (c_.tasks) w.List(c_.tasks).Refreshed();
    if (c_.errors) w.List(c_.errors).Refreshed();
  }

  WaitDlgKind kind_;
  const DialogTraits& traits_;
  FPrnClass& device_;
  int32_t job_;
  Controls c_;
  std::string animation_;
  int32_t ticks_ = 0;
  int32_t animationCounter_ = 0;
  std::chrono::milliseconds limit_;
  SteadyClock::time_point limitAt_{};  // a hidden job's bound, then its break's
  int32_t breakTicks_ = 0;
  bool errorsSelected_ = false;
  bool started_ = false;  // a job was started and may still run on the server
  bool breakAsked_ = false;
  bool startFailed_ = false;
  bool failed_ = false;
  bool ended_ = false;
  bool bound_ = false;
  bool held_ = false;
  bool targeted_ = false;  // the display and the progress events are this dialog's
};

}  // namespace

namespace {

WaitDlgResult RunDialog(WaitDlgKind kind, FPrnClass& device, int32_t job, bool hidden,
                        std::chrono::milliseconds limit) {
  try {
    const DialogTraits& traits = Traits(kind);
    Window w(traits.procedure, TitleOf(kind, device, job));
    // A further item of an item-by-item bill prints with no window seen at all.
    if (hidden || (!traits.binds && device.M_NJOBMODE == 101)) w.SetWindowHidden(true);
    WaitDlg dialog(kind, device, job, limit);
    {
      // The lists show the one display, which another thread's open dialog may be filling.
      WaitDlgDisplayState& display = WaitDlgDisplay();
      std::lock_guard lock(display.mutex);
      dialog.SetControls(Build(w, traits, display));
    }
    w.Run(dialog);
    return dialog.Result();
  } catch (...) {
    return {.failed = true};
  }
}

}  // namespace

WaitDlgResult RunWaitDlg(WaitDlgKind kind, FPrnClass& device, int32_t job, bool hidden) {
  return RunDialog(kind, device, job, hidden, std::chrono::milliseconds(0));
}

WaitDlgResult RunHiddenWaitDlg(WaitDlgKind kind, FPrnClass& device, int32_t job, std::chrono::milliseconds limit) {
  return RunDialog(kind, device, job, true, limit);
}

void FCancelDlg(FPrnClass& device, int32_t job) { RunWaitDlg(WaitDlgKind::FCancel, device, job); }
void FXXCancelDlg(FPrnClass& device, int32_t job) { RunWaitDlg(WaitDlgKind::FXXCancel, device, job); }
void FXCancelDlg(FPrnClass& device, int32_t job) { RunWaitDlg(WaitDlgKind::FXCancel, device, job); }
void FAuthorizationCreditCardDlg(FPrnClass& device, int32_t job) {
  RunWaitDlg(WaitDlgKind::FAuthorizationCreditCard, device, job);
}

// ---- the shared display state

WaitDlgDisplayView WaitDlgDisplaySnapshot() {
  WaitDlgDisplayState& d = WaitDlgDisplay();
  std::lock_guard lock(d.mutex);
  WaitDlgDisplayView v;
  v.message = d.message;
  v.value1 = d.value1;
  v.value2 = d.value2;
  v.CINFOMSG = d.CINFOMSG;
  v.CFILEINFO = d.CFILEINFO;
  v.percent = d.percent;
  v.CPERCENTAGE = d.CPERCENTAGE;
  for (int r = 1; r <= d.tasks.Records(); ++r) v.tasks.push_back({d.tasks.Get(r, 1), d.tasks.Get(r, 2)});
  for (int r = 1; r <= d.errors.Records(); ++r) v.errors.push_back({d.errors.GetLong(r, "E_NERROR"), d.errors.Get(r, 2)});
  return v;
}

uint8_t GetWaitDlgOpen() { return WaitDlgTarget().WaitDlgOpen.load(); }
int32_t GetWaitDlgThread() { return WaitDlgTarget().WaitDlgThread.load(); }
int32_t GetWaitDlgWindow() { return WaitDlgTarget().WaitDlgWindow.load(); }

void SetWaitDlgTarget(uint8_t open, int32_t window) {
  WaitDlgTarget().WaitDlgOpen.store(0);
  WaitDlgTarget().WaitDlgThread.store(CurrentThreadId());
  WaitDlgTarget().WaitDlgWindow.store(window);
  WaitDlgTarget().WaitDlgOpen.store(open);
}

void WaitDlgPostProgress(int32_t code, std::string_view /*text*/, int32_t /*value1*/, int32_t /*value2*/) {
  if (WaitDlgTarget().WaitDlgOpen.load() != 1) return;
  if (code < FPrnProgressCode::kStart || code > FPrnProgressCode::kDone || code == FPrnProgressCode::kIgnored) return;
  tk::PostEvent(WaitDlgTarget().WaitDlgWindow.load(), FPrnProgressCode::kEventBase + code);
}

void WaitDlgStoreProgress(int32_t /*code*/, std::string_view text, int32_t value1, int32_t value2) {
  if (WaitDlgTarget().WaitDlgOpen.load() != 1) return;
  WaitDlgDisplayState& d = WaitDlgDisplay();
  std::lock_guard lock(d.mutex);
  d.message = std::string(text);
  d.value1 = value1;
  d.value2 = value2;
}

}  // namespace kv
