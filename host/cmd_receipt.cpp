// kvhost receipt: the receipt for a stored document, as the host's document window prints it.
#include <iostream>
#include <memory>

#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_receipt.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

// The run is taken by value so that the printer state and the user interface can be set here
// without touching the parsed options.
int Receipt(const HostContext& context, ReceiptRun run) {
  const std::string path = ResolveDatabasePath(context);
  std::string error;
  // The second argument is true only when the path in use is the demo database's. A failure ends
  // with 2 before any receipt is started.
  if (!EnsureDatabase(path, path == DemoDatabasePath(), error)) {
    std::cerr << error << "\n";
    return 2;
  }
  // Derived from the database's path, so it has to follow the resolving of that path.
  run.printerState = PrinterStateFor(path);
  run.ui = context.ui;
  return RunReceipt(path, run, std::cout, std::cerr);
}

}  // namespace

void AddReceiptCommand(CLI::App& app, HostContext& context) {
  CLI::App* receipt = app.add_subcommand("receipt", "Print the fiscal receipt of a stored sales document");
  // The parser fills this object and the callback reads it later, so the callback holds a share of
  // it. The context is only referenced and must outlive the parsing.
  auto run = std::make_shared<ReceiptRun>();
  run->company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  run->warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  run->user = static_cast<int32_t>(hostdb::demo::kUserId);
  receipt->add_option("DOC_ID", run->documentId, "Id of the sales document")->required();
  receipt->add_option("--company", run->company, "GLO:ID_FIRMY")->capture_default_str();
  receipt->add_option("--warehouse", run->warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  receipt->add_option("--user", run->user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  receipt->add_option("--computer", run->computerName, "The workstation's computer name (CLIENTNAME)");
  receipt->add_option("--script", run->scriptFile,
                      "The cashier's steps in the toolkit's script format (default: pays the due in cash)");
  AddFaultOption(*receipt, run->faults);
  receipt->callback([&context, run] { context.exitCode = Receipt(context, *run); });
}

}  // namespace kv::host
