// The receipt for a stored document on real windows: the cashier types the amount paid into the
// end-of-bill dialog through QTest and confirms it with F10; the printer prints it.
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "fiscal/jobs/fprn_waitdlg.h"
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

// The cashier rubs out the amount the dialog offers and types the one paid; true once the
// entry shows it.
bool TypePaid(int32_t dialog, const char* amount) {
  tk::qt::RunOnGui([&] {
    QLineEdit* paid = EntryNamed(tk::qt::WindowWidget(dialog), "WPLATA");
    QTest::mouseClick(paid, Qt::LeftButton);
    for (int i = 0; i < 16; ++i) QTest::keyClick(paid, Qt::Key_Backspace);
    QTest::keyClicks(paid, amount);
  });
  return tk::test::OnGuiUntil([&] {
    QLineEdit* paid = EntryNamed(tk::qt::WindowWidget(dialog), "WPLATA");
    return paid && paid->text() == amount;
  });
}

// The end-of-bill dialog once it is shown, 0 when it never was.
int32_t EndOfBillDialog() {
  int32_t dialog = 0;
  tk::test::OnGuiUntil([&] {
    QWidget* top = tk::qt::TopWindow();
    dialog = top && top->objectName() == "XDlgFPrnEndBill" && EntryNamed(top, "WPLATA") ? tk::qt::TopWindowHandle() : 0;
    return dialog != 0;
  });
  return dialog;
}

TEST_F(QtReceipt, TheCashierAnswersTheEndOfBillDialogThroughTheWidgets) {
  AddDocument(testing::TwoLineCashDocument());
  std::atomic<int32_t> result{-1};
  // The document window's thread: the export runs its windows there.
  std::thread host([&] { result = XPRINTFISCALBILL(0, 50); });
  const int32_t dialog = EndOfBillDialog();
  ASSERT_NE(dialog, 0);
  tk::qt::RunOnGui([&] {
    EXPECT_EQ(tk::qt::WindowWidget(dialog)->windowTitle().toStdString(), "Zatwierdzenie paragonu");
  });
  EXPECT_TRUE(TypePaid(dialog, "100,00"));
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

// Where the pictures of the real windows go: KV_PICTURES names the folder (the README's are
// made so, into docs/); without it they are only taken.
void Picture(QWidget* window, const char* file) {
  QPixmap shot = window->grab();
  EXPECT_FALSE(shot.isNull()) << file;
  if (const char* dir = std::getenv("KV_PICTURES"); dir && *dir) {
    EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/" + file)) << file;
  }
}

// The wait dialog of a transmission that never ends, broken off by the cashier: the dialog and
// the end-of-bill dialog before it, as the real backend shows them.
TEST_F(QtReceipt, AHungTransmissionShowsItsWaitDialogUntilTheCashierBreaksIt) {
  state_.Configure("fault=end:hang\n");
  AddDocument(testing::TwoLineCashDocument());
  std::atomic<int32_t> result{-1};
  std::thread host([&] { result = XPRINTFISCALBILL(0, 50); });
  const int32_t dialog = EndOfBillDialog();
  ASSERT_NE(dialog, 0);
  ASSERT_TRUE(TypePaid(dialog, "120,00"));
  tk::qt::RunOnGui([&] { Picture(tk::qt::WindowWidget(dialog), "end_bill.png"); });
  tk::qt::RunOnGui([&] { QTest::keyClick(tk::qt::WindowWidget(dialog), Qt::Key_F10); });
  ASSERT_TRUE(tk::test::OnGuiUntil([&] {
    QWidget* top = tk::qt::TopWindow();
    return top && top->windowTitle().toStdString() == testing::kBillDialog && top->isVisible();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the animation has turned
  tk::qt::RunOnGui([&] { Picture(tk::qt::TopWindow(), "wait_dialog.png"); });
  // The rest as a script: it drives real windows as well.
  session_.Add(tk::Script()
                   .Window(testing::kBillDialog).Press("Esc")
                   .Box(kWaitDlgQuestionTitle).Answer("Tak")
                   .Box(testing::kWarningTitle).Answer("OK"));
  host.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(Value("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50"), "0");
}

}  // namespace
}  // namespace kv
