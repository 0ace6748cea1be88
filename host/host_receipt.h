#pragma once
// A receipt printed as the host's document window prints it: the globals set, libkvfprn.so
// loaded and started, XPRINTFISCALBILL called with the cashier's answers from a script, and
// then everything the cashier met and the printer printed told as text.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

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

// Runs the receipt on the database; the exit code: 0 when the export answered 1.
int RunReceipt(const std::string& dbPath, const ReceiptRun& run, std::ostream& out, std::ostream& err);

}  // namespace kv::host
