// This computer's devices by group: the rows built from the registry of a seeded database, and
// the window driven by the scripted user, switching devices and choosing others in the device
// browse of their group.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "common/krvrun.h"
#include "common/toolkit_list.h"
#include "devices/kvscan.h"
#include "devices/registry/ecr_types.h"
#include "devices/windows/device_admin.h"
#include "platform/toolkit/session.h"
#include "tests/devices/device_db_fixture.h"

namespace kv::scan {
namespace {

using hostdb::demo::kBoundCollectorId;
using hostdb::demo::kDataCollectorId;
using hostdb::demo::kFiscalPrinterId;
using hostdb::demo::kLabelPrinterId;
using hostdb::demo::kScaleId;
using hostdb::demo::kScannerId;
using hostdb::demo::kSecondScannerId;
using testing::kTestComputer;
using tk::Script;

// One row of the list as the user reads it.
struct Shown {
  std::string group;
  std::string name;
  int64_t id;
  int on;
  int conflict;
  // Compares all five fields, which lets whole lists be checked with one EXPECT_EQ; the operator
  // below makes the rows readable when they differ.
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{" << s.group << ", " << s.name << ", " << s.id << ", on " << s.on << ", conflict " << s.conflict
            << "}";
}

// Turns the queue, whose rows count from 1, into a vector that counts from 0. Row 4 of the list is
// therefore element 3 of the expected rows.
std::vector<Shown> ShownRows(tk::Queue& q) {
  std::vector<Shown> out;
  for (int r = 1; r <= q.Records(); ++r) {
    const int on = q.GetLong(r, "NON_OFF");
    const int conflict = q.GetLong(r, "NCOMERR");
    // An icon must agree with its flag: the set icon when the flag is on and 0 when it is not.
    // Checking it here covers every test that reads a list through this function.
    EXPECT_EQ(q.GetLong(r, "NON_OFF_ICON"), on ? kSwitchedOnIcon : 0) << r;
    EXPECT_EQ(q.GetLong(r, "NCOMERR_ICON"), conflict ? kConflictIcon : 0) << r;
    out.push_back({q.Get(r, "CTYPEDESC"), q.Get(r, "CNAME"), q.GetLong(r, "NID"), on, conflict});
  }
  return out;
}

const std::string kScannerName = std::string("Czytnik kk ") + kTestComputer;
const std::string kScaleName = std::string("Waga elekt. ") + kTestComputer;
const std::string kCollectorName = std::string("Kolektor ") + kTestComputer;

// The demo computer: every group has a device; the scale is off.
const std::vector<Shown> kDemoRows = {
    {"Czytnik kodów kresk.", kScannerName, kScannerId, 1, 0},
    {"Drukarka etykietująca", "Drukarka etykiet", kLabelPrinterId, 1, 0},
    {"Drukarka fiskalna", "Drukarka fiskalna", kFiscalPrinterId, 1, 0},
    {"Kolektor danych", kCollectorName, kBoundCollectorId, 1, 0},
    {"Waga elektroniczna", kScaleName, kScaleId, 0, 0},
};

// Without the collector's binding its group shows the placeholder.
const std::string kUnbindCollector = "delete from ECRINI where ID_ECR = " + std::to_string(kBoundCollectorId);

// Only the collector's element changes. A placeholder has id 0 and is neither on nor in conflict,
// and the other groups keep their devices.
std::vector<Shown> DemoRowsWithoutCollector() {
  std::vector<Shown> rows = kDemoRows;
  rows[3] = {"Kolektor danych", kNoDeviceName, 0, 0, 0};
  return rows;
}

class ComPortListTest : public testing::DeviceDbTest {
 protected:
  std::vector<Shown> Fill() {
    list.FillComPortList();
    return ShownRows(list.Rows());
  }
  // The list is given only the computer's name. The registry is read in FillComPortList(), so
  // statements run between the fixture's construction and Fill() still count.
  ComPortList list{kTestComputer};
};

TEST_F(ComPortListTest, TheDemoComputerByGroupNameWithModelsAndConnections) {
  // The query sorts by type while the rows come out by group name, so the list has to be sorted
  // again after it is read. The statements are compared as exact text, including their double
  // spaces.
  const std::vector<std::string> sent = Sent([&] { EXPECT_EQ(Fill(), kDemoRows); });
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr)  and "
                      "ini.NAZWA_KOMPUTERA = 'TESTPC'",
                      "select ini.ID_ECR,e.NAZWA,e.ID_TYPU,e.COM,e.BAUD,ini.P2,e.MODEM,e.LINE_1,e.MUX,e.ID_MAGAZYNU,"
                      "e.CHANNEL,e.DYN_IP_HOST,e.NR_SERYJNY from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and "
                      "ini.NAZWA_KOMPUTERA = 'TESTPC' order by e.ID_TYPU"}));
  tk::Queue& q = list.Rows();
  EXPECT_EQ(q.Get(1, "CCONNECTION"), "RS232 (COM2,  9600)");
  EXPECT_EQ(q.Get(1, "CTYPE"), EcrTypeText(400));
  EXPECT_EQ(q.Get(2, "CCONNECTION"), "drukarka systemowa");
  EXPECT_EQ(q.GetLong(2, "NCOMPORT"), 0) << "the system printer has no port of its own";
  EXPECT_EQ(q.Get(3, "CCONNECTION"), "RS232 (COM1,  9600)");
  EXPECT_EQ(q.GetLong(3, "NTYPE"), hostdb::demo::kFiscalPrinterType);
  EXPECT_EQ(q.GetLong(3, "NCOMPORT"), 1);
  EXPECT_EQ(q.GetLong(3, "NMUX"), 1);
  // The collector on COM6 is the one bound here. The demo's other collector, connected by USB, is
  // not bound and must not appear.
  EXPECT_EQ(q.Get(4, "CCONNECTION"), "RS232 (COM6,  9600)");
  EXPECT_EQ(q.GetLong(4, "NTYPE"), 500);
  EXPECT_EQ(q.GetLong(4, "NCOMPORT"), 6);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ComPortListTest, APlaceholderCarriesItsGroupsTypeAndNothingElse) {
  Exec(kUnbindCollector);
  EXPECT_EQ(Fill(), DemoRowsWithoutCollector());
  tk::Queue& q = list.Rows();
  // The type is what lets the user choose a device from a placeholder: the window needs it to open
  // the browse of the right group. The model, connection and port stay empty, as there is no
  // device to describe.
  EXPECT_EQ(q.GetLong(4, "NTYPE"), 500);
  EXPECT_EQ(q.Get(4, "CTYPE"), "");
  EXPECT_EQ(q.Get(4, "CCONNECTION"), "");
  EXPECT_EQ(q.GetLong(4, "NCOMPORT"), 0);
  EXPECT_TRUE(Boxes().empty());
}

struct FillCase {
  const char* name;
  std::vector<std::string> setup;
  std::vector<Shown> rows;
};

std::ostream& operator<<(std::ostream& os, const FillCase& c) { return os << c.name; }

// Bound and switched on, beside the demo's own scanner, so that the group has two candidates for
// its single row.
const std::string kBindSecondScanner =
    "insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', " + std::to_string(kSecondScannerId) + ", 1)";

std::vector<FillCase> FillCases() {
  std::vector<Shown> placeholders = {
      {"Czytnik kodów kresk.", kNoDeviceName, 0, 0, 0},  {"Drukarka etykietująca", kNoDeviceName, 0, 0, 0},
      {"Drukarka fiskalna", kNoDeviceName, 0, 0, 0},     {"Kolektor danych", kNoDeviceName, 0, 0, 0},
      {"Waga elektroniczna", kNoDeviceName, 0, 0, 0},
  };
  // Takes an element counted from 0, unlike the rows of the queue, and works on a copy, so
  // kDemoRows stays the same for the other cases.
  auto demoWith = [](int row, Shown shown) {
    std::vector<Shown> rows = kDemoRows;
    rows[static_cast<size_t>(row)] = std::move(shown);
    return rows;
  };
  std::vector<Shown> bothConflict = kDemoRows;
  // Device 6 is an RS232 scanner on COM1, the port of the fiscal printer. With both on a serial
  // port, both rows are marked.
  bothConflict[0] = {"Czytnik kodów kresk.", "Czytnik kk COM1", kSecondScannerId, 1, 1};
  bothConflict[2].conflict = 1;
  // A conflict needs the same port number and depends on how each side is connected. With MUX 0
  // the scanner on COM 1 is marked but the RS232 printer is not. With MUX 11 the printer is on the
  // network, so its COM of 1 means nothing and neither row is marked. Moving the binding from
  // device 3 to 6 puts two RS232 devices on COM1 and marks both.
  return {
      {"NoBinding", {"delete from ECRINI"}, placeholders},
      // Two scanners bound: the one first in type order shows.
      {"TwoScannersTheLowerTypeShows", {kBindSecondScanner}, kDemoRows},
      {"PrinterOfAnotherCompany", {"update ECR set ID_MAGAZYNU = 2 where ID_ECR = 1"},
       demoWith(2, {"Drukarka fiskalna", kNoDeviceName, 0, 0, 0})},
      // The printer (RS232) and the scanner share COM1: the scanner conflicts; a scanner that is
      // no RS232 device leaves the printer alone.
      {"ScannerOnThePrintersPort", {"update ECR set COM = 1, MUX = 0 where ID_ECR = 3"},
       demoWith(0, {"Czytnik kodów kresk.", kScannerName, kScannerId, 1, 1})},
      {"BothRs232OnOnePort", {"update ECRINI set ID_ECR = 6 where ID_ECR = 3"}, bothConflict},
      // A remote printer is served on another computer's port: it conflicts with nothing here.
      {"ARemotePrinterIsNotInConflict",
       {"update ECR set MODEM = 1 where ID_ECR = 1", "update ECR set COM = 1 where ID_ECR = 3"},
       demoWith(0, {"Czytnik kodów kresk.", kScannerName, kScannerId, 1, 1})},
      {"NetworkPrinterHasNoSerialPort",
       {"update ECR set MUX = 11, COM = 1 where ID_ECR = 1", "update ECR set COM = 1 where ID_ECR = 3"}, kDemoRows},
      {"TheSystemPrinterHasNoSerialPort", {"update ECR set COM = 1 where ID_ECR = 5"}, kDemoRows},
      {"CashRegisterNotListed",
       {"insert into ECR (ID_ECR, NAZWA, ID_TYPU, NAZWA_KOMPUTERA) values (31, 'Kasa', 5, 'TESTPC')",
        "insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', 31, 1)"},
       kDemoRows},
  };
}

class FillComPortListCase : public ComPortListTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillComPortListCase, Rows) {
  // The statements change the seeded registry first; the list is filled only once, after all of
  // them.
  for (const std::string& s : GetParam().setup) Exec(s);
  EXPECT_EQ(Fill(), GetParam().rows);
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Registry, FillComPortListCase, ::testing::ValuesIn(FillCases()),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(ComPortListTest, AFailedCountShowsItsCodeAndListsPlaceholdersOnly) {
  // With the table gone the very first query fails. The list must still have its five groups, each
  // with a placeholder, and the user must see exactly one box with the error code.
  Exec("drop table ECRINI");
  const std::vector<Shown> rows = Fill();
  ASSERT_EQ(rows.size(), 5u);
  for (const Shown& s : rows) EXPECT_EQ(s.name, kNoDeviceName) << s;
  const std::vector<RecordedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box.text, "error " + std::to_string(kErrDatabase));
}

// ---------------------------------------------------------------------------------------------
// The window.

class AdminWindow : public testing::DeviceDbTest {
 protected:
  void SetUp() override {
    DeviceDbTest::SetUp();
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session.SetIdleLimit(std::chrono::seconds(5));
    session.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
  }

  // The statements the window sent that change the registry.
  std::vector<std::string> Run(Script script) {
    session.Add(std::move(script));
    std::vector<std::string> changes;
    // Keeps the statements that do not begin with "select" in small letters; rfind with position 0
    // looks only at the start of the text. Reads made by the window, and by a browse opened from
    // it, are left out, so an empty result means nothing was written.
    for (const std::string& s : Sent([] { COMPORT_BRW(); }))
      if (s.rfind("select", 0) != 0) changes.push_back(s);
    // A script that stops early could also leave an empty list of changes, so the run has to show
    // that every step was reached.
    EXPECT_TRUE(session.ScriptDone());
    return changes;
  }

  // The bindings as stored. Listed() shows one device for each group, so a second binding in a
  // group can be seen only here.
  std::vector<std::vector<std::string>> Bindings() {
    return Rows("select ID_ECR, P2 from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' order by ID_ECR");
  }

  std::vector<Shown> Listed() {
    // A new list is filled from the registry, so the tests compare what was saved and not what the
    // window still holds in its own rows.
    ComPortList list(kTestComputer);
    list.FillComPortList();
    return ShownRows(list.Rows());
  }

  // A statement of the database's own dialect, past the host's.
  void Raw(const std::string& statement) {
    sql::Connection* db = ThreadConnection();
    // A failed ASSERT leaves only this helper, not the test that called it. It marks the test as
    // failed, and the lines after the call still run.
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db->ExecuteScript(statement)) << db->ErrorText();
  }

  tk::Session session;
  std::vector<std::string> shown_;
};

// The exact statement of a plain switch. Switching on by choosing the device again sends two
// spaces before "where", so those tests write the text out instead of using this function.
std::string SetP2(int64_t id, int on) {
  return "UPDATE ECRINI SET P2 = " + std::to_string(on) + " where ID_ECR = " + std::to_string(id) +
         " and NAZWA_KOMPUTERA = 'TESTPC'";
}

struct ToggleCase {
  const char* name;
  // Counted from 1 as in the window; the test subtracts 1 to find the expected row.
  int row;  // of the demo list
  const char* how;
  std::vector<std::string> changes;
  bool unbindCollector = false;  // so that its group shows the placeholder
};

std::ostream& operator<<(std::ostream& os, const ToggleCase& c) { return os << c.name; }

// The scale starts off, so its statement sets 1, while the scanner, label printer and collector
// start on and get 0. On a placeholder none of the three ways may send anything, as there is no
// binding to change.
const ToggleCase kToggleCases[] = {
    {"ClickOnTheScanner", 1, "click", {SetP2(kScannerId, 0)}},
    {"ButtonOnTheScale", 5, "button", {SetP2(kScaleId, 1)}},
    {"PopupOnTheLabelPrinter", 2, "popup", {SetP2(kLabelPrinterId, 0)}},
    {"ClickOnTheCollector", 4, "click", {SetP2(kBoundCollectorId, 0)}},
    {"ClickOnAPlaceholder", 4, "click", {}, true},
    {"ButtonOnAPlaceholder", 4, "button", {}, true},
    {"PopupOnAPlaceholder", 4, "popup", {}, true},
};

class ToggleDevice : public AdminWindow, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleDevice, SwitchesItHereOnce) {
  const ToggleCase& c = GetParam();
  if (c.unbindCollector) Exec(kUnbindCollector);
  Script s;
  s.Window("AdminComPort");
  // Made a std::string so that == compares the text; two const char pointers would be compared by
  // address.
  const std::string how = c.how;
  // The three ways to the same action. A click switches in the first column only, while the button
  // and the popup act on the selected row, which Choose or the right click sets first.
  if (how == "click") s.Click("LISTA", c.row, 1);
  if (how == "button") s.Choose("LISTA", c.row).Button("Podłącz/Odłącz urządzenie");
  if (how == "popup") s.RightClick("LISTA", c.row, 4).Menu("Podłącz/Odłącz urządzenie");
  s.Press("Esc");
  // Exact equality also rules out a second statement. One click that was handled twice would
  // switch the device back and leave a list that looks untouched.
  EXPECT_EQ(Run(s), c.changes);
  std::vector<Shown> expected = c.unbindCollector ? DemoRowsWithoutCollector() : kDemoRows;
  Shown& changed = expected[static_cast<size_t>(c.row - 1)];
  // A placeholder is known by its id 0 and stays as it was. For a device the flag is flipped: 1 -
  // 0 switches the scale on, 1 - 1 switches the scanner off.
  if (changed.id) changed.on = 1 - changed.on;
  EXPECT_EQ(Listed(), expected);
  // After the action the list has the focus again.
  ASSERT_FALSE(shown_.empty());
  EXPECT_NE(shown_.back().find("focus: #2 LISTA"), std::string::npos) << shown_.back();
}

INSTANTIATE_TEST_SUITE_P(Window, ToggleDevice, ::testing::ValuesIn(kToggleCases),
                         [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(AdminWindow, ShowsTheComputersDevicesAndClosesWithEsc) {
  EXPECT_TRUE(Run(Script().Window("AdminComPort").Press("Esc")).empty());
  ASSERT_FALSE(shown_.empty());
  const std::string& first = shown_.front();
  EXPECT_NE(first.find("window \"Lista urządzeń podłączonych do tego komputera\" (AdminComPort)"), std::string::npos)
      << first;
  EXPECT_NE(first.find("Domyślne urządzenia zewnętrzne"), std::string::npos) << first;
  EXPECT_NE(first.find("rows 5, selected 1"), std::string::npos) << first;
  for (const char* text : {"<Podłącz/Odłącz urządzenie>", "<Wybierz inne urządzenie>", "<Zamknij>", "Esc",
                           "Rodzaj urząd", "Nazwa urządzenia", "Opis połączenia", "Model"})
    EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
  // The topic shows that the window was connected to its own help page. The ASSERT guards the read
  // of the first record.
  const std::vector<tk::HelpRecord> topics = session.HelpTopics();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().topic, "adm_urzadzenia.htm");
}

TEST_F(AdminWindow, ChoosingOnAPlaceholderBindsTheChosenDevice) {
  Exec(kUnbindCollector);
  // The browse opens inside the window's own scene, so the script names the window again before
  // the final Esc. Row 4 is the placeholder, and its type must bring up the collectors for
  // "Kolektor danych" to be found there.
  const auto changes = Run(Script()
                               .Window("AdminComPort").Choose("LISTA", 4).Button("Wybierz inne urządzenie")
                               .Window("XComPort_brw").Choose("LISTA", "Kolektor danych").Button("Wybierz")
                               .Window("AdminComPort").Press("Esc"));
  // With no binding to move, a new one is inserted for device 7 and is switched on at once.
  EXPECT_EQ(changes, (std::vector<std::string>{"INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'TESTPC',7,1)"}));
  std::vector<Shown> expected = kDemoRows;
  expected[3] = {"Kolektor danych", "Kolektor danych", kDataCollectorId, 1, 0};
  EXPECT_EQ(Listed(), expected);
  // The window was built again at once: the last scene shows the collector by its connection.
  EXPECT_NE(shown_.back().find("Połączenie poprzez USB"), std::string::npos) << shown_.back();
}

TEST_F(AdminWindow, ChoosingOnARowMovesItsBinding) {
  // A double click away from the first column chooses; the scanner on COM1 then conflicts with
  // the printer there, and the printer with it.
  const auto changes = Run(Script()
                               .Window("AdminComPort").DoubleClick("LISTA", 1, 4)
                               .Window("XComPort_brw").Choose("LISTA", "Czytnik kk COM1").Button("Wybierz")
                               .Window("AdminComPort").Press("Esc"));
  // The binding is moved in a single UPDATE from device 3 to 6, so the computer has a scanner
  // bound at every moment. The odd spaces belong to the statement and are part of the comparison.
  EXPECT_EQ(changes, (std::vector<std::string>{"UPDATE ECRINI SET ID_ECR = 6,P2     = 1 where ID_ECR = 3 and "
                                               "NAZWA_KOMPUTERA = 'TESTPC'"}));
  std::vector<Shown> expected = kDemoRows;
  expected[0] = {"Czytnik kodów kresk.", "Czytnik kk COM1", kSecondScannerId, 1, 1};
  expected[2].conflict = 1;
  EXPECT_EQ(Listed(), expected);
}

TEST_F(AdminWindow, ChoosingTheSameDeviceSwitchesItOn) {
  // The scanner is switched off first; it is on in the demo, and without this the final list would
  // match even if the choice did nothing.
  Exec("update ECRINI set P2 = 0 where ID_ECR = 3");
  const auto changes = Run(Script()
                               .Window("AdminComPort").RightClick("LISTA", 1, 3).Menu("Wybierz inne urządzenie")
                               .Window("XComPort_brw").Choose("LISTA", kScannerName).Button("Wybierz")
                               .Window("AdminComPort").Press("Esc"));
  // Only P2 is set. The chosen device is the one already bound, so there is no id to change.
  EXPECT_EQ(changes, (std::vector<std::string>{"UPDATE ECRINI SET P2 = 1  where ID_ECR = 3 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_EQ(Listed(), kDemoRows);
}

TEST_F(AdminWindow, ClosingTheBrowseChangesNothing) {
  const auto before = Bindings();
  const auto changes = Run(Script()
                               .Window("AdminComPort").Button("Wybierz inne urządzenie")
                               .Window("XComPort_brw").Press("Esc")
                               .Window("AdminComPort").Press("Esc"));
  // changes.front() is evaluated only when the expectation fails, that is when there is a first
  // element; for an empty list the message is never built.
  EXPECT_TRUE(changes.empty()) << changes.front();
  EXPECT_EQ(Bindings(), before);
}

// Two scanners bound here, the list showing the first: choosing the other one must leave one
// binding per device, so switching it keeps working.
TEST_F(AdminWindow, ChoosingADeviceBoundHereAlreadyLeavesOneBindingPerDevice) {
  // Device 6 is bound here but switched off. The list still shows scanner 3, which comes first in
  // type order, so the choice meets an existing binding of the device it wants.
  Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', 6, 0)");
  const auto changes = Run(Script()
                               .Window("AdminComPort").Button("Wybierz inne urządzenie")
                               .Window("XComPort_brw").Choose("LISTA", "Czytnik kk COM1").Button("Wybierz")
                               .Window("AdminComPort").Press("Esc"));
  // Moving the binding of 3 onto 6 would leave device 6 bound twice. Instead the existing binding
  // of 6 is switched on and the one of 3 is deleted, in that order.
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "UPDATE ECRINI SET P2 = 1  where ID_ECR = 6 and NAZWA_KOMPUTERA = 'TESTPC'",
                         "DELETE FROM ECRINI where ID_ECR = 3 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_EQ(Bindings(), (std::vector<std::vector<std::string>>{
                            {"1", "1"}, {"4", "0"}, {"5", "1"}, {"6", "1"}, {"8", "1"}, {"9", "1"}, {"30", "1"}}));
  SWITCHOFFDEVICE(kSecondScannerId);
  EXPECT_EQ(Rows("select P2 from ECRINI where ID_ECR = 6"), (std::vector<std::vector<std::string>>{{"0"}}));
  // Device 6 is now off and still marked as in conflict: the mark follows the port it shares with
  // the printer, COM1, and not the switch.
  EXPECT_EQ(Listed()[0], (Shown{"Czytnik kodów kresk.", "Czytnik kk COM1", kSecondScannerId, 0, 1}));
}

TEST_F(AdminWindow, AFailedSwitchShowsTheWarning) {
  // The trigger makes each UPDATE of ECRINI fail with a text of its own, which must reach the user
  // in the warning. Raw() sends it because the statement is in the database's own dialect.
  Raw("create trigger no_change before update on ECRINI begin select raise(abort, 'zablokowane'); end");
  Run(Script()
          .Window("AdminComPort").Click("LISTA", 1, 1)
          .Box("Korvel: Ostrzeżenie").Answer("OK")
          .Window("AdminComPort").Press("Esc"));
  const std::vector<tk::BoxRecord> boxes = session.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("zablokowane"), std::string::npos) << boxes[0].text;
  // The switch failed, so the scanner must still be listed as on, both in the registry and to the
  // user.
  EXPECT_EQ(Listed(), kDemoRows);
}

TEST_F(AdminWindow, AFailedMoveOntoABindingKeepsBothBindings) {
  Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', 6, 0)");
  // Only the DELETE is blocked. The UPDATE that switches device 6 on comes before it and succeeds,
  // so the failure falls in the middle of the move.
  Raw("create trigger no_delete before delete on ECRINI begin select raise(abort, 'zablokowane'); end");
  Run(Script()
          .Window("AdminComPort").Button("Wybierz inne urządzenie")
          .Window("XComPort_brw").Choose("LISTA", "Czytnik kk COM1").Button("Wybierz")
          .Box("Korvel: Ostrzeżenie").Answer("OK")
          .Window("AdminComPort").Press("Esc"));
  // Device 6 must be back at 0 although its UPDATE had gone through, and device 3 must still be
  // bound and on. That holds only if both statements are kept or undone together.
  EXPECT_EQ(Rows("select ID_ECR, P2 from ECRINI where ID_ECR in (3, 6) order by ID_ECR"),
            (std::vector<std::vector<std::string>>{{"3", "1"}, {"6", "0"}}))
      << "nothing of the move is kept";
}

}  // namespace
}  // namespace kv::scan
