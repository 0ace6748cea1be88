// The sort headings of a list on a real toolkit window, clicked by the scripted user: plain,
// Ctrl+ and Shift+ clicks, the pressed heading, columns outside the view, and the order kept in a
// settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/module/kvfprn_main.h"
#include "fiscal/windows/sort_header.h"
#include "tests/fiscal/windows/payment_fixture.h"

namespace kv {
namespace {

using tk::Level;
using tk::Script;
using tk::Window;

// The owner's side: records every order it is given with the headings at that moment.
class RecordingSortHeader : public SortHeaderClass {
 public:
  struct Applied {
    std::string order;
    std::vector<std::string> headings;
  };
  // Reads the headings from the list during the call rather than afterwards, so a test can tell
  // that the marks already stand in the headings when the order is handed to the owner. Columns
  // count from 1.
  void SetSortOrder(const std::string& order) override {
    Applied a{order, {}};
    tk::ListView lv = window->List(LISTCONTROL);
    for (int c = 1; c <= lv.Columns(); ++c) a.headings.push_back(lv.Heading(c));
    applied.push_back(a);
  }
  // Must be set before the sort header's Init, because restoring a stored order calls SetSortOrder
  // from within Init, and that reads the list through this pointer.
  Window* window = nullptr;
  std::vector<Applied> applied;
};

class ListManager : public tk::WindowManager {
 public:
  explicit ListManager(RecordingSortHeader& sort) : sort_(sort) {}
  Level Init(Window&) override {
    sort_.SetAlerts();
    return Level::Benign;
  }
  // The sort header sees each event first. A nonzero result means it took the event: its look is
  // recorded and the base class is passed over. With zero the event goes on to the ordinary window
  // handling, which is how a click on a data row still selects it.
  Level TakeEvent(Window& w) override {
    if (sort_.TakeEvents() != 0) {
      looks.push_back(sort_.RegionLook());
      return Level::Notify;
    }
    return WindowManager::TakeEvent(w);
  }
  void Kill(Window&) override { sort_.Kill(); }
  std::vector<std::string> looks;

 private:
  RecordingSortHeader& sort_;
};

class SortHeader : public testing::PaymentTest {
 public:
  void SetUp() override {
    PaymentTest::SetUp();
    // The rows are chosen to tell the orders apart. KWOTA holds 20, 5, 120 and 5: as text 120
    // would come first, as numbers 5 does, and the two fives show the tie broken by ID. WAL mixes
    // upper and lower case for the UPPER() orders.
    queue_.AddField("ID", true);
    queue_.AddField("KWOTA", true);
    queue_.AddField("WAL");
    queue_.AddField("OPIS");
    for (auto& row : std::vector<std::vector<std::string>>{
             {"1", "20", "eur", "b"}, {"2", "5", "CHF", "a"}, {"3", "120", "Eur", "c"}, {"4", "5", "usd", "d"}})
      queue_.Append(row);
    list_ = w_.AddList({.rect = {4, 4, 200, 80}, .name = "LISTA"}, queue_,
                       {{.heading = "Kwota", .width = 60, .field = "KWOTA", .picture = tk::Picture::Number(15, 2)},
                        {.heading = "Wal.", .width = 40, .field = "WAL"},
                        {.heading = "Opis", .width = 60, .field = "OPIS"}});
    w_.Add({.type = tk::kCtlButton, .rect = {4, 90, 40, 14}, .text = "Zamknij", .key = tk::kKeyEsc, .closes = true});
    sort_.window = &w_;
  }

  void Init(const SortView* view = nullptr, std::string ini = {}, std::string procedure = {}) {
    sort_.Init(w_, queue_, list_, 0, &key_, view, 0, std::move(ini), std::move(procedure));
  }
  void Run(Script s) {
    // Esc presses the closing button, so the event loop ends by itself; the tests' scripts need
    // not do it.
    session_.Add(s.Press("Esc"));
    ListManager m(sort_);
    w_.Run(m);
    // The manager lives only as long as this call, so its looks are copied out for the test.
    looks_ = m.looks;
    EXPECT_TRUE(session_.ScriptDone());
  }
  std::vector<std::string> Column(const std::string& field) const {
    std::vector<std::string> out;
    for (int r = 1; r <= queue_.Records(); ++r) out.push_back(queue_.Get(r, field));
    return out;
  }
  std::vector<std::string> Orders() const {
    std::vector<std::string> out;
    for (const auto& a : sort_.applied) out.push_back(a.order);
    return out;
  }

  tk::Queue queue_;
  Window w_{"Lista", "Lista"};
  int list_ = 0;
  RecordingSortHeader sort_;
  // The key handed to Init. It closes each nonempty order as "+ID", which keeps rows of equal
  // value in a fixed sequence.
  SortKey key_{{"ID", false}};
  std::vector<std::string> looks_;
};

using Headings = std::vector<std::string>;

TEST_F(SortHeader, PlainClicksSortUpDownAndUpAgain) {
  Init();
  Run(Script().Window("Lista").Header("LISTA", 1).Header("LISTA", 1).Header("LISTA", 1));
  EXPECT_EQ(Orders(), (std::vector<std::string>{"+KWOTA,+ID", "-KWOTA,+ID", "+KWOTA,+ID"}));
  ASSERT_EQ(sort_.applied.size(), 3u);
  EXPECT_EQ(sort_.applied[0].headings, (Headings{"Kwota[+]", "Wal.", "Opis"}));
  EXPECT_EQ(sort_.applied[1].headings, (Headings{"Kwota[-]", "Wal.", "Opis"}));
  EXPECT_EQ(sort_.applied[2].headings, (Headings{"Kwota[+]", "Wal.", "Opis"})) << "a third click sorts ascending";
  // Ascending by amount: 5 (ID 2), 5 (ID 4), 20 (ID 1), 120 (ID 3).
  EXPECT_EQ(Column("ID"), (std::vector<std::string>{"2", "4", "1", "3"})) << "without a view the queue is sorted";
}

TEST_F(SortHeader, CtrlClickAddsAColumnAndShiftClickGoesBack) {
  Init();
  Run(Script()
          .Window("Lista")
          .Header("LISTA", 1)
          .Header("LISTA", 1)
          .Header("LISTA", 2, tk::kCtrl)
          .Header("LISTA", 2, tk::kCtrl)
          .Header("LISTA", 3, tk::kShift));
  ASSERT_EQ(sort_.applied.size(), 5u);
  EXPECT_EQ(sort_.applied[2].order, "-KWOTA,+UPPER(WAL),+ID") << "texts without case";
  // A place number follows the sign once two columns take part; a single sorted column shows the
  // sign alone, as in "Kwota[-]".
  EXPECT_EQ(sort_.applied[2].headings, (Headings{"Kwota[-1]", "Wal.[+2]", "Opis"}));
  EXPECT_EQ(sort_.applied[3].headings, (Headings{"Kwota[-1]", "Wal.[-2]", "Opis"}));
  // The Shift+ click landed on column 3, which was not sorted, yet it clears the whole order, the
  // key included.
  EXPECT_EQ(sort_.applied[4].order, "");
  EXPECT_EQ(sort_.applied[4].headings, (Headings{"Kwota", "Wal.", "Opis"}));
  EXPECT_EQ(sort_.PREVSORTORDER, 0);
}

TEST_F(SortHeader, AColumnOutsideTheViewCannotBeSorted) {
  // OPIS is left out of the view, so the click on column 3 yields no order and only the one on
  // column 2 is recorded.
  const SortView view{{"ID", "KWOTA", "WAL"}, true};
  Init(&view);
  Run(Script().Window("Lista").Header("LISTA", 3).Header("LISTA", 2));
  EXPECT_EQ(Orders(), (std::vector<std::string>{"+WAL,+ID"})) << "an SQL table decides the case itself";
  EXPECT_EQ(Column("ID"), (std::vector<std::string>{"1", "2", "3", "4"})) << "a view sorts itself";
}

TEST_F(SortHeader, APressedHeadingAppliesOnlyWhenReleasedInsideIt) {
  Init();
  // Column 1 spans 0..60 of the list, the headings 0..10.
  Run(Script()
          .Window("Lista")
          .Mouse(tk::Step::Kind::MouseDown, "LISTA", 30, 5)
          .Mouse(tk::Step::Kind::MouseMove, "LISTA", 100, 5)
          .Mouse(tk::Step::Kind::MouseMove, "LISTA", 31, 4)
          .Mouse(tk::Step::Kind::MouseUp, "LISTA", 32, 5)
          .Mouse(tk::Step::Kind::MouseDown, "LISTA", 30, 5)
          .Mouse(tk::Step::Kind::MouseMove, "LISTA", 100, 5)
          .Mouse(tk::Step::Kind::MouseUp, "LISTA", 100, 5));
  // The first press wanders to x=100, in column 2, but is released back at x=32 and counts. The
  // second is released at x=100 and is dropped.
  EXPECT_EQ(Orders(), (std::vector<std::string>{"+KWOTA,+ID"}));
  // One look for each of the seven mouse steps: sunken while the pointer is over the pressed
  // heading, raised while it is off it, empty after the release.
  EXPECT_EQ(looks_, (std::vector<std::string>{"sunken", "raised", "sunken", "", "sunken", "raised", ""}));
}

TEST_F(SortHeader, AClickOnADataRowSelectsIt) {
  Init();
  int selected = 0;
  Run(Script().Window("Lista").Click("LISTA", 3));
  selected = w_.List(list_).Selected();
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(Orders().empty());
}

TEST_F(SortHeader, AStoredOrderRoundTrips) {
  const std::string ini = dir_ + "/sort.ini";
  IniClass file;
  file.Init(ini);
  // The entry name ends in the list's number. The stored text tests the reading: stray blanks,
  // names in lower case and an unknown column in the middle.
  file.Update("Lista", std::string(kSortHeaderEntry) + std::to_string(list_), " -kwota, NIEMA ,+wal");
  file.Kill();
  // The blanks after the procedure's name must not matter: the order is still found in section
  // "Lista".
  Init(nullptr, ini, "Lista  ");
  // Nothing has run yet, so this one call came from Init itself.
  ASSERT_EQ(sort_.applied.size(), 1u);
  EXPECT_EQ(sort_.applied[0].order, "-KWOTA,+UPPER(WAL),+ID") << "a name of no column is skipped";
  EXPECT_EQ(sort_.applied[0].headings, (Headings{"Kwota[-1]", "Wal.[+2]", "Opis"}));
  // The last restored column counts as the one sorted by: a click on it reverses it.
  Run(Script().Window("Lista").Header("LISTA", 2));
  file.Init(ini);
  // The plain click dropped KWOTA and turned WAL round. The stored text holds only the columns and
  // their signs, without UPPER() and without the key.
  EXPECT_EQ(file.Fetch("Lista", std::string(kSortHeaderEntry) + std::to_string(list_)), "-WAL");
}

TEST_F(SortHeader, ARegistryRootKeepsTheOrderInTheHostsSettings) {
  // In hexadecimal the number is 0x80000001. Given where a file path would stand, it sends the
  // order to the host's settings instead of a file.
  Init(nullptr, "2147483649", "Lista");  // HKEY_CURRENT_USER
  Run(Script().Window("Lista").Header("LISTA", 1).Header("LISTA", 1));
  EXPECT_EQ(FPrnCurrentSettings()->Fetch("Lista", std::string(kSortHeaderEntry) + std::to_string(list_)), "-KWOTA");
}

}  // namespace
}  // namespace kv
