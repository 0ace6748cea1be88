/*
 * Checks that a handle leads back to its registered pointer until released, and that 0 stands for
 * no object when registering or resolving.
 */
#include <gtest/gtest.h>

#include "common/handles.h"

namespace kv {
namespace {

TEST(HandleTable, RegistersResolvesAndReleases) {
  int a = 1;
  int b = 2;
  Handle32 ha = RegisterHandle(&a);
  Handle32 hb = RegisterHandle(&b);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ResolveHandle(ha), &a);
  EXPECT_EQ(ResolveHandle(hb), &b);
  ReleaseHandle(ha);
  EXPECT_EQ(ResolveHandle(ha), nullptr);
  EXPECT_EQ(ResolveHandle(0), nullptr);
  EXPECT_EQ(RegisterHandle(nullptr), 0u);
  ReleaseHandle(hb);
}

}  // namespace
}  // namespace kv
