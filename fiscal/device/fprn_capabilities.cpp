/*
 * Turns a printer type id into one record of what that type takes. FPrnCapabilitiesOf asks a small
 * rule table for each question, and the tables share one lookup, Decide, which goes through the
 * named types of all rows before it looks at a family. Nothing is cached or shared, so each call
 * works the answer out again from the type alone.
 */
#include "fiscal/device/fprn_capabilities.h"

#include <initializer_list>

#include "fiscal/device/fprn_codes.h"

namespace kv {
namespace {

// Type ids and closed ranges of them.
struct TypeRange {
  int32_t first;
  int32_t last;
  // Not explicit, so a list can mix single ids with ranges. Mind the braces: {219, 239} as a whole
  // list names two types, while a pair nested in a list, such as {226, 235}, is a range of ten.
  constexpr TypeRange(int32_t one) : first(one), last(one) {}
  constexpr TypeRange(int32_t from, int32_t to) : first(from), last(to) {}
};

// One row of a capability: the types that have the value by name, the families whose members
// have it.
template <class Value>
struct Rule {
  // An initializer_list does not own its elements and copying a Rule does not copy them, so rows
  // are good only for the Decide call they are written in.
  std::initializer_list<TypeRange> types;
  std::initializer_list<int32_t> families;
  Value value;
};

bool Listed(uint32_t type, std::initializer_list<TypeRange> list) {
  const auto id = static_cast<int32_t>(type);
  for (const TypeRange& r : list)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

bool InFamily(uint32_t type, std::initializer_list<int32_t> families) {
  for (int32_t family : families)
    if (FPrnFamilyHas(family, static_cast<int32_t>(type))) return true;
  return false;
}

// A type named in a row takes its value; only a type named in none is decided by family.
template <class Value>
Value Decide(uint32_t type, std::initializer_list<Rule<Value>> rules, Value otherwise) {
  // The first row that names the type wins, so row order matters for a type named twice.
  for (const Rule<Value>& r : rules)
    if (Listed(type, r.types)) return r.value;
  // Starts only after no row has named the type; a type in two families takes the earlier row.
  for (const Rule<Value>& r : rules)
    if (InFamily(type, r.families)) return r.value;
  return otherwise;
}

bool Has(uint32_t type, std::initializer_list<TypeRange> types, std::initializer_list<int32_t> families = {}) {
  return Decide<bool>(type, {{types, families, true}}, false);
}

// sentType 0: the printer's own type.
FPrnConnectionRule Connection(uint32_t type) {
  // sentType 0 stands for "own type" and is replaced before the rule is returned.
  constexpr FPrnConnectionRule kAsIs{true, 0, 0};
  auto asFamily = [](uint32_t family) { return FPrnConnectionRule{true, family, 0}; };
  // Type 205 is sent as 205 at 4800. Type 212 is named with an empty value, so it is refused and
  // no family row can take it up. An unnamed member of family 243 is sent as 243, unless it also
  // belongs to family 240 or 253, whose row comes first.
  FPrnConnectionRule rule = Decide<FPrnConnectionRule>(
      type,
      {
          {{{200, 204}, {206, 209}, {213, 216}, {219, 223}, 226, 227, {229, 235}, {237, 245}, 252, 253, {257, 265}},
           {240, 253},
           kAsIs},
          {{205, 210, 211, 217, 225}, {}, {true, 0, 4800}},
          {{236}, {}, {true, 0, 9600}},
          {{212}, {}, {}},
          {{}, {243}, asFamily(243)},
          {{}, {238}, asFamily(238)},
          {{}, {206}, asFamily(206)},
          {{}, {219}, asFamily(219)},
          {{}, {232}, asFamily(232)},
      },
      {});
  if (rule.supported && rule.sentType == 0) rule.sentType = type;
  return rule;
}

// The Configured row equals the fallback but is not idle: naming a type there keeps family 238
// from giving it three lines.
FPrnHeaderRule Header(uint32_t type) {
  return Decide<FPrnHeaderRule>(
      type,
      {
          {{222, 227, 235, 241}, {}, FPrnHeaderRule::NoLines},
          {{200, 201, 202, 206, 207, 208, 209, 213, 214, 215, 216, 220, 221, 223, 226, 229, 230, 233, 234, 238, 257,
            258},
           {238},
           FPrnHeaderRule::ThreeLines},
          {{219, 239}, {}, FPrnHeaderRule::ThreeLinesNoFirst},
          {{203, 204, 205, 210, 211, 217, 225, 231, 232, 236, 237, 240, 242, 243, 262}, {}, FPrnHeaderRule::Configured},
      },
      FPrnHeaderRule::Configured);
}

struct Footers {
  FPrnFooterRule wholeBill;
  FPrnFooterRule endBill;
};

Footers Footer(uint32_t type) {
  using F = FPrnFooterRule;
  return Decide<Footers>(
      type,
      {
          {{230}, {}, {F::ThreeLines, F::SystemNumber}},  // the end of a bill carries the number
          {{221, 222, 226, 227, 229, 233, 234, 235, 238, 241, 242, 243, 257, 258, 262},
           {243, 238, 253},
           {F::ThreeLines, F::ThreeLines}},
          {{200, 201, 202, 206, 207, 208, 209, 213, 214, 215, 216, 219, 220, 223, 239},
           {},
           {F::SystemNumber, F::SystemNumber}},
          {{203, 204, 231, 240, 259, 260}, {}, {F::PaymentLines, F::PaymentLines}},
      },
      {F::Configured, F::Configured});
}

}  // namespace

FPrnCapabilities FPrnCapabilitiesOf(uint32_t type) {
  FPrnCapabilities c;
  c.connection = Connection(type);
  c.networkPort = Has(type, {263, 264});
  c.header = Header(type);
  const Footers footers = Footer(type);
  c.wholeBillFooter = footers.wholeBill;
  c.endBillFooter = footers.endBill;
  c.hashSystemNumber = Has(type, {219, 239});
  c.systemNumberBarcode = Has(type, {259, 260});
  c.transferPayment = Has(type, {203, 204, 222, 223, {226, 235}, 237, 238, {240, 253}, 255, {257, 265}});
  c.buyerLines = Has(type, {262, 204, 203}, {253, 243, 240});
  c.invoices = Has(type, {232, 237, 242, 243, 260, 262}, {253, 243, 232});
  // The one negated rule: a type found in no list, even a refused one, gets true here.
  c.invoiceFooterBuyer = !Has(type, {262}, {253});
  c.dropsItemDiscount = Has(type, {262, 259, 260}, {253, 243});
  // A view of a string literal stays valid in copies of the record; a view of a locally built
  // string would not.
  c.fixedIdentifier = Has(type, {225}) ? "domyślny kod kreskowy" : "";
  return c;
}

}  // namespace kv
