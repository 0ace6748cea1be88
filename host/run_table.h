#pragma once
// The exports kvhost run calls, one row each: the name, its argument kinds and its result.
// A later change adds its exports as rows in run_table.cpp.
#include <string>
#include <string_view>
#include <vector>

namespace kv::host {

enum class ArgKind {
  Ulong,     // a ULONG by value: a whole number
  Real,      // a REAL by value
  Text,      // a text by value (CP1250)
  EcrPlu,    // records by reference: "FIELD=value;FIELD=value", a JSON object, or "-" for an empty one
  ArtPlu,
  EcrDept,
  EcrUnit,
  UlongOut,  // a ULONG by reference: its first value, or "-" for 0
  Long,      // a LONG by value: a whole number, maybe negative
  Setup,     // a SCANER_SETUP out record (cleared; given as "-")
  TextCap,   // a CP1250 text by reference and its capacity (two C arguments; --capacity)
  Bytes32,   // 32 bytes holding a text up to its first NUL
  Info,      // a BARCODE_INFO out record (given as "-")
  RealOut,   // a REAL by reference: its first value, or "-" for 0
};

enum class ResultKind { None, Long, Real, Text };

// What kvhost tells after the call beyond the answer and the by-reference arguments.
enum class AfterCall {
  Nothing,
  ChosenDevice,
  QueueLeft,     // tell how many queued rows the background printing left
  WindowThread,  // the export left a window running on a thread of its own: wait for it to end
};

struct ExportRow {
  const char* name;
  std::vector<ArgKind> args;
  ResultKind result;
  AfterCall after = AfterCall::Nothing;
};

const std::vector<ExportRow>& RunTable();
const ExportRow* FindExport(std::string_view name);
const char* ArgKindName(ArgKind kind);
const char* ResultKindName(ResultKind kind);

// The table as --help shows it: a line per export.
std::string RunTableHelp();

}  // namespace kv::host
