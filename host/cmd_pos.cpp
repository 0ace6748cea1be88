// kvhost pos: the item-by-item receipt of a document being issued, as a point-of-sale window
// prints it: each position a line (XPOS_PRINTITEM), then the end (XPOS_ENDBILL) or the cancel
// (XPOS_CANCELBILL), each call and its answer told.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "fiscal/device/fprn_bill.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/receipts/bill_items.h"
#include "fiscal/receipts/document.h"
#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_receipt.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

using PrintItemFn = int32_t (*)(int32_t, const BILL_ITEM*, int32_t);
using EndFn = int32_t (*)(int32_t, int16_t);

// One step of the point-of-sale window.
struct PosStep {
  // The position is read only for Item; End and Cancel leave it at 0.
  enum Kind { Item, End, Cancel } kind;
  int position = 0;  // of an item, from 1
};

// "item N", "end", "cancel", one a line; '#' starts a comment. nullopt-like: false with the
// line told.
bool ParseSteps(std::istream& in, std::vector<PosStep>& steps, std::string& error) {
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // The comment is cut before the words are read, so "item 2 # tea" becomes "item 2 ", and a
    // line holding only a comment yields no word and is skipped like a blank one.
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    int position = 0;
    // A missing, unreadable or non-positive number makes this test fail, and "item 0" then ends in
    // the error below, as none of the other words match.
    if (word == "item" && words >> position && position > 0) steps.push_back({PosStep::Item, position});
    else if (word == "end") steps.push_back({PosStep::End});
    else if (word == "cancel") steps.push_back({PosStep::Cancel});
    else return error = "line " + std::to_string(n) + ": not a step: " + line, false;
    // Nothing may follow a step: "end now" is refused, and so is "item 2x", where 2 is read and
    // "x" is left over. The step is already in the list by then, so a caller must not use the list
    // after false.
    if (words >> word) return error = "line " + std::to_string(n) + ": not a step: " + line, false;
  }
  return true;
}

// The document's positions as the receipt's own conversion makes them, for the default printer.
std::vector<BILL_ITEM> DocumentLines() {
  // The default printer is loaded into the device first, because the conversion takes the device
  // as an input. The document is not a parameter: it is the one receipt::CurrentDocument gives, so
  // Pos calls HoldIssuedDocument before this.
  FPrnClass device;
  device.Construct();
  FPrnGetDefault(0, device);
  FPrnBillClass bill;
  receipt::ItemsRead read;
  receipt::ReadCountedItems(device, receipt::CurrentDocument(), bill, read);
  if (bill.M_NCNTITEMS() == 0) return {};
  // The items are copied out because the bill is local and ends with this function.
  return std::vector<BILL_ITEM>(bill.M_NADDRESS(), bill.M_NADDRESS() + bill.M_NCNTITEMS());
}

// Holds the three exports and remembers whether a receipt has been begun, which is what the
// "first" argument of XPOS_PRINTITEM depends on.
class PosWindow {
 public:
  PosWindow(const FiscalExports& library)
      : printItem_(reinterpret_cast<PrintItemFn>(library.Symbol("XPOS_PRINTITEM"))),
        end_(reinterpret_cast<EndFn>(library.Symbol("XPOS_ENDBILL"))),
        cancel_(reinterpret_cast<EndFn>(library.Symbol("XPOS_CANCELBILL"))) {}
  // Must be true before Run, which calls the pointers without testing them.
  bool Ready() const { return printItem_ && end_ && cancel_; }

  int32_t Run(const PosStep& step, const std::vector<BILL_ITEM>& lines, std::ostream& out, std::string& name) {
    int32_t answer = 0;
    switch (step.kind) {
      case PosStep::Item: {
        // Positions count from 1 and the list from 0, so item 1 is lines[0]. The step must have a
        // position of at least 1, which both the parser and the default steps ensure.
        const std::size_t k = static_cast<std::size_t>(step.position - 1);
        // The steps item 1, item 2, end, item 1 send first as 1, 0 and then 1 again, since an end
        // or a cancel clears the flag.
        const int32_t first = firstDone_ ? 0 : 1;
        // Set whatever the export answers, so an item after a failed first one is sent with first
        // 0.
        firstDone_ = true;
        name = "XPOS_PRINTITEM";
        // A position past the document's last one is passed on as a null item rather than refused
        // here.
        answer = printItem_(0, k < lines.size() ? &lines[k] : nullptr, first);
        out << "== XPOS_PRINTITEM(item " << step.position << ", first " << first << ") answered " << answer << "\n";
        break;
      }
      case PosStep::End:
        name = "XPOS_ENDBILL";
        answer = end_(0, 0);
        out << "== XPOS_ENDBILL answered " << answer << "\n";
        firstDone_ = false;
        break;
      case PosStep::Cancel:
        name = "XPOS_CANCELBILL";
        answer = cancel_(0, 0);
        out << "== XPOS_CANCELBILL answered " << answer << "\n";
        firstDone_ = false;
        break;
    }
    return answer;
  }

 private:
  PrintItemFn printItem_;
  EndFn end_;
  EndFn cancel_;
  // True from the first item sent until the next end or cancel.
  bool firstDone_ = false;
};

int Pos(const HostContext& context, ReceiptRun run, const std::string& stepsFile, bool fresh) {
  std::vector<PosStep> steps;
  // The steps are read before the run is prepared, so a bad steps file ends with 2 before
  // PrepareIssuedRun is called.
  if (!stepsFile.empty()) {
    std::ifstream in(stepsFile);
    std::string error;
    if (!in) {
      std::cerr << "Cannot read " << stepsFile << "\n";
      return 2;
    }
    if (!ParseSteps(in, steps, error)) {
      std::cerr << stepsFile << ": " << error << "\n";
      return 2;
    }
  }
  std::string path;
  // Anything but 0 is already the exit code.
  if (const int failed = PrepareIssuedRun(context, run, fresh, path)) return failed;
  FiscalCall pos;
  pos.heading = "Point of sale for document";
  pos.exportName = "XPOS_ENDBILL";
  pos.call = [&](const FiscalExports& library, std::ostream& out, std::string& name) -> int32_t {
    PosWindow window(library);
    if (!window.Ready()) {
      out << "libkvfprn.so lacks the XPOS_ exports\n";
      return -1;
    }
    if (!HoldIssuedDocument(run.documentId)) {
      out << "Document " << run.documentId << " cannot be read\n";
      return -1;
    }
    const std::vector<BILL_ITEM> lines = DocumentLines();
    std::vector<PosStep> todo = steps;
    // The test is on the file's name, not on the steps read: a steps file with only comments runs
    // no step and answers 0. Without a file, a document of three positions gives item 1, item 2,
    // item 3 and end.
    if (stepsFile.empty()) {
      for (std::size_t k = 1; k <= lines.size(); ++k) todo.push_back({PosStep::Item, static_cast<int>(k)});
      todo.push_back({PosStep::End});
    }
    int32_t answer = 0;
    // Every step runs whatever the one before answered, and the last step's answer and export name
    // are the ones kept.
    for (const PosStep& step : todo) answer = window.Run(step, lines, out, name);
    return answer;
  };
  pos.report = [&run](std::ostream& out) { TellIssuedDocument(run.documentId, out); };
  return RunFiscalCall(path, run, pos, std::cout, std::cerr);
}

}  // namespace

void AddPosCommand(CLI::App& app, HostContext& context) {
  CLI::App* pos = app.add_subcommand("pos", "Print a document being issued item by item, as a point-of-sale window does");
  // Shared with the callback, which runs after this function has returned; the parser writes into
  // the same objects.
  auto run = std::make_shared<ReceiptRun>();
  auto steps = std::make_shared<std::string>();
  auto fresh = std::make_shared<bool>(false);
  run->company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  run->warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  run->user = static_cast<int32_t>(hostdb::demo::kUserId);
  pos->add_option("DOC_ID", run->documentId, "Id of the sales document being issued")->required();
  pos->add_option("--steps", *steps,
                  "The window's steps, one a line: item N (the N-th position), end, cancel (default: every "
                  "position, then end)");
  pos->add_option("--script", run->scriptFile,
                  "The cashier's steps in the toolkit's script format (default: accepts the proposed payment)");
  pos->add_flag("--fresh", *fresh, "Print an unapproved copy of the document instead");
  AddFaultOption(*pos, run->faults);
  pos->callback([&context, run, steps, fresh] { context.exitCode = Pos(context, *run, *steps, *fresh); });
}

}  // namespace kv::host
