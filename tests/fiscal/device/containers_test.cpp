// The bill and PLU-list containers.
#include <gtest/gtest.h>

#include "fiscal/device/fprn_bill.h"
#include "common/text.h"

namespace kv {
namespace {

// The braces zero every field, so only the name tells the items apart.
BILL_ITEM Named(const char* name) {
  BILL_ITEM item{};
  PutCString(item.CNAME, name);
  return item;
}

// With room for one item the second Add is dropped without an error: the count stays at 1 and the
// first item is untouched.
TEST(FPrnBillClass, FullBillDropsFurtherItems) {
  FPrnBillClass bill;
  bill.Init(1);
  bill.Add(Named("pierwsza"));
  bill.Add(Named("druga"));
  EXPECT_EQ(bill.M_NMAXITEMS(), 1u);
  EXPECT_EQ(bill.M_NCNTITEMS(), 1u);
  EXPECT_EQ(GetCString(bill.M_NADDRESS()[0].CNAME), "pierwsza");
}

TEST(FPrnBillClass, ItemsAreContiguousInTheOrderAdded) {
  FPrnBillClass bill;
  bill.Init(250);
  for (const char* n : {"a", "b", "c"}) bill.Add(Named(n));
  const BILL_ITEM* items = bill.M_NADDRESS();
  // Measures the distance between neighbours in bytes. Whoever walks the array by address relies
  // on 136 per item, so a changed field in BILL_ITEM shows up here.
  EXPECT_EQ(reinterpret_cast<const char*>(&items[1]) - reinterpret_cast<const char*>(&items[0]), 136);
  EXPECT_EQ(GetCString(items[0].CNAME), "a");
  EXPECT_EQ(GetCString(items[2].CNAME), "c");
}

// Walks through the life of one bill: Free before any Init, Add without an array, then two Inits
// in a row. The second Init starts empty with the new capacity.
TEST(FPrnBillClass, FreeOnANeverInitialisedBillAndInitAgain) {
  FPrnBillClass bill;
  bill.Free();
  EXPECT_EQ(bill.M_NADDRESS(), nullptr);
  EXPECT_EQ(bill.M_NMAXITEMS(), 0u);
  bill.Add(Named("nic"));
  EXPECT_EQ(bill.M_NCNTITEMS(), 0u) << "no array, nothing added";
  bill.Init(5);
  bill.Add(Named("x"));
  bill.Init(2);  // releases the first array instead of leaking it
  EXPECT_EQ(bill.M_NMAXITEMS(), 2u);
  EXPECT_EQ(bill.M_NCNTITEMS(), 0u);
  bill.Destruct();
  EXPECT_EQ(bill.M_NADDRESS(), nullptr);
}

TEST(FPrnPluListClass, StrideAndCapacity) {
  FPrnPluListClass list;
  list.Init(2);
  FPRN_PLUITEM item{};
  item.NINDEXVAT = 1;
  list.Add(item);
  item.NINDEXVAT = 2;
  list.Add(item);
  // The third Add exceeds the capacity of 2 and must not overwrite the last item.
  list.Add(item);
  EXPECT_EQ(list.M_NCNTITEMS(), 2u);
  const FPRN_PLUITEM* items = list.M_NADDRESS();
  EXPECT_EQ(reinterpret_cast<const char*>(&items[1]) - reinterpret_cast<const char*>(&items[0]), 44);
  EXPECT_EQ(items[1].NINDEXVAT, 2u);
}

}  // namespace
}  // namespace kv
