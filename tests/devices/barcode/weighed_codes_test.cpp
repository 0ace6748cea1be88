// GETBARCODEINFO on the demo company's database with the headless toolkit: the article look-up
// by warehouse, the current position and article, the scan-mode window and the beep, the keys
// fed to the current window, the code written back, and the definitions loaded once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/temra_files.h"
#include "common/toolkit.h"
#include "devices/kvscan.h"
#include "devices/windows/scan_mode_window.h"
#include "tests/devices/barcode/scan_fixture.h"

namespace kv {
namespace {

using Table = std::vector<std::vector<std::string>>;

// The result starts at -1, a value no test expects, so an answer that was never filled in shows.
struct Answer {
  int32_t result = -1;
  BARCODE_INFO info{};
  std::string code;  // as written back
};

// Calls the export the way a host would, with a buffer of exactly the given capacity, and reads
// the code back from that same buffer. A code longer than the capacity is cut and then has no NUL.
Answer Scan(const std::string& code, std::size_t capacity = 32) {
  std::vector<char> buffer(capacity, '\0');
  std::memcpy(buffer.data(), code.data(), std::min(code.size(), capacity));
  Answer a;
  // Nines instead of zeros, so that a field the call leaves untouched fails where a test expects
  // 0.
  a.info = {9, 9, 9, 9};
  a.result = GETBARCODEINFO(buffer.data(), static_cast<uint32_t>(capacity), &a.info);
  // strnlen, because a code that fills the buffer has no terminator to stop at.
  a.code = std::string(buffer.data(), ::strnlen(buffer.data(), capacity));
  return a;
}

class WeighedCodes : public testing::ScanDbTest {};

TEST_F(WeighedCodes, ArticlesAreLookedUpInTheCurrentWarehouse) {
  Exec("insert into KOD_KRESKOWY (KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU) values ('5909990000015', 2, 2)");
  const std::string own = ArticleBarcode(3);
  // The statement is compared as a whole text, so a change of its spacing or case fails here too.
  EXPECT_EQ(Sent([&] { EXPECT_EQ(scan::PluForBarcode(own), 3); }),
            (std::vector<std::string>{"select a.PLU from kod_kreskowy k, artykul a where k.id_artykulu = a.id_artykulu "
                                      "and  k.id_magazynu=1 and k.kod_kreskowy='" + own + "'"}));
  EXPECT_EQ(scan::PluForBarcode("5909990000015"), 0) << "another warehouse's code";
  EXPECT_EQ(scan::PluForBarcode("5900000000000"), 0);
  // With warehouse 2 current the two answers change places: the inserted code now gives PLU 2 and
  // the code of article 3 is no longer found.
  HostGlobals g = Glo();
  g.ID_MAGAZYNU = 2;
  SetHostGlobals(g);
  EXPECT_EQ(scan::PluForBarcode("5909990000015"), 2);
  EXPECT_EQ(scan::PluForBarcode(own), 0);
  // Makes the look-up's statement fail; the answer must be 0 and no message box may open.
  Exec("drop table KOD_KRESKOWY");
  EXPECT_EQ(scan::PluForBarcode(own), 0) << "a failed statement finds nothing";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WeighedCodes, DecodingOnTheDatabase) {
  const std::string article = ArticleBarcode(5);
  struct Case {
    std::string code;
    int32_t result;
    uint32_t type, plu;
    double quantity;
  };
  // The order of the rows matters, as the scan mode carries over. 2700000012508 has PLU 0000 and
  // weight 01250, so it waits with 1.25; the article in the next row completes it as type 2. The
  // same article scanned again, with nothing waiting, is an ordinary code of type 1.
  const Case cases[] = {
      {"2700120005007", 1, 2, 12, 0.5},  // prefix 27, PLU 0012, weight 00500
      {article + "03", 1, 2, 5, 3},      // the article's code and a quantity
      {"2700000012508", 0, 5, 0, 1.25},  // a weight without PLU waits...
      {article, 1, 2, 5, 1.25},          // ... for the article
      {article, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const Answer a = Scan(c.code);
    EXPECT_EQ(a.result, c.result) << c.code;
    EXPECT_EQ(a.info.NTYPE, c.type) << c.code;
    EXPECT_EQ(a.info.NPLU, c.plu) << c.code;
    EXPECT_DOUBLE_EQ(a.info.NQUANTITY, c.quantity) << c.code;
  }
}

TEST_F(WeighedCodes, TheCurrentPositionAndArticleComeFromTheThreadsRecordBuffers) {
  TableFile& position = POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V();
  TableFile& article = ARTYKUL();
  ASSERT_TRUE(position.Open());
  ASSERT_TRUE(article.Open());
  struct Case {
    int64_t position, article;
    uint32_t plu;
  };
  // A PLU in the position's record goes before the article's: 42 and 9 together give 42, and the
  // article's 9 counts when the position has none.
  for (const Case& c : {Case{42, 0, 42}, Case{0, 9, 9}, Case{42, 9, 42}}) {
    // Both records are emptied first, or the 42 of the first row would still be there in the
    // second, which expects 9.
    position.Record().Clear();
    article.Record().Clear();
    // A zero is not written at all, so the row tests an empty record and not a stored 0.
    if (c.position) position.Record().SetLong("PLU", c.position);
    if (c.article) article.Record().SetLong("PLU", c.article);
    const Answer a = Scan("2700000005003");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.info.NPLU, c.plu) << c.position << " " << c.article;
  }
  // The records belong to the thread and not to this test, so a PLU left in them could reach a
  // later one.
  position.Record().Clear();
  article.Record().Clear();
}

TEST_F(WeighedCodes, TheCodeIsWrittenBackIntoTheCallersBuffer) {
  const std::string article = ArticleBarcode(5);
  // 15 digits filling their buffer without a NUL: 13 digits and the NUL come back.
  std::vector<char> exact(15);
  std::memcpy(exact.data(), (article + "03").data(), 15);
  BARCODE_INFO info{};
  EXPECT_EQ(GETBARCODEINFO(exact.data(), 15, &info), 1);
  EXPECT_EQ(std::string(exact.data()), article);
  EXPECT_EQ(info.NPLU, 5u);
  EXPECT_DOUBLE_EQ(info.NQUANTITY, 3);

  EXPECT_EQ(Scan("   2700120005007   ", 20).code, "2700120005007");
  // Blanks are dropped before the cut: of the 26 characters two are leading blanks, and 20 of the
  // 24 digits remain.
  EXPECT_EQ(Scan("  123456789012345678901234", 32).code, "12345678901234567890");
  EXPECT_EQ(Scan("  ", 4).code, "");
  EXPECT_EQ(Scan("12345", 3).code, "123") << "never read past the capacity";
}

TEST_F(WeighedCodes, RefusedArgumentsChangeNothing) {
  // A command code, because an accepted call would show in the checks below: select mode switched
  // on, a beep, and the sevens overwritten.
  char code[] = "66666660";
  BARCODE_INFO info{7, 7, 7, 7};
  EXPECT_EQ(GETBARCODEINFO(nullptr, 9, &info), 0);
  EXPECT_EQ(GETBARCODEINFO(code, 9, nullptr), 0);
  EXPECT_EQ(GETBARCODEINFO(code, 0, &info), 0);
  EXPECT_EQ(info.NTYPE, 7u);
  EXPECT_EQ(scan::ScanModeSnapshot(), scan::ScanModeState{});
  EXPECT_EQ(session.Beeps(), 0);
}

TEST_F(WeighedCodes, TheScanModeWindowShowsItsModeAndClosesAfterTwoTicks) {
  struct Case {
    int32_t mode;
    const char* text;
  };
  // Mode 7 is none of the known ones and is expected to show the text of the normal mode.
  const Case cases[] = {{0, "Tryb pracy: normalny"},
                        {1, "Wprowadzanie ilość na pozycje"},
                        {2, "Wybór pozycji asortymentowej"},
                        {7, "Tryb pracy: normalny"}};
  for (const Case& c : cases) {
    std::string shown;
    session.SetTranscript([&](const std::string& t) { shown += t; });
    session.Add(tk::Script().Window("ScaleOnReadBarCode").Timer(1));
    const int64_t start = clock.Now();
    scan::ScaleOnReadBarCode(c.mode);
    // The clock counts hundredths of a second, so two ticks of 50 make 100. The difference can be
    // taken here because the call returns after the window has closed.
    EXPECT_EQ(clock.Now() - start, 100) << "two ticks of half a second";
    EXPECT_NE(shown.find(scan::kScanModeWindowTitle), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
  }
  // The callback refers to a string local to the loop, so it must be gone before the session shows
  // anything else.
  session.SetTranscript(nullptr);
}

TEST_F(WeighedCodes, AConsumedCodeBeepsAndShowsItsMode) {
  std::vector<std::string> shown;
  session.SetTranscript([&](const std::string& t) { shown.push_back(t); });
  // One script for each of the three consumed codes, as each opens the scan-mode window once.
  for (int i = 0; i < 3; ++i) session.Add(tk::Script().Window("ScaleOnReadBarCode").Timer(2));
  // The codes run on one scan mode: select mode is switched on, then PLU 12 with weight 00000
  // waits for a weight, and 88888880 clears it all before the plain weight code below.
  const struct {
    const char* code;
    const char* text;
  } consumed[] = {{"66666660", "Wybór pozycji asortymentowej"},
                  {"2700120000001", "Wprowadzanie ilość na pozycje"},
                  {"88888880", "Tryb pracy: normalny"}};
  for (const auto& c : consumed) {
    // Beeps and windows are counted before the scan, so each code is judged by what it adds.
    const int beeps = session.Beeps();
    const std::size_t windows = shown.size();
    const Answer a = Scan(c.code);
    EXPECT_EQ(a.result, 0) << c.code;
    EXPECT_EQ(a.info.NTYPE, 5u);
    EXPECT_EQ(session.Beeps(), beeps + 1) << c.code;
    // Ends the test on a mismatch, as back() below needs at least one element.
    ASSERT_EQ(shown.size(), windows + 1) << c.code;
    EXPECT_NE(shown.back().find(c.text), std::string::npos) << shown.back();
  }
  const int beeps = session.Beeps();
  EXPECT_EQ(Scan("2700120005007").result, 1);
  EXPECT_EQ(session.Beeps(), beeps) << "a code that is processed does not beep";
  session.SetTranscript(nullptr);
}

// A document window of the test's own: its button scans the code, and it records the keys
// that reach it.
class DocumentWindow : public tk::WindowManager {
 public:
  explicit DocumentWindow(std::string code) : code_(std::move(code)) {}
  tk::Level Init(tk::Window& w) override {
    // F7, the key the decoder gives for 77777775. It and Esc are asked for as alert keys, the
    // event in which TakeEvent records them.
    w.Alert(118);
    w.Alert(tk::kKeyEsc);
    return tk::Level::Benign;
  }
  tk::Level TakeAccepted(tk::Window& w) override {
    // Field 1 is the button, the one control the test adds. Scanning from here means that the
    // document window is the current one when the key is fed.
    if (w.Field() == 1) answer = Scan(code_).result;
    return tk::Level::Benign;
  }
  tk::Level TakeEvent(tk::Window& w) override {
    // The key is noted and the event still goes on to the base class, so the window behaves as
    // usual.
    if (w.EventNo() == tk::kEventAlertKey) keys.push_back(w.KeyCode());
    return WindowManager::TakeEvent(w);
  }
  // Stays at -1 if the button was never accepted, so the expected 0 also proves that the scan ran.
  int32_t answer = -1;
  std::vector<int> keys;

 private:
  std::string code_;
};

TEST_F(WeighedCodes, F7AndEscReachTheCurrentWindow) {
  struct Case {
    const char* code;
    std::vector<int> keys;
  };
  // 88888880 resets like the other two commands but feeds no key, so its list is empty.
  const Case cases[] = {{"77777775", {118}}, {"99999995", {27}}, {"88888880", {}}};
  for (const Case& c : cases) {
    tk::Window w("Dokument", "Dokument");
    w.AddButton({4, 4, 50, 14}, "Skanuj");
    DocumentWindow doc(c.code);
    // After the button the script stays for a timer step before closing, which gives the window a
    // turn to receive the key that the scan has fed.
    session.Add(tk::Script().Window("Dokument").Button("Skanuj").Window("Dokument").Timer(1).Close());
    w.SetTimer(10);
    w.Run(doc);
    EXPECT_EQ(doc.answer, 0) << c.code;
    EXPECT_EQ(doc.keys, c.keys) << c.code;
  }
  // Without a window the key goes nowhere.
  EXPECT_EQ(Scan("99999995").result, 0);
}

TEST_F(WeighedCodes, TheDefinitionsAreLoadedOnceAndDecodeWithX) {
  SetParameter("KodWIloscZnakowPLU", "X");
  // This text and the next must match the module's statements letter for letter, since they are
  // counted by comparing whole strings.
  const std::string count = "select count(*) from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 and ID_FIRMY = 1";
  const std::string rows =
      "select PREFIKS, TYP, N_PLU, DLUGOSC, STRUKTURA from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 and ID_FIRMY = 1";
  std::vector<std::string> sent = Sent([&] {
    // Five digits read 01234 from the code; the four-digit rule would read 0123 and give 123.
    EXPECT_EQ(Scan("2801234005007").info.NPLU, 1234u) << "28 has five PLU digits";
    EXPECT_EQ(Scan("2001230005007").info.NTYPE, 1u) << "20 has no definition";
    EXPECT_EQ(Scan("2300120012345").info.NTYPE, 3u);
  });
  // Three scans but one count and one select: the first scan fills the queue and the others decode
  // from it.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), count), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), rows), 1);
  ASSERT_TRUE(scan::WeighedCodeQueueLoaded());
  EXPECT_EQ(scan::WeighedCodeQueue()->size(), std::stoul(Rows(count).at(0).at(0)));
}

TEST_F(WeighedCodes, DecodingOffLoadsNothing) {
  SetParameter("DekodujKodyWazone", "Nie");
  // The parameter is set before Sent starts, so its own update is not among the statements.
  const std::vector<std::string> sent = Sent([&] {
    // With decoding on, this code gives PLU 12 and 0.5; here it is passed on with type 0.
    const Answer a = Scan("2700120005007");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.info.NTYPE, 0u);
    EXPECT_EQ(Scan("").result, 0);
  });
  // No statement at all, so neither the definitions nor an article were looked up.
  EXPECT_EQ(sent, std::vector<std::string>{});
  EXPECT_FALSE(scan::WeighedCodeQueueLoaded());
}

TEST_F(WeighedCodes, AFailedCountLeavesNoDefinitionsAndNoMessage) {
  SetParameter("KodWIloscZnakowPLU", "X");
  Exec("drop table KOD_KRESKOWY_WAGOWY");
  // Prefix 20 tells the two ways apart: with the definitions loaded it is an ordinary code of type
  // 1, by the built-in rules a weight of type 2.
  EXPECT_EQ(Scan("2001230005007").info.NTYPE, 2u) << "without definitions the built-in rules decode";
  // A failed count still leaves the queue marked as loaded, with nothing in it, and that empty
  // list is what leads "X" to the built-in rules.
  EXPECT_TRUE(scan::WeighedCodeQueueLoaded());
  EXPECT_TRUE(scan::WeighedCodeQueue()->empty());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace kv
