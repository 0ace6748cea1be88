// kvhost select FAMILY: one data-exchange family read as a device driver reads it (a select
// or find, the get-item as many times as answered, the close), each record told by the names
// of the fields its reader writes, and every box met.
#include <stdlib.h>

#include <initializer_list>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "common/krvrun.h"
#include "common/temra_files.h"
#include "devices/exchange/exchange_fields.h"
#include "devices/exchange/exchange_party_fields.h"
#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "host/host_receipt.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

// Carries one command line through to printed rows. Select checks the options that depend on each
// other, resolves the database and runs a FamilyReader inside WithLibraries; the reader picks the
// select or find export for the family, calls the get-item export up to the answered count, and
// turns the filled C records into named fields for the RowPrinter. The exports are looked up by
// name when they are needed, and a missing one or an unsuitable source is thrown as an exception
// that Select turns into an exit code. A select has to come before its get-items and the close
// after them.
struct SelectOptions {
  std::string family;
  std::string format = "tsv";
  int64_t device = 0;
  bool all = false;
  // -1 means not given, here and in the other PLU and department options, because 0 is a number
  // that can be asked for.
  int64_t plu = -1;
  std::string barcode;
  std::string findName;
  int64_t findPlu = -1;
  std::string findBarcode;
  bool lookups = false;
  int64_t dept = -1;
  std::string from;
  uint32_t inWarehouse = 0;
  std::string warehouses;
  uint32_t priceList = 0;
  bool delivery = false;
  LibraryRun globals;
};

// An export of the libraries with its C signature.
template <class F>
F Export(const HostLibraries& libraries, const char* name) {
  // F must be the export's exact signature: the cast is unchecked, and a wrong one would pass
  // arguments the callee reads differently.
  void* fn = libraries.Symbol(name);
  if (!fn) throw std::runtime_error(std::string("the libraries lack ") + name);
  return reinterpret_cast<F>(fn);
}

// Puts the ECR_PLU fields before the ART_PLU ones, and of each record just those the reader's
// lists name, so fields that reader does not fill are not shown as if they were data.
Fields RecordFields(const exchange::ReaderFields& reader, const ECR_PLU& plu, const ART_PLU& art) {
  Fields fields = exchange::NamedFields(&plu, exchange::EcrPluFields(), reader.ecrPlu);
  for (auto& f : exchange::NamedFields(&art, exchange::ArtPluFields(), reader.artPlu)) fields.push_back(f);
  return fields;
}

// Empty when the query fails or has no row. The value is copied out before the statement is
// closed, and the close runs in either case.
std::string FirstValue(const std::string& query) {
  std::string value;
  if (EXECSQL(query) == 0 && NextSqlRow()) value = std::string(VAX().Column(1));
  CLOSESQL();
  return value;
}

// The device type the family is read for: that ECR row's, else the first cash register bound
// to this computer's; 0 when there is none.
uint32_t DeviceType(int64_t device) {
  // A given device is used whatever its type, and atol turns the empty text of an unknown id into
  // 0.
  if (device > 0) return static_cast<uint32_t>(std::atol(FirstValue("select ID_TYPU from ECR where ID_ECR = " +
                                                                     SqlLiteral(device)).c_str()));
  const char* client = std::getenv("CLIENTNAME");
  // A non-empty CLIENTNAME takes precedence over the computer's own name. The query below takes
  // types 1 to 99 and, of several bound devices, the one with the lowest ID_ECR.
  const std::string computer = client && *client ? client : hostdb::DefaultComputerName();
  return static_cast<uint32_t>(std::atol(
      FirstValue("select top 1 e.ID_TYPU from ECRINI ini, ECR e where ini.ID_ECR = e.ID_ECR and ini.NAZWA_KOMPUTERA = " +
                 SqlText(computer) + " and e.ID_TYPU > 0 and e.ID_TYPU < 100 order by e.ID_ECR")
          .c_str()));
}

// Reads a family and prints its rows; answers the select's (or find's) answer.
class FamilyReader {
 public:
  FamilyReader(const HostLibraries& libraries, const SelectOptions& options, RowPrinter& rows)
      : lib_(libraries), o_(options), rows_(rows) {}

  // The last return serves "labels". The command line admits no family beyond those handled here,
  // so a new one needs a branch here as well as in that check.
  double Read() {
    if (o_.family == "articles") return Articles();
    if (o_.family == "article-ids") return ArticleIds();
    if (o_.family == "barcodes") return Barcodes();
    if (o_.family == "departments") return Departments();
    if (o_.family == "units") return Units();
    if (o_.family == "contractors") return Contractors();
    if (o_.family == "collector-articles") return CollectorArticles();
    return Labels();
  }

 private:
  using Select0 = int32_t (*)();
  using SelectU = int32_t (*)(uint32_t);
  using SelectPlu = int32_t (*)(ECR_PLU*);
  using Item2 = int32_t (*)(ART_PLU*, ECR_PLU*);
  using Find2 = double (*)(ART_PLU*, ECR_PLU*);
  using Close = void (*)();

  // Takes both records by value, so what ART_GETUNIT writes stays out of the caller's buffers,
  // which the next get-item uses again. The later lookups work on the copies as ART_GETUNIT left
  // them, so it has to run first.
  Fields Lookups(ART_PLU art, ECR_PLU plu) {
    Export<void (*)(ART_PLU*, ECR_PLU*)>(lib_, "ART_GETUNIT")(&art, &plu);
    ECR_DEPT dept{};
    Export<void (*)(ART_PLU*, ECR_PLU*, ECR_DEPT*)>(lib_, "ART_GETDEPT")(&art, &plu, &dept);
    const double gross = Export<double (*)(ART_PLU*)>(lib_, "ART_GETBRUTTO")(&art);
    const double vat = Export<double (*)(ART_PLU*)>(lib_, "ART_GETVAT")(&art);
    Fields f = {{"GETUNIT.CUNIT", GetCString(plu.CUNIT)}, {"GETUNIT.NFLOAT", std::to_string(plu.NFLOAT)},
                {"GETUNIT.NJED_PRZEL", Number(art.NJED_PRZEL)}};
    for (auto& d : exchange::NamedFields(&dept, exchange::EcrDeptFields(), {"NDEPT", "CNAME", "NVAT"}))
      f.emplace_back("GETDEPT." + d.first, d.second);
    f.emplace_back("GETBRUTTO", Number(gross));
    f.emplace_back("GETVAT", Number(vat));
    return f;
  }

  static std::string Number(double v) {
    char text[32];
    // Fifteen significant digits hide binary rounding noise and drop trailing zeros: 12.30 prints
    // as 12.3 and 0.1 + 0.2 as 0.3. The longest result, with sign and exponent, fits well within
    // 32 characters.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
  }

  void ArticleRow(ART_PLU& art, ECR_PLU& plu, const exchange::ReaderFields& reader) {
    Fields f = RecordFields(reader, plu, art);
    // Looked up while the row is current; the lookups follow the row's own fields in the output.
    if (o_.lookups)
      for (auto& l : Lookups(art, plu)) f.push_back(l);
    rows_.Row(f);
  }

  // Reads count rows with the article reader (the first already read when first is true).
  void ArticleRows(int32_t count, bool first, ART_PLU& art, ECR_PLU& plu) {
    const auto item = Export<Item2>(lib_, "ART_GETITEM");
    for (int32_t i = 0; i < count; ++i) {
      // With count 3 and the first row already read, the reader is called twice and three rows are
      // printed. An answer other than 1 ends the loop early, so fewer rows than answered may come
      // out.
      if ((i > 0 || !first) && item(&art, &plu) != 1) break;
      ArticleRow(art, plu, exchange::ArticleReaderFields());
    }
  }

  // Chooses one way in, by precedence: a find by name or PLU, then a find by barcode, then a
  // select. Options of a lower way are ignored when a higher one is given.
  double Articles() {
    ART_PLU art{};
    ECR_PLU plu{};
    double answer = 0;
    if (!o_.findName.empty() || o_.findPlu >= 0) {
      if (!o_.findName.empty()) PutCString(plu.CNAME, o_.findName);
      if (o_.findPlu >= 0) plu.NPLU = static_cast<uint32_t>(o_.findPlu);
      // With both a name and a PLU given, both are put in the record but the name decides which
      // export is called.
      answer = Export<Find2>(lib_, o_.findName.empty() ? "ART_FINDPLU" : "ART_FINDNAME")(&art, &plu);
      // The find has already filled the records with the first match, so the loop starts by
      // printing it instead of reading.
      ArticleRows(static_cast<int32_t>(answer), true, art, plu);
    } else if (!o_.findBarcode.empty()) {
      PutCString(plu.CBARCODE, o_.findBarcode);
      answer = Export<Find2>(lib_, "ART_FINDBARCODE")(&art, &plu);
      // A barcode find gives a single record, so there is no get-item here, and its fields are
      // named by the label reader's list and not the article reader's.
      if (answer == 1) ArticleRow(art, plu, exchange::LabelReaderFields());
    } else {
      int32_t n = 0;
      if (o_.all) {
        n = Export<Select0>(lib_, "ART_SELECTALL")();
      } else if (o_.plu >= 0 || !o_.barcode.empty()) {
        ECR_PLU key{};
        // With just a barcode given, plu is still -1, which would turn into 4294967295 as
        // unsigned; 0 is passed instead. An explicit --plu 0 also reaches this select, with NPLU
        // 0.
        key.NPLU = o_.plu > 0 ? static_cast<uint32_t>(o_.plu) : 0;
        PutCString(key.CBARCODE, o_.barcode);
        n = Export<SelectPlu>(lib_, "ART_SELECTPLU")(&key);
      } else {
        // With no other choice made, the marked articles are read for the device's type.
        n = Export<SelectU>(lib_, "ART_SELECTMARK")(DeviceType(o_.device));
      }
      answer = n;
      ArticleRows(n, false, art, plu);
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return answer;
  }

  double ArticleIds() {
    const int32_t n = Export<Select0>(lib_, "ART_SELECTID")();
    const auto item = Export<int32_t (*)(ART_PLU*)>(lib_, "ART_GETID");
    for (int32_t i = 0; i < n; ++i) {
      // Zeroed anew for each row, so a field the reader leaves alone shows zero and not the
      // previous row's value.
      ART_PLU art{};
      if (item(&art) != 1) break;
      rows_.Row(RecordFields(exchange::IdReaderFields(), ECR_PLU{}, art));
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return n;
  }

  double Barcodes() {
    const int32_t n = Export<SelectU>(lib_, "KK_SELECTMARK")(DeviceType(o_.device));
    const auto item = Export<Item2>(lib_, "KK_GETITEM");
    for (int32_t i = 0; i < n; ++i) {
      ART_PLU art{};
      ECR_PLU plu{};
      if (item(&art, &plu) != 1) break;
      rows_.Row(RecordFields(exchange::BarcodeReaderFields(), plu, art));
    }
    // Barcodes have a close of their own; the other families in this class end with ART_CLOSE.
    Export<Close>(lib_, "KK_CLOSE")();
    return n;
  }

  double Departments() {
    ECR_DEPT key{};
    // The key is used just when a department was asked for: --dept 0 selects department 0, while
    // the default -1 selects them all and leaves the key unread.
    key.NDEPT = o_.dept >= 0 ? static_cast<uint32_t>(o_.dept) : 0;
    const int32_t n = o_.dept >= 0 ? Export<int32_t (*)(ECR_DEPT*)>(lib_, "KAT_SELECTDEPT")(&key)
                                   : Export<Select0>(lib_, "KAT_SELECTALL")();
    const auto item = Export<int32_t (*)(ECR_DEPT*)>(lib_, "KAT_GETITEM");
    for (int32_t i = 0; i < n; ++i) {
      ECR_DEPT dept{};
      if (item(&dept) != 1) break;
      rows_.Row(exchange::NamedFields(&dept, exchange::EcrDeptFields(), {"NDEPT", "CNAME", "NVAT"}));
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return n;
  }

  double Units() {
    const int32_t n = Export<Select0>(lib_, "JED_SELECTALL")();
    const auto item = Export<int32_t (*)(ECR_UNIT*)>(lib_, "JED_GETITEM");
    for (int32_t i = 0; i < n; ++i) {
      ECR_UNIT unit{};
      if (item(&unit) != 1) break;
      rows_.Row(exchange::NamedFields(&unit, exchange::EcrUnitFields(), {"NUNIT", "CNAME"}));
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return n;
  }

  // Puts the count in front of the record's fields, so a found label and a selected one have the
  // same columns.
  void LabelRow(ART_PLU& art, ECR_PLU& plu, uint32_t count) {
    Fields f = {{"count", std::to_string(count)}};
    for (auto& r : RecordFields(exchange::LabelReaderFields(), plu, art)) f.push_back(r);
    rows_.Row(f);
  }

  double Labels() {
    ART_PLU art{};
    ECR_PLU plu{};
    uint32_t count = 0;
    double answer = 0;
    const auto item = Export<int32_t (*)(ART_PLU*, ECR_PLU*, uint32_t*)>(lib_, "XART_GETITEM");
    // Without a source the label is found by barcode; Select has already made sure that one was
    // given. When both are given, the source wins.
    if (o_.from.empty()) {
      // The records carry the conditions in and the found article out: warehouse, list of
      // warehouses and price list travel in ART_PLU fields, the barcode in ECR_PLU.
      art.NID_MAG = o_.inWarehouse;
      PutCString(art.CSTRING1, o_.warehouses);
      art.NID_CENY = o_.priceList;
      PutCString(plu.CBARCODE, o_.findBarcode);
      answer = Export<Find2>(lib_, "XART_FINDBARCODE")(&art, &plu);
      // A find gives no count, so 0 is printed in that column.
      if (answer == 1) LabelRow(art, plu, 0);
    } else {
      const char* name = SourceExport(o_.from, {{"marks", "XART_SELECTMARK"},
                                                {"cards", "XART_SELECTFROMKART"},
                                                {"orders", "XART_SELECTFROMORDER"},
                                                {"warehouse-documents", "XART_SELECTFROMDOCM"},
                                                {"sales-documents", "XART_SELECTFROMDOCH"},
                                                {"production", "XART_SELECTFROMPROD"}});
      const int32_t n = Export<Select0>(lib_, name)();
      answer = n;
      for (int32_t i = 0; i < n; ++i) {
        if (item(&art, &plu, &count) != 1) break;
        LabelRow(art, plu, count);
      }
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return answer;
  }

  // The export of a --from source; throws for a source the family does not have.
  static const char* SourceExport(const std::string& from,
                                  std::initializer_list<std::pair<const char*, const char*>> sources) {
    // The command line accepts the sources of all three families together, so the family's own
    // list is enforced here: contractors with --from marks passes the option check and is thrown
    // out below. The names returned are string literals and outlive the list.
    for (const auto& [name, exportName] : sources)
      if (from == name) return exportName;
    throw std::runtime_error("not a source of this family: " + from);
  }

  double Contractors() {
    const char* name = SourceExport(o_.from, {{"cards", "KONT_SELECTFROMKART"},
                                              {"orders", "KONT_SELECTFROMORDER"},
                                              {"warehouse-documents", "KONT_SELECTFROMDOCM"},
                                              {"sales-documents", "KONT_SELECTFROMDOCH"}});
    // The delivery flag goes in as the second argument, 1 or 0; the first is fixed at 0.
    const int32_t n = Export<int32_t (*)(uint32_t, uint32_t)>(lib_, name)(0, o_.delivery ? 1 : 0);
    const auto item = Export<int32_t (*)(ART_PLU*, ECR_PLU*, uint32_t*)>(lib_, "KONT_GETITEM");
    const exchange::ReaderFields& reader = exchange::ContractorReaderFields();
    for (int32_t i = 0; i < n; ++i) {
      ART_PLU art{};
      ECR_PLU plu{};
      uint32_t count = 0;
      if (item(&art, &plu, &count) != 1) break;
      Fields f = {{"count", std::to_string(count)}};
      for (auto& r : exchange::NamedFields(&plu, exchange::EcrPluFields(), reader.ecrPlu)) f.push_back(r);
      // Contractor rows keep other data in the ART_PLU fields and so have their own table of
      // names, which is why RecordFields is not used here.
      for (auto& r : exchange::NamedFields(&art, exchange::ContractorArtPluFields(), reader.artPlu)) f.push_back(r);
      rows_.Row(f);
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return n;
  }

  // Each source read with the reader its rows' layout needs.
  double CollectorArticles() {
    // The source decides both the select export and, in the loop, the reader. A source added here
    // falls to the XDCOLL_GETITEM branch unless it gets one of its own.
    const char* name = SourceExport(o_.from, {{"marks", "DCOLL_SELECTMARK"},
                                              {"cards", "DCOLL_SELECTFROMKART"},
                                              {"cards-packages", "XXDCOLL_SELECTFROMKART"},
                                              {"orders", "DCOLL_SELECTFROMORDER"},
                                              {"warehouse-documents", "DCOLL_SELECTFROMDOCM"},
                                              {"sales-documents", "DCOLL_SELECTFROMDOCH"},
                                              {"production", "DCOLL_SELECTFROMPROD"}});
    const int32_t n = Export<Select0>(lib_, name)();
    for (int32_t i = 0; i < n; ++i) {
      ART_PLU art{};
      ECR_PLU plu{};
      uint32_t quantity = 0;
      Fields f;
      if (o_.from == "marks") {
        if (Export<Item2>(lib_, "DCOLL_GETITEM")(&art, &plu) != 1) break;
        f = RecordFields(exchange::CollectorMarkReaderFields(), plu, art);
      } else if (o_.from == "cards") {
        // The cards source is read by the labels' reader, so its rows have the label fields and a
        // count. The cards-packages source differs: it goes to the last branch and has a quantity.
        if (Export<int32_t (*)(ART_PLU*, ECR_PLU*, uint32_t*)>(lib_, "XART_GETITEM")(&art, &plu, &quantity) != 1) break;
        f = {{"count", std::to_string(quantity)}};
        for (auto& r : RecordFields(exchange::LabelReaderFields(), plu, art)) f.push_back(r);
      } else {
        if (Export<int32_t (*)(ART_PLU*, ECR_PLU*, uint32_t*)>(lib_, "XDCOLL_GETITEM")(&art, &plu, &quantity) != 1) break;
        f = {{"quantity", std::to_string(quantity)}};
        for (auto& r : RecordFields(exchange::CollectorReaderFields(), plu, art)) f.push_back(r);
      }
      rows_.Row(f);
    }
    Export<Close>(lib_, "ART_CLOSE")();
    return n;
  }

  // Held by reference, so the libraries, options and printer must outlive the reader; Select
  // builds it as a temporary for a single Read.
  const HostLibraries& lib_;
  const SelectOptions& o_;
  RowPrinter& rows_;
};

// Answers 2 when the database cannot be resolved and 1 for missing options, an exception or
// warnings met; the last can happen although all rows were printed.
int Select(const HostContext& context, const SelectOptions& options) {
  if (options.family == "labels" && options.from.empty() && options.findBarcode.empty()) {
    std::cerr << "labels needs --from SOURCE or --find-barcode CODE\n";
    return 1;
  }
  if ((options.family == "contractors" || options.family == "collector-articles") && options.from.empty()) {
    std::cerr << options.family << " needs --from SOURCE\n";
    return 1;
  }
  // A copy, because resolving the database fills it in while the options stay constant.
  LibraryRun run = options.globals;
  if (!ResolveRunDatabase(context, run, std::cerr)) return 2;
  const OutputFormat format = options.format == "json" ? OutputFormat::Json : OutputFormat::Tsv;
  return WithLibraries(run, std::cerr, [&](const HostLibraries& libraries, tk::Session& session) {
    RowPrinter rows(std::cout, format);
    double answer = 0;
    try {
      // The lambda captures by reference, which holds because it runs before WithLibraries
      // returns. Exceptions are caught inside it, so they do not pass through the library set-up.
      answer = FamilyReader(libraries, options, rows).Read();
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
    rows.Finish();
    // The summary is kept out of JSON, where standard output has to remain parseable. In TSV the
    // two numbers may differ: 5 answered and 3 records means that the reader stopped early.
    if (format == OutputFormat::Tsv) {
      std::cout << "== " << options.family << " answered " << answer << ", " << rows.Rows() << " record(s)\n";
      TellWindowsAndBoxes(session, std::cout);
    }
    const std::vector<std::string> warnings = WarningsMet(session);
    for (const std::string& w : warnings) std::cerr << w << "\n";
    return warnings.empty() ? 0 : 1;
  });
}

}  // namespace

void AddSelectCommand(CLI::App& app, HostContext& context) {
  CLI::App* select = app.add_subcommand("select", "Read a data-exchange family as a device driver reads it");
  // Owned jointly with the callback, since the options are parsed into it and read after this
  // function has returned. The context is captured by reference and has to live until then.
  auto o = std::make_shared<SelectOptions>();
  o->globals.company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  o->globals.warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  o->globals.user = static_cast<int32_t>(hostdb::demo::kUserId);
  select->add_option("FAMILY", o->family,
                     "articles, article-ids, barcodes, departments, units, labels, contractors or collector-articles")
      ->required()
      ->check(CLI::IsMember({"articles", "article-ids", "barcodes", "departments", "units", "labels", "contractors",
                             "collector-articles"}));
  select->add_option("--format", o->format, "tsv or json")->check(CLI::IsMember({"tsv", "json"}))->capture_default_str();
  select->add_option("--device", o->device, "ECR id whose type orders the rows (default: this computer's cash register)");
  select->add_flag("--all", o->all, "articles: every article of the warehouse");
  select->add_option("--plu", o->plu, "articles: those of this PLU");
  select->add_option("--barcode", o->barcode, "articles: those of this main barcode");
  select->add_option("--find-name", o->findName, "articles: find by the name's beginning");
  select->add_option("--find-plu", o->findPlu, "articles: find by PLU");
  select->add_option("--find-barcode", o->findBarcode, "articles or labels: find by any barcode");
  select->add_flag("--lookups", o->lookups, "articles: each row's unit, department, gross price and VAT rate");
  select->add_option("--dept", o->dept, "departments: the one of this number");
  select->add_option("--from", o->from,
                     "labels: marks, cards, orders, warehouse-documents, sales-documents, production; contractors: "
                     "cards, orders, warehouse-documents, sales-documents; collector-articles: the labels' sources "
                     "and cards-packages")
      ->check(CLI::IsMember({"marks", "cards", "cards-packages", "orders", "warehouse-documents", "sales-documents",
                             "production"}));
  select->add_flag("--delivery", o->delivery, "contractors: with a delivery address (a row per distinct one)");
  select->add_option("--in-warehouse", o->inWarehouse, "labels --find-barcode: this warehouse");
  select->add_option("--warehouses", o->warehouses, "labels --find-barcode: these warehouses, 1,2,...");
  select->add_option("--price-list", o->priceList, "labels --find-barcode: this price list");
  select->add_option("--company", o->globals.company, "GLO:ID_FIRMY")->capture_default_str();
  select->add_option("--warehouse", o->globals.warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  select->add_option("--user", o->globals.user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  select->callback([&context, o] { context.exitCode = Select(context, *o); });
}

}  // namespace kv::host
