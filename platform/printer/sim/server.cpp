/*
 * Runs printer jobs for a caller, one at a time per Server, on a worker thread that the first
 * accepted Start creates. Bind must come before Start; Start logs the request and leaves it in
 * pending_, WorkLoop picks it up, and Run lets a Job drive a SimPrinter through tasks and steps
 * while the sink hears progress. Failures travel as exceptions up to Run, which turns them into
 * messages and an end code. lock_ guards the shared state, and changed_ wakes those waiting for a
 * new job, a break or the end. The record coders near the top turn a request into raw bytes and
 * back.
 */
#include "platform/printer/sim/server.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <set>

#include "common/text.h"
#include "platform/printer/sim/cashiers.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/fault_counts.h"
#include "platform/printer/sim/printer.h"

namespace kv::printer {
namespace {

using namespace std::chrono_literals;

// Thrown to unwind a job once a break is seen; it carries no text because Run supplies the code
// and message.
struct Aborted {};

// Jobs of different sessions in one process take turns on one device.
class DeviceClaims {
 public:
  // A function-local static, so every Server in the process shares the one set of busy keys.
  static DeviceClaims& Instance() {
    static DeviceClaims claims;
    return claims;
  }
  // Waits until the device is free or stop() says so; true when claimed.
  template <class Stop>
  bool Claim(const std::string& key, Stop stop) {
    // stop() runs with this lock held, so it must not call Claim or Free itself.
    std::unique_lock lk(lock_);
    while (busy_.count(key)) {
      if (stop()) return false;
      // The wait is bounded because a break is signalled on the Server's own condition variable,
      // not on this one; without the 20 ms limit stop() would not be asked again until some device
      // was freed.
      freed_.wait_for(lk, 20ms);
    }
    busy_.insert(key);
    return true;
  }
  void Free(const std::string& key) {
    {
      std::lock_guard lk(lock_);
      busy_.erase(key);
    }
    // All waiters are woken because they may want different keys; waking just one could pick a job
    // whose device is still busy.
    freed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  std::set<std::string> busy_;
};

// Copies the record's memory as it lies, padding and byte order included, so writer and reader
// must share the same struct layout.
template <class T>
void AppendRaw(std::string& out, const T& record) {
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

// Takes one record off the front of the view. On short input neither the view nor the record
// changes. memcpy is used because the bytes may lie at any alignment.
template <class T>
bool TakeRaw(std::string_view& in, T& record) {
  if (in.size() < sizeof record) return false;
  std::memcpy(&record, in.data(), sizeof record);
  in.remove_prefix(sizeof record);
  return true;
}

// Rounds down: 1 of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100. An empty list counts as
// complete, which also avoids dividing by zero.
std::string Percent(size_t done, size_t all) { return std::to_string(all ? done * 100 / all : 100); }

}  // namespace

// The operation list expands to one case per operation, so an entry added there gets its name here
// without further work. A value outside the list gives "?".
const char* OpName(Op op) {
  switch (op) {
#define KV_SIM_OP_NAME(name, code, key, result, params, args) \
  case Op::name: return key;
    KV_FPRN_JOB_OPERATIONS(KV_SIM_OP_NAME)
#undef KV_SIM_OP_NAME
  }
  return "?";
}

// The listed codes expand to case labels that all fall through to the one return true. It takes
// the plain number, so a code can be checked before it is cast to Op.
bool ValidOp(uint32_t op) {
  switch (op) {
#define KV_SIM_OP_CODE(name, code, key, result, params, args) case code:
    KV_FPRN_JOB_OPERATIONS(KV_SIM_OP_CODE)
#undef KV_SIM_OP_CODE
      return true;
  }
  return false;
}

// The encoded bytes hold no count of their own, so this number has to travel beside them for
// DecodeRecords to know how many items or articles to take. Operations without a list give 0.
uint32_t RecordCount(const JobRequest& r) {
  if (r.op == Op::OpenBill || r.op == Op::PrintBill || r.op == Op::PrintItem)
    return static_cast<uint32_t>(r.items.size());
  if (r.op == Op::CheckPLU) return static_cast<uint32_t>(r.plu.size());
  return 0;
}

// Writes the connection first, then the operation's records back to back with no tags or lengths.
// The order within each case must stay the same as in DecodeRecords, and Log relies on the
// programming record coming directly after the connection.
std::string EncodeRecords(const JobRequest& r) {
  std::string out;
  AppendRaw(out, r.connect);
  switch (r.op) {
    case Op::OpenBill:
      for (const BILL_ITEM& item : r.items) AppendRaw(out, item);
      AppendRaw(out, r.head);
      break;
    case Op::PrintItem:
      for (const BILL_ITEM& item : r.items) AppendRaw(out, item);
      break;
    case Op::EndBill:
      AppendRaw(out, r.total);
      AppendRaw(out, r.end);
      break;
    case Op::PrintBill:
      for (const BILL_ITEM& item : r.items) AppendRaw(out, item);
      AppendRaw(out, r.head);
      AppendRaw(out, r.total);
      AppendRaw(out, r.end);
      break;
    case Op::PrintNoFisc: AppendRaw(out, r.printout); break;
    case Op::Report: AppendRaw(out, r.report); break;
    case Op::Pgm: AppendRaw(out, r.pgm); break;
    case Op::CheckPLU:
      for (const FPRN_PLUITEM& item : r.plu) AppendRaw(out, item);
      break;
    default: break;
  }
  return out;
}

// r.op must be set before the call, since it decides which records are expected. On false, r may
// already be partly filled and should not be used.
bool DecodeRecords(std::string_view in, uint32_t count, JobRequest& r) {
  if (!TakeRaw(in, r.connect)) return false;
  auto takeItems = [&] {
    // Checked by division before the resize, so a huge count can neither overflow a product nor
    // allocate memory for items that are not there. With bytes for two and a half items, the
    // quotient is 2 and a count of 3 is refused.
    if (count > in.size() / sizeof(BILL_ITEM)) return false;
    r.items.resize(count);
    for (BILL_ITEM& item : r.items)
      if (!TakeRaw(in, item)) return false;
    return true;
  };
  bool ok = true;
  switch (r.op) {
    case Op::OpenBill: ok = takeItems() && TakeRaw(in, r.head); break;
    // A print-item request carries exactly one item; any other count fails even if the bytes would
    // fit it.
    case Op::PrintItem: ok = count == 1 && takeItems(); break;
    case Op::EndBill: ok = TakeRaw(in, r.total) && TakeRaw(in, r.end); break;
    case Op::PrintBill: ok = takeItems() && TakeRaw(in, r.head) && TakeRaw(in, r.total) && TakeRaw(in, r.end); break;
    case Op::PrintNoFisc: ok = TakeRaw(in, r.printout); break;
    case Op::Report: ok = TakeRaw(in, r.report); break;
    case Op::Pgm: ok = TakeRaw(in, r.pgm); break;
    case Op::CheckPLU:
      if (count > in.size() / sizeof(FPRN_PLUITEM)) return false;
      r.plu.resize(count);
      for (FPRN_PLUITEM& item : r.plu) ok = ok && TakeRaw(in, item);
      break;
    default: break;
  }
  // Leftover bytes are a failure too, which catches a count that is too low or a sender with
  // larger records.
  return ok && in.empty();
}

// One running job: its script of tasks and steps, pacing, faults and the break.
class Server::Job {
 public:
  // Keeps references only, so the request, sink, settings and database must outlive the job; Run
  // holds them all. The operation's name is kept for matching the faults set per job.
  Job(Server& server, JobRequest& request, JobSink& sink, Settings& settings, Db& db)
      : server_(server), r_(request), sink_(sink), settings_(settings), db_(db),
        name_(OpName(request.op)) {}

  void Execute() {
    Message(FPrnProgressCode::kStart, "Start transmisji");
    // Only the key is used before the claim below. The printer keeps what it has read for the
    // whole job, so reading device state earlier could leave it with values another job then
    // changes.
    SimPrinter printer(db_, settings_, r_.connect);
    // Gives the device back on every way out, exceptions included. held starts false, so a job
    // that never got the device does not free it under the job that has it.
    struct Claim {
      std::string key;
      bool held;
      ~Claim() {
        if (held) DeviceClaims::Instance().Free(key);
      }
    } claim{printer.Key(), false};
    // The callback runs again at each wake-up, so this flag keeps the waiting message to one. When
    // the device is free at once, the message is not sent at all.
    bool waited = false;
    claim.held = DeviceClaims::Instance().Claim(printer.Key(), [&] {
      if (!waited) {
        waited = true;
        sink_.Progress(FPrnProgressCode::kWaiting, "Oczekiwanie na dane", 0, 0);
      }
      return BreakAsked();
    });
    if (!claim.held) throw Aborted{};
    CheckText(r_.connect.CSERIALNUMBER, sizeof r_.connect.CSERIALNUMBER, "CSERIALNUMBER");
    CheckText(r_.connect.CHOSTNAME, sizeof r_.connect.CHOSTNAME, "CHOSTNAME");
    PruneFaultCounts(db_, settings_.faults.steps);
    if (settings_.faults.Matches(settings_.faults.hangJob, name_)) Hang();
    switch (r_.op) {
      case Op::OpenBill: OpenBill(printer); break;
      case Op::PrintItem: PrintItem(printer); break;
      case Op::EndBill: EndBill(printer); break;
      case Op::CancelBill:
        Faulted(FaultStep::Cancel, [&] { Single(printer, "Anulowanie paragonu", [&] { printer.CancelBill(); }); });
        break;
      case Op::PrintBill: PrintBill(printer); break;
      case Op::PrintNoFisc:
        Single(printer, "Wydruk niefiskalny", [&] {
          // A card payment's confirmation is the terminal's authorization: a refusing card refuses it.
          if (r_.printout.NTYPE == FPrnPrintoutKind::kCardConfirmation) printer.AuthorizeCard({}, settings_.faults);
          printer.PrintOut(r_.printout);
        });
        break;
      case Op::Report: Single(printer, "Raport", [&] { printer.Report(r_.report); }); break;
      case Op::ReadStatus: ReadStatus(printer); break;
      case Op::ReadVAT: ReadVat(printer); break;
      case Op::Pgm: Single(printer, "Programowanie", [&] { printer.Program(r_.arg, r_.pgm); }); break;
      case Op::ToDo:
        Single(printer, fmt::format("Zadanie urządzenia {}", r_.arg), [&] { printer.Task(r_.arg); });
        break;
      case Op::OpenDrawer: Single(printer, "Otwarcie szuflady", [&] { printer.Drawer(); }); break;
      case Op::CheckPLU: CheckPlu(printer); break;
    }
  }

  bool TaskOpen() const { return taskOpen_; }
  // The pause between two progress messages, cut short by a break.
  void Paced() { Pause(settings_.paceMs); }

 private:
  bool BreakAsked() {
    std::lock_guard lk(server_.lock_);
    return server_.break_;
  }

  // Waits up to ms, or until a break is asked for.
  void Pause(int ms) {
    if (ms <= 0) return;
    std::unique_lock lk(server_.lock_);
    // changed_ also signals state changes, so the predicate is needed to keep those wake-ups from
    // ending the pause early.
    server_.changed_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return server_.break_; });
  }

  // Pauses first and looks for a break afterwards, so a break during the pause suppresses the
  // message and ends the job. Since tasks and steps all report through here, this is where a job
  // usually stops.
  void Message(int code, const std::string& text, int value1 = 0) {
    Pause(settings_.paceMs);
    if (BreakAsked()) throw Aborted{};
    sink_.Progress(code, text, value1, 0);
  }

  void Task(const std::string& text) {
    Message(FPrnProgressCode::kTask, text);
    // Set only after the message has gone out: a break before that leaves no task for Run to
    // report as aborted.
    taskOpen_ = true;
  }

  // A break seen here still ends the job as aborted, although the task's steps have already been
  // committed; nothing is rolled back.
  void TaskDone() {
    Message(FPrnProgressCode::kTaskDone, "");
    taskOpen_ = false;
  }

  // One unit of work: told, then done; the injected faults strike here.
  template <class Action>
  void Step(int code, const std::string& text, int percent, Action action) {
    // Counts through the whole job, not per task. When printing a bill of three items, opening is
    // step 1, the items are 2 to 4 and closing is 5, or 6 if a card is authorized first. failStep
    // 3 thus stops the second item, with the first already on the bill.
    ++step_;
    Message(code, text, percent);
    const Faults& f = settings_.faults;
    if (f.Matches(f.slowJob, name_)) Pause(f.slowMs);
    // The last look before the action, needed because the slow pause may have been cut short by a
    // break. Once the action starts, this method no longer interrupts it.
    if (BreakAsked()) throw Aborted{};
    if (f.Matches(f.failJob, name_) && f.failStep == step_)
      throw DeviceError{err::kFault, fmt::format("Błąd mechanizmu drukującego (krok {})", step_)};
    action();
  }

  // Does not return: it waits without limit until a break is asked for, by Break or by the last
  // Release, and then throws. The wait lets go of the lock, so those calls can get in.
  void Hang() {
    Task("Oczekiwanie na drukarkę");
    sink_.Progress(FPrnProgressCode::kInfo, "Drukarka nie odpowiada", 0, 0);
    std::unique_lock lk(server_.lock_);
    server_.changed_.wait(lk, [&] { return server_.break_; });
    throw Aborted{};
  }

  // Runs a step under the step faults set for it: a hang waits before it, a refusal stops it
  // before anything is done, a lost answer lets it take effect and then fails the job.
  template <class Action>
  void Faulted(FaultStep step, int line, Action action) {
    std::optional<FaultKind> kind = StrikeAt(db_, settings_.faults.steps, step, line);
    if (kind == FaultKind::Hang) Hang();
    if (kind == FaultKind::Refuse)
      throw DeviceError{err::kFault, line > 0 ? fmt::format("Drukarka odmówiła wykonania: {} {}", StepName(step), line)
                                              : fmt::format("Drukarka odmówiła wykonania: {}", StepName(step))};
    // The action is told when its answer will be lost, so it can hold back what it would hand to
    // the caller. If the action itself throws, that error is reported instead of the lost answer.
    action(kind == FaultKind::Lost);
    if (kind == FaultKind::Lost) throw LostAnswer{};
  }
  template <class Action>
  void Faulted(FaultStep step, Action action) {
    Faulted(step, 0, [&](bool) { action(); });
  }

  // A job made of one task with one step. If the action throws, TaskDone is skipped and the task
  // stays open, which makes Run send the task-aborted message.
  template <class Action>
  void Single(SimPrinter&, const std::string& task, Action action) {
    Task(task);
    Step(FPrnProgressCode::kInfo, task, 100, action);
    TaskDone();
  }

  // Goes through the whole list before anything is printed, so a bad third item does not leave the
  // first two on the bill.
  void CheckItems(SimPrinter& printer) {
    for (size_t i = 0; i < r_.items.size(); ++i) printer.CheckItem(r_.items[i], i);
    printer.CheckBillSum(r_.items);
  }

  // Prints the request's items on the open bill; lineFaults: the item faults strike, each at
  // its line of the bill.
  void PrintItems(SimPrinter& printer, bool lineFaults) {
    if (r_.items.empty()) return;
    Task("Drukowanie pozycji");
    int line = lineFaults ? static_cast<int>(printer.BillLines()) : 0;
    for (size_t i = 0; i < r_.items.size(); ++i) {
      const BILL_ITEM& item = r_.items[i];
      auto print = [&] {
        Step(FPrnProgressCode::kItem, GetCString(item.CNAME), std::stoi(Percent(i + 1, r_.items.size())),
             [&] { printer.AddItem(item); });
      };
      if (lineFaults) Faulted(FaultStep::Item, ++line, [&](bool) { print(); });
      else print();
    }
    TaskDone();
  }

  void Open(SimPrinter& printer) {
    Task("Otwarcie paragonu");
    Step(FPrnProgressCode::kInfo, "Otwieranie paragonu", 0, [&] { printer.OpenBill(r_.head); });
    TaskDone();
  }

  // The card is authorized before the bill is closed, so a refusal leaves the bill open and
  // unpaid. The authorization runs only when the connection asks for it by flag and the card
  // amount is above zero.
  void Close(SimPrinter& printer) {
    Task("Zamknięcie paragonu");
    double card = r_.total.NCARD;
    if ((r_.connect.NFLAGS & FPrnFlag::kOnlineEndBill) != 0 && card > 0)
      Step(FPrnProgressCode::kInfo, "Autoryzacja płatności kartą", 30, [&] { printer.AuthorizeCard(r_.total, settings_.faults); });
    Step(FPrnProgressCode::kInfo, "Zamykanie paragonu", 60, [&] {
      if (settings_.faults.endFails) throw DeviceError{err::kPaperOut, "Brak papieru"};
      printer.EndBill(r_.total, r_.end);
    });
    // Comes after EndBill has committed, so the bill is closed on the device while the caller
    // hears only that there was no answer.
    if (settings_.faults.powerLoss) throw PowerLoss{};
    TaskDone();
  }

  // The checks and the open-bill test come before the fault is drawn, so a request refused by them
  // does not reach StrikeAt.
  void OpenBill(SimPrinter& printer) {
    printer.CheckHead(r_.head);
    CheckItems(printer);
    if (printer.BillOpen()) throw DeviceError{err::kBillOpen, "Paragon jest już otwarty"};
    // A lost open is lost after the whole job took effect: the bill stays open with its items.
    Faulted(FaultStep::Open, [&] {
      Open(printer);
      PrintItems(printer, true);
    });
  }

  void PrintItem(SimPrinter& printer) {
    CheckItems(printer);
    if (!printer.BillOpen()) throw DeviceError{err::kNoBill, "Brak otwartego paragonu"};
    PrintItems(printer, true);
  }

  void EndBill(SimPrinter& printer) {
    printer.CheckEnd(r_.total, r_.end);
    if (!printer.BillOpen()) throw DeviceError{err::kNoBill, "Brak otwartego paragonu"};
    Faulted(FaultStep::End, [&] { Close(printer); });
  }

  // Head, items, end and total are all checked before the bill is opened, since each later step
  // commits on its own and a late refusal would leave a half-printed bill open. The bill counts as
  // one step for faults, so item faults are switched off here.
  void PrintBill(SimPrinter& printer) {
    printer.CheckHead(r_.head);
    CheckItems(printer);
    printer.CheckEnd(r_.total, r_.end);
    // Only the refusal matters here; the returned advance is not used.
    printer.CheckTotal(r_.items, r_.total);
    if (printer.BillOpen()) throw DeviceError{err::kBillOpen, "Paragon jest już otwarty"};
    Faulted(FaultStep::Bill, [&] {
      Open(printer);
      PrintItems(printer, false);
      Close(printer);
    });
  }

  void ReadStatus(SimPrinter& printer) {
    Faulted(FaultStep::Status, 0, [&](bool lost) {
      Task("Odczyt statusu drukarki");
      Step(FPrnProgressCode::kInfo, "Odczyt statusu", 100, [&] {
        FPRN_STATUS status = printer.Status();
        FPRN_VAT vat = printer.Vat();
        // With no VAT records configured the sink gets a null rates pointer. Otherwise the pointer
        // is to a local of this step, so a sink that needs the rates later must copy them.
        const bool withRates = settings_.faults.vatRecords > 0;
        if (r_.statusCallback && !settings_.faults.noStatus && !lost) sink_.Status(status, withRates ? &vat : nullptr);
      });
      TaskDone();
    });
  }

  // Reports the device's rates as many times as the settings say: three records give 33, 66 and
  // 100 percent. With none the loop is skipped, so the division by records is never reached with
  // zero.
  void ReadVat(SimPrinter& printer) {
    Task("Odczyt stawek VAT");
    int records = settings_.faults.vatRecords;
    for (int i = 0; i < records; ++i) {
      Step(FPrnProgressCode::kInfo, "Odczyt stawek VAT", (i + 1) * 100 / records, [&] {
        FPRN_VAT vat = printer.Vat();
        if (r_.vatCallback) sink_.Vat(vat);
      });
    }
    TaskDone();
  }

  // Every article is answered and printed; the job fails when any did not match.
  void CheckPlu(SimPrinter& printer) {
    Task("Kontrola bazy towarowej");
    std::vector<std::string> lines;
    bool allMatch = true;
    for (size_t i = 0; i < r_.plu.size(); ++i) {
      SimPrinter::PluAnswer answer;
      int percent = std::stoi(Percent(i + 1, r_.plu.size()));
      Step(FPrnProgressCode::kItem, GetCString(r_.plu[i].CNAME), percent, [&] { answer = printer.CheckPlu(r_.plu[i]); });
      // A mismatch is only reported here, and the loop goes on, so the printout covers every
      // article. The failure is thrown after TaskDone, which means Run sends an error but no
      // task-aborted message.
      Message(answer.matches ? FPrnProgressCode::kInfo : FPrnProgressCode::kError, answer.line, percent);
      lines.push_back(answer.line);
      allMatch = allMatch && answer.matches;
    }
    printer.PrintPluCheck(lines);
    TaskDone();
    if (!allMatch) throw DeviceError{err::kVat, "Dane towarów niezgodne z bazą drukarki"};
  }

  Server& server_;
  JobRequest& r_;
  JobSink& sink_;
  Settings& settings_;
  Db& db_;
  std::string name_;
  // Read by Run after Execute has thrown, to tell whether a task was left unfinished.
  bool taskOpen_ = false;
  int step_ = 0;
};

std::shared_ptr<Db> StateStore::Open(const std::filesystem::path& stateDir) {
  std::lock_guard lk(lock_);
  std::filesystem::path file = StateFile(stateDir);
  // Bindings to the same state directory share one connection. If the path differs or the file is
  // no longer the one opened, a new one is made, and the old one lives on for whoever still holds
  // it.
  if (db_ && db_->File() == file && db_->StillTheFile()) return db_;
  std::filesystem::create_directories(stateDir);
  auto db = std::make_shared<Db>(file);
  EnsureSchema(*db);
  // Stored only once the tables exist, so a failed setup is not kept and the next call tries
  // again.
  db_ = db;
  return db;
}

// settings is a source, not a value: Bind and Start each ask it anew, so a change takes effect at
// the next call while a running job keeps its own copy.
Server::Server(SettingsSource settings, std::shared_ptr<StateStore> store)
    : settings_(std::move(settings)), store_(std::move(store)) {}

Server::~Server() {
  {
    std::lock_guard lk(lock_);
    // Drops the remaining nested binds so that the one Release below is the last and does break
    // the job and wait for it. With no binds left, Release does nothing.
    if (binds_ > 1) binds_ = 1;
  }
  Release();
  {
    std::lock_guard lk(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  if (!worker_.joinable()) return;
  if (OnWorker()) worker_.detach();
  else worker_.join();
}

// Returns 1 when bound, or 0 with the reason in error_ and errorText_. Binds nest, and each one
// counted needs its own Release.
int Server::Bind(std::optional<int32_t> window) {
  Settings settings = settings_();
  std::unique_lock lk(lock_);
  if (settings.faults.bindFails) {
    error_ = err::kRefused;
    errorText_ = "Drukarka nie odpowiada na próbę połączenia";
    return 0;
  }
  std::shared_ptr<Db> db;
  std::optional<FaultKind> fault;
  try {
    db = store_->Open(settings.stateDir);
    fault = StrikeAt(*db, settings.faults.steps, FaultStep::Bind);
  } catch (const std::exception& e) {
    error_ = err::kState;
    errorText_ = fmt::format("Nie można otworzyć pamięci drukarki w {}: {}", settings.stateDir.string(), e.what());
    return 0;
  }
  if (fault == FaultKind::Refuse) {
    error_ = err::kRefused;
    errorText_ = "Drukarka odrzuciła połączenie";
    return 0;
  }
  if (fault == FaultKind::Hang) {
    // A bind is no job to break off: it gives up after its bound.
    lk.unlock();
    // Slept without the lock, so other calls on this server are not held up meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.faults.bindHangMs));
    lk.lock();
    error_ = err::kNoAnswer;
    errorText_ = "Drukarka nie odpowiada na próbę połączenia";
    return 0;
  }
  if (window) {
    try {
      LogBind(*db, *window);
    } catch (const std::exception&) {
      // The log is for tests; a bind is never refused because it could not be written down.
    }
  }
  db_ = std::move(db);
  // Counted before the lost answer is reported, so that bind needs a Release as well even though
  // it returned 0.
  ++binds_;
  if (fault == FaultKind::Lost) {
    // Bound, but the caller never hears so.
    error_ = err::kNoAnswer;
    errorText_ = "Brak odpowiedzi drukarki";
    return 0;
  }
  return 1;
}

// With two binds, the first call only lowers the count; the second breaks the running job and
// waits until its end has been delivered. A call without a bind is ignored.
void Server::Release() {
  std::unique_lock lk(lock_);
  if (binds_ == 0) return;
  if (--binds_ > 0) return;
  break_ = true;
  db_.reset();  // the store keeps the file open; a running job holds its own
  changed_.notify_all();
  // A callback of the job itself may let go of the binding: the job ends once it returns.
  if (OnWorker()) return;
  // Needs the lock free to make progress, because the worker takes it to finish; the wait releases
  // it. Idle is set only after the sink's End has returned.
  changed_.wait(lk, [&] { return state_ == State::Idle && !pending_; });
}

int Server::Binds() const {
  std::lock_guard lk(lock_);
  return binds_;
}

void Server::Log(const JobRequest& request, const Settings& settings) {
  std::shared_ptr<Db> db;
  {
    // Only the pointer is copied under the lock; encoding and writing happen outside it, and the
    // copy keeps the database alive if the binding is released meanwhile.
    std::lock_guard lk(lock_);
    db = db_;
  }
  std::string args = fmt::format("count={} arg={}", RecordCount(request), request.arg);
  // A log-in printer's programming record carries a cashier's password: the log keeps only
  // whether one was sent.
  std::string data = EncodeRecords(request);
  if (request.op == Op::Pgm && request.connect.NTYPE == kLogInPrinterType) {
    args += fmt::format(" password={}", request.pgm.NNOCASHIER != 0 ? 1 : 0);
    const uint32_t none = 0;
    // The programming record follows the connection directly, which gives this offset. The field
    // is zeroed rather than cut out, so the logged bytes keep their length and can still be
    // decoded.
    std::memcpy(data.data() + sizeof(FPRN_CONNECT) + offsetof(FPRN_PGM, NNOCASHIER), &none, sizeof none);
  }
  try {
    // A call made without a bind has no database yet, so it is opened here and the refused call is
    // logged too.
    if (!db) db = store_->Open(settings.stateDir);
    LogCall(*db, OpName(request.op), args, data);
  } catch (const std::exception&) {
    // The log is for tests; a call is never refused because it could not be written down.
  }
}

// Must be called without lock_, because it takes the lock itself and the sink may call back into
// the server. It runs on the caller's thread and leaves state_ alone, so a job already running
// goes on.
int Server::Refuse(JobSink& sink, int code, const std::string& text) {
  {
    std::lock_guard lk(lock_);
    error_ = code;
    errorText_ = text;
  }
  sink.Progress(FPrnProgressCode::kError, text, 0, code);
  sink.End(FPrnProgressCode::kAborted, text, code);
  return 0;
}

// Returning 1 means the job was accepted, not that it succeeded; the outcome comes through the
// sink. A refusal also reaches the sink before 0 is returned.
int Server::Start(JobRequest request, std::shared_ptr<JobSink> sink) {
  Settings settings = settings_();
  Log(request, settings);
  std::unique_lock lk(lock_);
  if (binds_ == 0) {
    lk.unlock();
    return Refuse(*sink, err::kNotBound, "Brak połączenia z serwerem drukarki");
  }
  // The end code has gone out; the job is only returning.
  changed_.wait_for(lk, 2s, [&] { return state_ != State::Ending; });
  // Also true when an ending job did not get to Idle within the two seconds. A Start from inside
  // the sink's End ends up here, since the state stays Ending until that callback returns.
  if (state_ != State::Idle) {
    lk.unlock();
    return Refuse(*sink, err::kBusy, "Drukarka jest zajęta innym zadaniem");
  }
  error_ = 0;
  errorText_.clear();
  // Clears a break left by an earlier job or by the last Release; otherwise the new job would
  // abort at its first message.
  break_ = false;
  state_ = State::Running;
  // The job takes its own settings and database pointer, so a later Release or settings change
  // does not pull them away. The state is already Running, so a second Start is refused even
  // before the worker wakes.
  pending_ = Pending{std::move(request), std::move(sink), std::move(settings), db_};
  if (!worker_.joinable()) worker_ = std::thread(&Server::WorkLoop, this);
  lk.unlock();
  changed_.notify_all();
  return 1;
}

void Server::WorkLoop() {
  std::unique_lock lk(lock_);
  for (;;) {
    changed_.wait(lk, [&] { return quit_ || pending_.has_value(); });
    // A job started before the end still runs, to give its end code.
    if (!pending_) return;
    // Moving out of an optional does not empty it, so the reset is needed; without it the loop
    // would run the job again and Release would wait forever. The lock is dropped before Run
    // because the job and its callbacks take it.
    Pending job = std::move(*pending_);
    pending_.reset();
    lk.unlock();
    Run(std::move(job.request), std::move(job.sink), std::move(job.settings), std::move(job.db));
    lk.lock();
  }
}

void Server::Run(JobRequest request, std::shared_ptr<JobSink> sink, Settings settings, std::shared_ptr<Db> db) {
  Job job(*this, request, *sink, settings, *db);
  // A failure's messages are paced as the job's were: sent at once, each would replace the one
  // before in the dialog's single slot before it was read.
  auto fail = [&](int code, const std::string& text, bool aborted) {
    // A break by the user is no error, so it skips the error message but always reports an aborted
    // task. A device error raised before any task gives an error and the end; one raised inside a
    // task gives error, task aborted, end.
    if (!aborted) {
      sink->Progress(FPrnProgressCode::kError, text, 0, code);
      job.Paced();
    }
    if (job.TaskOpen() || aborted) {
      sink->Progress(FPrnProgressCode::kTaskAborted, text, 0, code);
      job.Paced();
    }
    Finish(*sink, FPrnProgressCode::kAborted, code, text);
  };
  try {
    job.Execute();
    Finish(*sink, FPrnProgressCode::kDone, 0, "");
  } catch (const Aborted&) {
    fail(err::kAborted, "Przerwano na żądanie użytkownika", true);
  } catch (const DeviceError& e) {
    fail(e.code, e.text, false);
  } catch (const LostAnswer&) {
    fail(err::kNoAnswer, "Brak odpowiedzi drukarki", false);
  } catch (const PowerLoss&) {
    try {
      // The job's own printer was destroyed as the exception left Execute, so a new one records
      // the loss. A failure here is swallowed so that the caller still gets the end code.
      SimPrinter(*db, settings, request.connect).RecordPowerLoss();
    } catch (...) {
    }
    if (onPowerLoss_) onPowerLoss_();
    fail(err::kNoAnswer, "Brak odpowiedzi drukarki", false);
  } catch (const DbError& e) {
    fail(err::kState, std::string("Błąd pamięci drukarki: ") + e.what(), false);
  } catch (const std::exception& e) {
    fail(err::kState, std::string("Błąd drukarki: ") + e.what(), false);
  }
}

// The result is stored before End is called, so a callback that asks for Error or ErrorText sees
// this job's outcome. The lock is free during End, and only afterwards does the state become Idle,
// which lets a waiting Start or Release continue.
void Server::Finish(JobSink& sink, int endCode, int error, const std::string& text) {
  {
    std::lock_guard lk(lock_);
    error_ = error;
    errorText_ = text;
    state_ = State::Ending;
  }
  sink.End(endCode, text, error);
  {
    std::lock_guard lk(lock_);
    state_ = State::Idle;
  }
  changed_.notify_all();
}

// True before the first job as well, and still false while the sink's End is running.
bool Server::IsDone() const {
  std::lock_guard lk(lock_);
  return state_ == State::Idle;
}

// Only asks: the job stops at its next check and reports its end through the sink. Outside Running
// the call is ignored, so a late break cannot touch a job that is already ending.
void Server::Break() {
  {
    std::lock_guard lk(lock_);
    if (state_ != State::Running) return;
    break_ = true;
  }
  changed_.notify_all();
}

// Holds the outcome of the latest failed bind, refusal or finished job; an accepted Start sets it
// back to 0.
int Server::Error() const {
  std::lock_guard lk(lock_);
  return error_;
}

std::string Server::ErrorText() const {
  std::lock_guard lk(lock_);
  return errorText_;
}

}  // namespace kv::printer
