// kvhost import FAMILY FILE: a cash register's table written back through the write-back
// exports, a line of the file (or of standard input for "-") per record, as a JSON object of
// the record's fields by name. Per line: the export's answer, the fields it wrote, every box.
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/exchange/exchange_fields.h"
#include "host/commands.h"
#include "host/host_database.h"
#include "host/host_libraries.h"
#include "host/host_output.h"
#include "host/record_json.h"
#include "platform/host/hostdb/hostdb.h"

namespace kv::host {
namespace {

// What the command line gives for one import. AddImportCommand fills it while the options are
// parsed, and Import reads it later; globals is copied there before the run's database is settled
// in it.
struct ImportOptions {
  std::string family;
  std::string file;
  LibraryRun globals;
};

// One row ties the word typed on the command line to the export it calls. The records value
// decides two things at once: which records LineRecords::Parts offers to the JSON, and with which
// signature Importer::Call calls the export. A wrong kind would therefore call the export with the
// wrong arguments.
struct Family {
  const char* name;
  const char* exportName;
  enum class Records { ArticleAndPlu, Unit, Department } records;
};

// The names must stay the same as the list in AddImportCommand's IsMember check. A name only here
// is refused at parsing, and a name only there falls through FamilyOf to the first row.
const Family kFamilies[] = {
    {"articles", "ART_INSERTPLU", Family::Records::ArticleAndPlu},
    {"articles-older", "ART_UPDATEPLU", Family::Records::ArticleAndPlu},
    {"barcodes", "ART_INSERTKK", Family::Records::ArticleAndPlu},
    {"units", "JED_INSERTUNIT", Family::Records::Unit},
    {"departments", "KAT_INSERTDEPT", Family::Records::Department},
};

const Family& FamilyOf(const std::string& name) {
  for (const Family& f : kFamilies)
    if (name == f.name) return f;
  // Reached only for a name outside the table, which the option's check already refuses; it gives
  // the function a valid reference to return.
  return kFamilies[0];
}

// The records of one line, zeroed, with their fields by name.
struct LineRecords {
  ART_PLU art{};
  ECR_PLU plu{};
  ECR_UNIT unit{};
  ECR_DEPT dept{};

  // The parts point into this object, so they are valid only while it lives and stays where it is.
  // A copy of the object needs its own call to Parts.
  std::vector<RecordPart> Parts(Family::Records kind) {
    switch (kind) {
      case Family::Records::ArticleAndPlu:
        return {{reinterpret_cast<char*>(&art), &exchange::ArtPluFields()},
                {reinterpret_cast<char*>(&plu), &exchange::EcrPluFields()}};
      case Family::Records::Unit: return {{reinterpret_cast<char*>(&unit), &exchange::EcrUnitFields()}};
      case Family::Records::Department: return {{reinterpret_cast<char*>(&dept), &exchange::EcrDeptFields()}};
    }
    return {};
  }
};

// The fields whose value the export changed, "NAME=value" joined by blanks.
std::string Written(const std::vector<RecordPart>& before, const std::vector<RecordPart>& after) {
  // Both lists must come from Parts with the same kind, since records and fields are matched by
  // position. Values are compared as FieldText writes them, so a byte change that leaves the text
  // the same is not told.
  std::string line;
  for (std::size_t p = 0; p < after.size(); ++p)
    for (const exchange::RecordField& f : *after[p].fields) {
      const std::string now = exchange::FieldText(after[p].bytes, f);
      if (now == exchange::FieldText(before[p].bytes, f)) continue;
      line += (line.empty() ? "" : " ") + std::string(f.name) + "=" + now;
    }
  return line.empty() ? "(nothing)" : line;
}

class Importer {
 public:
  Importer(const HostLibraries& libraries, tk::Session& session, const Family& family)
      : lib_(libraries), session_(session), family_(family) {}

  // False when a line was refused or answered 0.
  bool Run(std::istream& in) {
    // Departments need the price list's id before their first line. When CENA_GETID answers 0 the
    // import ends here with no line read.
    if (family_.records == Family::Records::Department && !PriceList()) return false;
    bool allWritten = true;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      // Line stands on the left of && so that it runs even after an earlier line failed; the other
      // way round, the first failure would stop the later lines from being written.
      allWritten = Line(number, text) && allWritten;
    }
    return allWritten;
  }

 private:
  // The cast trusts the type the caller names: nothing checks it against the export's real
  // signature. A missing export throws, and Import turns that into exit code 1.
  template <class F>
  F Export(const char* name) const {
    void* fn = lib_.Symbol(name);
    if (!fn) throw std::runtime_error(std::string("the libraries lack ") + name);
    return reinterpret_cast<F>(fn);
  }

  // CENA_GETID once: the price list every department is linked to.
  bool PriceList() {
    priceList_ = Export<int32_t (*)()>("CENA_GETID")();
    std::cout << "== CENA_GETID answered " << priceList_ << "\n";
    TellNewBoxes();
    return priceList_ != 0;
  }

  bool Line(int number, const std::string& text) {
    LineRecords records;
    std::vector<RecordPart> parts = records.Parts(family_.records);
    std::string error;
    if (!FillFromJson(text, parts, error)) {
      std::cout << "== line " << number << " refused: " << error << "\n";
      return false;
    }
    // Copied after the JSON is filled in and before the call, so that the comparison shows what
    // the export changed and not what the line supplied.
    LineRecords before = records;
    const int32_t answer = Call(records);
    std::cout << "== line " << number << ": " << family_.exportName << " answered " << answer << "\n";
    std::cout << "   wrote: " << Written(before.Parts(family_.records), parts) << "\n";
    TellNewBoxes();
    // Any answer but 0 counts as written, a negative one too.
    return answer != 0;
  }

  int32_t Call(LineRecords& r) const {
    switch (family_.records) {
      case Family::Records::ArticleAndPlu:
        return Export<int32_t (*)(ART_PLU*, ECR_PLU*)>(family_.exportName)(&r.art, &r.plu);
      case Family::Records::Unit: return Export<int32_t (*)(ECR_UNIT*)>(family_.exportName)(&r.unit);
      case Family::Records::Department:
        // The same price list id goes with every department of the run.
        return Export<int32_t (*)(ECR_DEPT*, uint32_t)>(family_.exportName)(&r.dept, static_cast<uint32_t>(priceList_));
    }
    return 0;
  }

  void TellNewBoxes() {
    // boxesTold_ is the index of the first box not yet told. If three were told and the session
    // now holds five, boxes 3 and 4, counted from 0, are printed and the index becomes 5.
    const std::vector<tk::BoxRecord> boxes = session_.Boxes();
    for (; boxesTold_ < boxes.size(); ++boxesTold_)
      std::cout << "   box " << boxes[boxesTold_].title << ": " << boxes[boxesTold_].text << "\n";
  }

  const HostLibraries& lib_;
  tk::Session& session_;
  const Family& family_;
  int32_t priceList_ = 0;
  std::size_t boxesTold_ = 0;
};

int Import(const HostContext& context, const ImportOptions& options) {
  std::ifstream file;
  if (options.file != "-") {
    file.open(options.file);
    if (!file) {
      std::cerr << "Cannot read " << options.file << "\n";
      return 1;
    }
  }
  // Declared outside the branch above, file stays open for as long as this reference is read.
  std::istream& in = options.file == "-" ? std::cin : file;
  LibraryRun run = options.globals;
  if (!ResolveRunDatabase(context, run, std::cerr)) return 2;
  return WithLibraries(run, std::cerr, [&](const HostLibraries& libraries, tk::Session& session) {
    try {
      // Exit code 0 needs every line accepted and answered with something other than 0; 2 is kept
      // for a database that could not be settled.
      return Importer(libraries, session, FamilyOf(options.family)).Run(in) ? 0 : 1;
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  });
}

}  // namespace

void AddImportCommand(CLI::App& app, HostContext& context) {
  CLI::App* import = app.add_subcommand(
      "import", "Write back a cash register's articles, barcodes, units or departments, a JSON object per line");
  // The parser keeps references to these fields, and the callback's copy of the pointer keeps them
  // alive until it runs. The demo ids are set before the options are added, so that
  // capture_default_str shows them in the help.
  auto o = std::make_shared<ImportOptions>();
  o->globals.company = static_cast<int32_t>(hostdb::demo::kCompanyId);
  o->globals.warehouse = static_cast<int32_t>(hostdb::demo::kWarehouseId);
  o->globals.user = static_cast<int32_t>(hostdb::demo::kUserId);
  import->add_option("FAMILY", o->family,
                     "articles (ART_INSERTPLU), articles-older (ART_UPDATEPLU), barcodes (ART_INSERTKK), units "
                     "(JED_INSERTUNIT) or departments (KAT_INSERTDEPT with CENA_GETID's list)")
      ->required()
      ->check(CLI::IsMember({"articles", "articles-older", "barcodes", "units", "departments"}));
  import->add_option("FILE", o->file, "A JSON object of the record's fields per line; - reads standard input")
      ->required();
  import->add_option("--company", o->globals.company, "GLO:ID_FIRMY")->capture_default_str();
  import->add_option("--warehouse", o->globals.warehouse, "GLO:ID_MAGAZYNU")->capture_default_str();
  import->add_option("--user", o->globals.user, "GLO:ID_UZYTKOWNIKA")->capture_default_str();
  import->footer("Example files of each family: host/examples/ in the source.");
  import->callback([&context, o] { context.exitCode = Import(context, *o); });
}

}  // namespace kv::host
