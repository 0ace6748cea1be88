// The export guard: a body that throws gives the export's failure value and nothing leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "common/export_guard.h"

namespace {

// Marked noreturn so that lambdas with a declared result type can consist of this call alone,
// without a return statement.
[[noreturn]] void Fail() { throw std::runtime_error("the body failed"); }

TEST(ExportGuard, AnswersTheBodysResultWhenNothingIsThrown) {
  EXPECT_EQ(kv::GuardExport([] { return int32_t{7}; }), 7);
  EXPECT_STREQ(kv::GuardExport([] { return "tekst"; }), "tekst");
  bool ran = false;
  kv::GuardExport([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(ExportGuard, AnswersTheFailureValueOfEachResultType) {
  // The result type has to be written out: a body that only calls Fail() would be deduced as void,
  // and the failure value is chosen by that type.
  EXPECT_EQ(kv::GuardExport([]() -> int32_t { Fail(); }), 0);
  EXPECT_EQ(kv::GuardExport([]() -> uint32_t { Fail(); }), 0u);
  const char* text = kv::GuardExport([]() -> const char* { Fail(); });
  ASSERT_NE(text, nullptr) << "a text export always answers a text";
  EXPECT_STREQ(text, "");
  EXPECT_NO_THROW(kv::GuardExport([] { Fail(); }));
  EXPECT_EQ(kv::GuardExport([]() -> int32_t { throw 42; }), 0) << "not only standard exceptions";
}

}  // namespace
