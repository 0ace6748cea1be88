// The printer form on the headless toolkit over the seeded host database: the type list, the
// setup dispatch, and what an insert or a change writes to ECR.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "fiscaladmin/windows/printer_form.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {
namespace {

using tk::Script;

// Tests the printer type list, the choice of setup dialog by type, and the form that inserts or
// changes one printer. The fixture prepares the form's input in shared state, the ECR record
// buffer and GlobalRequest; a test then queues a script and calls FPrn_upd, whose outcome is read
// from GlobalResponse. Stored values are checked through SQL queries, apart from the buffer the
// form worked on. Bar-separated list texts are split here so the items can be compared by
// position.
std::vector<std::string> Items(const std::string& text) {
  // One empty item to begin with, so back() is valid from the first character; an empty text gives
  // one empty item and "a|" gives two.
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '|') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Positions count from 1. The neighbours of the ends, 0 and 62, give 0 as -1 does.
TEST(PrinterTypeList, PositionsMapToTheirTypesAndOthersToZero) {
  struct Case {
    int32_t position, type;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {1, 205}, {5, 204}, {36, 200}, {47, 264}, {61, 232}, {62, 0}};
  for (const Case& c : cases) EXPECT_EQ(FPrnTypeFromListPos(c.position), c.type) << c.position;
}

TEST(PrinterTypeList, TextHoldsEveryPositionsModelText) {
  const std::vector<std::string> items = Items(FPrnTypeListText());
  ASSERT_EQ(items.size(), static_cast<size_t>(kFPrnTypeListCount));
  for (int32_t pos = 1; pos <= kFPrnTypeListCount; ++pos)
    EXPECT_EQ(items[static_cast<size_t>(pos - 1)],
              FromCp1250(ECR_GETDESCTYPE(static_cast<uint32_t>(FPrnTypeFromListPos(pos)))))
        << pos;
}

// Ties the two lookups together: a type added to the list without a setup dialog fails here and is
// named by its number.
TEST(PrinterSetupDispatch, EveryListedTypeHasADialog) {
  for (int32_t pos = 1; pos <= kFPrnTypeListCount; ++pos)
    EXPECT_NE(FPrnSetupDialogOf(FPrnTypeFromListPos(pos)), FPrnSetupKind::None) << FPrnTypeFromListPos(pos);
}

TEST(PrinterSetupDispatch, FirstMatchingLineThenFamily) {
  struct Case {
    int32_t type;
    FPrnSetupKind kind;
  };
  const Case cases[] = {{200, FPrnSetupKind::Plain}, {207, FPrnSetupKind::Plain}, {204, FPrnSetupKind::X},
                        {219, FPrnSetupKind::EP},    {205, FPrnSetupKind::X},     {264, FPrnSetupKind::XX},
                        {246, FPrnSetupKind::X},     {252, FPrnSetupKind::X},     {999, FPrnSetupKind::None},
                        {224, FPrnSetupKind::None}};
  for (const Case& c : cases) EXPECT_EQ(FPrnSetupDialogOf(c.type), c.kind) << c.type;
}

class PrinterForm : public OpsTest {
 protected:
  // Returns the same buffer the form fills, so a test can read the new ID_ECR from it after
  // FPrn_upd.
  RecordBuffer& NewRow() {
    TableFile& ecr = ECR();
    ecr.Open();
    ecr.Record().Clear();
    GlobalRequest() = kInsertRecord;
    return ecr.Record();
  }
  // Looks the row up by printer and company, the two fields set before Fetch. The buffer holds the
  // row as it was at that moment, so SQL changes to the test row must come first.
  RecordBuffer& ExistingRow(int64_t id) {
    TableFile& ecr = ECR();
    ecr.Open();
    ecr.Record().SetLong("ID_ECR", id);
    ecr.Record().SetLong("ID_MAGAZYNU", Glo().ID_FIRMY);
    EXPECT_TRUE(ecr.Fetch("PK_ECR")) << FileError();
    GlobalRequest() = kChangeRecord;
    return ecr.Record();
  }
  std::string Column(int64_t id, const std::string& column) {
    return Value("select " + column + " from ECR where ID_ECR = " + std::to_string(id));
  }
};

TEST_F(PrinterForm, InsertStoresTheDefaultsAndHandsBackTheNewId) {
  RecordBuffer& r = NewRow();
  session_.Add(Script().Window("FPrn_upd").Type("ECR:NAZWA", "Nowa drukarka").Press("F10"));
  FPrn_upd();
  EXPECT_EQ(GlobalResponse(), kRequestCompleted);
  const int64_t id = r.GetLong("ID_ECR");
  ASSERT_GT(id, 0);
  EXPECT_EQ(Column(id, "NAZWA"), "Nowa drukarka");
  EXPECT_EQ(Column(id, "ID_TYPU"), "204");
  EXPECT_EQ(Column(id, "COM") + "|" + Column(id, "BAUD") + "|" + Column(id, "MUX") + "|" + Column(id, "CHANNEL"),
            "1|9600|1|0");
  EXPECT_EQ(Column(id, "MODEM"), "0");
  EXPECT_EQ(Column(id, "NO_MASTER"), "6789");
  EXPECT_EQ(Column(id, "NAZWA_KOMPUTERA"), kOpsComputer);
  EXPECT_EQ(Column(id, "ADRES_IP"), kOpsComputer);
  EXPECT_EQ(Column(id, "ID_MAGAZYNU"), std::to_string(Glo().ID_FIRMY));
}

// MODEM follows from two controls: 0 for a printer at this computer, 1 for one elsewhere, 2 for
// one elsewhere that is shared.
TEST_F(PrinterForm, LocationAndShareGiveModem) {
  struct Case {
    const char* name;
    std::function<void(Script&)> steps;
    const char* modem;
    const char* computer;
  };
  const Case cases[] = {
      {"Shared",
       [](Script& s) {
         s.Choose("LTMPCOMP", 1).Click("Drukarka współdzielona").Type("ECR:NAZWA_KOMPUTERA", "SERWER");
       },
       "2", "SERWER"},
      {"Remote", [](Script& s) { s.Choose("LTMPCOMP", 1).Type("ECR:NAZWA_KOMPUTERA", "SERWER"); }, "1", "SERWER"},
      {"BackHereClearsTheTick",
       [](Script& s) {
         // Choosing this computer again drops the tick as well as the location: MODEM is 0, not 2,
         // and the typed INNY is not stored; the row gets this computer's name.
         s.Choose("LTMPCOMP", 1).Click("Drukarka współdzielona").Choose("LTMPCOMP", std::string("Drukarka podłączona do tego komputera")).Type("ECR:NAZWA_KOMPUTERA",
                                                                                               "INNY");
       },
       "0", kOpsComputer},
  };
  for (const Case& c : cases) {
    // The cases share row 1, so the previous MODEM is undone, and before the fetch, or the form
    // would still open with the old value.
    Exec("update ECR set MODEM = 0 where ID_ECR = 1");
    ExistingRow(1);
    Script s;
    s.Window("FPrn_upd");
    c.steps(s);
    s.Press("F10");
    session_.Add(s);
    FPrn_upd();
    EXPECT_EQ(GlobalResponse(), kRequestCompleted) << c.name;
    EXPECT_EQ(Column(1, "MODEM"), c.modem) << c.name;
    EXPECT_EQ(Column(1, "NAZWA_KOMPUTERA"), c.computer) << c.name;
  }
}

TEST_F(PrinterForm, TypeZeroIsShownAndSavedAs204) {
  ExistingRow(1);
  Exec("update ECR set ID_TYPU = 0 where ID_ECR = 1");
  // Fetched again because the first fetch came before the update; this one carries type 0 into the
  // form.
  ExistingRow(1);
  session_.Add(Script().Window("FPrn_upd").Press("F10"));
  FPrn_upd();
  EXPECT_EQ(Column(1, "ID_TYPU"), "204");
}

TEST_F(PrinterForm, EachSetupPressDuringAnInsertStartsFromTheSerialDefaults) {
  NewRow();
  session_.Add(Script().Window("FPrn_upd").Button("Ustawienia indywidualne drukarki ..."));
  session_.Add(Script().Window("DlgFPrnXSetUp").Choose("CTMPCOMPORT", std::string("COM5")).Press("F10"));
  session_.Add(Script().Window("FPrn_upd").Button("Ustawienia indywidualne drukarki ..."));
  session_.Add(Script().Window("DlgFPrnXSetUp").Press("Esc"));
  session_.Add(Script().Window("FPrn_upd").Press("F10"));
  FPrn_upd();
  // The first setup was accepted with COM5 and the second still opens at COM1. Esc does not bring
  // COM5 back either, so the row is saved with COM 1.
  const std::string second = LastShownOf("DlgFPrnXSetUp", "press Esc");
  EXPECT_TRUE(Contains(second, "CTMPCOMPORT = \"COM1\"")) << second;
  EXPECT_EQ(Column(ECR().Record().GetLong("ID_ECR"), "COM"), "1");
}

// A write the database refuses is told in its words; the form stays open with what was typed.
TEST_F(PrinterForm, ARefusedWriteKeepsTheFormAsTyped) {
  for (const char* event : {"insert", "update"}) {
    // BEFORE triggers abort both kinds of write, so one loop covers inserting and changing. NewRow
    // and ExistingRow write nothing to the table and still work.
    ASSERT_TRUE(CreateTestTrigger(*ThreadConnection(), std::string("create trigger no_") + event + " before " + event +
                                                           " on ECR begin select raise(abort, 'ECR zablokowana'); end"));
  }
  const std::string rows = Value("select count(*) from ECR");
  for (const bool insert : {true, false}) {
    if (insert) {
      NewRow();
    } else {
      ExistingRow(1);
    }
    const std::string before = Column(1, "NAZWA");
    // The form survives the refused F10, which is why the script needs the Esc that makes the
    // response kRequestCancelled.
    session_.Add(Script()
                     .Window("FPrn_upd").Type("ECR:NAZWA", "Inna").Press("F10")
                     .Box("Korvel: Ostrzeżenie").Answer("OK")
                     .Window("FPrn_upd").Press("Esc"));
    FPrn_upd();
    EXPECT_EQ(GlobalResponse(), kRequestCancelled) << insert;
    const std::vector<tk::BoxRecord> boxes = session_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(Contains(boxes.back().text, "ECR zablokowana")) << boxes.back().text;
    const std::string shown = LastShownOf("FPrn_upd", "press Esc");
    EXPECT_TRUE(Contains(shown, "Inna")) << shown;
    EXPECT_EQ(Value("select count(*) from ECR"), rows) << insert;
    EXPECT_EQ(Column(1, "NAZWA"), before) << insert;
  }
}

// The computer's name takes the 19 characters of a local name, so a long one is saved whole.
TEST_F(PrinterForm, TheComputerNameTakesNineteenCharacters) {
  // The name is exactly 19 characters long: five for KASA- and fourteen after it. MODEM 1 matters,
  // because for a local printer the form stores this computer's name instead.
  Exec("update ECR set MODEM = 1, NAZWA_KOMPUTERA = 'KASA-0123456789ABCD' where ID_ECR = 1");
  ExistingRow(1);
  session_.Add(Script().Window("FPrn_upd").Press("F10"));
  FPrn_upd();
  EXPECT_EQ(GlobalResponse(), kRequestCompleted);
  EXPECT_EQ(Column(1, "NAZWA_KOMPUTERA"), "KASA-0123456789ABCD");
}

TEST_F(PrinterForm, CancelWritesNothing) {
  ExistingRow(1);
  const std::string before = Column(1, "NAZWA");
  session_.Add(Script().Window("FPrn_upd").Type("ECR:NAZWA", "Inna").Press("Esc"));
  FPrn_upd();
  EXPECT_EQ(GlobalResponse(), kRequestCancelled);
  // The check reads the table, not the record buffer, since the table is where the typed name must
  // not arrive.
  EXPECT_EQ(Column(1, "NAZWA"), before);
}

}  // namespace
}  // namespace kv::testing
