#pragma once
// The command groups of kvhost, one file each.
#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "host/host_database.h"

namespace kv::host {

void AddDatabaseCommands(CLI::App& app, HostContext& context);  // init-db, sql
void AddDemoCommand(CLI::App& app, HostContext& context);       // demo
void AddReceiptCommand(CLI::App& app, HostContext& context);    // receipt
void AddScanCommand(CLI::App& app, HostContext& context);       // scan
void AddSelectCommand(CLI::App& app, HostContext& context);     // select
void AddRunCommand(CLI::App& app, HostContext& context);        // run
void AddSellCommand(CLI::App& app, HostContext& context);       // sell
void AddPosCommand(CLI::App& app, HostContext& context);        // pos
void AddImportCommand(CLI::App& app, HostContext& context);     // import

// Runs one statement through the host runtime and prints its rows tab-separated under a
// header line; a failure prints the database's text. Returns the exit code.
int PrintStatement(const std::string& statement, std::ostream& out, std::ostream& err);

}  // namespace kv::host
