// kvhost sell: the receipt of a document being issued, as the host's sales window prints it:
// the document held in the window's buffer, then PRINTFISCALBILL.
#include <iostream>
#include <memory>

#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_receipt.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

using PrintIssuedFn = int32_t (*)(int32_t, int16_t);

// Returns PrepareIssuedRun's code when that is not 0, otherwise the code of RunFiscalCall. `run`
// is this function's own copy: with `fresh`, its documentId becomes the id of the new copy, and
// both lambdas see that id because they hold `run` by reference. That is sound as RunFiscalCall
// calls them before it returns.
int Sell(const HostContext& context, ReceiptRun run, bool fresh) {
  std::string path;
  if (const int failed = PrepareIssuedRun(context, run, fresh, path)) return failed;
  FiscalCall sell;
  sell.heading = "Sale of document";
  sell.exportName = "PRINTFISCALBILL";
  sell.call = [&run](const FiscalExports& library, std::ostream& out, std::string&) -> int32_t {
    auto print = reinterpret_cast<PrintIssuedFn>(library.Symbol("PRINTFISCALBILL"));
    if (!print) {
      out << "libkvfprn.so lacks PRINTFISCALBILL\n";
      return -1;
    }
    // The export below gets two zeros and no document id, so the document has to be in the table
    // buffers before the call. The -1 ends as exit code 1.
    if (!HoldIssuedDocument(run.documentId)) {
      out << "Document " << run.documentId << " cannot be read\n";
      return -1;
    }
    return print(0, 0);
  };
  sell.report = [&run](std::ostream& out) { TellIssuedDocument(run.documentId, out); };
  return RunFiscalCall(path, run, sell, std::cout, std::cerr);
}

}  // namespace

void AddSellCommand(CLI::App& app, HostContext& context) {
  CLI::App* sell = app.add_subcommand("sell", "Print the receipt of a document being issued, as the sales window does");
  // The options write through these pointers and the callback reads them during parsing, after
  // this function has returned, so plain locals would be gone by then.
  auto run = std::make_shared<ReceiptRun>();
  auto fresh = std::make_shared<bool>(false);
  run->company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  run->warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  run->user = static_cast<int32_t>(hostdb::demo::kUserId);
  sell->add_option("DOC_ID", run->documentId, "Id of the sales document being issued")->required();
  sell->add_option("--script", run->scriptFile,
                   "The cashier's steps in the toolkit's script format (default: accepts the proposed payment)");
  sell->add_flag("--fresh", *fresh, "Print an unapproved copy of the document instead");
  AddFaultOption(*sell, run->faults);
  sell->callback([&context, run, fresh] { context.exitCode = Sell(context, *run, *fresh); });
}

}  // namespace kv::host
