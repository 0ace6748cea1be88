// Each library shows exactly its interface: the dynamic symbols it defines are its C exports
// and, for libkvscan.so, the C++ pieces kvfprn shares; nothing else of the code. The lists are
// the libraries' version scripts (devices/kvscan.map, fiscal/kvfprn.map) written again.
#include <cxxabi.h>
#include <elf.h>
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The demangled name of a symbol; a C name stays as it is.
std::string Demangled(const std::string& name) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the pointer releases it with free and not
  // with delete. For a name that is not a mangled one it reports a non-zero status, and the name
  // is then returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

// The symbols a 64-bit ELF shared object defines in its dynamic symbol table and lets others
// bind to (global, weak or unique; default or protected visibility), demangled.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file that cannot be opened gives an empty image, and like a short or non-ELF file it yields
  // an empty set. The test turns that into a failure before it compares anything.
  if (image.size() < sizeof(Elf64_Ehdr) || image.compare(0, SELFMAG, ELFMAG) != 0) return names;
  Elf64_Ehdr header;
  // The structures are copied out of the image because a character buffer gives no promise of the
  // alignment they need.
  std::memcpy(&header, image.data(), sizeof header);
  if (header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, sh_link is the index of the string table that holds its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Entry 0 of an ELF symbol table is a reserved empty symbol, so counting starts at 1.
    for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + symbols.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      const int visibility = ELF64_ST_VISIBILITY(sym.st_other);
      // An undefined section index marks a symbol the library imports, and section symbols are no
      // interface either.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) == STT_SECTION) continue;
      // Unique binding is what GNU toolchains give to some C++ data, such as static members of
      // templates. Leaving it out would let such symbols slip past the comparison.
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      // Hidden and internal symbols cannot be bound to from another library, so they do not count
      // as exported.
      if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
      // st_name is an offset into the string table, where each name ends with a zero byte.
      // Different symbols can demangle to the same text, as the complete and base variants of a
      // constructor do, and the set keeps that text once.
      names.insert(Demangled(image.c_str() + strings.sh_offset + sym.st_name));
    }
  }
  return names;
}

// What one library may show. The two lists are checked differently: an entry of names must equal a
// symbol, while an entry of patterns must match at least one and may match many.
struct ExportList {
  const char* name;
  const char* library;
  std::vector<std::string> names;     // C exports, exactly
  std::vector<std::string> patterns;  // shared C++ pieces, as shell patterns on demangled names
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it the structure would be shown as raw bytes.
void PrintTo(const ExportList& list, std::ostream* out) { *out << list.name; }

// Paths come from macros set by the build. Patterns work on demangled text, where a function
// carries its parameter list, hence the trailing star in names such as kv::ToReal*. Type
// information and vtables need entries of their own, because their text begins with "typeinfo for"
// or "vtable for" and so does not match the class pattern. The empty pattern list of kvfprn means
// that a single C++ symbol shown by it fails the test.
const ExportList kLists[] = {
    {"kvscan", KV_LIBKVSCAN_PATH,
     {"KVSCAN:INIT", "KVSCAN:KILL", "GETDEFAULTDEVICE", "SWITCHONDEVICE", "SWITCHOFFDEVICE", "ECRBRWOPEN",
      "ECRBRWCLOSE", "ISECRBRWOPEN", "ECRBRWMSG", "ECR_GETDESCTYPE", "COMPORT_BRW", "SCALEELOADSETUP", "ISSCALEERUN",
      "SCALEESETUP", "SCANERLOADSETUP", "ISSCANERRUN", "SCANERSETUP", "SETBARCODE", "XSETBARCODE", "GETBARCODE",
      "SETTHREADBARCODE", "GETTHREADBARCODE", "ONSCANERINIT", "ONSCANERSETUP", "ONSCANEREVENT", "ONSCANERCLOSE",
      "GETBARCODEINFO", "KONFKODKRESKOWYWAGOWY_BRW", "ART_SELECTMARK", "ART_SELECTALL", "ART_SELECTPLU", "ART_GETITEM", "ART_FINDNAME", "ART_FINDPLU",
      "ART_FINDBARCODE", "ART_SELECTID", "ART_GETID", "ART_CLOSE", "ART_COUNT", "ART_RECORDS", "ART_DELETEMARK",
      "ART_CZYCENAWALUTOWA", "ART_GETVAT", "ART_GETBRUTTO", "ART_GETUNIT", "ART_GETDEPT", "KK_SELECTMARK",
      "KK_GETITEM", "KK_CLOSE", "KAT_SELECTALL", "KAT_SELECTDEPT", "KAT_GETITEM", "JED_SELECTALL",
      "JED_GETITEM", "XART_SELECTMARK", "XART_SELECTFROMKART", "XART_SELECTFROMORDER", "XART_SELECTFROMDOCM",
      "XART_SELECTFROMDOCH", "XART_SELECTFROMDOCH2", "XART_SELECTFROMPROD", "XART_GETITEM", "XART_FINDBARCODE",
      "XART_MARKFROMDOCH", "ART_INSERTPLU", "ART_UPDATEPLU", "ART_INSERTKK", "JED_INSERTUNIT", "KAT_INSERTDEPT", "CENA_GETID", "VAT_GETDESC", "ART_GETMODIFIDDATE", "ART_MARKNEWMODIFID", "ART_MARKLASTMODIFID",
      "KONT_SELECTFROMKART", "KONT_SELECTFROMORDER", "KONT_SELECTFROMDOCM", "KONT_SELECTFROMDOCH", "KONT_GETITEM", "DCOLL_SELECTMARK", "DCOLL_SELECTFROMKART", "XXDCOLL_SELECTFROMKART", "DCOLL_SELECTFROMORDER", "DCOLL_SELECTFROMDOCM", "DCOLL_SELECTFROMDOCH", "DCOLL_SELECTFROMPROD", "XDCOLL_GETITEM", "DCOLL_GETITEM", "DCOLL_GETARTID", "DCOLL_ISART"},
     {"kv::scan::WindowBase::*", "typeinfo for kv::scan::WindowBase", "typeinfo name for kv::scan::WindowBase",
      "vtable for kv::scan::WindowBase", "kv::scan::KeyNavigationClass::*",
      "typeinfo for kv::scan::KeyNavigationClass", "typeinfo name for kv::scan::KeyNavigationClass",
      "vtable for kv::scan::KeyNavigationClass", "kv::scan::FieldHighlightClass::*",
      "typeinfo for kv::scan::FieldHighlightClass", "typeinfo name for kv::scan::FieldHighlightClass",
      "vtable for kv::scan::FieldHighlightClass", "kv::NextVaxRow()", "kv::LocalComputerName*", "kv::SelectionRow::*", "kv::ToUlong*",
      "kv::ToReal*", "kv::scan::LibraryObjects::*", "kv::scan::ThreadErrorStatus::*",
      "kv::scan::DeviceConnectionText*", "kv::scan::DeviceConnectionOfRow*", "kv::scan::AtThreadEnd*", "kv::EcrIniInsert*", "kv::EcrIniUpdate*"}},
    {"kvfprn", KV_LIBKVFPRN_PATH, {"KVFPRN:INIT", "KVFPRN:KILL", "XPRINTFISCALBILL", "XPRINTFISCALPAYBACK", "AUTHORIZATIONCELTO",
      "OPENDRAWER", "ISDEFAULTFPRN", "TELZORSETHWND", "PRINTFISCALBILL", "XPOS_PRINTITEM", "XPOS_ENDBILL",
      "XPOS_CANCELBILL", "FPRNFROMDOCH", "ISINVOICEFPRN", "XPRINTFISCALINVOICE", "FPRNSETUP", "FPRNUSERMODE"}, {}},
};

// The pattern has to cover the whole name. Without FNM_PATHNAME a star matches any characters,
// including colons, spaces and parentheses, and FNM_NOESCAPE makes a backslash an ordinary
// character.
bool Matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
}

class ExportsTest : public ::testing::TestWithParam<ExportList> {};

// Checks both directions. The first two loops find entries of the list that the library lacks, and
// the last finds symbols that the list lacks. Either one alone would miss half of the differences,
// so a new export must be added to the list as well as to the version script.
TEST_P(ExportsTest, TheLibraryDefinesExactlyItsList) {
  const ExportList& list = GetParam();
  const std::set<std::string> symbols = DefinedDynamicSymbols(list.library);
  // Stops here, since with no symbols every entry would be reported as missing and hide the real
  // cause, such as a wrong path.
  ASSERT_FALSE(symbols.empty()) << list.library << " has no dynamic symbols";

  for (const std::string& name : list.names) EXPECT_TRUE(symbols.count(name)) << "not exported: " << name;
  for (const std::string& pattern : list.patterns) {
    bool seen = false;
    for (const std::string& symbol : symbols) seen = seen || Matches(pattern, symbol);
    EXPECT_TRUE(seen) << "nothing exported for " << pattern;
  }
  // A symbol passes if it equals one of the names or matches one of the patterns.
  for (const std::string& symbol : symbols) {
    bool listed = std::find(list.names.begin(), list.names.end(), symbol) != list.names.end();
    for (const std::string& pattern : list.patterns) listed = listed || Matches(pattern, symbol);
    EXPECT_TRUE(listed) << "exported but not in the list: " << symbol;
  }
}

// The suffix function names each case after its library, so a failure reads as .../kvscan or
// .../kvfprn and not as a number.
INSTANTIATE_TEST_SUITE_P(Libraries, ExportsTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ExportList>& info) { return std::string(info.param.name); });

}  // namespace
