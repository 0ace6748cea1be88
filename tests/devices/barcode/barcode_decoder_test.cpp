// The decoder on a context of the test's own: sequences of scanned codes, each code with its
// answer, fields, the code written back and what the caller is to do, and the scan mode after
// the sequence.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devices/barcode/barcode_decoder.h"

namespace kv::scan {

// Runs a table of scan sequences through DecodeBarcode. For a row, the test builds a fresh context
// and state, applies the row's rule set and feeds the codes in turn with the same state object, so
// an early scan can change what a later one decodes to. Results are checked after each scan, the
// state once after the last. A second test takes several starting states and expects a command
// code to bring back the default one. PrintTo makes failed state comparisons readable; it stays
// outside the unnamed namespace, in kv::scan, so that GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const ScanModeState& s, std::ostream* os) {
  *os << "{WeightCodeWaiting " << s.WeightCodeWaiting << ", WaitingCode \"" << s.WaitingCode << "\", SelectMode "
      << s.SelectMode << ", PluWaiting " << s.PluWaiting << ", WaitingPlu " << s.WaitingPlu << "}";
}

namespace {

// Has to differ from the kScanMode values in the rows, since the runner derives the expected
// consume flag from a comparison with it.
constexpr int kNoConsume = -1;

// Stands in for the database and the current records with plain members, so a row decides what the
// decoder is told by assigning them.
class FakeContext : public DecodeContext {
 public:
  // Decoding is on with four PLU digits unless Configure changes it.
  DecodeConfig config{false, "4"};
  WeighedCodeDefs defs;
  // std::less<> lets find() take a string_view directly, without building a std::string for the
  // look-up.
  std::map<std::string, int32_t, std::less<>> articles{{"5901230000777", 77}, {"5901230000055", 5}};
  // Zero means no current position, and likewise no current article below. With 42 here and 9
  // there, the rows expect PLU 42.
  int32_t position = 0;
  int32_t article = 0;

  const DecodeConfig& Config() const override { return config; }
  const WeighedCodeDefs& Definitions() const override { return defs; }
  int32_t PluForBarcode(std::string_view code) override {
    auto it = articles.find(code);
    // 0 is the answer for an unknown code: 5901239999999 in select mode is therefore expected back
    // as an ordinary code of type 1.
    return it == articles.end() ? 0 : it->second;
  }
  int32_t PositionPlu() override { return position; }
  int32_t ArticlePlu() override { return article; }
};

// One scan and all that DecodeBarcode should return for it. Rows fill it by position, so the field
// order is part of the table: {"2300120012345", 1, 3, 12, 0, 12.34} means answer 1, type 3, PLU
// 12, quantity 0, amount 12.34. A new field belongs at the end, or the values shift.
struct Scan {
  std::string code;
  int32_t answer;
  // As the rows use it: 0 not decoded, 1 ordinary code, 2 weight, 3 price, 4 ordinary 8-digit
  // code, 5 consumed by the scan mode.
  uint32_t type;
  uint32_t plu = 0;
  // Digits 8-12 of a weight code are thousandths, so 00500 gives 0.5. A 15-digit code carries
  // whole units in its last two digits: 03 gives 3.
  double quantity = 0;
  // Digits 8-12 of a price code are hundredths: 01234 gives 12.34.
  double amount = 0;
  std::string written = "=";  // "=": the code as scanned
  int mode = kNoConsume;      // the scan-mode window's mode when the code was consumed
  // 0 when no key is to be fed; the rows expect 27 for Esc and 118 for F7.
  int key = 0;
};

enum class Rules { Fixed4, Fixed5, Definitions, Definitions29Five, NoDefinitionOf29, XWithoutDefinitions, Off };

struct Sequence {
  const char* name;
  Rules rules;
  std::vector<Scan> scans;
  // The default is the empty state, so a row that names none also checks that nothing is left
  // waiting. Rows that set position or article must write {} here first.
  ScanModeState after{};
  int32_t position = 0;
  int32_t article = 0;
};

// Takes the length before type and PLU digits, while the aggregate it fills ends with the length.
// The structure text after the prefix is the same for all definitions; the other fields tell them
// apart.
WeighedCodeDef Def(const char* prefix, uint32_t length, uint32_t type, uint32_t plu) {
  return {std::string(prefix) + "TTTTVWWWWWK", prefix, type, plu, length};
}

// Changes just what a rule set needs on top of FakeContext's defaults. With "X" the number of PLU
// digits comes from the definitions, and when there are none the rows expect the built-in rules.
void Configure(FakeContext& c, Rules rules) {
  // The order matters: prefix 29 must stay at index 4, because two rule sets below address it by
  // position. 27 and 28 differ only in their PLU digits, four against five.
  const WeighedCodeDefs company = {Def("27", 13, 2, 4), Def("28", 13, 2, 5), Def("23", 13, 3, 4),
                                   Def("25", 13, 0, 4), Def("29", 13, 2, 4), Def("98", 14, 2, 4)};
  switch (rules) {
    case Rules::Fixed4: c.config.pluDigits = "4"; break;
    case Rules::Fixed5: c.config.pluDigits = "5"; break;
    // The digit count stays at "4" but no longer counts: even the command 66666660 is expected
    // back with answer 1 and type 0.
    case Rules::Off: c.config.decodingOff = true; break;
    case Rules::XWithoutDefinitions: c.config.pluDigits = "X"; break;
    case Rules::Definitions:
      c.config.pluDigits = "X";
      c.defs = company;
      break;
    case Rules::Definitions29Five:
      c.config.pluDigits = "X";
      c.defs = company;
      // The definition of 29 decides how a 14-digit code is rebuilt. PLU 123 with weight 00500
      // becomes 2900123005000 with five PLU digits and 2901230005000 with four.
      c.defs[4].NID_PLU = 5;
      break;
    case Rules::NoDefinitionOf29:
      c.config.pluDigits = "X";
      c.defs = company;
      // Prefix 98 keeps its definition, but its codes have no 29 to be rebuilt on, so the row
      // expects type 0.
      c.defs.erase(c.defs.begin() + 4);
      break;
  }
}

// A weight that waits for its PLU keeps the whole scanned code beside the flag.
ScanModeState WeightWaiting(const char* code) { return {1, code, 0, 0, 0}; }
// A PLU that waits for its weight or price is kept as a number, with no code.
ScanModeState PluWaiting(int32_t plu) { return {0, "", 0, 1, plu}; }
// A weight code completed or ended: the code itself stays until a command resets.
ScanModeState WeightDone(const char* code) { return {0, code, 0, 0, 0}; }

// Codes by their digit groups: prefix, digits 3-6, digit 7, digits 8-12, check digit.
const Sequence kSequences[] = {
    {"weight code", Rules::Fixed4, {{"2701239005007", 1, 2, 123, 0.5}}},
    {"weight code, five PLU digits", Rules::Fixed5, {{"2701234005007", 1, 2, 1234, 0.5}}},
    {"weight code, four PLU digits ignore digit 7", Rules::Fixed4, {{"2701234005007", 1, 2, 123, 0.5}}},
    {"price code", Rules::Fixed4, {{"2300120012345", 1, 3, 12, 0, 12.34}}},
    {"prefix 25 is an ordinary code", Rules::Fixed4, {{"2501230005007", 1, 1}}},
    {"ordinary 8-digit code", Rules::Fixed4, {{"12345670", 1, 4}}},
    {"weight without PLU waits for the article",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting}, {"5901230000777", 1, 2, 77, 0.5}},
     WeightDone("2700000005003")},
    {"a PLU without weight waits for the weight",
     Rules::Fixed4,
     {{"2701230000002", 0, 5, 123, 0, 0, "=", kScanModePartWaiting}, {"2700000005003", 1, 2, 123, 0.5}}},
    {"select mode: the article's PLU goes to the next weight",
     Rules::Fixed4,
     {{"66666660", 0, 5, 0, 0, 0, "=", kScanModeSelect},
      {"5901230000777", 0, 5, 0, 0, 0, "=", kScanModePartWaiting},
      {"2700000005003", 1, 2, 77, 0.5}}},
    {"select mode: an article without PLU selects nothing",
     Rules::Fixed4,
     {{"66666660", 0, 5, 0, 0, 0, "=", kScanModeSelect}, {"5901239999999", 1, 1}}},
    {"Esc resets and is fed", Rules::Fixed4,
     {{"2701230000002", 0, 5, 123, 0, 0, "=", kScanModePartWaiting},
      {"99999995", 0, 5, 0, 0, 0, "=", kScanModeNormal, 27}}},
    {"F7 resets and is fed", Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting},
      {"77777775", 0, 5, 0, 0, 0, "=", kScanModeNormal, 118}}},
    {"back to normal", Rules::Fixed4,
     {{"66666660", 0, 5, 0, 0, 0, "=", kScanModeSelect}, {"88888880", 0, 5, 0, 0, 0, "=", kScanModeNormal}}},
    {"66666660 leaves a waiting weight code waiting",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting},
      {"66666660", 0, 5, 0, 0, 0, "=", kScanModeSelect}},
     {1, "2700000005003", 1, 0, 0}},
    {"15 digits: the article's code and a quantity",
     Rules::Fixed4,
     {{"590123000005503", 1, 2, 5, 3, 0, "5901230000055"}}},
    {"15 digits of no article", Rules::Fixed4, {{"123456789012345", 1, 0, 0, 45}}},
    {"an unknown 15-digit code ends a waiting weight",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting}, {"123456789012345", 1, 0, 0, 45}},
     WeightDone("2700000005003")},
    {"a 15-digit article code leaves a waiting weight waiting",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting},
      {"590123000005503", 1, 2, 5, 3, 0, "5901230000055"}},
     WeightWaiting("2700000005003")},
    {"a price code ends a waiting weight",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting}, {"2300120012345", 1, 3, 12, 0, 12.34}},
     WeightDone("2700000005003")},
    {"undecodable codes", Rules::Fixed4, {{"12-345", 1, 0}, {"ABC", 1, 0}, {"12.5", 1, 0}, {"", 0, 0}}},
    {"an undecodable code ends a waiting weight",
     Rules::Fixed4,
     {{"2700000005003", 0, 5, 0, 0.5, 0, "=", kScanModePartWaiting}, {"ABC", 1, 0}, {"5901230000777", 1, 1}},
     WeightDone("2700000005003")},
    {"decoding off", Rules::Off, {{"2701239005007", 1, 0}, {"66666660", 1, 0}, {"", 0, 0}}},
    {"normalised: blanks and 20 characters",
     Rules::Fixed4,
     {{"   2701239005007  ", 1, 2, 123, 0.5, 0, "2701239005007"},
      {"  123456789012345678901234", 1, 0, 0, 0, 0, "12345678901234567890"},
      {"   1234567890123456789 x", 1, 0, 0, 0, 0, "1234567890123456789"},
      {"    ", 0, 0, 0, 0, 0, ""}}},
    // The current position and article.
    {"weight without PLU takes the position's", Rules::Fixed4, {{"2700000005003", 1, 2, 42, 0.5}}, {}, 42},
    {"a waiting PLU goes before the position's",
     Rules::Fixed4,
     {{"2701230000002", 0, 5, 123, 0, 0, "=", kScanModePartWaiting}, {"2700000005003", 1, 2, 123, 0.5}},
     {},
     42},
    {"weight without PLU takes the article's", Rules::Fixed4, {{"2700000005003", 1, 2, 9, 0.5}}, {}, 0, 9},
    {"the article's PLU only without a position", Rules::Fixed4, {{"2700000005003", 1, 2, 42, 0.5}}, {}, 42, 9},
    {"price without PLU takes the position's", Rules::Fixed4, {{"2300000012345", 1, 3, 42, 0, 12.34}}, {}, 42},
    {"a PLU without price waits", Rules::Fixed4, {{"2300120000005", 0, 5, 12, 0, 0, "=", kScanModePartWaiting}},
     PluWaiting(12)},
    {"price code without PLU or price", Rules::Fixed4, {{"2300000000005", 1, 0}}},
    // By the company's definitions.
    {"by definitions: five PLU digits", Rules::Definitions, {{"2801234005007", 1, 2, 1234, 0.5}}},
    {"by definitions: four PLU digits", Rules::Definitions, {{"2701234005007", 1, 2, 123, 0.5}}},
    {"by definitions: no definition, an ordinary code", Rules::Definitions, {{"2001230005007", 1, 1}}},
    {"by definitions: TYP 3 and TYP 0 are prices",
     Rules::Definitions,
     {{"2300120012345", 1, 3, 12, 0, 12.34}, {"2500120012345", 1, 3, 12, 0, 12.34}}},
    {"by definitions: 14 digits become 13 of prefix 29",
     Rules::Definitions,
     {{"98012345005009", 1, 2, 123, 0.5, 0, "2901230005000"}}},
    {"by definitions: 14 digits, prefix 29 of five PLU digits",
     Rules::Definitions29Five,
     {{"98012345005009", 1, 2, 123, 0.5, 0, "2900123005000"}}},
    {"by definitions: 14 digits without a definition of 29",
     Rules::NoDefinitionOf29,
     {{"98012345005009", 1, 0}}},
    {"by definitions: 14 digits of a 13-digit prefix", Rules::Definitions, {{"27012345005009", 1, 0}}},
    {"X without definitions follows the built-in rules", Rules::XWithoutDefinitions,
     {{"2001230005007", 1, 2, 123, 0.5}}},
};

TEST(BarcodeDecoder, Sequences) {
  for (const Sequence& seq : kSequences) {
    SCOPED_TRACE(seq.name);
    FakeContext context;
    Configure(context, seq.rules);
    context.position = seq.position;
    context.article = seq.article;
    // Shared by all scans of the row, which is what links them: 2700000005003 answers 0 and leaves
    // its weight waiting, then 5901230000777 finds PLU 77 and answers 1 with quantity 0.5.
    ScanModeState state;
    for (const Scan& s : seq.scans) {
      SCOPED_TRACE("code \"" + s.code + "\"");
      const DecodeResult r = DecodeBarcode(state, context, s.code);
      EXPECT_EQ(r.answer, s.answer);
      EXPECT_EQ(r.info.NTYPE, s.type);
      EXPECT_EQ(r.info.NPLU, s.plu);
      EXPECT_DOUBLE_EQ(r.info.NQUANTITY, s.quantity);
      EXPECT_DOUBLE_EQ(r.info.NAMOUNT, s.amount);
      // The code comes back changed when blanks are trimmed, when it is cut to 20 characters, or
      // when a 15-digit code is reduced to its article: 590123000005503 returns as 5901230000055.
      EXPECT_EQ(r.code, s.written == "=" ? s.code : s.written);
      EXPECT_EQ(r.consume, s.mode != kNoConsume);
      // For a code that is not consumed the mode is not compared, so its value is left open.
      if (s.mode != kNoConsume) {
        EXPECT_EQ(r.mode, s.mode);
      }
      EXPECT_EQ(r.key, s.key);
    }
    EXPECT_EQ(state, seq.after);
  }
}

TEST(BarcodeDecoder, ACommandResetsFromEveryState) {
  // The last state has all flags set at once, a mix the sequences above do not end in, so a reset
  // that forgets one field shows.
  const ScanModeState states[] = {WeightWaiting("2700000005003"), PluWaiting(12), {0, "", 1, 0, 0},
                                  {1, "2700000005003", 1, 1, 7}};
  for (const char* command : {"88888880", "77777775", "99999995"})
    for (const ScanModeState& from : states) {
      FakeContext context;
      ScanModeState state = from;
      // The result is ignored here; the sequences check what the commands return.
      DecodeBarcode(state, context, command);
      EXPECT_EQ(state, ScanModeState{}) << command;
    }
}

}  // namespace
}  // namespace kv::scan
