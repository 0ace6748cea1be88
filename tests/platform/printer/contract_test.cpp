// The operations list against what the host and the remote workstations rely on: the exported
// names of both servers, and the wire codes kvprinterd accepts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/drukor.h"
#include "common/telzor.h"
#include "platform/printer/sim/server.h"

namespace kv::testing {
namespace {

// The names a caller looks up; a change here breaks every caller of the servers.
const char* const kOperationNames[] = {"OpenBill", "PrintItem", "EndBill",    "CancelBill", "PrintBill", "PrintNoFisc",
                                       "Report",   "ReadStatus", "ReadVAT",   "Pgm",        "ToDo",      "OpenDrawer",
                                       "CheckPLU", "IsDone",     "BreakJob",  "Error",      "ErrMsg"};

// The table entries in list order, as untyped addresses.
std::vector<void*> Entries(const FPrnServerCalls& calls) {
  std::vector<void*> out;
#define KV_TEST_ENTRY(name, code, key, result, params, args) out.push_back(reinterpret_cast<void*>(calls.name));
  KV_FPRN_OPERATIONS(KV_TEST_ENTRY)
#undef KV_TEST_ENTRY
  return out;
}

TEST(ServerContract, EveryOperationIsExportedUnderItsNameByBothServers) {
  std::vector<void*> local = Entries(kDrukorCalls), remote = Entries(kTelzorCalls);
  ASSERT_EQ(local.size(), std::size(kOperationNames));
  for (size_t i = 0; i < local.size(); ++i) {
    std::string name = kOperationNames[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, ("FPrn" + name).c_str()), local[i]);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, ("R_FPrn" + name).c_str()), remote[i]);
  }
  for (const char* bind : {"FPrnCreate", "FPrnDelete", "BindToServer", "FreeBinding"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, bind), nullptr) << bind;
}

TEST(ServerContract, WireCodesNameEachJobOnce) {
  std::set<std::string> names;
  for (uint32_t code = 1; code <= 13; ++code) {
    ASSERT_TRUE(printer::ValidOp(code)) << code;
    names.insert(printer::OpName(static_cast<printer::Op>(code)));
  }
  EXPECT_EQ(names.size(), 13u);
  EXPECT_FALSE(names.count("?"));
  for (uint32_t code : {0u, 14u, 0xFFFFFFFFu}) EXPECT_FALSE(printer::ValidOp(code)) << code;
}

}  // namespace
}  // namespace kv::testing
