// A browse of a hundred thousand rows on real windows: it opens at once with the first page
// read, and scrolling far down reads up to there, not every row.
#include <QAbstractItemModel>
#include <QTableView>
#include <QTest>

#include <atomic>

#include "common/toolkit_browse.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/toolkit/qt/qt_fixture.h"
#include "tests/support/temp_host_db.h"

namespace kv::tk::test {
namespace {

constexpr int kRows = 100000;

class QtBrowse : public QtTest {
 protected:
  // The base SetUp goes first so that session failures are already reported while the database is
  // built. The insert runs on the test thread's own connection, before any window exists.
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvtkqt", 7));
    // The recursive query counts from 1 to kRows in one statement. The name is padded to six
    // digits so that ordering by NAZWA as text gives the numeric order: row 60000 of the list is
    // "Kasa 060000".
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kRows) +
        ") insert into ECR (ID_ECR, NAZWA, ID_TYPU, ID_MAGAZYNU) select i, printf('Kasa %06d', i), 201, 1 from n;"));
  }
  void TearDown() override { db_.Remove(); }

  kv::testing::TempHostDb db_;
};

TEST_F(QtBrowse, AHundredThousandRowsOpenAtOnceAndScrollWithoutReadingThemAll) {
  Browse browse{"ECR", "a", "ID_ECR"};
  browse.AddColumn("a.NAZWA", "NAZWA");
  browse.SetOrder("a.NAZWA", "NAZWA");
  Window w("Kasy_brw", "Lista kas");
  const int list = w.AddList({.rect = {4, 4, 300, 120}, .name = "LISTA"}, browse.Rows(),
                             {{.heading = "Nazwa", .width = 120, .field = "NAZWA"}});
  w.AddButton({4, 130, 50, 14}, "Zamknij", kKeyEsc);
  browse.Attach(w, list);
  // Written on the window's thread in onInit and read on the test's thread, hence atomic.
  std::atomic<int> heldAtOpen{0};
  SharedLog m;
  m.onInit = [&](Window&) {
    browse.Refresh();
    heldAtOpen = browse.Rows().Held();
    return Level::Benign;
  };
  m.onAccepted = [](Window&) { return Level::Fatal; };
  ProcedureThread procedure([&] { w.Run(m); });
  const int32_t handle = Shown("Kasy_brw");
  ASSERT_NE(handle, 0);
  auto* table = [&] {
    QTableView* t = nullptr;
    OnGui([&] { t = qobject_cast<QTableView*>(qt::ControlWidget(handle, list)); });
    return t;
  }();
  ASSERT_NE(table, nullptr);
  // Takes a row counted from 1, while the model counts from 0. It touches the model, so call it
  // only inside OnGui or OnGuiUntil.
  auto cell = [&](int row) { return table->model()->index(row - 1, 0).data().toString().toStdString(); };
  EXPECT_TRUE(OnGuiUntil([&] { return table->model()->rowCount() == kRows && cell(1) == "Kasa 000001"; }));
  EXPECT_LE(heldAtOpen.load(), 100);

  // Index 59999 is row 60000. Put at the top, it leaves the rows below it visible too, so slightly
  // more than 60000 may be read.
  OnGui([&] { table->scrollTo(table->model()->index(59999, 0), QAbstractItemView::PositionAtTop); });
  EXPECT_TRUE(OnGuiUntil([&] { return cell(60000) == "Kasa 060000"; }));
  OnGui([&] { QTest::keyClick(qt::WindowWidget(handle), Qt::Key_Escape); });
  // Joined before Held() is read again, so the window's thread no longer works on the browse.
  procedure.Join();
  EXPECT_GE(browse.Rows().Held(), 60000);
  EXPECT_LT(browse.Rows().Held(), 61000);
}

}  // namespace
}  // namespace kv::tk::test
