// The device registry on the demo company's devices bound to the test computer: the default
// device of each group, switching on and off with the exact statements sent, the binding
// updates, failures, and the one-window flag.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "devices/kvscan.h"
#include "devices/registry/registry.h"
#include "tests/devices/device_db_fixture.h"

namespace kv {
namespace {

using Table = std::vector<std::vector<std::string>>;

// A device is a row in ECR, and a row in ECRINI binds it to a computer by name, with P2 telling
// whether it is switched on there. The helpers write both tables directly, so a test can set up
// bindings without going through the calls it checks.
class RegistryTest : public testing::DeviceDbTest {
 protected:
  // A device of the test's own, not bound to any computer.
  void AddDevice(int id, int type, int company = 0, int modem = 0, const std::string& computer = "SERWER") {
    // The company goes into ID_MAGAZYNU. There 0 marks a device that no company owns yet, which
    // the default lookup for fiscal printers then claims.
    Exec("insert into ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, MODEM, NAZWA_KOMPUTERA) values (" +
         std::to_string(id) + ", " + std::to_string(company) + ", 'Urządzenie " + std::to_string(id) + "', " +
         std::to_string(type) + ", " + std::to_string(modem) + ", " + SqlText(computer) + ")");
  }
  void Bind(int id, int on, const std::string& computer = testing::kTestComputer) {
    // Nothing checks for an existing binding, so calling this twice gives a device two rows for
    // one computer.
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values (" + SqlText(computer) + ", " +
         std::to_string(id) + ", " + std::to_string(on) + ")");
  }
  Table Bindings(int id) {
    return DeviceDbTest::Rows(("select NAZWA_KOMPUTERA, P2 from ECRINI where ID_ECR = " + std::to_string(id) +
                                   " order by NAZWA_KOMPUTERA"));
  }
  DefaultDevice Default(uint32_t type) {
    // Both values start at 77, so an answer of 0 proves that the call wrote it.
    DefaultDevice d{77, 77};
    GETDEFAULTDEVICE(type, &d.id, &d.on);
    return d;
  }
};

TEST_F(RegistryTest, DefaultDeviceOfEachGroup) {
  struct Case {
    uint32_t type;
    uint32_t id;
    uint32_t on;
  };
  // The scale shows an id with the switch at 0: a device that is bound but off is still the
  // default. Only 0 for both means there is none.
  const Case cases[] = {
      {200, hostdb::demo::kFiscalPrinterId, 1},  {243, hostdb::demo::kFiscalPrinterId, 1},
      {400, hostdb::demo::kScannerId, 1},        {406, hostdb::demo::kScannerId, 1},
      {600, hostdb::demo::kScaleId, 0},          {302, hostdb::demo::kLabelPrinterId, 1},
      {500, hostdb::demo::kBoundCollectorId, 1},
      {150, 0, 0},  // PLU scales keep no default
      {1305, 0, 0}, // nor the repeated label-printer range
      {50, 0, 0},   {700, 0, 0},  {0, 0, 0},
  };
  for (const Case& c : cases) {
    const DefaultDevice d = Default(c.type);
    EXPECT_EQ(d.id, c.id) << "type " << c.type;
    EXPECT_EQ(d.on, c.on) << "type " << c.type;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RegistryTest, DefaultFiscalPrinterStatements) {
  // The order matters: unowned fiscal printers are first given to the current company, so that the
  // count and the select, which both filter on the company, can already see them.
  const std::vector<std::string> sent = Sent([&] { Default(200); });
  const std::string fiscal = "((e.id_typu > 199 and e.id_typu < 300) and (e.id_magazynu = 1))";
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "UPDATE ECR SET ID_MAGAZYNU = 1 where (id_typu > 199 and id_typu < 300) and ID_MAGAZYNU = 0",
                      "select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr) and " + fiscal +
                          " and ini.NAZWA_KOMPUTERA = 'TESTPC'",
                      "select ini.ID_ECR, ini.P2 from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr) and " + fiscal +
                          " and ini.NAZWA_KOMPUTERA = 'TESTPC'",
                  }));
  // Type 1305 keeps no default, yet the lookup still runs, with the condition id_typu = 0 in place
  // of a group's range.
  const std::vector<std::string> label = Sent([&] { Default(1305); });
  ASSERT_EQ(label.size(), 2u) << "no company stamp outside the fiscal printers";
  EXPECT_EQ(label[0],
            "select count(*) from ECRINI ini, ECR e   where (ini.id_ecr = e.id_ecr) and e.id_typu = 0 and "
            "ini.NAZWA_KOMPUTERA = 'TESTPC'");
}

TEST_F(RegistryTest, FiscalPrintersBelongToTheCurrentCompany) {
  // The demo printer's binding is removed so that only the devices added here can be the answer.
  Exec("delete from ECRINI where ID_ECR = " + std::to_string(hostdb::demo::kFiscalPrinterId));
  AddDevice(21, 204, 2);  // another company's
  Bind(21, 1);
  EXPECT_EQ(Default(200).id, 0u) << "another company's printer is never the default";

  AddDevice(20, 204, 0);  // nobody's yet
  Bind(20, 1);
  // Device 20 was added with company 0, so it can be found only after this very call has stamped
  // it with company 1. Device 21 keeps its company 2.
  const DefaultDevice d = Default(204);
  EXPECT_EQ(d.id, 20u);
  EXPECT_EQ(d.on, 1u);
  EXPECT_EQ(Rows("select ID_MAGAZYNU from ECR where ID_ECR in (20, 21) order by ID_ECR"),
            (Table{{"1"}, {"2"}}))
      << "the unowned printer got the current company";
}

TEST_F(RegistryTest, SharedPrinterIsTheDefaultOfEveryComputerBoundToIt) {
  Exec("delete from ECRINI where ID_ECR = " + std::to_string(hostdb::demo::kFiscalPrinterId));
  AddDevice(22, 204, 1, 2, "SERWER");
  Bind(22, 1);
  // The same device is bound a second time with its own P2, so the switch belongs to the computer
  // and not to the device.
  Bind(22, 0, "KASA4");
  EXPECT_EQ(Default(200).id, 22u);
  EXPECT_EQ(Default(200).on, 1u);
  ::setenv("CLIENTNAME", "KASA4", 1);
  EXPECT_EQ(Default(200).id, 22u);
  EXPECT_EQ(Default(200).on, 0u) << "switched off on that computer";
  ::setenv("CLIENTNAME", hostdb::demo::kRemoteComputerName, 1);
  EXPECT_EQ(Default(200).id, static_cast<uint32_t>(hostdb::demo::kRemoteFiscalPrinterId));
}

TEST_F(RegistryTest, SwitchOnOffOn) {
  // The demo's collector, unbound first: switching it on binds it here.
  static_assert(hostdb::demo::kBoundCollectorId == 30);
  // Without a binding the first switch has to insert one. The two after it find that row and
  // update it, so the test passes through both roads.
  Exec("delete from ECRINI where ID_ECR = 30");
  EXPECT_EQ(Default(500).id, 0u);
  // The doubled blanks are part of the expected statement, since the text is compared exactly.
  const std::string count =
      "select count(*) from ECRINI ini, ECR e  where (ini.id_ecr = e.id_ecr)  and ini.id_ecr = 30 and "
      "ini.NAZWA_KOMPUTERA = 'TESTPC'";
  // The count chooses the next step: no row leads to an insert, one row to an update, and more
  // than one to nothing.
  EXPECT_EQ(Sent([] { SWITCHONDEVICE(30); }),
            (std::vector<std::string>{count,
                                      "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'TESTPC',30,1)"}));
  EXPECT_EQ(Bindings(30), (Table{{"TESTPC", "1"}}));
  EXPECT_EQ(Default(500).on, 1u);

  EXPECT_EQ(Sent([] { SWITCHOFFDEVICE(30); }),
            (std::vector<std::string>{count,
                                      "UPDATE ECRINI SET P2 = 0  where ID_ECR = 30 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_EQ(Bindings(30), (Table{{"TESTPC", "0"}}));
  // Switching off keeps the binding, so the device stays the default and only its switch becomes
  // 0.
  EXPECT_EQ(Default(500).id, 30u);
  EXPECT_EQ(Default(500).on, 0u);

  EXPECT_EQ(Sent([] { SWITCHONDEVICE(30); }),
            (std::vector<std::string>{count,
                                      "UPDATE ECRINI SET P2 = 1  where ID_ECR = 30 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_EQ(Bindings(30), (Table{{"TESTPC", "1"}}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RegistryTest, SwitchOffOfAnUnboundDeviceBindsItSwitchedOff) {
  AddDevice(31, 401);
  // Switching off a device that was not bound still leaves a row, with P2 0, so the choice is
  // stored for this computer.
  const std::vector<std::string> sent = Sent([] { SWITCHOFFDEVICE(31); });
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'TESTPC',31,0)");
  EXPECT_EQ(Bindings(31), (Table{{"TESTPC", "0"}}));
}

TEST_F(RegistryTest, IdZeroSendsNothing) {
  EXPECT_TRUE(Sent([] { SWITCHONDEVICE(0); }).empty());
  EXPECT_TRUE(Sent([] { SWITCHOFFDEVICE(0); }).empty());
}

TEST_F(RegistryTest, TwoRowsOfOneDeviceChangeNothing) {
  AddDevice(32, 500);
  Bind(32, 0);
  Bind(32, 0);
  // A count of 2 matches neither the insert nor the update, so both rows keep P2 = 0.
  EXPECT_EQ(Sent([] { SWITCHONDEVICE(32); }).size(), 1u) << "only the count";
  EXPECT_EQ(Bindings(32), (Table{{"TESTPC", "0"}, {"TESTPC", "0"}}));
}

TEST_F(RegistryTest, ComputerNameIsWrittenAsALiteral) {
  ::setenv("CLIENTNAME", "PC'1", 1);
  AddDevice(33, 500);
  const std::vector<std::string> sent = Sent([] { SWITCHONDEVICE(33); });
  ASSERT_EQ(sent.size(), 2u);
  // The apostrophe is doubled in the statement, and the stored name has just one, as the next
  // check shows.
  EXPECT_EQ(sent[1], "INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'PC''1',33,1)");
  EXPECT_EQ(Bindings(33), (Table{{"PC'1", "1"}}));
}

TEST_F(RegistryTest, FailedCountWarnsAndInsertsNothing) {
  // Without ECR the count fails, while an insert into ECRINI would still succeed.
  Exec("drop table ECR");
  const std::vector<std::string> sent = Sent([] { SWITCHONDEVICE(34); });
  // A failed count must not be taken for a count of 0, which would lead on to the insert. The
  // insert would succeed here, because ECRINI still exists.
  EXPECT_EQ(sent.size(), 1u) << "only the count";
  EXPECT_TRUE(Bindings(34).empty());
  std::vector<RecordedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box.title, kWarningTitle);
  EXPECT_EQ(boxes[0].box.icon, MsgIcon::Information);
  EXPECT_NE(boxes[0].box.text.find("ECR"), std::string::npos) << boxes[0].box.text;
  SWITCHOFFDEVICE(34);
  EXPECT_TRUE(Bindings(34).empty());
}

TEST_F(RegistryTest, FailedDefaultDeviceCountWarnsAndAnswersNone) {
  Exec("drop table ECRINI");
  EXPECT_EQ(Default(400).id, 0u);
  EXPECT_EQ(Default(400).on, 0u);
  // One warning for each of the two lookups above. The call with null pointers comes after this
  // check, so its own box does not count.
  EXPECT_EQ(Boxes().size(), 2u);
  GETDEFAULTDEVICE(400, nullptr, nullptr);  // null out parameters are skipped
}

TEST_F(RegistryTest, BindingInsertAndUpdate) {
  // An id of 0 and a new id of -1 are both refused before any statement is sent.
  EXPECT_TRUE(Sent([] { EcrIniInsert(0, "TESTPC"); }).empty());
  EXPECT_TRUE(Sent([] { EcrIniUpdate(5, -1, "TESTPC"); }).empty());

  EXPECT_EQ(Sent([] { EcrIniInsert(40, "TESTPC"); }),
            (std::vector<std::string>{"INSERT INTO ECRINI( NAZWA_KOMPUTERA, ID_ECR, P2)VALUES( 'TESTPC',40,1)"}));
  // With two different ids the binding moves to the other device and is switched on in the same
  // statement, so no row remains for the old id.
  EXPECT_EQ(Sent([] { EcrIniUpdate(40, 41, "TESTPC"); }),
            (std::vector<std::string>{
                "UPDATE ECRINI SET ID_ECR = 41,P2     = 1 where ID_ECR = 40 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_TRUE(Bindings(40).empty());
  EXPECT_EQ(Bindings(41), (Table{{"TESTPC", "1"}}));

  // The switch is cleared first, so that the update below has something to change. With equal ids
  // it sends the shorter statement, which only sets P2 back to 1.
  Exec("update ECRINI set P2 = 0 where ID_ECR = 41");
  EXPECT_EQ(Sent([] { EcrIniUpdate(41, 41, "TESTPC"); }),
            (std::vector<std::string>{"UPDATE ECRINI SET P2 = 1  where ID_ECR = 41 and NAZWA_KOMPUTERA = 'TESTPC'"}));
  EXPECT_EQ(Bindings(41), (Table{{"TESTPC", "1"}}));
  EXPECT_TRUE(Boxes().empty());

  // Both calls now fail in the database, and each has to report that with a box of its own.
  Exec("drop table ECRINI");
  EcrIniInsert(42, "TESTPC");
  EcrIniUpdate(41, 42, "TESTPC");
  EXPECT_EQ(Boxes().size(), 2u) << "each failed change warns";
}

// The flag is process-wide and no fixture resets it, so the test expects it closed at the start
// and leaves it closed.
TEST(OperationsWindowFlag, OneWindowAtATime) {
  EXPECT_EQ(ISECRBRWOPEN(), 0);
  ECRBRWOPEN();
  EXPECT_EQ(ISECRBRWOPEN(), 1);
  // Two opens followed by one close end up closed; a counter would still say 1.
  ECRBRWOPEN();
  ECRBRWCLOSE();
  EXPECT_EQ(ISECRBRWOPEN(), 0) << "a plain flag, not a count";

  // The record of boxes is shared as well, so it is cleared before the call, to have only its own
  // box in it, and again at the end for the tests that follow.
  MessageBoxRecord().Clear();
  ECRBRWMSG();
  std::vector<RecordedBox> boxes = MessageBoxRecord().Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box.title, "Korvel:Status");
  EXPECT_EQ(boxes[0].box.icon, MsgIcon::Information);
  EXPECT_EQ(boxes[0].box.buttons, kButtonOk);
  EXPECT_EQ(boxes[0].box.text,
            "Aby otworzyć okno operacji dla danej grupy urządzeń zewnętrznych,|należy najpierw zamknąć okno "
            "operacji innej grupy urządzeń zewnętrznych.");
  MessageBoxRecord().Clear();
}

}  // namespace
}  // namespace kv
