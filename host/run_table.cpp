/*
 * Describes the library's exports as data: for each one the kinds of its arguments, the kind of
 * its result and, for a few, a step after the call. The rest of the code reads that list.
 * FindExport picks a row by name and RunTableHelp prints every row, so a new row shows up in both
 * without further code. The two name functions turn kinds into the words of the help, and a new
 * kind, unlike a new row, needs a case there. The list does not change once built, so the
 * functions can be called in any order.
 */
#include "host/run_table.h"

namespace kv::host {

// Answers the same list on each call: it is built on first use and lives until the process ends.
// References to it, and the row pointers FindExport gives out, therefore stay valid and can be
// kept.
const std::vector<ExportRow>& RunTable() {
  using A = ArgKind;
  using R = ResultKind;
  // A row reads: name, argument kinds in order, result kind and an optional step after the call;
  // {} means no arguments. ART_GETITEM, for instance, takes an ART_PLU, then an ECR_PLU, and
  // answers a LONG. Nothing here compares a row with the library, so a changed signature has to be
  // changed here too. QueueLeft is also what RunsOnWallClock looks for: another row given it would
  // count as a wall-clock run when called without a script and with the single argument 2.
  static const std::vector<ExportRow> rows = {
      // articles of cash registers, fiscal printers and scales
      {"ART_SELECTMARK", {A::Ulong}, R::Long},
      {"ART_SELECTALL", {}, R::Long},
      {"ART_SELECTPLU", {A::EcrPlu}, R::Long},
      {"ART_GETITEM", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"ART_FINDNAME", {A::ArtPlu, A::EcrPlu}, R::Real},
      {"ART_FINDPLU", {A::ArtPlu, A::EcrPlu}, R::Real},
      {"ART_FINDBARCODE", {A::ArtPlu, A::EcrPlu}, R::Real},
      {"ART_SELECTID", {}, R::Long},
      {"ART_GETID", {A::ArtPlu}, R::Long},
      {"ART_CLOSE", {}, R::None},
      {"ART_COUNT", {}, R::Long},
      {"ART_RECORDS", {}, R::Long},
      {"ART_DELETEMARK", {}, R::Long},
      {"ART_CZYCENAWALUTOWA", {}, R::Long},
      {"ART_GETVAT", {A::ArtPlu}, R::Real},
      {"ART_GETBRUTTO", {A::ArtPlu}, R::Real},
      {"ART_GETUNIT", {A::ArtPlu, A::EcrPlu}, R::None},
      {"ART_GETDEPT", {A::ArtPlu, A::EcrPlu, A::EcrDept}, R::None},
      // additional barcodes, departments, units
      {"KK_SELECTMARK", {A::Ulong}, R::Long},
      {"KK_GETITEM", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"KK_CLOSE", {}, R::None},
      {"KAT_SELECTALL", {}, R::Long},
      {"KAT_SELECTDEPT", {A::EcrDept}, R::Long},
      {"KAT_GETITEM", {A::EcrDept}, R::Long},
      {"JED_SELECTALL", {}, R::Long},
      {"JED_GETITEM", {A::EcrUnit}, R::Long},
      // label printers
      {"XART_SELECTMARK", {}, R::Long},
      {"XART_SELECTFROMKART", {}, R::Long},
      {"XART_SELECTFROMORDER", {}, R::Long},
      {"XART_SELECTFROMDOCM", {}, R::Long},
      {"XART_SELECTFROMDOCH", {}, R::Long},
      {"XART_SELECTFROMDOCH2", {A::Real}, R::Long},
      {"XART_SELECTFROMPROD", {}, R::Long},
      {"XART_GETITEM", {A::ArtPlu, A::EcrPlu, A::UlongOut}, R::Long},
      {"XART_FINDBARCODE", {A::ArtPlu, A::EcrPlu}, R::Real},
      {"XART_MARKFROMDOCH", {}, R::Long},
      // write-back of a cash register's tables, change tracking
      {"ART_INSERTPLU", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"ART_UPDATEPLU", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"ART_INSERTKK", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"JED_INSERTUNIT", {A::EcrUnit}, R::Long},
      {"KAT_INSERTDEPT", {A::EcrDept, A::Ulong}, R::Long},
      {"CENA_GETID", {}, R::Long},
      {"VAT_GETDESC", {A::Real}, R::Text},
      {"ART_GETMODIFIDDATE", {A::Ulong, A::ArtPlu}, R::Long},
      {"ART_MARKNEWMODIFID", {A::Ulong}, R::Long},
      {"ART_MARKLASTMODIFID", {A::Ulong, A::Ulong}, R::Long},
      // the device registry
      {"GETDEFAULTDEVICE", {A::Ulong, A::UlongOut, A::UlongOut}, R::None},
      {"SWITCHONDEVICE", {A::Ulong}, R::None},
      {"SWITCHOFFDEVICE", {A::Ulong}, R::None},
      {"ECR_GETDESCTYPE", {A::Ulong}, R::Text},
      {"COMPORT_BRW", {}, R::None, AfterCall::ChosenDevice},
      // scales and scanners
      {"SCALEELOADSETUP", {A::UlongOut, A::UlongOut, A::Setup, A::Setup, A::UlongOut, A::UlongOut}, R::None},
      {"SCANERLOADSETUP", {A::UlongOut, A::UlongOut, A::Setup, A::Setup, A::UlongOut, A::UlongOut}, R::None},
      {"ISSCALEERUN", {A::Ulong}, R::Long},
      {"ISSCANERRUN", {A::Ulong}, R::Long},
      {"SCALEESETUP", {}, R::None},
      {"SCANERSETUP", {}, R::None},
      // scanned codes
      {"SETBARCODE", {A::TextCap}, R::Long},
      {"XSETBARCODE", {A::Bytes32}, R::Long},
      {"GETBARCODE", {A::TextCap}, R::Long},
      {"SETTHREADBARCODE", {A::Long}, R::Long},
      {"GETTHREADBARCODE", {}, R::Long},
      {"ONSCANERINIT", {}, R::Long},
      {"ONSCANERSETUP", {}, R::Long},
      {"ONSCANEREVENT", {}, R::Long},
      {"ONSCANERCLOSE", {}, R::Long},
      {"GETBARCODEINFO", {A::TextCap, A::Info}, R::Long},
      {"KONFKODKRESKOWYWAGOWY_BRW", {}, R::None},
      // the default fiscal printer outside a receipt
      {"XPRINTFISCALPAYBACK", {A::Long, A::Real}, R::Long},
      {"AUTHORIZATIONCELTO", {A::Long, A::Real}, R::Long},
      {"OPENDRAWER", {}, R::None},
      {"ISDEFAULTFPRN", {}, R::Long},
      {"TELZORSETHWND", {A::Long}, R::None},
      // contractors and data collectors
      {"KONT_SELECTFROMKART", {A::Ulong, A::Ulong}, R::Long},
      {"KONT_SELECTFROMORDER", {A::Ulong, A::Ulong}, R::Long},
      {"KONT_SELECTFROMDOCM", {A::Ulong, A::Ulong}, R::Long},
      {"KONT_SELECTFROMDOCH", {A::Ulong, A::Ulong}, R::Long},
      {"KONT_GETITEM", {A::ArtPlu, A::EcrPlu, A::UlongOut}, R::Long},
      {"DCOLL_SELECTMARK", {}, R::Long},
      {"DCOLL_SELECTFROMKART", {}, R::Long},
      {"XXDCOLL_SELECTFROMKART", {}, R::Long},
      {"DCOLL_SELECTFROMORDER", {}, R::Long},
      {"DCOLL_SELECTFROMDOCM", {}, R::Long},
      {"DCOLL_SELECTFROMDOCH", {}, R::Long},
      {"DCOLL_SELECTFROMPROD", {}, R::Long},
      {"XDCOLL_GETITEM", {A::ArtPlu, A::EcrPlu, A::UlongOut}, R::Long},
      {"DCOLL_GETITEM", {A::ArtPlu, A::EcrPlu}, R::Long},
      {"DCOLL_GETARTID", {A::TextCap, A::RealOut}, R::Long},
      {"DCOLL_ISART", {A::TextCap}, R::Long},
      // the fiscal invoice; the receipts of the marked invoices (mode 2: the queued documents
      // in the background window)
      {"ISINVOICEFPRN", {}, R::Long},
      {"XPRINTFISCALINVOICE", {A::Long, A::Long}, R::Long},
      {"FPRNFROMDOCH", {A::Ulong}, R::None, AfterCall::QueueLeft},
      // the printer list: its thread ends when the script closes it
      {"FPRNSETUP", {}, R::None, AfterCall::WindowThread},
      {"FPRNUSERMODE", {}, R::None, AfterCall::WindowThread},
  };
  return rows;
}

// Compares the names exactly, case included, so art_count finds nothing and gives nullptr, which
// the caller has to check. The rows are tried from the top: of two with the same name only the
// first could be found, though the help would list both.
const ExportRow* FindExport(std::string_view name) {
  for (const ExportRow& row : RunTable())
    if (name == row.name) return &row;
  return nullptr;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added without a name. The question mark below is left for a value outside the enumeration.
const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::Ulong: return "ULONG";
    case ArgKind::Real: return "REAL";
    case ArgKind::Text: return "TEXT";
    case ArgKind::EcrPlu: return "ECR_PLU";
    case ArgKind::ArtPlu: return "ART_PLU";
    case ArgKind::EcrDept: return "ECR_DEPT";
    case ArgKind::EcrUnit: return "ECR_UNIT";
    case ArgKind::UlongOut: return "*ULONG";
    case ArgKind::Long: return "LONG";
    case ArgKind::Setup: return "SCANER_SETUP";
    case ArgKind::TextCap: return "*TEXT+capacity";
    case ArgKind::Bytes32: return "TEXT[32]";
    case ArgKind::Info: return "BARCODE_INFO";
    case ArgKind::RealOut: return "*REAL";
  }
  return "?";
}

// Built like ArgKindName. None becomes a word of its own, so that a help line has something after
// its arrow even for an export without a result.
const char* ResultKindName(ResultKind kind) {
  switch (kind) {
    case ResultKind::None: return "nothing";
    case ResultKind::Long: return "LONG";
    case ResultKind::Real: return "REAL";
    case ResultKind::Text: return "text";
  }
  return "?";
}

std::string RunTableHelp() {
  std::string text =
      "Exports (arguments -> result); a record is FIELD=value;FIELD=value, a JSON object of its fields or - for an empty one; a *TEXT+capacity "
      "is its text in a buffer of --capacity bytes, told again after the call:\n";
  for (const ExportRow& row : RunTable()) {
    std::string line = "  " + std::string(row.name);
    // Pads the name so that the arguments start in one column: ART_COUNT with its two leading
    // blanks is 11 characters and grows to 24. KONFKODKRESKOWYWAGOWY_BRW already takes 27, so it
    // gets a single blank instead and its arguments start further right.
    if (line.size() < 24) line.resize(24, ' ');
    else line += ' ';
    for (std::size_t i = 0; i < row.args.size(); ++i) line += (i ? ", " : "") + std::string(ArgKindName(row.args[i]));
    if (row.args.empty()) line += "(none)";
    // For ART_GETITEM the padded name is followed by "ART_PLU, ECR_PLU -> LONG"; for ART_CLOSE by
    // "(none) -> nothing".
    text += line + " -> " + ResultKindName(row.result) + "\n";
  }
  return text;
}

}  // namespace kv::host
