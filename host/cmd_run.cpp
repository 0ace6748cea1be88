// kvhost run EXPORT [ARG...]: one export of either library called as the host calls it, after
// both libraries' start, under the toolkit; then what it showed, printed and wrote back.
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "devices/exchange/exchange_fields.h"
#include "host/commands.h"
#include "host/export_call.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "host/host_receipt.h"
#include "host/run_table.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

using exchange::RecordField;

struct RunOptions {
  std::string name;
  std::vector<std::string> args;
  LibraryRun globals;
};

// One argument as it lives during the call: a record's bytes, an out value or a text.
struct Argument {
  ArgKind kind;
  std::vector<char> bytes;
  uint32_t out = 0;
  std::string text;
};

const std::vector<RecordField>* FieldsOf(ArgKind kind) {
  switch (kind) {
    case ArgKind::EcrPlu: return &exchange::EcrPluFields();
    case ArgKind::ArtPlu: return &exchange::ArtPluFields();
    case ArgKind::EcrDept: return &exchange::EcrDeptFields();
    case ArgKind::EcrUnit: return &exchange::EcrUnitFields();
    default: return nullptr;
  }
}

std::size_t RecordSize(ArgKind kind) {
  switch (kind) {
    case ArgKind::EcrPlu: return sizeof(ECR_PLU);
    case ArgKind::ArtPlu: return sizeof(ART_PLU);
    case ArgKind::EcrDept: return sizeof(ECR_DEPT);
    case ArgKind::EcrUnit: return sizeof(ECR_UNIT);
    default: return 0;
  }
}

template <class T>
bool ParseNumber(const std::string& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool SetField(char* record, const RecordField& field, const std::string& value) {
  char* at = record + field.offset;
  switch (field.kind) {
    case exchange::FieldKind::Ulong: {
      uint32_t v = 0;
      if (!ParseNumber(value, v)) return false;
      std::memcpy(at, &v, sizeof v);
      return true;
    }
    case exchange::FieldKind::Real: {
      double v = 0;
      if (!ParseNumber(value, v)) return false;
      std::memcpy(at, &v, sizeof v);
      return true;
    }
    case exchange::FieldKind::CString:
      PutCString(at, field.size, value);
      return true;
  }
  return false;
}

// "FIELD=value;FIELD=value" into a zeroed record; false with the reason.
bool FillRecord(Argument& a, const std::string& text, std::string& error) {
  a.bytes.assign(RecordSize(a.kind), 0);
  if (text == "-" || text.empty()) return true;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find(';', from), text.size());
    const std::string item = text.substr(from, end - from);
    from = end + 1;
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const RecordField* field = nullptr;
    for (const RecordField& f : *FieldsOf(a.kind))
      if (name == f.name) field = &f;
    if (!field || eq == std::string::npos || !SetField(a.bytes.data(), *field, item.substr(eq + 1))) {
      error = std::string("not a field of ") + ArgKindName(a.kind) + " with its value: " + item;
      return false;
    }
  }
  return true;
}

bool ParseArgument(ArgKind kind, const std::string& text, Argument& a, ArgSlot& slot, std::string& error) {
  a.kind = kind;
  switch (kind) {
    case ArgKind::Ulong: {
      uint32_t v = 0;
      if (!ParseNumber(text, v)) break;
      slot = v;
      return true;
    }
    case ArgKind::Real: {
      double v = 0;
      if (!ParseNumber(text, v)) break;
      slot = v;
      return true;
    }
    case ArgKind::Text:
      a.text = ToCp1250(text);
      slot = static_cast<void*>(a.text.data());
      return true;
    case ArgKind::UlongOut:
      if (text != "-" && !ParseNumber(text, a.out)) break;
      slot = static_cast<void*>(&a.out);
      return true;
    default:
      if (!FillRecord(a, text, error)) return false;
      slot = static_cast<void*>(a.bytes.data());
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
    if (value.empty() || value == "0") continue;
    line += (line.empty() ? "" : " ") + std::string(f.name) + "=" + value;
  }
  return line.empty() ? "(empty)" : line;
}

std::string AnswerText(const ExportAnswer& answer, ResultKind kind) {
  if (kind == ResultKind::Text) return JsonText(answer.text);
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", answer.number);
  return text;
}

int Run(const HostContext& context, const RunOptions& options) {
  const ExportRow* row = FindExport(options.name);
  if (!row) {
    std::cerr << "Unknown export: " << options.name << " (kvhost run --help lists them)\n";
    return 1;
  }
  if (options.args.size() != row->args.size()) {
    std::cerr << row->name << " takes " << row->args.size() << " argument(s), not " << options.args.size() << "\n";
    return 1;
  }
  std::vector<Argument> arguments(row->args.size());
  std::vector<ArgSlot> slots(row->args.size());
  for (std::size_t i = 0; i < row->args.size(); ++i) {
    std::string error;
    if (!ParseArgument(row->args[i], options.args[i], arguments[i], slots[i], error)) {
      std::cerr << row->name << ", argument " << i + 1 << ": " << error << "\n";
      return 1;
    }
  }
  LibraryRun run = options.globals;
  if (!ResolveRunDatabase(context, run, std::cerr)) return 2;
  const std::string printerState = PrinterStateFor(run.dbPath);
  ::setenv("KV_PRINTER_STATE", printerState.c_str(), 1);
  return WithLibraries(run, std::cerr, [&](const HostLibraries& libraries, tk::Session& session) {
    void* fn = libraries.Symbol(row->name);
    if (!fn) {
      std::cerr << "Neither library exports " << row->name << "\n";
      return 1;
    }
    const JournalWatch journal(printerState);
    const ExportAnswer answer = CallExport(fn, row->result, slots);
    std::cout << "== " << row->name << "\n";
    TellWindowsAndBoxes(session, std::cout);
    if (const std::string printed = journal.Appended(); !printed.empty()) std::cout << "== Printed:\n" << printed;
    bool byReference = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const Argument& a = arguments[i];
      if (a.kind == ArgKind::UlongOut || FieldsOf(a.kind)) {
        if (!byReference) std::cout << "== By reference:\n";
        byReference = true;
        std::cout << "   " << i + 1 << " " << ArgKindName(a.kind) << ": "
                  << (a.kind == ArgKind::UlongOut ? std::to_string(a.out) : FilledFields(a)) << "\n";
      }
    }
    if (!answer.hasValue) {
      std::cout << "== " << row->name << " returns nothing\n";
      return 0;
    }
    std::cout << "== " << row->name << " answered " << AnswerText(answer, row->result) << "\n";
    const bool nonZero = row->result == ResultKind::Text ? !answer.text.empty() : answer.number != 0;
    return nonZero ? 0 : 1;
  });
}

}  // namespace

void AddRunCommand(CLI::App& app, HostContext& context) {
  CLI::App* run = app.add_subcommand("run", "Call one export of the libraries with its arguments and tell the outcome");
  auto options = std::make_shared<RunOptions>();
  options->globals.company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  options->globals.warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  options->globals.user = static_cast<int32_t>(hostdb::demo::kUserId);
  run->add_option("EXPORT", options->name, "The export's name")->required();
  run->add_option("ARG", options->args, "Its arguments, of the kinds below");
  run->add_option("--company", options->globals.company, "GLO:ID_FIRMY")->capture_default_str();
  run->add_option("--warehouse", options->globals.warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  run->add_option("--user", options->globals.user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  run->footer(RunTableHelp());
  run->callback([&context, options] { context.exitCode = Run(context, *options); });
}

}  // namespace kv::host
