#pragma once
// One remote workstation of the load test, in a process of its own (the remote client keeps
// one connection per process): it binds to kvprinterd and prints receipts on its own printer
// until its time is up, each receipt's outcome and each job's time written to its result file.
#include <filesystem>
#include <string>

namespace kv::load {

struct WorkstationOptions {
  int number = 1;  // also its printer's port: every workstation has a printer of its own
  std::string port;
  int seconds = 60;
  std::filesystem::path out;
};

// The printer of a workstation, as the server's state file names it.
std::string PrinterKeyOf(int workstation);
// The system number a receipt of the workstation prints.
std::string ReceiptNumber(int workstation, int receipt);

// Result file, a line each: "job <microseconds>", "receipt <number> printed|cancelled|failed",
// "error <text>", and "done" at a normal end. Exit status 0, or 1 when it could not bind.
int RunWorkstation(const WorkstationOptions& options);

}  // namespace kv::load
