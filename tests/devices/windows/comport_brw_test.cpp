// The device browse of a group on a seeded database, driven by the scripted user: which devices
// each group lists, the locator, the marks of the user, the choice into the thread's ECR buffer,
// and the thread's access to ECR that the browse opens once and the thread's end closes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "devices/module/library_objects.h"
#include "devices/windows/comport_brw.h"
#include "platform/toolkit/session.h"
#include "tests/devices/device_db_fixture.h"

namespace kv::scan {
namespace {

using testing::kTestComputer;
using tk::Script;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DeviceBrowse : public testing::DeviceDbTest {
 protected:
  // The base fixture comes first because it makes the database that Device() inserts into.
  void SetUp() override {
    DeviceDbTest::SetUp();
    // A printer every computer of the company shares, one of another company, and scanners
    // here and at another computer.
    Device(20, 1, "Drukarka wspólna", 243, "KASA9", 2);
    // Modem 2 would let it into the list of fiscal printers from any computer, but company 2 keeps
    // it out. It still shows for a type outside the groups, where the computer is the only
    // condition.
    Device(21, 2, "Drukarka obca", 243, kTestComputer, 2);
    Device(22, 0, "Czytnik obcy", 401, "KASA2", 0);
    Device(23, 0, "Alfa skaner", 401, kTestComputer, 0);
    Device(24, 0, "Beta", 405, kTestComputer, 0);
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session.SetIdleLimit(std::chrono::seconds(5));
    // Each piece of transcript is kept as its own entry, so the front of the list is the window as
    // it first appeared and the back is its last state.
    session.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
  }
  void TearDown() override {
    GlobalRequest() = 0;
    GlobalResponse() = 0;
    DeviceDbTest::TearDown();
  }

  // All devices added here are on COM2 at 9600 with MUX 1, which the list describes as "RS232
  // (COM2,  9600)". A fiscal printer with modem 2 also gets "(drukarka zdalna)" after it.
  void Device(int id, int company, const std::string& name, int type, const std::string& computer, int modem) {
    Exec("insert into ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, NAZWA_KOMPUTERA, MODEM, COM, BAUD, MUX) values (" +
         std::to_string(id) + ", " + std::to_string(company) + ", " + SqlText(name) + ", " + std::to_string(type) +
         ", " + SqlText(computer) + ", " + std::to_string(modem) + ", 2, 9600, 1)");
  }

  // The request asks for a choice, and the response is cleared just before the call, so what a
  // test reads afterwards was set by this browse and not by an earlier one.
  void Run(uint32_t type, Script script) {
    session.Add(std::move(script));
    GlobalRequest() = kSelectRecord;
    GlobalResponse() = 0;
    XComPort_brw(type);
    EXPECT_TRUE(session.ScriptDone());
  }

  // The ids the user has marked in device lists, in numeric order.
  std::vector<std::string> Marks(int user = 1) {
    // The database sorts the ids as numbers before they become text, so the expected lists read 3,
    // 6, 23, 24 and not 23, 24, 3, 6.
    std::vector<std::string> ids;
    for (const auto& row : Rows("select id from zaznaczone where uzycie = 301 and id_sesji = " +
                                std::to_string(user) + " order by id"))
      ids.push_back(row[0]);
    return ids;
  }

  tk::Session session;
  std::vector<std::string> shown_;
};

struct GroupCase {
  const char* name;
  uint32_t type;
  const char* title;
  const char* heading;
  // The full number of rows, while the texts listed are only samples. The count catches a device
  // that slipped in without being named in notListed.
  int rows;
  std::vector<std::string> listed;
  std::vector<std::string> notListed;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const GroupCase& c) { return os << c.name; }

const std::string kScanner = std::string("Czytnik kk ") + kTestComputer;
const std::string kCollector = std::string("Kolektor ") + kTestComputer;

// A type stands for its whole group, so 243 and 200 give the same two printers: the demo's own and
// the shared one from SetUp(). Of the twelve rows for type 150, three come from SetUp(), namely
// 21, 23 and 24; devices 20 and 22 belong to other computers.
std::vector<GroupCase> GroupCases() {
  return {
      {"FiscalPrinters", 243, "Lista drukarek fiskalnych", "Drukarki fiskalne", 2,
       {"Drukarka fiskalna", "Drukarka wspólna", "RS232 (COM1,  9600)", "RS232 (COM2,  9600)(drukarka zdalna)"},
       {"Drukarka obca", "Drukarka KASA2"}},
      {"FiscalPrinterGroup", 200, "Lista drukarek fiskalnych", "Drukarki fiskalne", 2, {"Drukarka wspólna"}, {}},
      {"LabelPrinters", 300, "Lista drukarek etykietujących", "Drukarki etykietujące", 1,
       {"Drukarka etykiet", "drukarka systemowa"}, {}},
      {"Scanners", 400, "Lista czytników kodów kreskowych", "Czytniki kodów kreskowych", 4,
       {"Alfa skaner", "Beta", "Czytnik kk COM1", kScanner}, {"Czytnik obcy"}},
      {"DataCollectors", 500, "Lista kolektorów danych", "Kolektory danych", 2,
       {"Kolektor danych", "Połączenie poprzez USB", kCollector, "RS232 (COM6,  9600)"}, {}},
      {"Scales", 601, "Lista wag elektronicznych", "Wagi elektroniczne", 1, {"Waga elekt."}, {}},
      // Any other type: every device of this computer, under the scanners' title.
      {"OtherType", 150, "Lista czytników kodów kreskowych", "Czytniki kodów kreskowych", 12,
       {"Drukarka obca", "Drukarka fiskalna", "Waga elekt.", kCollector}, {"Drukarka wspólna", "Czytnik obcy"}},
  };
}

class BrowseGroup : public DeviceBrowse, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(BrowseGroup, ListsItsDevicesByName) {
  const GroupCase& c = GetParam();
  // Esc is queued after the window, so the first scene shows the list untouched, with row 1
  // selected, and the browse ends as cancelled.
  Run(c.type, Script().Window("XComPort_brw").Press("Esc"));
  ASSERT_FALSE(shown_.empty());
  const std::string& shown = shown_.front();
  EXPECT_TRUE(Contains(shown, std::string("window \"") + c.title + "\" (XComPort_brw)")) << shown;
  EXPECT_TRUE(Contains(shown, c.heading)) << shown;
  EXPECT_TRUE(Contains(shown, "rows " + std::to_string(c.rows) + ", selected 1")) << shown;
  for (const std::string& text : c.listed) EXPECT_TRUE(Contains(shown, text)) << text << "\n" << shown;
  for (const std::string& text : c.notListed) EXPECT_FALSE(Contains(shown, text)) << text << "\n" << shown;
  EXPECT_EQ(GlobalResponse(), kRequestCancelled);
}

// The case name becomes part of the test's name, so it has to be unique within its list and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Groups, BrowseGroup, ::testing::ValuesIn(GroupCases()),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// The apostrophe in the computer's name has to be doubled, or it would end the text in the SQL.
// Type 250 falls between 199 and 300 and brings in the shared printers and the company. Type 650
// brings only its range, and 700, just past the last group, leaves the computer alone as the
// condition. The texts are compared with their spaces.
TEST_F(DeviceBrowse, TheFiltersAsTheDatabaseReadsThem) {
  EXPECT_EQ(DeviceBrowseGroupOf(250, "O'K", 3).filter,
            "(a.MODEM = 2 OR (a.NAZWA_KOMPUTERA = 'O''K')) AND ((a.ID_TYPU > 199) AND (a.ID_TYPU < 300)) AND "
            "(a.id_magazynu = 3)");
  EXPECT_EQ(DeviceBrowseGroupOf(650, "PC", 1).filter,
            "(a.NAZWA_KOMPUTERA = 'PC') AND ((a.ID_TYPU > 599)  AND (a.ID_TYPU < 700))");
  EXPECT_EQ(DeviceBrowseGroupOf(700, "PC", 1).filter, "(a.NAZWA_KOMPUTERA = 'PC')");
}

struct ChoiceCase {
  const char* name;
  std::function<void(Script&)> steps;
  int64_t chosen;
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

// The rows by name are 23, 24, 6 and 3. "B" finds Beta, 24. "C" and then "Z" add up to "Cz", whose
// first match is row 3, device 6. No name starts with "Z", so the locator ends on the last row,
// device 3.
std::vector<ChoiceCase> ChoiceCases() {
  return {
      {"TheButton", [](Script& s) { s.Choose("LISTA", 3).Button("Wybierz"); }, 6},
      // Enter in the list moves on to "Wybierz"; Enter there chooses.
      {"EnterTwice", [](Script& s) { s.Choose("LISTA", 2).Press("Enter").Press("Enter"); }, 24},
      {"LocatorFindsByTheFirstLetter", [](Script& s) { s.Press("B").Button("Wybierz"); }, 24},
      {"LocatorFindsByMoreLetters", [](Script& s) { s.Press("C").Press("Z").Button("Wybierz"); }, 6},
      {"LocatorStopsAtTheLastRow", [](Script& s) { s.Press("Z").Button("Wybierz"); }, 3},
  };
}

class BrowseChoice : public DeviceBrowse, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(BrowseChoice, LeavesTheRowInTheThreadsBuffer) {
  Script s;
  s.Window("XComPort_brw");
  GetParam().steps(s);
  // The buffer is emptied first, so that the id found in it afterwards can only come from the
  // choice made in the window.
  ECR().Record().Clear();
  Run(400, s);
  EXPECT_EQ(GlobalResponse(), kRequestCompleted);
  const RecordBuffer& ecr = ECR().Record();
  EXPECT_EQ(ecr.GetLong("ID_ECR"), GetParam().chosen);
  // The name is read from the database by the expected id and compared with the buffer. That shows
  // the chosen row itself was loaded, not only its id.
  EXPECT_EQ(FUNCSQL("select NAZWA from ECR where ID_ECR = " + std::to_string(GetParam().chosen)), ecr.Get("NAZWA"));
  EXPECT_GE(ecr.GetLong("ID_TYPU"), 400);
}

INSTANTIATE_TEST_SUITE_P(Choices, BrowseChoice, ::testing::ValuesIn(ChoiceCases()),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Rows of the scanners' list by name: 1 Alfa skaner (23), 2 Beta (24), 3 Czytnik kk COM1 (6),
// 4 Czytnik kk TESTPC (3).
struct MarkCase {
  const char* name;
  std::function<void(Script&)> steps;
  std::vector<std::string> marks;
};

std::ostream& operator<<(std::ostream& os, const MarkCase& c) { return os << c.name; }

// Marks set before the window opens. Device 3 is in the scanners' list and 99 is not, so the cases
// show whether old marks go even where the list has no row for them.
const std::vector<std::string> kEarlier = {"3", "99"};

// The first marking step of a window drops the earlier marks, so a click on row 2 leaves 24 alone,
// and the star pressed first marks device 3 as well instead of inverting its old mark. Space on
// the last row marks device 3, stays there, and the second Space takes the mark off again. Steps
// that mark nothing leave the earlier marks alone.
std::vector<MarkCase> MarkCases() {
  return {
      {"ClickInTheMarkColumn", [](Script& s) { s.Click("LISTA", 2, 1); }, {"24"}},
      {"ClickElsewhereMarksNothing", [](Script& s) { s.Click("LISTA", 2, 2); }, kEarlier},
      {"ClickTwiceUnmarks", [](Script& s) { s.Click("LISTA", 2, 1).Click("LISTA", 2, 1); }, {}},
      {"SpaceMarksAndMovesOn", [](Script& s) { s.Choose("LISTA", 1).Press("Space").Press("Space"); }, {"23", "24"}},
      {"SpaceOnTheLastRowStaysThere",
       [](Script& s) { s.Choose("LISTA", 4).Press("Space").Press("Space"); }, {}},
      {"PlusMarksEveryRow", [](Script& s) { s.Press("Num+"); }, {"3", "6", "23", "24"}},
      {"MinusRemovesEveryMark", [](Script& s) { s.Click("LISTA", 1, 1).Press("Num-"); }, {}},
      {"MinusFirstRemovesTheEarlierOnes", [](Script& s) { s.Press("Num-").Click("LISTA", 1, 1); }, {"23"}},
      {"StarInverts", [](Script& s) { s.Click("LISTA", 1, 1).Press("Num*"); }, {"3", "6", "24"}},
      {"StarFirstMarksAll", [](Script& s) { s.Press("Num*"); }, {"3", "6", "23", "24"}},
      {"RightButtonDoesNothing", [](Script& s) { s.RightClick("LISTA", 2, 1); }, kEarlier},
  };
}

class BrowseMarks : public DeviceBrowse, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(BrowseMarks, AreTheUsersMarksOfDeviceLists) {
  for (const std::string& id : kEarlier) ZAZNACZSQL(301, std::stod(id));
  // These two rows each differ from the window's own marks in one column, the user or the usage. A
  // delete that left either column out of its condition would take one of them away.
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (2, 301, 5, 0)");   // another user's
  Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 305, 23, 0)");  // another usage
  Script s;
  s.Window("XComPort_brw");
  // The steps go in between the opening of the window and the Esc that closes it, so a case
  // describes only what it does with the list.
  GetParam().steps(s);
  s.Press("Esc");
  Run(400, s);
  // What the window marked stays after it closed; nothing else of the marks table changes.
  EXPECT_EQ(Marks(), GetParam().marks);
  EXPECT_EQ(Marks(2), (std::vector<std::string>{"5"}));
  EXPECT_EQ(FUNCSQL("select count(*) from zaznaczone where uzycie = 305"), "1");
}

INSTANTIATE_TEST_SUITE_P(Marks, BrowseMarks, ::testing::ValuesIn(MarkCases()),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// Marks outlive their window, so the second run finds 23 still there and must drop it at its first
// click. If a window added to the marks it found, the result would be 23 and 24.
TEST_F(DeviceBrowse, TheNextWindowsFirstMarkRemovesThisOnesMarks) {
  Run(400, Script().Window("XComPort_brw").Click("LISTA", 1, 1).Press("Esc"));
  EXPECT_EQ(Marks(), (std::vector<std::string>{"23"}));
  Run(400, Script().Window("XComPort_brw").Click("LISTA", 2, 1).Press("Esc"));
  EXPECT_EQ(Marks(), (std::vector<std::string>{"24"}));
}

TEST_F(DeviceBrowse, AThreadOpensItsViewOnceAndItsEndClosesIt) {
  session.Add(Script().Window("XComPort_brw").Press("Esc").Window("XComPort_brw").Press("Esc"));
  // Each flag starts with the opposite of what is expected, so a thread-end action that never ran
  // fails the test too.
  bool during = false, afterTheBrowsesClose = false, atTheVeryEnd = true;
  std::thread t([&] {
    ECR();  // the runtime's state of the thread first: it outlives the thread-end actions
    // Thread-end actions run in reverse order of registration. This one is registered first and
    // runs last; the first browse's close comes just before it, and the check registered between
    // the two browses runs before that close. A close registered by the second browse would run
    // earliest and leave that check with a closed view.
    AtThreadEnd([&] { atTheVeryEnd = ECR().IsOpen(); });
    XComPort_brw(400);
    // Runs before the close the first browse registered, and after any close a second one would.
    AtThreadEnd([&] { afterTheBrowsesClose = ECR().IsOpen(); });
    XComPort_brw(400);
    during = ECR().IsOpen();
  });
  // The thread-end actions have run by the time join() returns, so the plain flags can be read
  // here without any locking.
  t.join();
  EXPECT_TRUE(session.ScriptDone());
  EXPECT_TRUE(during);
  EXPECT_TRUE(afterTheBrowsesClose) << "the second browse registered a second close";
  EXPECT_FALSE(atTheVeryEnd) << "the thread's end did not close the view";
}

}  // namespace
}  // namespace kv::scan
