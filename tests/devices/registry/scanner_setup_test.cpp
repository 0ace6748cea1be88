// The scale and scanner setup on the demo company's devices: the setup records and the port
// check for the registry states of this computer, the type list, and the setup dialog run by a
// script, with the rows it changes or adds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devices/kvscan.h"
#include "devices/registry/ecr_types.h"
#include "devices/registry/scanner_setup.h"
#include "platform/toolkit/session.h"
#include "tests/devices/device_db_fixture.h"

namespace kv {
namespace {

using Table = std::vector<std::vector<std::string>>;
constexpr int kScale = static_cast<int>(hostdb::demo::kScaleId);      // 601 on COM3, off
constexpr int kScanner = static_cast<int>(hostdb::demo::kScannerId);  // 400 on COM2, on

class ScannerSetup : public testing::DeviceDbTest {
 protected:
  // The toolkit, for the dialog; without it boxes are recorded by the runtime.
  tk::Session& Toolkit() {
    // The optional holds one session per case. The first call creates it with its failure handler
    // and idle limit, and later calls return the same object, so a script added through one call
    // is still there when ScriptDone() is asked through another.
    if (!session) {
      session.emplace();
      session->OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
      session->SetIdleLimit(std::chrono::milliseconds(3000));
    }
    return *session;
  }
  void TearDown() override {
    // The session goes before the database fixture does. The looping tests also call TearDown() by
    // hand, so each of their cases starts with no queued script and no boxes from the case before;
    // resetting an empty optional does nothing.
    session.reset();
    DeviceDbTest::TearDown();
  }

  // Adds only the ECR row. The device counts as one of this computer's only after Bind() adds its
  // ECRINI row, and an empty name becomes "Urządzenie 40" for id 40.
  void AddDevice(int id, int type, int com, const std::string& name = "") {
    Exec("insert into ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, COM, NAZWA_KOMPUTERA) values (" + std::to_string(id) +
         ", 0, " + SqlText(name.empty() ? "Urządzenie " + std::to_string(id) : name) + ", " + std::to_string(type) +
         ", " + std::to_string(com) + ", 'TESTPC')");
  }
  // P2 is the switch: 1 is on, 0 is off. The insert does not look for an existing binding, so a
  // second call for the same id asks for a second row.
  void Bind(int id, int on) {
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', " + std::to_string(id) + ", " +
         std::to_string(on) + ")");
  }
  // The scale rows of this computer: name, type, port, speed, binding.
  Table ScaleRows() {
    // The subselect gives an empty text for a scale with no binding here, which keeps "unbound"
    // apart from "0", bound but switched off. The max keeps it to one value even if a device were
    // bound twice. The range to 699 takes in types the dialog does not list, such as 650.
    return Rows("select e.NAZWA, e.ID_TYPU, e.COM, e.BAUD, (select max(P2) from ECRINI i where i.ID_ECR = e.ID_ECR "
                "and i.NAZWA_KOMPUTERA = 'TESTPC') from ECR e where e.ID_TYPU between 600 and 699 order by e.ID_ECR");
  }

  std::optional<tk::Session> session;
};

struct Loaded {
  // The 77 is a marker that matches no expected value: a zero seen later must have been written by
  // the load, not left over from here. The records start cleared instead, because the load leaves
  // an unused second record as the caller set it.
  uint32_t id1 = 77, id2 = 77, on1 = 77, on2 = 77;
  SCANER_SETUP s1{}, s2{};
};

Loaded Load(const SetupDeviceKind& kind) {
  Loaded l;
  // The kind is recognised by its address, so the caller has to pass kScaleKind itself. Any other
  // object, even a copy of it, goes to the scanner's function.
  if (&kind == &kScaleKind) SCALEELOADSETUP(&l.id1, &l.id2, &l.s1, &l.s2, &l.on1, &l.on2);
  else SCANERLOADSETUP(&l.id1, &l.id2, &l.s1, &l.s2, &l.on1, &l.on2);
  return l;
}

int32_t IsRunning(const SetupDeviceKind& kind, uint32_t port) {
  return &kind == &kScaleKind ? ISSCALEERUN(port) : ISSCANERRUN(port);
}

TEST_F(ScannerSetup, RegistryStatesOfThisComputer) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    const SetupDeviceKind* kind;
    uint32_t id1, on1, com1, type1;
    std::vector<uint32_t> takenPorts;
  };
  // The statements change the demo registry, where scale 4 is a 601 on COM3, switched off, and
  // scanner 3 is a 400 on COM2, switched on. Setting P2 = 1 for device 4, for example, must load
  // id 4, on 1, port 3 and type 601, and make port 3 the only taken one. A switched-off device
  // still loads its record but takes no port.
  const Case cases[] = {
      {"no scale", {"delete from ECRINI where ID_ECR = 4"}, &kScaleKind, 0, 0, 0, 0, {}},
      {"a switched-off scale on COM2", {"update ECR set COM = 2 where ID_ECR = 4"}, &kScaleKind, 4, 0, 2, 601, {}},
      {"a switched-on scale on COM3", {"update ECRINI set P2 = 1 where ID_ECR = 4"}, &kScaleKind, 4, 1, 3, 601, {3}},
      {"a switched-on scanner on COM1", {"update ECR set COM = 1 where ID_ECR = 3"}, &kScannerKind, 3, 1, 1, 400, {1}},
      {"a scanner bound elsewhere only", {"update ECRINI set NAZWA_KOMPUTERA = 'KASA3' where ID_ECR = 3"},
       &kScannerKind, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest prepares the fixture once for the whole test, so each case rebuilds it by hand.
    // Without this the first case's deleted binding of scale 4 would be missing in the next ones.
    // The calls stay paired: the first TearDown() answers GoogleTest's own SetUp(), and the last
    // SetUp() is answered by its TearDown().
    TearDown();
    SetUp();
    for (const std::string& s : c.statements) Exec(s);
    const Loaded l = Load(*c.kind);
    EXPECT_EQ(l.id1, c.id1);
    EXPECT_EQ(l.on1, c.on1);
    EXPECT_EQ(l.s1.NCOM, c.com1);
    EXPECT_EQ(l.s1.NTYPE, c.type1);
    EXPECT_EQ(l.id2, 0u);
    EXPECT_EQ(l.on2, 0u);
    EXPECT_EQ(l.s2.NCOM, 0u) << "the second record stays as the caller cleared it";
    // Each port is asked exactly once and in ascending order, so a taken port should give one
    // warning. Asking a port again would add a box and break the comparison below.
    for (uint32_t port = 1; port <= 8; ++port) {
      const bool taken = std::find(c.takenPorts.begin(), c.takenPorts.end(), port) != c.takenPorts.end();
      EXPECT_EQ(IsRunning(*c.kind, port), taken ? 1 : 0) << "port " << port;
    }
    std::vector<std::string> warnings;
    for (const RecordedBox& b : Boxes()) warnings.push_back(b.box.title + ": " + b.box.text);
    std::vector<std::string> expected;
    for (uint32_t port : c.takenPorts) expected.push_back("Korvel: Ostrzeżenie: " + PortConflictText(*c.kind, port));
    // Comparing the whole list also proves that free ports, and the port of a switched-off device,
    // show no box. Toolkit() must not be called in this test, since the boxes are read from the
    // runtime's record.
    EXPECT_EQ(warnings, expected);
  }
}

TEST_F(ScannerSetup, TheConflictMessages) {
  EXPECT_EQ(PortConflictText(kScannerKind, 1),
            "Na porcie szeregowym numer <1> jest aktywny czytnik kodów kreskowych.|Obsługa innego urządzenia na tym "
            "porcie w tym samym czasie jest niemożliwa.");
  // The two kinds differ in grammar as well as in the noun, "aktywny czytnik" against "aktywna
  // waga", so one sentence with the noun swapped would not do. Port 12 shows that the number goes
  // in whole and without padding.
  EXPECT_EQ(PortConflictText(kScaleKind, 12),
            "Na porcie szeregowym numer <12> jest aktywna waga elektroniczna.|Obsługa innego urządzenia na tym porcie "
            "w tym samym czasie jest niemożliwa.");
}

TEST_F(ScannerSetup, TwoBoundScalesFillBothRecordsAndAThirdIsIgnored) {
  AddDevice(40, 600, 5);
  AddDevice(41, 602, 6);
  Bind(40, 1);
  Bind(41, 1);
  // The query has no order by, so the database decides which scale comes first. The test runs the
  // same join to learn that order instead of assuming one; if the load's query changes, this one
  // has to follow.
  const Table order = Rows(
      "select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and (e.id_typu > 599 and "
      "e.id_typu < 700) and ini.NAZWA_KOMPUTERA = 'TESTPC'");
  ASSERT_EQ(order.size(), 3u);
  const Loaded l = Load(kScaleKind);
  EXPECT_EQ(std::to_string(l.id1), order[0][0]);
  EXPECT_EQ(std::to_string(l.id2), order[1][0]);
  EXPECT_EQ(std::to_string(l.on1), order[0][1]);
  EXPECT_EQ(std::to_string(l.on2), order[1][1]);
  // The port each scale was given: 3 for the demo's scale 4, 5 for 40 and 6 for 41. It ties each
  // record to the id beside it, so records filled in swapped order would fail.
  const auto com = [&](uint32_t id) { return id == 4 ? 3u : id == 40 ? 5u : 6u; };
  EXPECT_EQ(l.s1.NCOM, com(l.id1));
  EXPECT_EQ(l.s2.NCOM, com(l.id2));
}

TEST_F(ScannerSetup, StatementsOfTheLoad) {
  const std::vector<std::string> sent = testing::StatementsSentBy([] { Load(kScaleKind); });
  const std::string bindings =
      " from ECRINI ini, ECR e where (ini.id_ecr = e.id_ecr) and (e.id_typu > 599 and e.id_typu < 700) and "
      "ini.NAZWA_KOMPUTERA = 'TESTPC'";
  // The demo binds one scale, so a single read of ECR follows the count and the list of bindings.
  // Text and order are compared exactly, spaces included.
  EXPECT_EQ(sent, (std::vector<std::string>{"select count(*)" + bindings, "select ini.ID_ECR, ini.P2" + bindings,
                                            "select COM, ID_TYPU from ECR where id_ecr = 4"}));
}

TEST_F(ScannerSetup, NullOutParametersAreSkipped) {
  // Starting from 0 shows that the 4 comes from the call, and that the id is delivered even when
  // no other result is wanted.
  uint32_t id1 = 0;
  SCALEELOADSETUP(&id1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(id1, 4u);
  SCANERLOADSETUP(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScannerSetup, TheTypeLists) {
  // List positions count from 1, so position 3 gives 600 + 3 - 1 = 602. Position 0 and the first
  // position past the end both give 0, which is no type.
  EXPECT_EQ(ScaleTypeFromListPos(1), 600);
  EXPECT_EQ(ScaleTypeFromListPos(3), 602);
  EXPECT_EQ(ScaleTypeFromListPos(4), 0);
  EXPECT_EQ(ScaleTypeFromListPos(0), 0);
  EXPECT_EQ(ScanerTypeFromListPos(7), 406);
  EXPECT_EQ(ScanerTypeFromListPos(8), 0);
  std::string scanners;
  // The bar goes before each text except the first, so the list neither starts nor ends with one.
  // The texts come from EcrTypeText(), which keeps the expected list in step with the type names.
  for (uint32_t t = 400; t <= 406; ++t) scanners += std::string(t == 400 ? "" : "|") + std::string(EcrTypeText(t));
  EXPECT_EQ(ScanerTypeListText(), scanners);
  EXPECT_EQ(ScaleTypeListText(), std::string(EcrTypeText(600)) + "|" + std::string(EcrTypeText(601)) + "|" +
                                     std::string(EcrTypeText(602)));
}

// The dialog run by a script over the registry as each case leaves it.
TEST_F(ScannerSetup, TheDialogSavesTheDevice) {
  const std::string own = "Waga elekt. TESTPC";
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::string script;
    Table rows;  // the scale rows afterwards
  };
  // Clicking ZAINSTALOWANY toggles it, so the same step switches a new scale on and a running one
  // off. In the second case TYP 3 gives 602, COM4 gives 4 and the click gives 1, while the
  // untouched speed is 9600. With nothing chosen, a new scale is saved as type 600 on port 1. An
  // existing row keeps its own speed, as the 4800 shows.
  const Case cases[] = {
      {"no scale, saved with the check box clear",
       {"delete from ECRINI where ID_ECR = 4", "delete from ECR where ID_ECR = 4"},
       "window DlgScaleESetUp | press F10",
       {{own, "600", "1", "9600", "0"}}},
      {"no scale, type and port chosen, installed",
       {"delete from ECRINI where ID_ECR = 4", "delete from ECR where ID_ECR = 4"},
       "window DlgScaleESetUp | choose TYP 3 | choose PORT \"COM4\" | click ZAINSTALOWANY | button Zapisz",
       {{own, "602", "4", "9600", "1"}}},
      {"an existing scale: its port and type change, then it is switched on",
       {"update ECR set BAUD = 4800 where ID_ECR = 4"},
       "window DlgScaleESetUp | choose TYP 1 | choose PORT 5 | click ZAINSTALOWANY | press F10",
       {{own, "600", "5", "4800", "1"}}},
      {"an existing scale switched off",
       {"update ECRINI set P2 = 1 where ID_ECR = 4"},
       "window DlgScaleESetUp | click ZAINSTALOWANY | press F10",
       {{own, "601", "3", "9600", "0"}}},
      {"an unknown type stays what it was", {"update ECR set ID_TYPU = 650 where ID_ECR = 4"},
       "window DlgScaleESetUp | choose PORT 2 | press F10",
       {{own, "650", "2", "9600", "0"}}},
      {"Anuluj changes nothing", {}, "window DlgScaleESetUp | choose TYP 3 | choose PORT 8 | press Esc",
       {{own, "601", "3", "9600", "0"}}},
      {"the close box changes nothing", {}, "window DlgScaleESetUp | choose TYP 3 | close",
       {{own, "601", "3", "9600", "0"}}},
      // An older row of the same name that is bound nowhere: the new row is bound, the old one
      // keeps its port and type and stays unbound.
      {"an older unbound row of that name", {"delete from ECRINI where ID_ECR = 4"},
       "window DlgScaleESetUp | choose PORT 6 | press F10",
       {{own, "601", "3", "9600", ""}, {own, "600", "6", "9600", "0"}}},
      // The insert fails: the warning, and nothing bound, the older row least of all.
      {"a failed insert binds nothing",
       {"delete from ECRINI where ID_ECR = 4", "create unique index ECR_TEST_NAME on ECR (NAZWA)"},
       "window DlgScaleESetUp | click ZAINSTALOWANY | press F10\nbox \"Korvel: Ostrzeżenie\" | answer OK",
       {{own, "601", "3", "9600", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const std::string& s : c.statements) Exec(s);
    // The script has to be queued before the call, because the dialog opens and closes inside
    // SCALEESETUP(). ScriptDone() then fails if a step was never reached, such as the warning box
    // of the last case.
    Toolkit().Add(std::string_view(c.script));
    SCALEESETUP();
    EXPECT_TRUE(Toolkit().ScriptDone());
    EXPECT_EQ(ScaleRows(), c.rows);
  }
}

TEST_F(ScannerSetup, AFailedInsertShowsTheWarningAndStops) {
  Exec("delete from ECRINI where ID_ECR = 4");
  // Scale 4 is no longer bound but its row still has the name the dialog gives a new scale, so the
  // unique index makes the insert fail.
  Exec("create unique index ECR_TEST_NAME on ECR (NAZWA)");
  tk::Session& toolkit = Toolkit();
  toolkit.Add("window DlgScaleESetUp | click ZAINSTALOWANY | press F10\nbox \"Korvel: Ostrzeżenie\" | answer OK");
  const std::vector<std::string> sent = testing::StatementsSentBy([] { SCALEESETUP(); });
  // The statements are searched, not just the rows: an attempt to bind that changed no row would
  // leave the tables looking right. The search is case-sensitive and expects the key words in
  // capitals.
  for (const std::string& s : sent) {
    EXPECT_EQ(s.find("INTO ECRINI"), std::string::npos) << "bound: " << s;
    EXPECT_EQ(s.find("UPDATE ECRINI"), std::string::npos) << "switched: " << s;
  }
  ASSERT_EQ(toolkit.Boxes().size(), 1u);
  EXPECT_NE(toolkit.Boxes()[0].text.find("ECR"), std::string::npos) << toolkit.Boxes()[0].text;
}

TEST_F(ScannerSetup, TheScannerDialog) {
  tk::SetTheme({.active = true, .windowColor = 0xE0E0E0});
  std::string shown;
  // The callback writes to a local string while the session lives on until TearDown(), so it is
  // taken off again before the string goes out of scope. The theme is set back for a like reason:
  // it does not belong to the session and would carry over into later tests.
  Toolkit().SetTranscript([&](const std::string& t) { shown += t; });
  Toolkit().Add("window DlgScanerSetUp | choose TYP 2 | press Esc");
  SCANERSETUP();
  Toolkit().SetTranscript(nullptr);
  tk::SetTheme({});
  for (const char* text : {"Konfiguracja czytnika kodów kreskowych", "Ustawienia podstawowe", "Typ czytnika",
                           "Czy zainstalowany", "Numer portu", "Ustawienia indywidualne czytnika ...", "Zapisz",
                           "Anuluj", "F10", "Esc"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  EXPECT_NE(shown.find("COM2"), std::string::npos) << "the scanner's port";
}

}  // namespace
}  // namespace kv
