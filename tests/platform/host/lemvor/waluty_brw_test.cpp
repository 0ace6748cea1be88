// The host's currency list over the demo database, driven by the scripted user: a choice leaves
// the WALUTY buffer on the currency and answers 1, leaving it answers 0.
#include <gtest/gtest.h>

#include <chrono>

#include "common/lemvor.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "platform/toolkit/session.h"
#include "tests/support/temp_host_db.h"

namespace kv {
namespace {

using tk::Script;

class CurrencyList : public ::testing::Test {
 public:
  void SetUp() override {
    hostdb::DemoOptions options;
    options.articleCount = 20;
    options.documents = false;
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvlemvor", 1, &options));
    session_.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session_.SetIdleLimit(std::chrono::seconds(10));
    WALUTY().Open();
    WALUTY().Record().Clear();
  }
  void TearDown() override { db_.Remove(); }

  testing::TempHostDb db_;
  tk::Session session_;
};

struct ChoiceCase {
  const char* name;
  const char* step;  // how the row is taken
  const char* symbol;
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

const ChoiceCase kChoices[] = {
    {"Button", "button Wybierz", "HUF"},
    {"Enter", "press Enter", "GBP"},
    {"DoubleClick", "dblclick LISTA row 2", "CZK"},
};

class Choice : public CurrencyList, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, AChoiceLeavesTheBufferOnTheCurrency) {
  const ChoiceCase& c = GetParam();
  // In symbol order: CHF, CZK, EUR, GBP, HUF, PLN, USD.
  session_.Add(std::string("window WALUTY_BRW | choose LISTA \"") + c.symbol + "\" | " + c.step);
  GlobalRequest() = kSelectRecord;
  EXPECT_EQ(WALUTY_BRW(), 1);
  EXPECT_EQ(GlobalResponse(), kRequestCompleted);
  EXPECT_EQ(WALUTY().Record().Get("SYM_WALUTY"), c.symbol);
  EXPECT_TRUE(session_.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Ways, Choice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurrencyList, EscAnswersZeroAndLeavesTheBufferAlone) {
  WALUTY().Record().Set("SYM_WALUTY", "EUR");
  session_.Add(Script().Window("WALUTY_BRW").Choose("LISTA", "USD").Press("Esc"));
  GlobalRequest() = kSelectRecord;
  EXPECT_EQ(WALUTY_BRW(), 0);
  EXPECT_EQ(GlobalResponse(), kRequestCancelled);
  EXPECT_EQ(WALUTY().Record().Get("SYM_WALUTY"), "EUR");
}

}  // namespace
}  // namespace kv
