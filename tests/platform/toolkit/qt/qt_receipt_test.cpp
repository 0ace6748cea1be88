// The receipt for a stored document on real windows: the cashier types the amount paid into the
// end-of-bill dialog through QTest and confirms it with F10; the printer prints it.
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <thread>

#include "fiscal/kvfprn.h"
#include "tests/fiscal/receipts/receipt_fixture.h"
#include "tests/platform/toolkit/qt/qt_fixture.h"

namespace kv {
namespace {

class QtReceipt : public testing::ReceiptTest {
 protected:
  static void SetUpTestSuite() { tk::test::StartOffscreen(); }
  static void TearDownTestSuite() { tk::qt::Stop(); }
};

QLineEdit* EntryNamed(QWidget* window, const char* name) {
  return window ? window->findChild<QLineEdit*>(name) : nullptr;
}

TEST_F(QtReceipt, TheCashierAnswersTheEndOfBillDialogThroughTheWidgets) {
  AddDocument(testing::TwoLineCashDocument());
  std::atomic<int32_t> result{-1};
  // The document window's thread: the export runs its windows there.
  std::thread host([&] { result = XPRINTFISCALBILL(0, 50); });
  int32_t dialog = 0;
  ASSERT_TRUE(tk::test::OnGuiUntil([&] {
    QWidget* top = tk::qt::TopWindow();
    if (!top || top->objectName() != "XDlgFPrnEndBill") return false;
    dialog = tk::qt::TopWindowHandle();
    return EntryNamed(top, "WPLATA") != nullptr;
  }));
  tk::qt::RunOnGui([&] {
    QWidget* window = tk::qt::WindowWidget(dialog);
    EXPECT_EQ(window->windowTitle().toStdString(), "Zatwierdzenie paragonu");
    QLineEdit* paid = EntryNamed(window, "WPLATA");
    QTest::mouseClick(paid, Qt::LeftButton);
    for (int i = 0; i < 16; ++i) QTest::keyClick(paid, Qt::Key_Backspace);
    QTest::keyClicks(paid, "100,00");
  });
  EXPECT_TRUE(tk::test::OnGuiUntil([&] {
    QLineEdit* paid = EntryNamed(tk::qt::WindowWidget(dialog), "WPLATA");
    return paid && paid->text() == "100,00";
  }));
  tk::qt::RunOnGui([&] { QTest::keyClick(tk::qt::WindowWidget(dialog), Qt::Key_F10); });
  host.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(Value("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "1");
  EXPECT_EQ(Value("select substr(NUMER_PARAGONU, 1, 6) from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"),
            "PAR/1/");
  EXPECT_EQ(Ops(), (std::vector<std::string>{"read_status", "open_bill", "end_bill"}));
  EXPECT_EQ(WindowsOpened(), (std::vector<std::string>{"FXCancelDlg", "XDlgFPrnEndBill", "FXCancelDlg"}));
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace kv
