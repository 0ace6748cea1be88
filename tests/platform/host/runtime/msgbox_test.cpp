// Message boxes through the recording service, and the module entry points by their names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "common/krvrun.h"
#include "common/lemvor.h"
#include "common/msgbox.h"
#include "common/platvo.h"
#include "common/temra.h"
#include "platform/host/runtime/msgbox_recorder.h"

namespace kv::testing {
namespace {

// Checks message boxes from the call to the recorded box, then the module entry points and a few
// platform queries. With no service installed, each box lands in the shared record, which answers
// from its queue or else with the default button. An installed service takes both boxes and beeps
// instead, and the record sees neither. The fixture clears that record around each test, because
// the counts and indexes checked here assume it starts empty.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { MessageBoxRecord().Clear(); }
  void TearDown() override {
    // The service is held by pointer and a test may install a local object, so it must not stay
    // installed for the next test.
    SetMessageBoxService(nullptr);
    MessageBoxRecord().Clear();
  }
};

TEST_F(MessageBoxTest, WarningsAndQuestionsAreRecordedWithTheirLook) {
  EXPECT_EQ(MSG_OSTRZEZENIE("Brak domyślnej drukarki fiskalnej!"), kButtonOk);
  EXPECT_EQ(MSG_PYTANIE("Czy paragon fiskalny wydrukował się prawidłowo ?"), kButtonYes);
  // A queued answer serves one box, so each further No needs its own entry.
  MessageBoxRecord().QueueAnswer(kButtonNo);
  EXPECT_EQ(MSG_PYTANIE("Drugie?"), kButtonNo);
  MessageBoxRecord().QueueAnswer(kButtonCancel);  // closed without an answer counts as No
  EXPECT_EQ(MSG_PYTANIE("Trzecie?"), kButtonNo);
  StopMessage("UNIQUE constraint failed");
  MessageBeep();

  const std::vector<RecordedBox> boxes = MessageBoxRecord().Boxes();
  // One warning, three questions and one stop message make five; the beep is counted apart.
  // Stopping here on a mismatch keeps the indexes below in range.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].box.title, "Korvel: Ostrzeżenie");
  EXPECT_EQ(boxes[0].box.icon, MsgIcon::Exclamation);
  EXPECT_EQ(boxes[0].box.buttons, kButtonOk);
  EXPECT_EQ(boxes[0].box.text, "Brak domyślnej drukarki fiskalnej!");
  EXPECT_EQ(boxes[1].box.title, "Korvel: Pytanie");
  EXPECT_EQ(boxes[1].box.icon, MsgIcon::Question);
  EXPECT_EQ(boxes[1].box.buttons, kButtonYes | kButtonNo);
  EXPECT_EQ(boxes[2].answer, kButtonNo);
  EXPECT_EQ(boxes[4].box.icon, MsgIcon::Hand);
  EXPECT_EQ(boxes[4].box.text, "UNIQUE constraint failed");
  EXPECT_EQ(MessageBoxRecord().Beeps(), 1);
  MessageBoxRecord().Clear();
  EXPECT_TRUE(MessageBoxRecord().Boxes().empty());
  EXPECT_EQ(MessageBoxRecord().Beeps(), 0);
}

TEST_F(MessageBoxTest, WithoutAScriptedAnswerTheDefaultButtonAnswers) {
  struct Case {
    int buttons;
    std::string custom;
    int defaultButton;
    int answer;
  };
  // A default of 0 names no button, so the first one answers. Custom buttons answer by position
  // from 1: "Tak|Nie" gives 1 with default 0 and 2 with default 2, whatever the button flags say.
  const Case cases[] = {
      {kButtonOk, "", 0, kButtonOk},
      {kButtonYes | kButtonNo, "", 0, kButtonYes},
      {kButtonYes | kButtonNo, "", kButtonNo, kButtonNo},
      {kButtonRetry | kButtonCancel, "", 0, kButtonRetry},
      {kButtonOk, "Tak|Nie", 0, 1},
      {kButtonOk, "Tak|Nie", 2, 2},
  };
  for (const Case& c : cases) {
    MessageBoxSpec box;
    box.buttons = c.buttons;
    box.customButtons = c.custom;
    box.defaultButton = c.defaultButton;
    EXPECT_EQ(ShowMessageBox(box), c.answer) << c.buttons << " " << c.custom;
  }
}

TEST_F(MessageBoxTest, AnInstalledServiceTakesTheBoxesUntilRemoved) {
  struct Toolkit : MessageBoxService {
    int Show(const MessageBoxSpec& box) override {
      shown.push_back(box.text);
      return kButtonNo;
    }
    void Beep() override { ++beeps; }
    std::vector<std::string> shown;
    int beeps = 0;
  } toolkit;
  SetMessageBoxService(&toolkit);
  EXPECT_EQ(MSG_PYTANIE("Usunąć?"), kButtonNo);
  MessageBeep();
  // Removed before the next warning, so "po" reaches the record as its only box.
  SetMessageBoxService(nullptr);
  MSG_OSTRZEZENIE("po");
  EXPECT_EQ(toolkit.shown, std::vector<std::string>{"Usunąć?"});
  EXPECT_EQ(toolkit.beeps, 1);
  ASSERT_EQ(MessageBoxRecord().Boxes().size(), 1u);
  EXPECT_EQ(MessageBoxRecord().Boxes()[0].box.text, "po");
}

TEST(EntryPointTest, ModuleEntryPointsAreFoundByTheirExactNames) {
  void* lib = ::dlopen("libkrvrun.so", RTLD_NOW);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  using Init = void (*)(ErrorClass*, IniClass*);
  using Kill = void (*)();
  for (const char* name : {"KRVRUN:INIT", "TEMRA:INIT", "LEMVOR:INIT"}) {
    // The names hold a colon, so no C++ identifier can spell them and they are looked up as text.
    // dlsym carries no type, so the cast must match the real signature.
    auto init = reinterpret_cast<Init>(::dlsym(lib, name));
    ASSERT_NE(init, nullptr) << name;
    init(nullptr, nullptr);
  }
  for (const char* name : {"KRVRUN:KILL", "TEMRA:KILL", "LEMVOR:KILL"}) {
    auto kill = reinterpret_cast<Kill>(::dlsym(lib, name));
    ASSERT_NE(kill, nullptr) << name;
    kill();
  }
  // The exported name and the linked function must be one address, not two copies of the module.
  EXPECT_EQ(reinterpret_cast<void*>(::dlsym(lib, "KRVRUN:INIT")), reinterpret_cast<void*>(&krvrunInit));
  ::dlclose(lib);
}

TEST(EntryPointTest, TemraLendsItsErrorObjectOnceUntilKilled) {
  ErrorClass first;
  ErrorClass second;
  temraInit(&first, nullptr);
  // The first object stays lent; a second init does not replace it until the kill clears it.
  temraInit(&second, nullptr);
  EXPECT_EQ(TemraErrorObject(), &first);
  temraKill();
  EXPECT_EQ(TemraErrorObject(), nullptr);
}

TEST(PlatvoTest, NoTerminalServerAndAName) {
  EXPECT_EQ(KVX_IsRunOnTerminalServerV(0), 0);
  // Name and address depend on the machine, so only their presence is checked.
  EXPECT_FALSE(KVX_GetComputerNameV().empty());
  EXPECT_FALSE(KVX_GetComputerIP_AddressV().empty());
}

}  // namespace
}  // namespace kv::testing
