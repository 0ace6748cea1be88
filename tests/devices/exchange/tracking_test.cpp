// Which articles changed since they were programmed into a device, on the small warehouse: the
// two days of one article and the marks of the changed ones.
#include <gtest/gtest.h>

#include <string>

#include "common/krvrun.h"
#include "devices/kvscan.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

class TrackingTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;  // no server for this backend
    Exec("insert into ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU) values (50, 1, 'Kasa 1', 61), (51, 2, 'Kasa 2', 61)");
    // Article k changed k days ago (6, in warehouse 2: one day ago); no marks yet.
    Exec("update ARTYKUL set ECR_LAST_MODIFIED = " + std::to_string(Today()) +
         " - case when ID_ARTYKULU = 6 then 1 else ID_ARTYKULU end");
    Exec("delete from zaznaczone where uzycie = 305");
    // Chleb programmed before its change, Masło after it; Kawa never.
    Exec("insert into ART_ECR (ID_ARTYKULU, ID_ECR, LAST_PGM) values (1, 50, " + Day(-2) + "), (2, 50, " + Day(0) +
         "), (6, 51, " + Day(-9) + ")");
  }
  int Marks() { return std::stoi(Rows("select count(*) from zaznaczone where uzycie = 305")[0][0]); }
};

TEST_P(TrackingTest, TheTwoDaysOfOneArticle) {
  struct Case {
    uint32_t device, article;
    int32_t answer;
    int64_t modified, programmed;  // days from today; -100: 0
  };
  for (const Case& c : {Case{50, 1, 1, -1, -2}, Case{50, 2, 1, -2, 0}, Case{50, 3, 0, -100, -100},
                        Case{51, 1, 0, -100, -100}}) {
    ART_PLU art{};
    art.NID_ART = c.article;
    art.NLASTMODDATE = art.NLASTPGMDATE = 7;
    EXPECT_EQ(ART_GETMODIFIDDATE(c.device, &art), c.answer) << c.article;
    auto day = [&](int64_t d) { return d == -100 ? 0u : static_cast<uint32_t>(Today() + d + kHostDayOffset); };
    EXPECT_EQ(art.NLASTMODDATE, day(c.modified)) << c.article;
    EXPECT_EQ(art.NLASTPGMDATE, day(c.programmed)) << c.article;
  }
  EXPECT_EQ(ART_GETMODIFIDDATE(50, nullptr), 0);
}

TEST_P(TrackingTest, MarksTheChangedArticlesOnce) {
  Exec("update ARTYKUL set ECR_LAST_MODIFIED = " + Day(3) + " where ID_ARTYKULU = 5");  // a change in the future
  struct Step {
    const char* what;
    int32_t (*mark)(uint32_t, uint32_t);
    uint32_t device, days;
    int32_t count;  // the user's marked articles of warehouse 1
    int marks;      // every mark of usage 305
  };
  const Step steps[] = {
      {"changed since programmed", [](uint32_t d, uint32_t) { return ART_MARKNEWMODIFID(d); }, 50, 0, 1, 1},
      {"the same again adds nothing", [](uint32_t d, uint32_t) { return ART_MARKNEWMODIFID(d); }, 50, 0, 1, 1},
      {"changed today", ART_MARKLASTMODIFID, 50, 0, 1, 1},
      {"within two days", ART_MARKLASTMODIFID, 50, 2, 2, 2},
      {"within ten days, the future left out", ART_MARKLASTMODIFID, 50, 10, 4, 4},
      {"another warehouse's device: its marks are not counted", ART_MARKLASTMODIFID, 51, 10, 4, 5},
      {"that device's changed article", [](uint32_t d, uint32_t) { return ART_MARKNEWMODIFID(d); }, 51, 0, 4, 5},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.mark(s.device, s.days), s.count) << s.what;
    EXPECT_EQ(Marks(), s.marks) << s.what;
  }
  EXPECT_EQ(Rows("select count(*) from zaznaczone where uzycie = 305 and id = 5")[0][0], "0");
  EXPECT_TRUE(ToolkitBoxes().empty());
}

KV_ON_BOTH_BACKENDS(TrackingTest);

}  // namespace
}  // namespace kv
