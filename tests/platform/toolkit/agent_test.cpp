// The user agent and its scripts, the text rendering, message boxes, the password window,
// popup menus and the recorded help, tooltip and cursor calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/platform/toolkit/helpers.h"

namespace kv::tk::test {
namespace {

using Agent = ToolkitTest;

// Builds a box description with the usual parts preset. The custom argument is a list of captions
// separated by "|", used with buttons set to 0; a defaultButton of 0 names no default.
kv::MessageBoxSpec Box(std::string title, std::string text, MsgIcon icon = MsgIcon::None, int buttons = kButtonOk,
                       std::string custom = {}, int defaultButton = 0) {
  kv::MessageBoxSpec b;
  b.title = std::move(title);
  b.text = std::move(text);
  b.icon = icon;
  b.buttons = buttons;
  b.customButtons = std::move(custom);
  b.defaultButton = defaultButton;
  return b;
}

// Each window or box line becomes one scene and its parts between the "|" signs become steps,
// while the comment and the blank line add nothing. That makes five scenes out of this text.
TEST(ScriptFormat, LinesParseIntoScenesOfSteps) {
  auto s = Script::Parse(R"(
# a comment
window "Zatwierdzenie paragonu" | type WPLATA "100,00" | press Ctrl+Shift+F10 | press F10
box "Korvel: Pytanie" | answer Tak
window Lista | click 1 row 3 col 2 shift | dblclick 1 row 2 | header 1 4 ctrl | choose WALUTA "EUR" | choose 1 5
window * | menu "Odwróć zaznaczone" | timer 3 | tab "&Błędy" | focus 7 | mousedown 2 10 4 | close
window "Cytat" | type 3 "a \"b\" c|d"
)");
  ASSERT_EQ(s.scenes.size(), 5u);
  EXPECT_EQ(s.scenes[0].window, "Zatwierdzenie paragonu");
  ASSERT_EQ(s.scenes[0].steps.size(), 3u);
  EXPECT_EQ(s.scenes[0].steps[0].kind, Step::Kind::Type);
  EXPECT_EQ(s.scenes[0].steps[0].target, "WPLATA");
  EXPECT_EQ(s.scenes[0].steps[0].text, "100,00");
  // A key and its modifiers share one number, here that of Ctrl+Shift+F10.
  EXPECT_EQ(s.scenes[0].steps[1].key, 889);
  EXPECT_EQ(s.scenes[1].steps[0].text, "Tak");
  const Step& click = s.scenes[2].steps[0];
  EXPECT_EQ(click.row, 3);
  EXPECT_EQ(click.column, 2);
  EXPECT_EQ(click.modifiers, kShift);
  EXPECT_EQ(s.scenes[2].steps[2].column, 4);
  // The same step takes a choice by its text or by its position: "EUR" fills text, the 5 of the
  // next step fills number.
  EXPECT_EQ(s.scenes[2].steps[3].text, "EUR");
  EXPECT_EQ(s.scenes[2].steps[4].number, 5);
  EXPECT_EQ(s.scenes[3].steps[1].number, 3);
  EXPECT_EQ(s.scenes[3].steps[4].x, 10);
  // Inside quotes a "|" does not end the step, and a backslash keeps the quote after it as part of
  // the text.
  EXPECT_EQ(s.scenes[4].steps[0].text, "a \"b\" c|d");
  // Every step reads back as it is written.
  for (const auto& scene : s.scenes)
    for (const auto& step : scene.steps) {
      // A step cannot stand alone in a script, so it is put into a scene first. Comparing the
      // written forms covers each field that ToString writes, whatever the kind of step.
      auto again = Script::Parse("window x | " + step.ToString());
      EXPECT_EQ(again.scenes[0].steps[0].ToString(), step.ToString());
    }
}

TEST(ScriptFormat, MistakesNameTheLine) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"window a | press Hyper", "line 1: unknown key"},
      {"\nwindow a | type 3", "line 2: missing text"},
      {"window a | jump 3", "unknown step"},
      {"press F10", "starts with window"},
      {"window a | type 3 \"open", "not closed"},
      {"window a | click 1 row x", "expected a number"},
      {"window a || close", "an empty step"},
  };
  for (const auto& c : cases) {
    try {
      Script::Parse(c.text);
      // Reached only if the script was accepted, as Parse leaves by the exception otherwise.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(Agent, AScriptIsLoadedFromAFile) {
  std::string path = ::testing::TempDir() + "/kvtk_script.txt";
  {
    // The inner block closes the stream, so the text is on disk before it is loaded.
    std::ofstream out(path);
    out << "window \"Plik\" | type A \"z pliku\" | close\n";
  }
  session.Add(Script::Load(path));
  // The script is already in memory, so the run below does not need the file. Its absence serves
  // the last check, where loading it again must throw.
  std::remove(path.c_str());
  Window w("Dlg", "Plik");
  int a = w.AddEntry({4, 4, 60, 10}, "A");
  Recording m;
  w.Run(m);
  EXPECT_EQ(w.Text(a), "z pliku");
  EXPECT_THROW(Script::Load(path), std::invalid_argument);
}

// The only scene waits for another title. Once the idle limit has passed, the session records one
// failure, holding the window's title and class, the scene it was waiting for and a rendering of
// the window, and then closes the window itself.
TEST_F(Agent, AnUnexpectedWindowFailsWithTheWindowRenderedAndEverythingCloses) {
  expectFailure = true;
  // The window has to sit idle for the whole limit before it fails, so a short one keeps the test
  // quick.
  session.SetIdleLimit(std::chrono::milliseconds(60));
  session.Add(Script().Window("Inne okno").Close());
  Window w("DlgFPrnEndBill", "Zatwierdzenie paragonu");
  w.AddPrompt({4, 4, 40, 8}, "Należność");
  int due = w.AddEntry({50, 4, 60, 10}, "NALEZNOSC", Picture::Number(15, 2));
  w.SetNumber(due, Decimal(100));
  w.AddButton({4, 30, 60, 14}, "Zatwierdź paragon", kKeyF10);
  Recording m;
  w.Run(m);
  auto failures = session.Failures();
  ASSERT_EQ(failures.size(), 1u);
  const std::string& f = failures[0];
  EXPECT_NE(f.find("no step for window \"Zatwierdzenie paragonu\" (DlgFPrnEndBill)"), std::string::npos) << f;
  EXPECT_NE(f.find("Inne okno"), std::string::npos) << f;
  EXPECT_NE(f.find("Należność"), std::string::npos) << f;
  EXPECT_NE(f.find("100,00"), std::string::npos) << f;
  EXPECT_NE(f.find("<Zatwierdź paragon>"), std::string::npos) << f;
  EXPECT_FALSE(w.IsOpen());
  // Once failed, a window closes at once and a box answers its escape button.
  Window next("Next", "Następne");
  Recording nm;
  next.Run(nm);
  // The window was closed before its methods were called even once.
  EXPECT_TRUE(nm.log.empty());
  EXPECT_EQ(MessageBox(Box("Korvel: Pytanie", "Dalej?", MsgIcon::None, kButtonYes | kButtonNo)), kButtonNo);
}

// Each row runs in a session of its own, so the failure of one cannot close the window of the
// next.
TEST(AgentSteps, AStepThatDoesNotFitTheWindowFails) {
  struct Case {
    Script script;
    const char* says;
  } cases[] = {
      {Script().Window("Dlg").Type("NIEMA", "1"), "no control \"NIEMA\""},
      {Script().Window("Dlg").Type("RO", "1"), "is read-only"},
      {Script().Window("Dlg").Button("OK"), "is disabled"},
      {Script().Window("Dlg").Timer(1), "has no timer"},
      {Script().Window("Dlg").Menu("x"), "no step"},
  };
  for (auto& c : cases) {
    // Takes the script out of the row by moving it, which is why the loop variable is not const.
    Session session(std::move(c.script));
    // The failures are wanted here; they are read back from Failures() below.
    session.OnFailure([](const std::string&) {});
    // The menu step has no popup to answer, so that row fails only when this limit runs out.
    session.SetIdleLimit(std::chrono::milliseconds(30));
    Window w("Dlg", "Okno");
    // This field and the disabled button below are the targets of the read-only and disabled rows.
    w.Add({.type = kCtlEntry, .rect = {4, 4, 40, 10}, .name = "RO", .readOnly = true});
    w.Add({.type = kCtlButton, .rect = {4, 20, 40, 14}, .text = "OK", .disabled = true});
    Recording m;
    w.Run(m);
    auto f = session.Failures();
    ASSERT_EQ(f.size(), 1u) << c.says;
    EXPECT_NE(f[0].find(c.says), std::string::npos) << f[0];
  }
}

// Renders a window that is never run, so the values come from the setters alone.
TEST_F(Agent, TheRenderingShowsValuesAndHidesPasswords) {
  Window w("Dlg", "Logowanie");
  w.AddGroup({2, 2, 150, 60}, "Dane");
  w.AddPrompt({6, 10, 30, 8}, "Użytkownik");
  int user = w.AddEntry({50, 10, 60, 10}, "USER");
  w.AddPrompt({6, 22, 30, 8}, "Hasło");
  int pass = w.Add({.type = kCtlEntry, .rect = {50, 22, 60, 10}, .name = "PASS", .password = true});
  int check = w.AddCheck({6, 34, 80, 8}, "Zapamiętaj");
  int progress = w.AddProgress({6, 46, 80, 8});
  w.SetText(user, "kasjer");
  w.SetText(pass, "tajne123");
  w.SetLong(check, 1);
  w.SetLong(progress, 50);
  // Puts the focus on the password field, which the rendering names with its number and name in
  // the focus line.
  w.Select(pass);
  w.DrawText(42, 22, "»");
  std::string r = Render(w);
  EXPECT_NE(r.find("Logowanie"), std::string::npos) << r;
  EXPECT_NE(r.find("- Dane "), std::string::npos) << r;
  EXPECT_NE(r.find("Użytkownik"), std::string::npos) << r;
  EXPECT_NE(r.find("[kasjer"), std::string::npos) << r;
  // Eight characters were set and eight asterisks appear: the length can be seen, the text cannot.
  EXPECT_EQ(r.find("tajne"), std::string::npos) << r;
  EXPECT_NE(r.find("********"), std::string::npos) << r;
  EXPECT_NE(r.find("[x] Zapamiętaj"), std::string::npos) << r;
  EXPECT_NE(r.find("#####"), std::string::npos) << r;
  EXPECT_NE(r.find("» [********"), std::string::npos) << r;  // 8 units are two columns
  EXPECT_NE(r.find("focus: #" + std::to_string(pass) + " PASS"), std::string::npos) << r;
}

// An answer may be the caption shown, the English name of a standard button, or a position counted
// from 1: "Tak", "No" and "3" each find their button.
TEST_F(Agent, MessageBoxesAreWindowsAnsweredByTheScriptAndRecorded) {
  struct Case {
    kv::MessageBoxSpec box;
    std::string answer;
    int expected;
  } cases[] = {
      {Box("Korvel: Pytanie", "Czy chcesz przerwać ?", MsgIcon::Question, kButtonYes | kButtonNo, {}, kButtonNo),
       "Tak", kButtonYes},
      {Box("Korvel: Pytanie", "Dalej?", MsgIcon::None, kButtonYes | kButtonNo), "No", kButtonNo},
      {Box("Wybór", "Który?", MsgIcon::None, 0, "Tak|Nie|Może"), "3", 3},
      {Box("Korvel: Ostrzeżenie", "Uwaga|druga linia", MsgIcon::Exclamation), "OK", kButtonOk},
  };
  // Scenes are used in the order they were added. The first two boxes have the same title, so only
  // that order gives each its own answer.
  for (const auto& c : cases) session.Add(Script().Box(c.box.title).Answer(c.answer));
  // Esc and the close box answer the escape button; Enter the default one.
  session.Add(Script().Box("Esc").Press("Esc").Box("Zamknij").Close().Box("Enter").Press("Enter"));
  for (const auto& c : cases) EXPECT_EQ(MessageBox(c.box), c.expected) << c.box.text;
  EXPECT_EQ(MessageBox(Box("Esc", "?", MsgIcon::None, kButtonOk | kButtonCancel)), kButtonCancel);
  // With custom buttons closing the box gives the last one, here the second of two.
  EXPECT_EQ(MessageBox(Box("Zamknij", "?", MsgIcon::None, 0, "Tak|Nie")), 2);
  EXPECT_EQ(MessageBox(Box("Enter", "?", MsgIcon::None, kButtonYes | kButtonNo, {}, kButtonNo)), kButtonNo);
  auto boxes = session.Boxes();
  // Four from the table and three for Esc, the close box and Enter.
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[0].title, "Korvel: Pytanie");
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Tak", "Nie"}));
  EXPECT_EQ(boxes[0].icon, MsgIcon::Question);
  // The record keeps the text as it was passed, with the "|" that the rendering turns into a new
  // line.
  EXPECT_EQ(boxes[3].text, "Uwaga|druga linia");
  EXPECT_EQ(boxes[2].answer, 3);
}

// A box no step is for takes its default button when asked to, and a scripted box still takes
// its scripted answer.
TEST_F(Agent, UnscriptedBoxesTakeTheirDefaultButtonWhenAsked) {
  // Changes only boxes that have no scene: the first box below is answered Yes by its script
  // although its default is No.
  session.SetAnswersUnscriptedBoxes(true);
  session.Add(Script().Box("Skrypt").Answer("Tak"));
  EXPECT_EQ(MessageBox(Box("Skrypt", "?", MsgIcon::None, kButtonYes | kButtonNo, {}, kButtonNo)), kButtonYes);
  EXPECT_EQ(MessageBox(Box("Korvel: Pytanie", "Drukować ponownie?", MsgIcon::Question, kButtonYes | kButtonNo, {},
                           kButtonNo)),
            kButtonNo);
  // No default was named for this box, so its single OK button is taken.
  EXPECT_EQ(MessageBox(Box("Korvel: Ostrzeżenie", "Błąd", MsgIcon::Exclamation)), kButtonOk);
  // Boxes answered without a script are recorded as well.
  EXPECT_EQ(session.Boxes().size(), 3u);
}

TEST_F(Agent, AMessageBoxShowsEachLineOfItsText) {
  std::string rendered;
  // Collects the rendered text, as the box is already closed when MessageBox returns.
  session.SetTranscript([&](const std::string& t) { rendered += t; });
  session.Add(Script().Box("Korvel: Pytanie").Answer("Tak"));
  MessageBox(Box("Korvel: Pytanie", "Uwaga ! Transmisja danych w toku.|Czy chcesz przerwać ?", MsgIcon::Question,
                 kButtonYes | kButtonNo));
  EXPECT_NE(rendered.find("{question}"), std::string::npos) << rendered;
  auto first = rendered.find("Uwaga ! Transmisja danych w toku.");
  auto second = rendered.find("Czy chcesz przerwać ?");
  ASSERT_NE(first, std::string::npos) << rendered;
  ASSERT_NE(second, std::string::npos) << rendered;
  // Both parts being present is not enough: a line end must lie between them, or the "|" was not
  // taken as a break.
  EXPECT_NE(rendered.substr(first, second - first).find('\n'), std::string::npos) << "one line: " << rendered;
  EXPECT_NE(rendered.find("<Tak>"), std::string::npos) << rendered;
}

// Enter returns the typed text and Esc an empty optional, so a caller can tell giving up from any
// text entered. The transcript covers both windows and may show the password only as asterisks.
TEST_F(Agent, ThePasswordWindowNeverShowsItsText) {
  std::string rendered;
  session.SetTranscript([&](const std::string& t) { rendered += t; });
  session.Add(Script().Window("AskFunctionPassword").Type("HASLO", "sekret").Press("Tab").Press("Enter"));
  session.Add(Script().Window("AskFunctionPassword").Press("Esc"));
  auto first = AskFunctionPassword("DETAL_STORNO");
  auto second = AskFunctionPassword("DETAL_STORNO");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "sekret");
  EXPECT_FALSE(second.has_value());
  EXPECT_NE(rendered.find("DETAL_STORNO"), std::string::npos);
  EXPECT_NE(rendered.find("******"), std::string::npos);
  EXPECT_EQ(rendered.find("sekret"), std::string::npos);
}

TEST_F(Agent, PopupMenusAreAnsweredByTheWindowsScene) {
  Window w("Lista", "Lista");
  int b = w.AddButton({4, 4, 40, 14}, "Menu");
  // Each button step opens a popup from within the window's own handling, and the menu step after
  // it answers that popup by caption, by position or with none.
  session.Add(Script().Window("Lista").Button("Menu").Menu("Odwróć zaznaczone").Button("Menu").Menu("2").Button("Menu").Menu("none").Close());
  std::vector<int> chosen;
  Recording m;
  m.onAccepted = [&](Window& win) {
    EXPECT_EQ(win.Field(), b);
    PopupMenu menu("Zaznacz wszystko|Odznacz wszystko|-|Odwróć zaznaczone");
    menu.SetIcon(1, "~_zaznall.ICO");
    // Ask returns only once the popup is answered. The separator is not counted, so "Odwróć
    // zaznaczone", fourth in the list, gives 3; a menu left without a choice gives 0.
    chosen.push_back(menu.Ask());
    return Level::Benign;
  };
  w.Run(m);
  EXPECT_EQ(chosen, (std::vector<int>{3, 2, 0}));
}

TEST_F(Agent, TheHourglassHelpAndTooltipsAreRecorded) {
  Window w("Dlg", "Okno");
  w.AddButton({4, 4, 40, 14}, "OK");
  session.Add(Script().Window("Dlg").Close());
  // Both start as the opposite of what is expected, so the test also fails if onInit is not
  // called.
  bool during = false, after = true;
  Recording m;
  m.onInit = [&](Window& win) {
    ShowHelpTopic("/opt/korvel/krv2000.chm", "adm_urzadzenia.htm");
    ShowTooltips(win, 2, true);
    {
      // The hourglass lasts as long as this object: IsWaitCursor is true inside the block and
      // false again right after it.
      WaitCursor hourglass;
      during = IsWaitCursor();
    }
    after = IsWaitCursor();
    return Level::Benign;
  };
  m.onClose = [&](Window& win) {
    ShowTooltips(win, 2, false);
    return Level::Benign;
  };
  w.Run(m);
  EXPECT_TRUE(during);
  EXPECT_FALSE(after);
  auto topics = session.HelpTopics();
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0].topic, "adm_urzadzenia.htm");
  EXPECT_EQ(topics[0].file, "/opt/korvel/krv2000.chm");
  auto t = session.Tooltips();
  // Two calls were recorded in order, registering on opening and removing on closing.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_TRUE(t[0].registered);
  EXPECT_FALSE(t[1].registered);
  EXPECT_EQ(t[0].style, 2);
}

}  // namespace
}  // namespace kv::tk::test
