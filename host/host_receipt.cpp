/*
 * Runs one export of libkvfprn.so as the host would and tells what came of it. RunFiscalCall is
 * the frame: it prepares windows, script, environment, faults, globals, library and session, makes
 * the call it is given, then prints windows, boxes, printout and report. RunReceipt and the sell
 * command supply a FiscalCall with the export to call and the fields to tell. PrepareIssuedRun
 * comes before it for a document being issued, and may first make a fresh copy. The SQL helpers
 * need the host to be open.
 */
#include "host/host_receipt.h"
#include "host/ui.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/transaction.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "platform/host/sql/connection.h"
#include "platform/printer/sim/settings.h"
#include "platform/toolkit/session.h"

namespace kv::host {
namespace fs = std::filesystem;

namespace {

// libkvfprn.so as the host loads it: after the globals are set, found beside this program.
// It stays loaded until the process ends.
class FiscalLibrary : public FiscalExports {
 public:
  using InitFn = void (*)(ErrorClass*, IniClass*);
  using KillFn = void (*)();

  // `init` and `kill` are usable only after this returned true; RunFiscalCall calls both without a
  // check.
  bool Load(std::string& error) {
    handle_ = LoadBesideProgram("libkvfprn.so", error);
    if (!handle_) return false;
    init = reinterpret_cast<InitFn>(dlsym(handle_, "KVFPRN:INIT"));
    kill = reinterpret_cast<KillFn>(dlsym(handle_, "KVFPRN:KILL"));
    if (init && kill) return true;
    error = "libkvfprn.so lacks its entry points";
    return false;
  }
  void* Symbol(const char* name) const override { return dlsym(handle_, name); }

  InitFn init = nullptr;
  KillFn kill = nullptr;

 private:
  void* handle_ = nullptr;
};

// With no name the variable is removed, not set empty, so a value inherited from the environment
// does not stay in force.
void SetWorkstation(const std::string& computerName) {
  if (computerName.empty())
    ::unsetenv("CLIENTNAME");
  else
    ::setenv("CLIENTNAME", computerName.c_str(), 1);
}

tk::Script CashierScript(const std::string& file) {
  return file.empty() ? tk::Script::Parse(kDefaultCashier) : tk::Script::Load(file);
}

}  // namespace

// A failed query and one without rows both give an empty text, the same as an empty value. The
// column is copied into `value` before CLOSESQL ends the statement.
std::string FirstValue(const std::string& query) {
  std::string value;
  if (EXECSQL(query) == 0 && NextSqlRow()) value = std::string(VAX().Column(1));
  CLOSESQL();
  return value;
}

// An empty value gives 0, which FreshCopyOf takes as "no id". Text that does not start with a
// number makes std::stoll throw.
int64_t FirstId(const std::string& query) {
  const std::string value = FirstValue(query);
  return value.empty() ? 0 : std::stoll(value);
}

namespace {

std::vector<std::string> Columns(const std::string& table) {
  std::vector<std::string> columns;
  // The condition holds for no row: the query is run just for its column names. If it fails the
  // list is empty, and CopyRows then returns false.
  if (EXECSQL("select * from " + table + " where 1 = 0") == 0)
    for (int k = 1; k <= VAX().ColumnCount(); ++k) {
      // A server database names its columns in lower case; the copies name them as the schema does.
      std::string name(VAX().ColumnName(k));
      // CopyRows looks these names up in maps and sets with upper-case keys; a lower-case name
      // would miss its new value and copy the old id.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      columns.push_back(std::move(name));
    }
  CLOSESQL();
  return columns;
}

// Copies the table's rows whose column `where` is `from`, with some columns given new values
// (literals) and some left to the database (a generated id).
bool CopyRows(const std::string& table, const std::string& where, int64_t from,
              const std::map<std::string, std::string>& values, const std::set<std::string>& generated) {
  std::string names, selected;
  for (const std::string& column : Columns(table)) {
    // A generated column is left out of both lists, so the database fills it in the new rows.
    if (generated.count(column)) continue;
    auto it = values.find(column);
    names += (names.empty() ? "" : ", ") + column;
    // Both lists grow together so that positions match. With 57 as the new value of
    // ID_DOKUMENTU_HANDLOWEGO, that name goes into the insert list and 57 into the select list,
    // while other columns select themselves.
    selected += (selected.empty() ? "" : ", ") + (it == values.end() ? column : it->second);
  }
  if (names.empty()) return false;
  return EXECSQL("insert into " + table + " (" + names + ") select " + selected + " from " + table + " where " +
                 where + " = " + SqlLiteral(from)) == 0;
}

}  // namespace

// Copies a document with its warehouse document, positions and VAT rows under new ids, and returns
// the new document id or 0. The four copies share one transaction that is committed only when all
// have succeeded.
int64_t FreshCopyOf(int64_t source, bool unapproved, std::string& number) {
  SqlTransaction transaction;
  if (!transaction.ok()) return 0;
  // The new ids are one above the highest in use: with 56 as the highest, the copy becomes 57.
  // They are needed up front because the copied rows refer to each other by them.
  const int64_t id = FirstId("select max(ID_DOKUMENTU_HANDLOWEGO) + 1 from DOKUMENT_HANDLOWY");
  const int64_t stock = FirstId("select max(ID_DOK_MAGAZYNOWEGO) + 1 from DOKUMENT_MAGAZYNOWY");
  const std::string sourceNumber =
      FirstValue("select NUMER from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(source));
  // For source number FS/12 and new id 57 the copy is numbered FS/12-57; an unapproved copy has an
  // empty number.
  number = unapproved ? std::string() : sourceNumber + "-" + std::to_string(id);
  const std::string newId = SqlLiteral(id), newStock = SqlLiteral(stock);
  // The values are pasted into the select as SQL, so NULL means a null and two quotes an empty
  // text. Anything not listed here keeps the source's value.
  std::map<std::string, std::string> document = {{"ID_DOKUMENTU_HANDLOWEGO", newId}, {"NUMER", SqlText(number)},
                                                 {"NUMER_PARAGONU", "''"}, {"FISKALNY_OK", "0"},
                                                 {"SEMAFOR", "NULL"}, {"FLAGA_STANU", "0"}};
  std::map<std::string, std::string> warehouse = {
      {"ID_DOK_MAGAZYNOWEGO", newStock}, {"ID_DOKUMENTU_HANDLOWEGO", newId}, {"SEMAFOR", "NULL"}};
  if (unapproved) {
    for (const char* column : {"ZATWIERDZONY", "STANY_ZAKSIEGOWANE", "AKTUALIZUJ_STANY", "DOK_ZABLOKOWANY", "LP_DOKUMENTU"})
      document[column] = "0";
    warehouse["ZATWIERDZONY"] = "0";
  }
  // The chain stops at the first failure. Position rows get both new ids, while their own key
  // ID_POZ_DOK_MAG is left to the database.
  const bool copied =
      id > 0 && stock > 0 && CopyRows("DOKUMENT_HANDLOWY", "ID_DOKUMENTU_HANDLOWEGO", source, document, {}) &&
      CopyRows("DOKUMENT_MAGAZYNOWY", "ID_DOKUMENTU_HANDLOWEGO", source, warehouse, {}) &&
      CopyRows("POZYCJA_DOKUMENTU_MAGAZYNOWEGO", "ID_DOK_HANDLOWEGO", source,
               {{"ID_DOK_MAGAZYNOWEGO", newStock}, {"ID_DOK_HANDLOWEGO", newId}}, {"ID_POZ_DOK_MAG"}) &&
      CopyRows("INTER_DOKH_VAT", "ID_DOKUMENTU_HANDLOWEGO", source, {{"ID_DOKUMENTU_HANDLOWEGO", newId}}, {});
  if (!copied) {
    std::cerr << FileError() << "\n";
    return 0;
  }
  return transaction.Commit() ? id : 0;
}

// Fills the shared record buffers of the document and of its type, which is where PRINTFISCALBILL
// is to find them. Each Fetch looks up the key set in the record just before it, and the type's
// key comes from the fetched document, so the document must be read first. Tables opened here are
// left open.
bool HoldIssuedDocument(int32_t id) {
  TableFile& document = DOKUMENT_HANDLOWY();
  if (!document.IsOpen() && !document.Open()) return false;
  document.Record().SetLong("ID_DOKUMENTU_HANDLOWEGO", id);
  if (!document.Fetch("DOKH:PK_DOKUMENT_HANDLOWY")) return false;
  TableFile& type = TYP_DOKUMENTU_HANDLOWEGO();
  if (!type.IsOpen() && !type.Open()) return false;
  type.Record().SetLong("ID_TYPU", document.Record().GetLong("ID_TYPU"));
  return type.Fetch("TDH:PK_TYP_DOKUMENTU_HANDLOWEGO");
}

void TellIssuedDocument(int32_t id, std::ostream& out) {
  for (const char* column : {"NUMER", "NUMER_PARAGONU", "FISKALNY_OK", "ZATWIERDZONY", "DOK_ZABLOKOWANY"})
    out << "== " << column << ": " << DocumentField(column, id) << "\n";
  out << "== Payer: " << DocumentField("ID_PLATNIKA", id) << "\n";
  out << "== Cash paid: " << DocumentField("ZAPLACONO_GOTOWKA", id) << "\n";
  out << "== Paid in other currencies:";
  bool any = false;
  // The DocumentField calls above have closed their statements before this one opens. A row with
  // EUR, 100 and 430 is printed as "100 EUR = 430".
  if (EXECSQL("select SYM_WAL, KWOTA_WAL, KWOTA from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = " +
              SqlLiteral(id) + " order by ID_ZAPLATY") == 0)
    while (NextSqlRow()) {
      out << "\n   " << VAX().Column(2) << " " << VAX().Column(1) << " = " << VAX().Column(3);
      any = true;
    }
  CLOSESQL();
  out << (any ? "\n" : " none\n");
}

// Completes `run` in place and sets `dbPath`; returns 0, or 2 after telling the reason on stderr.
int PrepareIssuedRun(const HostContext& context, ReceiptRun& run, bool fresh, std::string& dbPath) {
  dbPath = ResolveDatabasePath(context);
  std::string error;
  if (!EnsureDatabase(dbPath, dbPath == DemoDatabasePath(), error)) {
    std::cerr << error << "\n";
    return 2;
  }
  if (fresh) {
    // The host is open just for the copying. RunFiscalCall opens it again later with the company,
    // warehouse and user of the run.
    OpenHost(dbPath);
    std::string number;
    const int64_t id = FreshCopyOf(run.documentId, true, number);
    CloseHost();
    if (id == 0) {
      std::cerr << "No fresh copy of document " << run.documentId << " could be made.\n";
      return 2;
    }
    std::cout << "A fresh unapproved copy of document " << run.documentId << ": " << id << "\n";
    // From here on the run is about the copy; the source document is not issued.
    run.documentId = static_cast<int32_t>(id);
  }
  run.printerState = PrinterStateFor(dbPath);
  // The workstation is the one the environment names, as for the host itself.
  if (const char* workstation = std::getenv("CLIENTNAME")) run.computerName = workstation;
  return 0;
}

// The column goes into the statement as it stands, so it must be a valid column of
// DOKUMENT_HANDLOWY. An unknown document gives an empty text.
std::string DocumentField(const std::string& column, int32_t id) {
  std::string value;
  if (EXECSQL("select " + column + " from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id)) == 0 &&
      NextSqlRow())
    value = std::string(VAX().Column(1));
  CLOSESQL();
  return value;
}

void AddFaultOption(CLI::App& command, std::vector<std::string>& faults) {
  // For CLI11 an empty answer means that the value is accepted, and any other text is the error
  // shown.
  auto grammar = [](std::string& name) -> std::string {
    return printer::ParseStepFault(name) ? "" : "not a printer fault: " + name;
  };
  // One value per --fault, with repeats collected. A vector option would otherwise go on taking
  // the words after it, such as a document id.
  command.add_option("--fault", faults,
                   "A printer fault for this run, to watch the recovery (repeatable): STEP:KIND[:N][:always], STEP "
                   "bind|open|item|end|bill|cancel|status, KIND lost|refuse|hang, N the line or the attempt; "
                   "e.g. --fault end:lost")
      ->check(CLI::Validator(grammar, "FAULT"))
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A set KV_PRINTER_STATE wins; otherwise /data/shop.db gives /data/printer. RunFiscalCall sets
// that variable itself, so later calls in the same process return its folder for whatever database
// they name.
std::string PrinterStateFor(const std::string& dbPath) {
  if (const char* state = std::getenv("KV_PRINTER_STATE"); state && *state) return state;
  // Beside the database file; for a server's address, in the host's own folder.
  return (fs::path(HostGlobalsFor(dbPath).LOCALPATH) / "printer").string();
}

// Returns 0 when the export answered 1, and 1 for any other answer or when the windows cannot be
// opened. A bad script or a library that cannot be loaded gives 2.
int RunFiscalCall(const std::string& dbPath, const ReceiptRun& run, const FiscalCall& call, std::ostream& out,
                  std::ostream& err) {
  WindowsShown windows;
  std::string uiError;
  if (!windows.Open(run.ui, uiError)) {
    err << uiError << "\n";
    return 1;
  }
  // Stays empty on real windows without a script file. It is read before the environment and the
  // database are touched, so a faulty script ends the run with nothing to undo.
  tk::Script script;
  try {
    // On real windows the cashier answers them; a script still drives them when given.
    if (!windows.Real() || !run.scriptFile.empty()) script = CashierScript(run.scriptFile);
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 2;
  }
  // The workstation and the printer state folder travel through the environment, so both are set
  // before the library is loaded. They remain set in this process after the run.
  SetWorkstation(run.computerName);
  ::setenv("KV_PRINTER_STATE", run.printerState.c_str(), 1);
  std::error_code ec;
  fs::create_directories(run.printerState, ec);
  // Held until the function returns, so it spans the export call and the library's end.
  const printer::ScopedFaults faults(run.printerState, run.faults);

  HostGlobals globals = HostGlobalsFor(dbPath);
  globals.ID_FIRMY = run.company;
  globals.ID_MAGAZYNU = run.warehouse;
  globals.ID_UZYTKOWNIKA = run.user;
  globals.TOOLTIPTYPE = 2;  // every window registers while it is open: the windows met
  OpenHost(dbPath, &globals);

  FiscalLibrary library;
  std::string error;
  if (!library.Load(error)) {
    err << "Cannot load libkvfprn.so: " << error << "\n";
    CloseHost();
    return 2;
  }
  ErrorClass hostError;
  IniClass hostIni;
  hostIni.Init(globals.PATH_INI);

  // Nobody watches the windows of a text run: their timers need not wait for the wall clock.
  // On real windows the real clock runs, and no idle limit fails a window a person answers.
  tk::TestClock clock;
  if (!windows.Real()) tk::SetClock(&clock);
  // Declared after `clock` and therefore destroyed before it, so the toolkit does not keep a
  // pointer to a clock that is gone.
  struct ClockReset {
    ~ClockReset() { tk::SetClock(nullptr); }
  } clockReset;
  tk::Session session(std::move(script));
  session.SetIdleLimit(windows.Real() ? std::chrono::hours(24) : std::chrono::seconds(10));
  // The boxes a printer fault brings are answered with their default button (a question's
  // default is the careful "Nie"), so the recovery can be watched without a script for it.
  if (!run.faults.empty() && run.scriptFile.empty()) session.SetAnswersUnscriptedBoxes(true);
  session.OnFailure([&err](const std::string& message) { err << message << "\n"; });
  session.SetTranscript([&out](const std::string& shown) { out << shown << "\n"; });
  // Notes the journal sizes before the library starts; made any later, it would miss what was
  // printed up to then.
  const JournalWatch journal(run.printerState);

  // Read before the call, so the heading shows the number as it was then. A fresh unapproved copy
  // has none and is shown by its id alone.
  const std::string number = DocumentField("NUMER", run.documentId);
  out << "== " << call.heading << " " << run.documentId << (number.empty() ? "" : " " + number) << ", user "
      << run.user << ", workstation " << (run.computerName.empty() ? "(this computer)" : run.computerName) << "\n";
  for (const std::string& fault : run.faults) out << "== Printer fault for this run: " << fault << "\n";
  out << "\n";
  library.init(&hostError, &hostIni);
  // A copy handed over by reference: the call may put in the name of the export it really used,
  // and the last line prints that name.
  std::string exportName = call.exportName;
  // A missing export answers -1 and still passes through kill and the whole report, ending as exit
  // code 1.
  const int32_t result = call.call(library, out, exportName);
  library.kill();

  TellWindowsAndBoxes(session, out);
  // Taken after kill, so text the library writes while ending is included.
  const std::string printed = journal.Appended();
  out << "== Printed:" << (printed.empty() ? " nothing\n" : "\n") << printed;
  if (call.report) call.report(out);
  out << "== " << exportName << " answered " << result << "\n";
  // Closed last because the report still queries the database.
  CloseHost();
  return result == 1 ? 0 : 1;
}

// Prints the receipt of a stored document. XPRINTFISCALBILL is given the document id, so no record
// buffer has to be filled beforehand, unlike PRINTFISCALBILL in the sell command.
int RunReceipt(const std::string& dbPath, const ReceiptRun& run, std::ostream& out, std::ostream& err) {
  FiscalCall receipt;
  receipt.heading = "Receipt for document";
  receipt.exportName = "XPRINTFISCALBILL";
  receipt.call = [&run](const FiscalExports& library, std::ostream& out, std::string&) -> int32_t {
    using PrintFn = int32_t (*)(int32_t, int32_t);
    auto print = reinterpret_cast<PrintFn>(library.Symbol("XPRINTFISCALBILL"));
    if (!print) {
      out << "libkvfprn.so lacks XPRINTFISCALBILL\n";
      return -1;
    }
    return print(0, run.documentId);
  };
  // Runs after the library has ended but while the host is open, so both fields show what the call
  // left in the database.
  receipt.report = [&run](std::ostream& out) {
    out << "== NUMER_PARAGONU: " << DocumentField("NUMER_PARAGONU", run.documentId) << "\n";
    out << "== FISKALNY_OK: " << DocumentField("FISKALNY_OK", run.documentId) << "\n";
  };
  return RunFiscalCall(dbPath, run, receipt, out, err);
}

}  // namespace kv::host
