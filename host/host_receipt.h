#pragma once
// A receipt printed as the host's document window prints it: the globals set, libkvfprn.so
// loaded and started, XPRINTFISCALBILL called with the cashier's answers from a script, and
// then everything the cashier met and the printer printed told as text.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/host_database.h"

namespace kv::host {

struct ReceiptRun {
  int32_t documentId = 0;
  int32_t company = 1;
  int32_t warehouse = 1;
  int32_t user = 1;
  std::string scriptFile;    // the cashier's steps; empty: pays the due exactly in cash
  std::string computerName;  // the workstation; empty: this machine
  std::string printerState;  // the simulator's state folder whose journal is shown
  std::vector<std::string> faults;  // printer faults for this run, as the simulator's fault= setting
  std::string ui;            // --ui: qt, text, or empty for the default
};

// Adds the repeatable --fault NAME option, checked against the simulator's grammar.
void AddFaultOption(CLI::App& command, std::vector<std::string>& faults);

// The cashier of a run without a script: confirms the due as the cash paid.
inline constexpr const char* kDefaultCashier = "window \"Zatwierdzenie paragonu\" | press F10\n";

// The simulator's state folder of a database: beside it, unless KV_PRINTER_STATE names one.
std::string PrinterStateFor(const std::string& dbPath);

// libkvfprn.so as the host loads it, its exports looked up by name.
class FiscalExports {
 public:
  virtual ~FiscalExports() = default;
  // The export, or nullptr.
  virtual void* Symbol(const char* name) const = 0;
};

// One call of the fiscal library as a host window makes it, within RunFiscalCall.
struct FiscalCall {
  std::string heading;     // what is being done, after "== "
  std::string exportName;  // the export whose answer is told; the call may name the last one
  // Calls the library (the globals, the library and the cashier's session ready); answers the
  // export's answer, or -1 when it could not be called (told on out).
  std::function<int32_t(const FiscalExports& library, std::ostream& out, std::string& exportName)> call;
  // Told after the printout, before the answer.
  std::function<void(std::ostream& out)> report;
};

// A host window's call of libkvfprn.so: the workstation, the printer state and its faults, the
// globals, the library loaded and started with the host's objects, the cashier's session with
// its transcript, the call, then the windows and boxes met, what was printed, the report and
// the answer. The exit code: 0 when the export answered 1.
int RunFiscalCall(const std::string& dbPath, const ReceiptRun& run, const FiscalCall& call, std::ostream& out,
                  std::ostream& err);

// The first column of the query's first row as text ('' when none), and as a whole number.
std::string FirstValue(const std::string& query);
int64_t FirstId(const std::string& query);

// A fresh, unprinted copy of a sales document with its warehouse document, positions and VAT
// breakdown, under a number of its own; unapproved: as a document being issued (no number, not
// approved, stock not booked). Its id, or 0 (the database's text on stderr).
int64_t FreshCopyOf(int64_t source, bool unapproved, std::string& number);

// The document being issued, as the host's sales window holds it: fetched into the calling
// thread's DOKUMENT_HANDLOWY buffer, its type into TYP_DOKUMENTU_HANDLOWEGO. False when it
// cannot be read.
bool HoldIssuedDocument(int32_t id);
// What kvhost sell and pos tell of the document afterwards: its receipt number and flags, the
// payer, the cash paid and the rows paid in other currencies.
void TellIssuedDocument(int32_t id, std::ostream& out);
// What kvhost sell and pos do before their call: the command's database (the demo one created
// when missing), a fresh copy of the document when asked for (the run's id becomes the copy's),
// the printer state beside the database, the workstation CLIENTNAME names. 0, or the exit code
// after telling why.
int PrepareIssuedRun(const HostContext& context, ReceiptRun& run, bool fresh, std::string& dbPath);

// A column of the sales document, as text.
std::string DocumentField(const std::string& column, int32_t id);

// Runs the receipt on the database; the exit code: 0 when the export answered 1.
int RunReceipt(const std::string& dbPath, const ReceiptRun& run, std::ostream& out, std::ostream& err);

}  // namespace kv::host
