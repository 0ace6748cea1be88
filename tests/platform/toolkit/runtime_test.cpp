// The host runtime's boxes, function passwords and list icons reach the toolkit while a
// session runs.
#include <gtest/gtest.h>

#include "platform/host/runtime/msgbox_recorder.h"
#include "tests/platform/toolkit/db_fixture.h"

namespace kv::tk::test {
namespace {

using RuntimeBoxes = DatabaseTest;

TEST_F(RuntimeBoxes, WarningsAndQuestionsOfTheRuntimeAreToolkitBoxesAnsweredByTheScript) {
  // Emptied first, so that the check for an empty recorder below speaks of this test's boxes
  // alone.
  MessageBoxRecord().Clear();
  // The steps are used up in order, one box for each call below: the warning, then the two
  // questions.
  session.Add(Script().Box("Korvel: Ostrzeżenie").Answer("OK").Box("Korvel: Pytanie").Answer("Tak").Box("Korvel: Pytanie").Press("Esc"));
  MSG_OSTRZEZENIE("Brak domyślnej drukarki fiskalnej!");
  EXPECT_EQ(MSG_PYTANIE("Czy chcesz dokonać teraz jego aktualizacji ?"), kButtonYes);
  // Esc on a Tak/Nie box counts as Nie.
  EXPECT_EQ(MSG_PYTANIE("Jeszcze raz?"), kButtonNo);
  // A beep is counted by the session and opens no box, so the boxes stay at three.
  MessageBeep();
  auto boxes = session.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "Korvel: Ostrzeżenie");
  EXPECT_EQ(boxes[0].text, "Brak domyślnej drukarki fiskalnej!");
  EXPECT_EQ(boxes[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(boxes[1].buttons, (std::vector<std::string>{"Tak", "Nie"}));
  EXPECT_EQ(boxes[1].answer, kButtonYes);
  EXPECT_EQ(session.Beeps(), 1);
  EXPECT_TRUE(MessageBoxRecord().Boxes().empty());  // the runtime's own recorder saw none
  EXPECT_TRUE(session.ScriptDone());
}

TEST_F(RuntimeBoxes, TheFunctionPasswordIsAskedInAToolkitWindow) {
  ASSERT_TRUE(SetFunctionPassword("DETAL_STORNO", "tajne"));
  // One window for each of the first three calls: the right password gives 1, a wrong one 0, and
  // Esc 0 as well. The fourth call has no window here, since its function has no password.
  session.Add(Script()
                  .Window("AskFunctionPassword").Type("HASLO", "tajne").Press("Enter")
                  .Window("AskFunctionPassword").Type("HASLO", "zle").Press("Enter")
                  .Window("AskFunctionPassword").Press("Esc"));
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 1);
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 0);
  EXPECT_EQ(HASLOFUNKCJI("DETAL_STORNO"), 0);
  EXPECT_EQ(HASLOFUNKCJI("BEZ_HASLA"), 1);  // no password set: no question
  EXPECT_TRUE(session.ScriptDone());
}

TEST_F(RuntimeBoxes, TheStandardListIconsGoToThePopupMenu) {
  PopupMenu menu("Dodaj|Popraw|Usuń|Wybierz|-|Inne");
  USTAW4IKONYBROWSERA(&menu);
  std::vector<std::string> icons;
  for (const auto& item : menu.Items()) icons.push_back(item.icon);
  // Items() includes the separator, so six entries give six icons. The separator and the entry
  // outside the four standard ones keep an empty icon.
  EXPECT_EQ(icons, (std::vector<std::string>{"Insert.ico", "Change.ico", "Delete.ico", "Select.ico", "", ""}));
}

}  // namespace
}  // namespace kv::tk::test
