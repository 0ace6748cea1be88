// The table of printer capabilities against the type checks it replaced, over every type id.
// The checks below are kept as they stood in the device object and the receipt, as the
// reference: a row of the table that differs from them is a changed behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "fiscal/device/fprn_capabilities.h"
#include "fiscal/device/fprn_codes.h"

namespace kv {
namespace {

// A range of type ids with both ends included. The one-argument constructor is deliberately not
// explicit, so that a list can mix single ids with pairs, as in {{200, 204}, 226}.
struct TypeRange {
  int32_t first;
  int32_t last;
  constexpr TypeRange(int32_t one) : first(one), last(one) {}
  constexpr TypeRange(int32_t from, int32_t to) : first(from), last(to) {}
};

// The id is compared as a signed number. An id such as 0xFFFFFF38 becomes -200 and so lies below
// every range listed here.
bool InList(uint32_t type, std::initializer_list<TypeRange> list) {
  for (const TypeRange& r : list)
    if (static_cast<int32_t>(type) >= r.first && static_cast<int32_t>(type) <= r.last) return true;
  return false;
}

// True if the type belongs to at least one of the families. FPrnFamilyHas takes the family first
// and the type second.
bool InFamily(uint32_t type, std::initializer_list<int32_t> families) {
  for (int32_t f : families)
    if (FPrnFamilyHas(f, static_cast<int32_t>(type))) return true;
  return false;
}

bool IsInFamily(uint32_t type, int32_t family) { return FPrnFamilyHas(family, static_cast<int32_t>(type)); }

// The order of the checks is part of the result. Types listed by themselves go out under their own
// number, and only what is left is looked up by family. In the last loop the first family that
// holds the type wins and its number is sent instead, as with 218, which goes out as 206.
FPrnConnectionRule ReferenceConnection(uint32_t type) {
  // A baud of 0 means no fixed speed: the device then keeps its configured one. FillConnection's
  // test shows it, where type 200 is sent with the 19200 set on the device.
  auto as = [](uint32_t sent, uint32_t baud) { return FPrnConnectionRule{true, sent, baud}; };
  if (InList(type, {{200, 204}, {206, 209}, {213, 216}, {219, 223}, 226, 227, {229, 235}, {237, 245}, 252, 253,
                    {257, 265}}))
    return as(type, 0);
  if (InList(type, {205, 210, 211, 217, 225})) return as(type, 4800);
  if (type == 236) return as(type, 9600);
  // Answered before the family checks, so membership in a family could not make this type
  // supported.
  if (type == 212) return {};
  if (InFamily(type, {240, 253})) return as(type, 0);
  for (int32_t family : {243, 238, 206, 219, 232})
    if (FPrnFamilyHas(family, static_cast<int32_t>(type))) return as(static_cast<uint32_t>(family), 0);
  return {};
}

bool ReferenceNetworkPort(uint32_t type) { return type == 263 || type == 264; }

// The explicit lists come before the family check, so a listed type keeps its own rule whatever
// family it is in. Type 250 is in no list and gets its three lines through family 238. Unknown ids
// fall through to Configured.
FPrnHeaderRule ReferenceHeader(uint32_t type) {
  if (InList(type, {222, 227, 235, 241})) return FPrnHeaderRule::NoLines;
  if (InList(type, {200, 201, 202, 206, 207, 208, 209, 213, 214, 215, 216, 220, 221, 223, 226, 229, 230, 233, 234,
                    238, 257, 258}))
    return FPrnHeaderRule::ThreeLines;
  if (type == 219 || type == 239) return FPrnHeaderRule::ThreeLinesNoFirst;
  if (InList(type, {203, 204, 205, 210, 211, 217, 225, 231, 232, 236, 237, 240, 242, 243, 262}))
    return FPrnHeaderRule::Configured;
  if (InFamily(type, {238})) return FPrnHeaderRule::ThreeLines;
  return FPrnHeaderRule::Configured;
}

// Type 230 is the only one for which wholeBill matters, and it is settled first. For the others
// the order is three lines, system number, payment lines, and the configured footer for the rest.
FPrnFooterRule ReferenceFooter(uint32_t type, bool wholeBill) {
  if (type == 230) return wholeBill ? FPrnFooterRule::ThreeLines : FPrnFooterRule::SystemNumber;
  if (InList(type, {221, 222, 226, 227, 229, 233, 234, 235, 238, 241, 242, 243, 257, 258, 262}) ||
      InFamily(type, {243, 238, 253}))
    return FPrnFooterRule::ThreeLines;
  if (InList(type, {200, 201, 202, 206, 207, 208, 209, 213, 214, 215, 216, 219, 220, 223, 239}))
    return FPrnFooterRule::SystemNumber;
  if (InList(type, {203, 204, 231, 240, 259, 260})) return FPrnFooterRule::PaymentLines;
  return FPrnFooterRule::Configured;
}

bool ReferenceHashSystemNumber(uint32_t type) { return type == 219 || type == 239; }
bool ReferenceSystemNumberBarcode(uint32_t type) { return type == 259 || type == 260; }

// Of the ids from 200 to 299 this accepts 40: 2 + 2 + 10 + 2 + 14 + 1 + 9, following the list from
// left to right. The device object's test counts the same 40.
bool ReferenceTransferPayment(uint32_t type) {
  return InList(type, {203, 204, 222, 223, {226, 235}, 237, 238, {240, 253}, 255, {257, 265}});
}

bool ReferenceBuyerLines(uint32_t t) {
  return t == 262 || t == 204 || t == 203 || IsInFamily(t, 253) || IsInFamily(t, 243) || IsInFamily(t, 240);
}

bool ReferenceDropsItemDiscount(uint32_t t) {
  return t == 262 || t == 259 || t == 260 || IsInFamily(t, 253) || IsInFamily(t, 243);
}

std::string_view ReferenceFixedIdentifier(uint32_t type) { return type == 225 ? "domyślny kod kreskowy" : ""; }

std::vector<uint32_t> EveryTypeId() {
  std::vector<uint32_t> ids;
  // Goes far beyond the ids in use, so the table's answer for unknown types is compared as well.
  for (uint32_t t = 0; t < 3000; ++t) ids.push_back(t);
  // Ids that turn negative as a signed number, and the largest ones.
  for (uint32_t t : {0x7FFFFFFFu, 0x80000000u, 0x800000CEu, 0xFFFFFF38u, 0xFFFFFFFFu}) ids.push_back(t);
  return ids;
}

TEST(FPrnCapabilities, EveryTypeMatchesTheChecksItReplaced) {
  for (uint32_t type : EveryTypeId()) {
    SCOPED_TRACE(type);
    const FPrnCapabilities c = FPrnCapabilitiesOf(type);
    const FPrnConnectionRule want = ReferenceConnection(type);
    // Asserted, because the sent type and baud are compared only for supported types. For the
    // others the table may hold anything in those two fields.
    ASSERT_EQ(c.connection.supported, want.supported);
    if (want.supported) {
      EXPECT_EQ(c.connection.sentType, want.sentType);
      EXPECT_EQ(c.connection.baud, want.baud);
    }
    EXPECT_EQ(c.networkPort, ReferenceNetworkPort(type));
    EXPECT_EQ(c.header, ReferenceHeader(type));
    // The footer is asked for both operations, since type 230 answers them differently.
    EXPECT_EQ(c.Footer(FPrnBillOperation::WholeBill), ReferenceFooter(type, true));
    EXPECT_EQ(c.Footer(FPrnBillOperation::EndBill), ReferenceFooter(type, false));
    EXPECT_EQ(c.hashSystemNumber, ReferenceHashSystemNumber(type));
    EXPECT_EQ(c.systemNumberBarcode, ReferenceSystemNumberBarcode(type));
    EXPECT_EQ(c.transferPayment, ReferenceTransferPayment(type));
    EXPECT_EQ(c.buyerLines, ReferenceBuyerLines(type));
    EXPECT_EQ(c.dropsItemDiscount, ReferenceDropsItemDiscount(type));
    EXPECT_EQ(c.fixedIdentifier, ReferenceFixedIdentifier(type));
    if (::testing::Test::HasFailure()) break;  // one type's report is enough to read
  }
}

}  // namespace
}  // namespace kv
