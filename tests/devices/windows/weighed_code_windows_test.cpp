// The weighted-barcode definitions list and form on the demo company's database, run by
// scripts: what each action stores, what the decoder sees at once, refused and failed changes,
// and decoding on one thread while another changes the definitions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/barcode/weighed_codes.h"
#include "devices/kvscan.h"
#include "devices/windows/weighed_code_upd.h"
#include "tests/devices/barcode/scan_fixture.h"

namespace kv {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Copies the code into a zeroed 32-byte buffer and hands the decoder the whole buffer, so a
// 13-digit code is followed by zero bytes. The memcpy has no length check: a code must stay under
// 32 characters to keep its terminator.
BARCODE_INFO Decode(const std::string& code) {
  char buffer[32] = {};
  std::memcpy(buffer, code.data(), code.size());
  BARCODE_INFO info{};
  GETBARCODEINFO(buffer, sizeof buffer, &info);
  return info;
}

TEST(WeighedCodeForm, StructuresAndWhatIsDerivedFromThem) {
  struct Case {
    int64_t prefix;
    const char* mask;
    const char* structure;
    uint32_t type, plu;
  };
  // The type follows the letter after the article digits, W giving 2 and C giving 3, and the PLU
  // length is the number of Ts. The last row covers a one-digit prefix: 5 must come out as 05, or
  // the structure would be 12 characters long instead of 13.
  const Case cases[] = {{27, "TTTTVWWWWWK", "27TTTTVWWWWWK", 2, 4},
                        {28, "TTTTTWWWWWK", "28TTTTTWWWWWK", 2, 5},
                        {23, "TTTTVCCCCCK", "23TTTTVCCCCCK", 3, 4},
                        {21, "TTTTTCCCCCK", "21TTTTTCCCCCK", 3, 5},
                        {5, "TTTTVWWWWWK", "05TTTTVWWWWWK", 2, 4}};
  for (const Case& c : cases) {
    const std::string structure = scan::WeighedCodeStructure(c.prefix, c.mask);
    EXPECT_EQ(structure, c.structure);
    const scan::WeighedCodeDef d = scan::DeriveWeighedCodeDef(structure);
    // Takes the first two characters of the expected structure, so the prefix stays text and keeps
    // its leading zero.
    EXPECT_EQ(d.CPREFIX, std::string(c.structure, 2));
    EXPECT_EQ(d.NLEN, 13u);
    EXPECT_EQ(d.NTYPE, c.type) << c.structure;
    EXPECT_EQ(d.NID_PLU, c.plu) << c.structure;
  }
}

class WeighedCodeWindows : public testing::ScanDbTest {
 protected:
  void SetUp() override {
    ScanDbTest::SetUp();
    SetParameter("KodWIloscZnakowPLU", "X");
  }
  Table Definitions() {
    // Inactive rows are read too, and the ordering lets whole tables be compared with ==.
    return Rows("select PREFIKS, DLUGOSC, TYP, N_PLU, STRUKTURA, AKTYWNY from KOD_KRESKOWY_WAGOWY order by PREFIKS");
  }
  // Runs the list with the script and answers what it showed.
  std::string RunBrowse(const std::string& script) {
    std::string shown;
    // The callback holds a reference to a local string, so it has to be taken off the session
    // before this method returns.
    session.SetTranscript([&](const std::string& t) { shown += t; });
    session.Add(std::string_view(script));
    KONFKODKRESKOWYWAGOWY_BRW();
    session.SetTranscript(nullptr);
    // Steps left over in the script mean the windows took another path than the script expects;
    // the transcript is printed to show where.
    EXPECT_TRUE(session.ScriptDone()) << shown;
    return shown;
  }
};

// Openings of script steps, joined with the actions that follow. They are plain char pointers, so
// a concatenation has to start from a std::string.
constexpr const char* kList = "window KonfKodKreskowyWagowy_Brw";
constexpr const char* kForm = "window KonfKodKreskowyWagowy_Upd";

TEST_F(WeighedCodeWindows, EachChangeIsStoredAndSeenByTheDecoderAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::string script;
    Table rows;
    std::string code;  // decoded afterwards
    uint32_t type, plu;
  };
  // The codes are read through the stored structure. With 27TTTTVWWWWWK, 2701234005007 has 0123
  // under the Ts, hence PLU 123; with 28TTTTTCCCCCK, 2801234012345 has 01234 there, hence 1234.
  // Type 1 with PLU 0 is the answer for a prefix that has no definition.
  const Case cases[] = {
      {"adding with the defaults",
       {"delete from KOD_KRESKOWY_WAGOWY"},
       std::string(kList) + " | press Ins\n" + kForm + " | press F10\n" + kList + " | press Esc",
       {{"27", "13", "2", "4", "27TTTTVWWWWWK", "1"}},
       "2701234005007", 2, 123},
      {"adding 28 as a price of five PLU digits",
       {"delete from KOD_KRESKOWY_WAGOWY"},
       std::string(kList) + " | button Dodaj\n" + kForm +
           " | type PREFIKS \"28\" | choose MASKA \"TTTTTCCCCCK\" | button Zapisz\n" + kList + " | button Zamknij",
       {{"28", "13", "3", "5", "28TTTTTCCCCCK", "1"}},
       "2801234012345", 3, 1234},
      {"a prefix typed as 5 is stored as 05",
       {"delete from KOD_KRESKOWY_WAGOWY"},
       std::string(kList) + " | press Ins\n" + kForm + " | type PREFIKS \"5\" | press F10\n" + kList + " | press Esc",
       {{"05", "13", "2", "4", "05TTTTVWWWWWK", "1"}},
       "0501234005007", 2, 123},
      {"changing keeps the prefix and rewrites the rest",
       {"delete from KOD_KRESKOWY_WAGOWY where PREFIKS <> '27'"},
       std::string(kList) + " | button Popraw\n" + kForm + " | choose MASKA 4 | press F10\n" + kList + " | press Esc",
       {{"27", "13", "3", "5", "27TTTTTCCCCCK", "1"}},
       "2701234012345", 3, 1234},
      {"deleting asks first",
       {"delete from KOD_KRESKOWY_WAGOWY where PREFIKS not in ('27', '28')"},
       std::string(kList) + " | press Del\nbox \"Korvel:Pytanie\" | answer Tak\n" + kList + " | press Esc",
       {{"28", "13", "2", "5", "28TTTTTWWWWWK", "1"}},
       "2701234005007", 1, 0},
      {"deleting answered Nie changes nothing",
       {"delete from KOD_KRESKOWY_WAGOWY where PREFIKS <> '27'"},
       std::string(kList) + " | press Del\nbox \"Korvel:Pytanie\" | answer Nie\n" + kList + " | press Esc",
       {{"27", "13", "2", "4", "27TTTTVWWWWWK", "1"}},
       "2701234005007", 2, 123},
      {"a cancelled form changes nothing",
       {"delete from KOD_KRESKOWY_WAGOWY where PREFIKS <> '27'"},
       std::string(kList) + " | press Ins\n" + kForm + " | type PREFIKS \"21\" | press Esc\n" + kList +
           " | press Enter | press Esc",
       {{"27", "13", "2", "4", "27TTTTVWWWWWK", "1"}},
       "2101234012345", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is already set up when the body starts, so each case first tears it down and
    // then builds it anew, keeping one case's rows out of the next. The last SetUp is paired with
    // the TearDown that the framework runs itself.
    TearDown();
    SetUp();
    for (const std::string& s : c.statements) Exec(s);
    RunBrowse(c.script);
    EXPECT_EQ(Definitions(), c.rows);
    // Only the decoding is recorded, not the select made by Definitions above. A statement naming
    // the table would mean the decoder had to reload; it must already know the change from memory.
    const std::vector<std::string> sent = Sent([&] {
      const BARCODE_INFO info = Decode(c.code);
      EXPECT_EQ(info.NTYPE, c.type) << c.code;
      EXPECT_EQ(info.NPLU, c.plu) << c.code;
    });
    for (const std::string& s : sent) EXPECT_EQ(s.find("KOD_KRESKOWY_WAGOWY"), std::string::npos) << "reloaded: " << s;
  }
}

TEST_F(WeighedCodeWindows, AnExistingPrefixIsRefusedWithoutAStatement) {
  const Table before = Definitions();
  const std::vector<std::string> sent = Sent([&] {
    // The form offers 27 by default and the list already holds it, so F10 alone provokes the
    // refusal. After the box the script continues in the list, so the form has to close.
    RunBrowse(std::string(kList) + " | press Ins\n" + kForm + " | press F10\nbox \"Korvel: Ostrzeżenie\" | answer OK\n" +
              kList + " | press Esc");
  });
  for (const std::string& s : sent) EXPECT_EQ(s.find("insert"), std::string::npos) << s;
  // Must stop the test on failure, because the next line indexes the first box.
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_EQ(session.Boxes()[0].text, "Pozycja z takim prefiksem już występuje na liście");
  EXPECT_EQ(Definitions(), before);
}

TEST_F(WeighedCodeWindows, TheStatementsAsSent) {
  Exec("delete from KOD_KRESKOWY_WAGOWY where PREFIKS <> '27'");
  const std::vector<std::string> sent = Sent([&] {
    // MASKA is chosen by position here: 2 is TTTTTWWWWWK and 3 is TTTTVCCCCCK. No step selects a
    // row, so the change and the deletion reach 28 only if the list leaves the row just added
    // selected.
    RunBrowse(std::string(kList) + " | press Ins\n" + kForm + " | type PREFIKS \"28\" | choose MASKA 2 | press F10\n" +
              kList + " | button Popraw\n" + kForm + " | choose MASKA 3 | press F10\n" + kList +
              " | press Del\nbox \"Korvel:Pytanie\" | answer Tak\n" + kList + " | press Esc");
  });
  std::vector<std::string> changes;
  // Keeps the statements that begin with a changing verb, since rfind with position 0 is a
  // starts-with test; the reads made by the windows drop out.
  for (const std::string& s : sent)
    if (s.rfind("insert", 0) == 0 || s.rfind("update", 0) == 0 || s.rfind("delete", 0) == 0) changes.push_back(s);
  // Compared character by character, padding blanks included. The update names the prefix only in
  // its where clause, because a change never rewrites it.
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "insert into KOD_KRESKOWY_WAGOWY values ( '28',13,2,5,'28TTTTTWWWWWK',1, 1)",
                         "update KOD_KRESKOWY_WAGOWY set DLUGOSC   = 13, TYP       = 3, N_PLU     = 4, STRUKTURA = "
                         "'28TTTTVCCCCCK' where ID_FIRMY = 1 AND PREFIKS = '28'",
                         "delete KOD_KRESKOWY_WAGOWY where ID_FIRMY = 1 AND PREFIKS = '28'",
                     }));
}

TEST_F(WeighedCodeWindows, DeletingTheLastDisablesChangeAndDelete) {
  Exec("delete from KOD_KRESKOWY_WAGOWY where PREFIKS <> '27'");
  const std::string shown = RunBrowse(std::string(kList) + " | press Del\nbox \"Korvel:Pytanie\" | answer Tak\n" +
                                      kList + " | press Esc");
  // The transcript shows the list more than once, so the search runs from the end: only the last
  // picture shows the state after the deletion.
  const std::size_t last = shown.rfind("window \"Kod kreskowy wagowy\"");
  ASSERT_NE(last, std::string::npos) << shown;
  const std::string end = shown.substr(last);
  for (const char* button : {"Popraw", "Usuń"}) {
    const std::size_t at = end.find(std::string("button \"") + button);
    ASSERT_NE(at, std::string::npos) << end;
    // Cuts out the button's own line, so that another control's "disabled" cannot satisfy the
    // check.
    const std::string line = end.substr(at, end.find('\n', at) - at);
    EXPECT_NE(line.find("disabled"), std::string::npos) << line;
  }
}

TEST_F(WeighedCodeWindows, AFailedInsertShowsTheWarningAndChangesNothing) {
  // An inactive row holds the prefix: the list does not show it, the database refuses it.
  Exec("delete from KOD_KRESKOWY_WAGOWY where PREFIKS = '26'");
  Exec("insert into KOD_KRESKOWY_WAGOWY (PREFIKS, DLUGOSC, TYP, N_PLU, STRUKTURA, AKTYWNY, ID_FIRMY) values "
       "('26', 13, 2, 4, '26TTTTVWWWWWK', 0, 1)");
  const Table before = Definitions();
  RunBrowse(std::string(kList) + " | press Ins\n" + kForm + " | type PREFIKS \"26\" | press F10\n" +
            "box \"Korvel: Ostrzeżenie\" | answer OK\n" + kList + " | press Esc");
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_EQ(session.Boxes()[0].title, "Korvel: Ostrzeżenie");
  EXPECT_EQ(Definitions(), before);
  // The refused definition must not stay in the shared queue either, or the decoder would read 26
  // as a weight code that the database never accepted.
  for (const scan::WeighedCodeDef& d : *scan::WeighedCodeQueue()) EXPECT_NE(d.CPREFIX, "26");
  EXPECT_EQ(Decode("2601234005007").NTYPE, 1u) << "the decoder knows no 26";
}

TEST_F(WeighedCodeWindows, DecodingGoesOnWhileAnotherThreadChangesTheDefinitions) {
  Exec("delete from KOD_KRESKOWY_WAGOWY where PREFIKS = '21'");
  std::string script;
  constexpr int kRounds = 8;
  // Each round opens the list once, adds 21 and deletes it again. Home has to land on 21: if the
  // row survived, the next round's insert would be refused as a duplicate and the script would no
  // longer fit.
  for (int i = 0; i < kRounds; ++i)
    script += std::string(kList) + " | press Ins\n" + kForm + " | type PREFIKS \"21\" | press F10\n" + kList +
              " | press Home | press Del\nbox \"Korvel:Pytanie\" | answer Tak\n" + kList + " | press Esc\n";
  session.Add(std::string_view(script));
  std::atomic<bool> done{false};
  // Counted here and checked after the join, so the decoding loop itself makes no assertions.
  std::atomic<int> odd{0};
  const std::string db = DatabasePath();
  std::thread decoder([&] {
    while (!done.load()) {
      const BARCODE_INFO info = Decode("2101234005007");
      // Only two answers are valid, 21 defined (type 2, PLU 0123 = 123) or not defined (type 1,
      // PLU 0). A mixture such as type 2 with PLU 0 would show a half-made change.
      const bool weight = info.NTYPE == 2 && info.NPLU == 123;
      const bool ordinary = info.NTYPE == 1 && info.NPLU == 0;
      if (!weight && !ordinary) ++odd;
    }
    // Called on the decoder thread itself, as its last act before it ends.
    CloseThreadConnection();
  });
  for (int i = 0; i < kRounds; ++i) KONFKODKRESKOWYWAGOWY_BRW();
  // The flag has to be set before the join, or the loop would never end. Nothing between starting
  // the thread and joining it may leave the test early, because destroying a joinable std::thread
  // terminates the program.
  done = true;
  decoder.join();
  EXPECT_EQ(odd.load(), 0);
  EXPECT_TRUE(session.ScriptDone());
}

}  // namespace
}  // namespace kv
