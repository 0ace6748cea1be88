#pragma once
// What the runtime keeps per thread. One object holds the connection and everything that reads
// through it, so the files and tables always go before the connection when a thread ends.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/temra.h"
#include "common/temra_files.h"
#include "platform/host/sql/connection.h"

namespace kv::runtime {

struct ThreadState {
  ThreadState();
  ~ThreadState();
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  // Declared first: destroyed last.
  std::unique_ptr<sql::Connection> db;
  std::string dbPath;
  uint64_t dbOpening = 0;  // counts the openings, so a holder of the old one can tell
  uint64_t dbPathVersion = 0;  // of the process's path when it was last looked at

  int errorCode = 0;
  std::string errorText;
  int nativeCode = 0;
  int64_t changedRows = 0;

  // The VAT rates kept while a VatRateScope is open, by trimmed symbol.
  int vatRateScopes = 0;
  std::map<std::string, std::optional<double>, std::less<>> vatRates;

  bool logOn = false;
  std::vector<std::string> log;

  ResultFile vax{"VAX"};
  ResultFile vax1{"VAX1"};
  ResultFile vax2{"VAX2"};
  std::map<std::string, std::unique_ptr<TableFile>, std::less<>> tables;

  // Drops every cursor that reads through the connection.
  void ReleaseCursors();
};

ThreadState& Thread();

// The calling thread's connection, reopened when the process's database changed; on failure
// nullptr with the error state set.
sql::Connection* Connection();

void SetError(int code, std::string text, int native = 0);
void ClearError();
void Log(std::string_view statement);

// Statements the runtime sends for itself: neither logged nor touching the error state.
// First column of the first row; nullopt when there is no row or the statement failed.
std::optional<std::string> QueryValue(std::string_view statement);
// The same, failed telling a statement that could not run from one that found no row.
std::optional<std::string> QueryValue(std::string_view statement, bool& failed);
// Every column of the first row; nullopt when there is no row or the statement failed.
std::optional<std::vector<std::string>> QueryRow(std::string_view statement);
// Runs a statement for its effect; false on failure (error text in *error when given).
bool ExecuteQuiet(std::string_view statement, std::string* error = nullptr);

// The current user as a literal.
std::string UserLiteral();

// The error object KRVRUN:INIT received: reports the failures of access objects given none.
ErrorClass* RuntimeErrorObject();

}  // namespace kv::runtime
