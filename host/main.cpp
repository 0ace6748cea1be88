/*
 * Builds the kvhost command line and runs the one command it names. Options and commands share a
 * single context, whose exitCode becomes the process's answer.
 */
#include <CLI/CLI.hpp>

#include "host/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"kvhost: the ERP host for the device and fiscal libraries"};
  kv::host::HostContext context;
  app.add_option("--db", context.dbOption, "Database file (else $KORVEL_DB, else the demo database)");
  app.add_option("--ui", context.ui, "Windows as real windows (qt) or as text (text); default qt when a display is there")
      ->check(CLI::IsMember({"qt", "text"}));
  app.require_subcommand(1);
  kv::host::AddDatabaseCommands(app, context);
  kv::host::AddDemoCommand(app, context);
  kv::host::AddReceiptCommand(app, context);
  kv::host::AddScanCommand(app, context);
  kv::host::AddSelectCommand(app, context);
  kv::host::AddRunCommand(app, context);
  kv::host::AddSellCommand(app, context);
  kv::host::AddPosCommand(app, context);
  kv::host::AddImportCommand(app, context);
  // On a parse error or a help request this macro returns from main with CLI11's own code, so
  // context.exitCode counts only after a successful parse.
  CLI11_PARSE(app, argc, argv);
  return context.exitCode;
}
