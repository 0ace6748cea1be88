// kvhost run EXPORT [ARG...]: one export of either library called as the host calls it, after
// both libraries' start, under the toolkit; then what it showed, printed and wrote back.
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/barcode/scan_records.h"
#include "devices/exchange/exchange_fields.h"
#include "host/commands.h"
#include "host/export_call.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "host/host_receipt.h"
#include "host/record_json.h"
#include "host/run_background.h"
#include "host/run_table.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

using exchange::RecordField;

// The call as typed. The arguments stay plain text here, because their kinds are known only once
// Run has found the export's row; ParseArgument then turns each into a value.
struct RunOptions {
  std::string name;
  std::vector<std::string> args;
  LibraryRun globals;
  std::string scriptFile;      // the user's steps in the windows the export opens
  uint32_t textCapacity = 32;  // the buffer of a text by reference
};

// Name, offset and size all come from the same struct member, so the name a user types cannot
// drift from the bytes it sets. Only the kind is chosen by hand and must suit the member's type.
#define KV_RUN_FIELD(record, field, kind) \
  RecordField { #field, offsetof(record, field), exchange::FieldKind::kind, sizeof(record::field) }

// Built on the first call and kept until the program ends, so FieldsOf can hand out its address.
const std::vector<RecordField>& ScanerSetupFields() {
  static const std::vector<RecordField> fields = {
      KV_RUN_FIELD(SCANER_SETUP, NTYPE, Ulong),    KV_RUN_FIELD(SCANER_SETUP, NCOM, Ulong),
      KV_RUN_FIELD(SCANER_SETUP, NBAUD, Ulong),    KV_RUN_FIELD(SCANER_SETUP, NTIMEOUT, Ulong),
      KV_RUN_FIELD(SCANER_SETUP, NREPEAT, Ulong),  KV_RUN_FIELD(SCANER_SETUP, NMUX, Ulong),
      KV_RUN_FIELD(SCANER_SETUP, NCHANNEL, Ulong), KV_RUN_FIELD(SCANER_SETUP, NEPROM, Ulong),
      KV_RUN_FIELD(SCANER_SETUP, NFLAGS, Ulong)};
  return fields;
}

const std::vector<RecordField>& BarcodeInfoFields() {
  static const std::vector<RecordField> fields = {
      KV_RUN_FIELD(BARCODE_INFO, NTYPE, Ulong), KV_RUN_FIELD(BARCODE_INFO, NPLU, Ulong),
      KV_RUN_FIELD(BARCODE_INFO, NQUANTITY, Real), KV_RUN_FIELD(BARCODE_INFO, NAMOUNT, Real)};
  return fields;
}

#undef KV_RUN_FIELD

// One argument as it lives during the call: a record's bytes, an out value or a text.
struct Argument {
  ArgKind kind;
  // A record or a text buffer. Its address is handed to the export, so it must not be resized once
  // ParseArgument has made the slot.
  std::vector<char> bytes;
  uint32_t out = 0;
  double real = 0;
  std::string text;
};

// Null means that the kind is not a record, which ByReference relies on. A new record kind needs a
// case both here and in RecordSize, since FillRecord uses the two together without testing them.
const std::vector<RecordField>* FieldsOf(ArgKind kind) {
  switch (kind) {
    case ArgKind::EcrPlu: return &exchange::EcrPluFields();
    case ArgKind::ArtPlu: return &exchange::ArtPluFields();
    case ArgKind::EcrDept: return &exchange::EcrDeptFields();
    case ArgKind::EcrUnit: return &exchange::EcrUnitFields();
    case ArgKind::Setup: return &ScanerSetupFields();
    case ArgKind::Info: return &BarcodeInfoFields();
    default: return nullptr;
  }
}

std::size_t RecordSize(ArgKind kind) {
  switch (kind) {
    case ArgKind::EcrPlu: return sizeof(ECR_PLU);
    case ArgKind::ArtPlu: return sizeof(ART_PLU);
    case ArgKind::EcrDept: return sizeof(ECR_DEPT);
    case ArgKind::EcrUnit: return sizeof(ECR_UNIT);
    case ArgKind::Setup: return sizeof(SCANER_SETUP);
    case ArgKind::Info: return sizeof(BARCODE_INFO);
    default: return 0;
  }
}

// The whole text must be the number: "12x", an empty text, " 5" and "+5" all fail. So do numbers
// out of the type's range, such as 4294967296 or -1 for a uint32_t.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// "FIELD=value;FIELD=value", or a JSON object of the fields, into a zeroed record; false with
// the reason.
bool FillRecord(Argument& a, const std::string& text, std::string& error) {
  a.bytes.assign(RecordSize(a.kind), 0);
  // A "-" or an empty argument passes the record with every byte zero.
  if (text == "-" || text.empty()) return true;
  if (text.front() == '{') return FillFromJson(text, {{a.bytes.data(), FieldsOf(a.kind)}}, error);
  std::size_t from = 0;
  // For "A=1;B=2" the first turn takes characters 0 to 2 and moves from to 4; the second finds no
  // semicolon, takes the rest up to 7 and sets from to 8, which ends the loop. A closing semicolon
  // only yields an empty item, which is skipped.
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find(';', from), text.size());
    const std::string item = text.substr(from, end - from);
    from = end + 1;
    if (item.empty()) continue;
    // The first equals sign divides the item, so a value may hold more of them. A semicolon always
    // ends the value in this form; the JSON form can carry one.
    const std::size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const RecordField* field = nullptr;
    for (const RecordField& f : *FieldsOf(a.kind))
      if (name == f.name) field = &f;
    // The order matters: the field is dereferenced, and the value cut out, only once both are
    // known to exist. An item without "=" is an error even when its name is a field's.
    if (!field || eq == std::string::npos || !SetRecordField(a.bytes.data(), *field, item.substr(eq + 1))) {
      error = std::string("not a field of ") + ArgKindName(a.kind) + " with its value: " + item;
      return false;
    }
  }
  return true;
}

// A text into a buffer of the capacity, cut there; NUL-terminated where there is room.
std::vector<char> TextBuffer(const std::string& text, std::size_t capacity) {
  // Converted first, so that the capacity counts the bytes the export will see and not those of
  // the text as typed.
  const std::string cp = ToCp1250(text);
  std::vector<char> bytes(capacity, '\0');
  // With a capacity of 4, "AB" becomes A, B and two NULs, while "ABCDEF" becomes ABCD with no NUL
  // at all, so readers of the buffer must be bounded by its size.
  std::memcpy(bytes.data(), cp.data(), std::min(cp.size(), capacity));
  return bytes;
}

// The argument parsed into its value and the C arguments it travels as (a text by reference
// takes two: the buffer and its capacity).
bool ParseArgument(ArgKind kind, const std::string& text, const RunOptions& options, Argument& a,
                   std::vector<ArgSlot>& slots, std::string& error) {
  a.kind = kind;
  // A case returns true once its slots are added; a break means the text was not a number and
  // leads to the shared error at the end.
  switch (kind) {
    case ArgKind::Ulong: {
      uint32_t v = 0;
      if (!ParseNumber(text, v)) break;
      slots.emplace_back(v);
      return true;
    }
    case ArgKind::Long: {
      int32_t v = 0;
      if (!ParseNumber(text, v)) break;
      slots.emplace_back(v);
      return true;
    }
    case ArgKind::Real: {
      double v = 0;
      if (!ParseNumber(text, v)) break;
      slots.emplace_back(v);
      return true;
    }
    // The slot points into the argument's own string, so the Argument must stay in place, unmoved,
    // until the export has returned.
    case ArgKind::Text:
      a.text = ToCp1250(text);
      slots.emplace_back(static_cast<void*>(a.text.data()));
      return true;
    case ArgKind::TextCap:
      a.bytes = TextBuffer(text, options.textCapacity);
      slots.emplace_back(static_cast<void*>(a.bytes.data()));
      slots.emplace_back(options.textCapacity);
      return true;
    case ArgKind::Bytes32:
      a.bytes = TextBuffer(text, 32);
      slots.emplace_back(static_cast<void*>(a.bytes.data()));
      return true;
    // A "-" leaves the starting value at 0; a number lets the export find another value there.
    case ArgKind::UlongOut:
      if (text != "-" && !ParseNumber(text, a.out)) break;
      slots.emplace_back(static_cast<void*>(&a.out));
      return true;
    case ArgKind::RealOut:
      if (text != "-" && !ParseNumber(text, a.real)) break;
      slots.emplace_back(static_cast<void*>(&a.real));
      return true;
    // The remaining kinds are taken for records, so a new kind that is not one needs its own case
    // above.
    default:
      if (!FillRecord(a, text, error)) return false;
      slots.emplace_back(static_cast<void*>(a.bytes.data()));
      return true;
  }
  error = std::string("not a ") + ArgKindName(kind) + ": " + text;
  return false;
}

// The fields of a record that hold anything, by name.
std::string FilledFields(const Argument& a) {
  std::string line;
  for (const RecordField& f : *FieldsOf(a.kind)) {
    const std::string value = exchange::FieldText(a.bytes.data(), f);
    // Judged by the field's text, so an untouched zero or blank field is left out and only the
    // filled ones are listed.
    if (value.empty() || value == "0") continue;
    line += (line.empty() ? "" : " ") + std::string(f.name) + "=" + value;
  }
  return line.empty() ? "(empty)" : line;
}

std::string AnswerText(const ExportAnswer& answer, ResultKind kind) {
  if (kind == ResultKind::Text) return JsonText(answer.text);
  char text[32];
  // Up to 15 significant digits without trailing zeros: 3 is told as "3" and 0.5 as "0.5". Every
  // 32-bit integer has at most ten digits and so is told in full.
  std::snprintf(text, sizeof text, "%.15g", answer.number);
  return text;
}

// What an argument by reference holds after the call; empty for one passed by value.
std::string ByReference(const Argument& a) {
  if (a.kind == ArgKind::UlongOut) return std::to_string(a.out);
  if (a.kind == ArgKind::RealOut) return AnswerText(ExportAnswer{true, a.real, {}}, ResultKind::Real);
  // The length is bounded by the buffer, because a text that fills it completely has no NUL to
  // stop at.
  if (a.kind == ArgKind::TextCap)
    return JsonText(FromCp1250(std::string_view(a.bytes.data(), ::strnlen(a.bytes.data(), a.bytes.size()))));
  if (FieldsOf(a.kind)) return FilledFields(a);
  // Besides the values, Text and Bytes32 end here, so Run prints nothing for them.
  return {};
}

// The device administration window's outcome: the response word, and the device the browse
// left in the calling thread's ECR record.
void TellChosenDevice(std::ostream& out) {
  const RecordBuffer& chosen = ECR().Record();
  out << "== Response: " << GlobalResponse() << "\n";
  out << "== ECR: ID_ECR " << chosen.GetLong("ID_ECR") << ", NAZWA " << JsonText(chosen.Get("NAZWA")) << "\n";
}

// An export that started a window on a thread of its own has returned: wait until a window
// opens (or the script is used up already), then until every window is closed (an idle one is
// closed by the user agent).
void WaitForWindowThread(const tk::Session& session) {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps both limits right even if the system time is changed meanwhile. After
  // five seconds without a window the wait is given up, and the second loop then ends at once.
  const auto opening = Clock::now() + std::chrono::seconds(5);
  while (session.OpenWindows() == 0 && !session.ScriptDone() && Clock::now() < opening)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // An upper limit of ten minutes, so that a window that is never closed cannot hold the command
  // for ever.
  const auto closing = Clock::now() + std::chrono::minutes(10);
  while (session.OpenWindows() > 0 && Clock::now() < closing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The arguments and the script are checked before the libraries are started. Exit code 1 stands
// for a wrong call, a script not followed or an empty or zero answer, and 2 for a script or
// database that could not be had.
int Run(const HostContext& context, const RunOptions& options) {
  const ExportRow* row = FindExport(options.name);
  if (!row) {
    std::cerr << "Unknown export: " << options.name << " (kvhost run --help lists them)\n";
    return 1;
  }
  // Also guards the loop below, which reads options.args at every index of the row's arguments.
  if (options.args.size() != row->args.size()) {
    std::cerr << row->name << " takes " << row->args.size() << " argument(s), not " << options.args.size() << "\n";
    return 1;
  }
  // Given its full size at once, because the slots hold addresses inside these elements; growing
  // the vector later could move them and leave the slots pointing at freed memory.
  std::vector<Argument> arguments(row->args.size());
  std::vector<ArgSlot> slots;
  for (std::size_t i = 0; i < row->args.size(); ++i) {
    std::string error;
    if (!ParseArgument(row->args[i], options.args[i], options, arguments[i], slots, error)) {
      std::cerr << row->name << ", argument " << i + 1 << ": " << error << "\n";
      return 1;
    }
  }
  tk::Script script;
  try {
    if (!options.scriptFile.empty()) script = tk::Script::Load(options.scriptFile);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  LibraryRun run = options.globals;
  if (!ResolveRunDatabase(context, run, std::cerr)) return 2;
  // The same path goes into the environment before the libraries start and to the journal watch
  // below, so both use one printer state. A value already in the environment is replaced.
  const std::string printerState = PrinterStateFor(run.dbPath);
  ::setenv("KV_PRINTER_STATE", printerState.c_str(), 1);
  return WithLibraries(run, std::cerr, [&](const HostLibraries& libraries, tk::Session& session) {
    void* fn = libraries.Symbol(row->name);
    if (!fn) {
      std::cerr << "Neither library exports " << row->name << "\n";
      return 1;
    }
    // Added before the call, so the steps are there when the export opens its first window. The
    // script is moved from, so this function can serve only one run.
    session.Add(std::move(script));
    // Created before the call and asked after it, so that what was appended in between can be
    // told.
    const JournalWatch journal(printerState);
    // Present only for calls that RunsOnWallClock picks. It is given std::cout too, and is
    // therefore ended right after the call, before the report is written there.
    std::optional<WallClockRun> wallClock;
    if (RunsOnWallClock(*row, options.args, !options.scriptFile.empty()))
      wallClock.emplace(session, "FPrnBackgroundWork", printerState, std::cout);
    const ExportAnswer answer = CallExport(fn, row->result, slots);
    wallClock.reset();
    // The export has returned but its window may still be working on another thread, so the report
    // waits for it.
    if (row->after == AfterCall::WindowThread) WaitForWindowThread(session);
    std::cout << "== " << row->name << "\n";
    TellWindowsAndBoxes(session, std::cout);
    if (const std::string printed = journal.Appended(); !printed.empty()) std::cout << "== Printed:\n" << printed;
    // Puts the heading before the first argument that has something to tell, and leaves it out
    // when none has.
    bool byReference = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const Argument& a = arguments[i];
      const std::string held = ByReference(a);
      if (held.empty()) continue;
      if (!byReference) std::cout << "== By reference:\n";
      byReference = true;
      // The number is that of the argument as typed, not of its slot: a TextCap followed by a
      // UlongOut travels as three C arguments but is told as 1 and 2.
      std::cout << "   " << i + 1 << " " << ArgKindName(a.kind) << ": " << held << "\n";
    }
    if (row->after == AfterCall::ChosenDevice) TellChosenDevice(std::cout);
    if (row->after == AfterCall::QueueLeft) std::cout << "== Queued rows left: " << QueuedRowsLeft(run.user) << "\n";
    if (!answer.hasValue) {
      std::cout << "== " << row->name << " returns nothing\n";
    } else {
      std::cout << "== " << row->name << " answered " << AnswerText(answer, row->result) << "\n";
    }
    // The user's steps not taken as written: the run did not do what was asked of it.
    if (!session.Failures().empty() || (!options.scriptFile.empty() && !session.ScriptDone())) {
      std::cerr << row->name << ": the script was not followed to its end\n";
      return 1;
    }
    if (!answer.hasValue) return 0;
    // The answer becomes the exit code turned round: a non-empty text or a non-zero number gives
    // 0, and an empty text or 0 gives 1, so a shell can test the outcome.
    const bool nonZero = row->result == ResultKind::Text ? !answer.text.empty() : answer.number != 0;
    return nonZero ? 0 : 1;
  });
}

}  // namespace

void AddRunCommand(CLI::App& app, HostContext& context) {
  CLI::App* run = app.add_subcommand("run", "Call one export of the libraries with its arguments and tell the outcome");
  // The parser stores into this object and the callback's share keeps it alive until it runs. Run
  // copies the globals before changing them.
  auto options = std::make_shared<RunOptions>();
  options->globals.company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  options->globals.warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  options->globals.user = static_cast<int32_t>(hostdb::demo::kUserId);
  run->add_option("EXPORT", options->name, "The export's name")->required();
  // Not marked as required, since an export may take none; Run compares the count with the
  // export's row.
  run->add_option("ARG", options->args, "Its arguments, of the kinds below");
  run->add_option("--company", options->globals.company, "GLO:ID_FIRMY")->capture_default_str();
  run->add_option("--warehouse", options->globals.warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  run->add_option("--user", options->globals.user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  run->add_option("--script", options->scriptFile,
                  "The user's steps in the windows the export opens, in the toolkit's script format; a step "
                  "that cannot be taken fails the run");
  // The range is checked at parsing, so TextBuffer gets at least one byte and the capacity passed
  // to the export is never 0.
  run->add_option("--capacity", options->textCapacity, "The buffer of a text by reference, in bytes")
      ->capture_default_str()
      ->check(CLI::Range(1u, 4096u));
  run->footer(RunTableHelp());
  run->callback([&context, options] { context.exitCode = Run(context, *options); });
}

}  // namespace kv::host
