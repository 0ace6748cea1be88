// The default fiscal printer: loading a registry row into a device object, finding this
// computer's default printer, the shared cache, and a receipt printed on the simulator by the
// device loaded from the registry, through the local server and through kvprinterd.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/temra_files.h"
#include "devices/registry/registry.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_default.h"
#include "platform/printer/sim/printer.h"
#include "tests/devices/device_db_fixture.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv {
namespace {

// The registry columns of one fiscal printer, as the test stores them.
struct PrinterRow {
  // ECR:PK_ECR finds a row by this id together with the company, so tests that store several rows
  // give each one its own id.
  int64_t id = 50;
  int64_t company = 1;
  std::string name = "Drukarka testowa";
  int type = 204;
  // A double, because the column may also hold a packed address up to 4294967295, which an int
  // cannot; a double holds that value exactly.
  double com = 3;
  int baud = 9600;
  int modem = 0;
  // For a remote printer this column carries the port of its server: 6789 here comes back from the
  // load as the endpoint "  6789".
  int noMaster = 0;
  std::string address;
  int64_t options = 0;
  int mux = 0;
  int channel = 0;
  std::string host;
  std::string serial;
  // Stored in F_P1 and loaded into M_NOPENTIMEOUT. The numberLine member below goes through F_P2
  // into M_NNOLINE.
  int drawerDelay = 0;
  int numberLine = 0;
  // The load splits these eight: LINE_1 to LINE_3 become the header lines M_CHLINE[0..2], and
  // LINE_4 to LINE_8 the footer lines M_CLINE[0..4].
  std::string lines[8] = {"Sklep Rejestr", "ul. Długa 5", "Gdańsk", "Stopka 1", "Stopka 2", "Stopka 3", "Stopka 4",
                          "Stopka 5"};
};

class DefaultPrinterTest : public testing::DeviceDbTest {
 protected:
  // Builds one INSERT whose values must stay in the order of the column list. The fixed text
  // 'SERWER' fills NAZWA_KOMPUTERA, the last column before the LINE_ ones, so a new column has to
  // be added at the same place in both halves.
  void Store(const PrinterRow& p) {
    std::string sql =
        "insert into ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, COM, BAUD, MODEM, NO_MASTER, ADRES_IP, OPCJE, MUX, "
        "CHANNEL, DYN_IP_HOST, NR_SERYJNY, F_P1, F_P2, NAZWA_KOMPUTERA";
    // Adds LINE_1 to LINE_8. The loop over p.lines below supplies the matching values, so this
    // bound and the array length must change together.
    for (int i = 1; i <= 8; ++i) sql += ", LINE_" + std::to_string(i);
    sql += ") values (" + SqlLiteral(p.id) + ", " + SqlLiteral(p.company) + ", " + SqlText(p.name) + ", " +
           SqlLiteral(p.type) + ", " + SqlLiteral(p.com) + ", " + SqlLiteral(p.baud) + ", " + SqlLiteral(p.modem) +
           ", " + SqlLiteral(p.noMaster) + ", " + SqlText(p.address) + ", " + SqlLiteral(p.options) + ", " +
           SqlLiteral(p.mux) + ", " + SqlLiteral(p.channel) + ", " + SqlText(p.host) + ", " + SqlText(p.serial) +
           ", " + SqlLiteral(p.drawerDelay) + ", " + SqlLiteral(p.numberLine) + ", 'SERWER'";
    for (const std::string& line : p.lines) sql += ", " + SqlText(line);
    Exec(sql + ")");
  }
  // Stores the row and fetches it into the thread's ECR buffer, as the host's access does.
  void Fetch(const PrinterRow& p) {
    // A failed ASSERT in this helper returns from the helper alone. The calling test goes on, and
    // its own check of FPrnLoadFromEcr then runs on whatever the buffer holds.
    Store(p);
    TableFile& ecr = ECR();
    ASSERT_TRUE(ecr.Open()) << FileError();
    // Both key fields must be in the record before the fetch, because the primary key lookup takes
    // its values from there.
    ecr.Record().SetLong("ID_ECR", p.id);
    ecr.Record().SetLong("ID_MAGAZYNU", p.company);
    ASSERT_TRUE(ecr.Fetch("ECR:PK_ECR")) << FileError();
    // The table is closed before the tests call FPrnLoadFromEcr, so the load works from the record
    // buffer that stays behind, not from an open table.
    ecr.Close();
  }
  // Loads into a newly constructed object. Tests that ask what happens to values already in a
  // device call Fetch and FPrnLoadFromEcr themselves.
  FPrnClass Loaded(const PrinterRow& p) {
    Fetch(p);
    FPrnClass device;
    EXPECT_EQ(FPrnLoadFromEcr(device), 1);
    return device;
  }
  // Makes the printer this computer's only fiscal printer binding.
  void MakeDefault(const PrinterRow& p, int on = 1) {
    // Removes this computer's bindings to devices of types 200 to 299 first, the demo's printer
    // among them, so that the look-up has one candidate. Bindings to other kinds of device stay.
    Exec("delete from ECRINI where NAZWA_KOMPUTERA = 'TESTPC' and ID_ECR in (select ID_ECR from ECR where "
         "ID_TYPU between 200 and 299)");
    // P2 is the switch of the binding: 1 makes the printer the default, and 0 leaves it bound but
    // switched off.
    Exec("insert into ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) values ('TESTPC', " + SqlLiteral(p.id) + ", " +
         SqlLiteral(on) + ")");
  }
};

using Flag = uint32_t FPrnClass::*;

// Stores one row for each bit and looks at all twelve members every time, so a bit that sets a
// neighbour's member fails as well as one that sets nothing.
TEST_F(DefaultPrinterTest, EachOptionBitSetsItsOwnMember) {
  struct Bit {
    int64_t bit;
    Flag member;
  };
  const Bit bits[] = {
      {1, &FPrnClass::M_LNOBILL},
      {2, &FPrnClass::M_LOPENDRAWER},
      {4, &FPrnClass::M_LCUTOFF},
      {8, &FPrnClass::M_LTERMINALCELTO},
      {16, &FPrnClass::M_LPRINTOUTINVOICE},
      {32, &FPrnClass::M_LFORMATLINE},
      {64, &FPrnClass::M_LPRNNOINVOICE},
      {128, &FPrnClass::M_LADVINVOICEPAYMENT},
      {256, &FPrnClass::M_LPRNDISCOUNT},
      {512, &FPrnClass::M_LPRINTNOSYSBARCODE},
      {1024, &FPrnClass::M_LPRINTINVOICEINFO},
      {2048, &FPrnClass::M_LPRINTINVOICESIGNATURE},
  };
  // Rows stay in the table during the test, so the ids run on: 100 to 111 for the single bits and
  // 112 for the combined row.
  int64_t id = 100;
  for (const Bit& b : bits) {
    PrinterRow row;
    row.id = id++;
    row.options = b.bit;
    const FPrnClass device = Loaded(row);
    for (const Bit& other : bits)
      EXPECT_EQ(device.*other.member, other.bit == b.bit ? 1u : 0u) << "OPCJE " << b.bit << ", member of " << other.bit;
  }
  PrinterRow combined;
  combined.id = id++;
  // 2 + 8 + 512 = 522 must set exactly those three members, which shows that the value is tested
  // bit by bit and not compared as a whole.
  combined.options = 2 + 8 + 512;
  const FPrnClass device = Loaded(combined);
  for (const Bit& b : bits)
    EXPECT_EQ(device.*b.member, (b.bit == 2 || b.bit == 8 || b.bit == 512) ? 1u : 0u) << "bit " << b.bit;
}

TEST_F(DefaultPrinterTest, ConfigurationFromTheRow) {
  PrinterRow row;
  row.name = "Drukarka fiskalna przy kasie";
  row.drawerDelay = 250;
  row.numberLine = 4;
  FPrnClass device;
  // Old values are planted before the load to tell two rules apart: the job mode is not in the
  // registry and must survive, while the sixth footer line and the message numbers must be
  // cleared.
  device.M_NJOBMODE = 101;
  device.M_CLINE[5] = "stara";
  device.M_NNOMSG = {1, 2, 3, 4, 5, 6};
  Fetch(row);
  ASSERT_EQ(FPrnLoadFromEcr(device), 1);
  EXPECT_EQ(device.M_CNAME, "Drukarka fiskal") << "first 15 characters";
  EXPECT_EQ(device.M_NTYPE, 204u);
  EXPECT_EQ(device.M_NCOM, 3u);
  EXPECT_EQ(device.M_NBAUD, 9600u);
  EXPECT_EQ(device.M_NOPENTIMEOUT, 250u);
  EXPECT_EQ(device.M_NNOLINE, 4u);
  // The counts come out as 3 and 5 because all eight lines of the row are filled.
  EXPECT_EQ(device.M_NCNTHLINES, 3u);
  EXPECT_EQ(device.M_CHLINE[0], "Sklep Rejestr");
  EXPECT_EQ(device.M_CHLINE[2], "Gdańsk");
  EXPECT_EQ(device.M_NCNTLINES, 5u);
  EXPECT_EQ(device.M_CLINE[0], "Stopka 1");
  EXPECT_EQ(device.M_CLINE[4], "Stopka 5");
  EXPECT_EQ(device.M_CLINE[5], "");
  EXPECT_EQ(device.M_NNOMSG, (std::array<uint32_t, 6>{}));
  EXPECT_EQ(device.M_NJOBMODE, 101u) << "members the registry does not hold stay";
  EXPECT_EQ(device.M_LREMOTEFPRN, 0u);
  EXPECT_EQ(device.M_CNETWORKADDRESS, "");
  EXPECT_EQ(device.M_CENDPOINT, "");
}

TEST_F(DefaultPrinterTest, EthernetConnectionOfTypes263And264Only) {
  PrinterRow ethernet;
  ethernet.id = 60;
  ethernet.type = 264;
  ethernet.com = 4294967295.0;  // 255.255.255.255
  ethernet.mux = 11;
  ethernet.channel = 6001;
  ethernet.host = "drukarka.sklep.local";
  ethernet.serial = "ABC123";
  FPrnClass device = Loaded(ethernet);
  EXPECT_EQ(device.M_NCOM, 4294967295u) << "the packed address uses the whole ULONG range";
  EXPECT_EQ(device.M_NMUX, 11u);
  EXPECT_EQ(device.M_NCHANNEL, 6001u);
  EXPECT_EQ(device.M_CDYNIP_HOSTNAME, "drukarka.sklep.local");
  EXPECT_EQ(device.M_CSERIALNUMBER, "ABC123");

  // The copy keeps the mux, channel, host and serial number, so the type alone decides that they
  // are ignored. Loading into the same device also shows that the Ethernet values from the first
  // row are wiped and not left standing.
  PrinterRow serial = ethernet;
  serial.id = 61;
  serial.type = 204;
  // 3232235777 is above 2147483647, so the value would turn negative if it passed through a signed
  // 32-bit integer on its way to M_NCOM.
  serial.com = 3232235777.0;  // 192.168.1.1
  Fetch(serial);
  ASSERT_EQ(FPrnLoadFromEcr(device), 1);
  EXPECT_EQ(device.M_NCOM, 3232235777u);
  EXPECT_EQ(device.M_NMUX, 0u);
  EXPECT_EQ(device.M_NCHANNEL, 0u);
  EXPECT_EQ(device.M_CDYNIP_HOSTNAME, "");
  EXPECT_EQ(device.M_CSERIALNUMBER, "");
}

// MODEM values 1 and 2 mean a remote printer, 0 and 3 a local one. The address and port are stored
// in every row, so an empty result comes from the mode and not from missing data.
TEST_F(DefaultPrinterTest, RemotePrinterAddressAndEndpoint) {
  struct Case {
    int modem;
    uint32_t remote;
    const char* address;
    const char* endpoint;
  };
  // The order matters: MODEM 3 comes after the two remote cases, so its empty strings prove that
  // the load clears what they left in the shared device. The port is padded to six characters, two
  // blanks before 6789.
  const Case cases[] = {
      {0, 0, "", ""},
      {1, 1, "10.0.0.5", "  6789"},
      {2, 1, "10.0.0.5", "  6789"},
      {3, 0, "", ""},
  };
  FPrnClass device;
  int64_t id = 70;
  for (const Case& c : cases) {
    PrinterRow row;
    row.id = id++;
    row.modem = c.modem;
    row.address = "10.0.0.5";
    row.noMaster = 6789;
    Fetch(row);
    ASSERT_EQ(FPrnLoadFromEcr(device), 1);  // one object: a local row clears what a remote one set
    EXPECT_EQ(device.M_LREMOTEFPRN, c.remote) << "MODEM " << c.modem;
    EXPECT_EQ(device.M_CNETWORKADDRESS, c.address) << "MODEM " << c.modem;
    EXPECT_EQ(device.M_CENDPOINT, c.endpoint) << "MODEM " << c.modem;
  }
}

// The address in the last argument replaces the name only when the flag is set and the first and
// third arguments are equal. KASA2 differs from SERWER, so it stays.
TEST(RemotePrinterAddress, TerminalServerReachesItsOwnPrinterByItsAddress) {
  EXPECT_EQ(RemotePrinterAddress("SERWER", false, "", ""), "SERWER");
  EXPECT_EQ(RemotePrinterAddress("SERWER", true, "SERWER", "10.1.1.1"), "10.1.1.1");
  EXPECT_EQ(RemotePrinterAddress("KASA2", true, "SERWER", "10.1.1.1"), "KASA2");
}

// Equality does not settle membership: 243 belongs to its own family, while 200 with 200 gives 0.
// For family 238, type 251 is inside and 252 outside.
TEST(FPrnTypeInFamily, Membership) {
  EXPECT_EQ(FPrnTypeInFamily(243, 263), 1);
  EXPECT_EQ(FPrnTypeInFamily(243, 243), 1);
  EXPECT_EQ(FPrnTypeInFamily(200, 200), 0);
  EXPECT_EQ(FPrnTypeInFamily(238, 251), 1);
  EXPECT_EQ(FPrnTypeInFamily(238, 252), 0);
}

// One call has to leave four places in agreement: the caller's object, the shared cache, the id
// and found flag, and the thread's ECR buffer.
TEST_F(DefaultPrinterTest, DefaultPrinterOfThisComputer) {
  FPrnClass device;
  ASSERT_EQ(FPrnGetDefault(0, device), 1);
  EXPECT_EQ(device.M_NTYPE, static_cast<uint32_t>(hostdb::demo::kFiscalPrinterType));
  EXPECT_EQ(device.M_CNAME, "Drukarka fiskal");
  EXPECT_EQ(device.M_CHLINE[0], "Korvel Demo Sp. z o.o.");
  EXPECT_EQ(device.M_NRUN, 1) << "the cache's constructed defaults come along";
  EXPECT_EQ(DefaultFPrnId(), hostdb::demo::kFiscalPrinterId);
  EXPECT_EQ(DefaultFPrnFound(), 1);
  EXPECT_EQ(ECR().Record().GetLong("ID_ECR"), hostdb::demo::kFiscalPrinterId) << "the row stays in the buffer";
  EXPECT_EQ(DefaultFPrn().M_CNAME, "Drukarka fiskal");
}

TEST_F(DefaultPrinterTest, NoDefaultWhenSwitchedOffOrNoneBound) {
  FPrnClass device;
  // A marker in the caller's object: a look-up that finds nothing must leave the object as it was.
  device.M_CNAME = "nietknięta";
  Exec("update ECRINI set P2 = 0 where ID_ECR = " + std::to_string(hostdb::demo::kFiscalPrinterId));
  EXPECT_EQ(FPrnGetDefault(0, device), 0);
  EXPECT_EQ(device.M_CNAME, "nietknięta");
  EXPECT_EQ(DefaultFPrnFound(), 0);
  EXPECT_EQ(DefaultFPrnId(), 0);
  // The second way to have no default. Above, the binding still existed with P2 at 0; now there is
  // no binding at all.
  Exec("delete from ECRINI");
  EXPECT_EQ(FPrnGetDefault(0, device), 0);
  EXPECT_TRUE(Boxes().empty()) << "nothing is shown here";
}

TEST_F(DefaultPrinterTest, RowThatCannotBeFetchedIsNoDefault) {
  FPrnClass device;
  // Fills the cache first. Without this successful look-up, the later check could not show that an
  // old configuration is kept from being handed out.
  ASSERT_EQ(FPrnGetDefault(0, device), 1);
  // A registered id beyond what a LONG id holds: its row cannot be fetched.
  PrinterRow far;
  far.id = 3000000000;
  far.name = "Za daleko";
  Store(far);
  MakeDefault(far);
  FPrnClass other;
  other.M_CNAME = "nietknięta";
  EXPECT_EQ(FPrnGetDefault(0, other), 0) << "not the configuration loaded for the previous printer";
  EXPECT_EQ(other.M_CNAME, "nietknięta");
  EXPECT_EQ(DefaultFPrnFound(), 0);
  EXPECT_EQ(DefaultFPrnId(), 0);
}

TEST_F(DefaultPrinterTest, ReadersNeverSeeAHalfCopiedCache) {
  // One thread reloads the cache from two rows in turn while another copies it out.
  PrinterRow a;
  a.id = 80;
  a.name = "Drukarka A";
  a.type = 204;
  // The two rows differ in every character of this line, so a text put together from both matches
  // neither.
  a.lines[0] = std::string(60, 'a');
  PrinterRow b;
  b.id = 81;
  b.name = "Drukarka B";
  b.type = 243;
  b.lines[0] = std::string(60, 'b');
  Store(a);
  Store(b);
  // This row's name is cut to "Drukarka testow", which the reader below accepts as the state
  // before the writer's first reload.
  Fetch(PrinterRow{});  // the cache starts from a configuration of its own
  ReloadDefaultFPrn();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The writer opens ECR itself because the buffer belongs to the thread; what the main thread
    // fetched is not visible here.
    TableFile& ecr = ECR();
    ecr.Open();
    for (int i = 0; i < 300; ++i) {
      // Even rounds load b and odd rounds a, so each successful reload changes the name, type and
      // first line together. The key is set again in every round because a fetch replaces the
      // record's contents.
      ecr.Record().SetLong("ID_ECR", i % 2 ? a.id : b.id);
      ecr.Record().SetLong("ID_MAGAZYNU", 1);
      if (ecr.Fetch("ECR:PK_ECR")) ReloadDefaultFPrn();
    }
    ecr.Close();
    CloseThreadConnection();
    // Set last, so the reader goes on copying until the writer has finished its reloads.
    done = true;
  });
  int mixed = 0;
  int copies = 0;
  while (!done) {
    // One copy is taken and all comparisons use it. Calling DefaultFPrn() again for each field
    // could meet different reloads and report a mix that no single copy contained.
    const FPrnClass copy = DefaultFPrn();
    ++copies;
    const bool isA = copy.M_CNAME == "Drukarka A" && copy.M_NTYPE == 204 && copy.M_CHLINE[0] == a.lines[0];
    const bool isB = copy.M_CNAME == "Drukarka B" && copy.M_NTYPE == 243 && copy.M_CHLINE[0] == b.lines[0];
    const bool isFirst = copy.M_CNAME == "Drukarka testow";
    if (!isA && !isB && !isFirst) ++mixed;
  }
  writer.join();
  EXPECT_GT(copies, 0);
  EXPECT_EQ(mixed, 0);
}

enum class Where { Local, Remote };

// Adds the parameter to the registry helpers, so the same receipt runs once through the local
// server and once through the daemon.
class DefaultPrinterReceipt : public DefaultPrinterTest, public ::testing::WithParamInterface<Where> {};

TEST_P(DefaultPrinterReceipt, LoadedDevicePrintsAReceipt) {
  // Declared before the daemon and therefore destroyed after it, so the folder outlives the
  // process object that was given its path.
  testing::StateFolder state;
  std::unique_ptr<testing::Daemon> daemon;
  PrinterRow row;
  row.options = FPrnOption::kNoBill;
  if (GetParam() == Where::Remote) {
    daemon = std::make_unique<testing::Daemon>(state.Dir());
    row.modem = 2;
    row.address = "127.0.0.1";
    // The daemon's port goes through the registry column, and the check after Create shows that
    // the padded text has become the plain port again.
    row.noMaster = std::stoi(daemon->Port());
  }
  Store(row);
  MakeDefault(row);
  testing::Recorder::Get().Clear();

  FPrnClass device;
  ASSERT_EQ(FPrnGetDefault(0, device), 1);
  EXPECT_EQ(device.M_LREMOTEFPRN, GetParam() == Where::Remote ? 1u : 0u);
  device.M_PPROGRESSFUNC = &testing::Recorder::OnProgress;
  ASSERT_EQ(device.Create(0), 1) << device.ErrMsg();
  if (GetParam() == Where::Remote) {
    EXPECT_EQ(device.M_CENDPOINT, daemon->Port());
  }
  // A job runs on after the call that starts it returns: 1 from OpenBill or EndBill means started,
  // and the result can be read once IsDone gives 1.
  auto finish = [&] {
    EXPECT_TRUE(testing::WaitFor([&] { return device.IsDone() == 1; })) << "the job did not end";
    return device.Error();
  };
  FPrnBillClass bill;
  bill.Init(250);
  bill.Add(testing::Item("Chleb żytni", 5, 4.50, 2));
  bill.Add(testing::Item("Masło", 5, 7.99));
  ASSERT_EQ(device.OpenBill(bill), 1);
  ASSERT_EQ(finish(), 0) << device.ErrMsg();
  // 2 × 4.50 + 7.99 = 16.99, paid with 20.00.
  BILL_TOTAL total = testing::Total(16.99, 20.00);
  ASSERT_EQ(device.EndBill(total), 1);
  ASSERT_EQ(finish(), 0) << device.ErrMsg();
  device.Delete();

  // The key is made of the type and port that PrinterRow has by default; changing either there
  // means changing it here.
  const printer::DeviceSnapshot snapshot = printer::ReadDevice(state.Dir(), testing::KeyOf(204, 3));
  EXPECT_EQ(snapshot.receipts, 1);
  const std::string journal = state.Journal(testing::KeyOf(204, 3));
  EXPECT_NE(journal.find("Sklep Rejestr"), std::string::npos) << journal;
  EXPECT_NE(journal.find("Chleb żytni"), std::string::npos) << journal;
  EXPECT_NE(journal.find("PAR/1/2026"), std::string::npos) << "the system number, option bit 1";
}

INSTANTIATE_TEST_SUITE_P(LocalAndRemote, DefaultPrinterReceipt, ::testing::Values(Where::Local, Where::Remote),
                         [](const auto& info) { return info.param == Where::Local ? "Local" : "Remote"; });

}  // namespace
}  // namespace kv
