// The background printing of queued documents: FPRNFROMDOCH in mode 2 with its window driven
// by timer ticks on the test clock, on the seeded database, the headless toolkit and the
// simulated printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/kvfprn.h"
#include "fiscal/receipts/background_print.h"
#include "fiscal/receipts/messages.h"
#include "fiscal/receipts/receipt_issued.h"
#include "platform/host/runtime/thread_connection.h"
#include "tests/fiscal/receipts/receipt_fixture.h"

namespace kv {
namespace {

using testing::DocumentSpec;
using tk::Script;

constexpr const char* kWindow = "FPrnBackgroundWork";
constexpr const char* kWindowText = "Moduł wydruku paragonów fiskalnych - Pardel";

// What the window showed before each step the script took in it.
struct Moment {
  std::string heartbeat;
  std::string queue;  // the user's queued ids, lowest first
};

class BackgroundPrint : public testing::ReceiptTest {
 public:
  void SetUp() override {
    testing::ReceiptTest::SetUp();
    Exec("delete from zaznaczone where uzycie = 333");
    session_.SetTranscript([this](const std::string& shown) {
      if (shown.find(kWindowText) != std::string::npos) moments_.push_back({Heartbeat(shown), QueueOf()});
    });
  }

  DocumentSpec Document(int64_t id) {
    DocumentSpec d = testing::TwoLineCashDocument();
    d.id = id;
    d.number = "PA/" + std::to_string(id) + "/2024";
    return d;
  }
  void Enqueue(int64_t id, int64_t user = 1) {
    Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (" + SqlLiteral(user) + ", 333, " +
         SqlLiteral(id) + ", 0)");
  }
  // The user's queue as the window's thread sees it between ticks.
  static std::string QueueOf(int64_t user = 1) {
    return FUNCSQL("select group_concat(id, ',') from (select id from zaznaczone where uzycie = 333 and id_sesji = " +
                   SqlLiteral(user) + " order by id)");
  }
  std::string Fiscal(int64_t id) {
    return Value("select FISKALNY_OK from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = " + SqlLiteral(id));
  }
  int PrintBills() const {
    int n = 0;
    for (const std::string& op : Ops()) n += op == "print_bill";
    return n;
  }
  // Ticks one at a time, so that the transcript shows the window after each, then "Przerwij".
  static Script Ticks(int n) {
    Script s;
    s.Window(kWindow);
    for (int i = 0; i < n; ++i) s.Timer(1);
    return s.Button("Przerwij");
  }
  static std::string Heartbeat(const std::string& shown) {
    for (const char* beat : {"-------", "-0--0-", "-0-0-"})
      if (shown.find(" " + std::string(beat) + " ") != std::string::npos) return beat;
    return "?";
  }
  std::vector<std::string> Heartbeats() const {
    std::vector<std::string> out;
    for (const Moment& m : moments_) out.push_back(m.heartbeat);
    return out;
  }
  std::vector<std::string> Queues() const {
    std::vector<std::string> out;
    for (const Moment& m : moments_) out.push_back(m.queue);
    return out;
  }

  std::vector<Moment> moments_;
};

TEST_F(BackgroundPrint, TheLowestQueuedIdPrintsFirstOneATick) {
  for (const char* table : {"POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO", "DOKUMENT_MAGAZYNOWY where "
                            "ID_DOKUMENTU_HANDLOWEGO", "DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO"})
    Exec(std::string("delete from ") + table + " in (7, 12)");  // the demo's own
  for (int64_t id : {12, 7, 30}) {
    AddDocument(Document(id));
    Enqueue(id);
  }
  session_.Add(Ticks(3));
  FPRNFROMDOCH(2);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(Queues(), (std::vector<std::string>{"7,12,30", "12,30", "30", ""}));
  EXPECT_EQ(PrintBills(), 3);
  EXPECT_EQ(Fiscal(7) + Fiscal(12) + Fiscal(30), "111");
  EXPECT_TRUE(BoxTexts().empty());
  const std::vector<std::string> opened = WindowsOpened();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front(), kWindow) << "the worker's wait dialogs open above the window";
  EXPECT_EQ(opened.size(), 4u) << "the window and a wait dialog for each document";
}

TEST_F(BackgroundPrint, AnEmptyQueueOnlyBeats) {
  session_.Add(Ticks(4));
  FPRNFROMDOCH(2);
  EXPECT_EQ(Heartbeats(), (std::vector<std::string>{"-0-0-", "-0--0-", "-------", "-0--0-", "-------"}));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(Ops().empty());
  EXPECT_FALSE(VAX1().IsOpen());
  EXPECT_EQ(WindowsOpened(), (std::vector<std::string>{kWindow}));
}

TEST_F(BackgroundPrint, AnotherUsersRowIsNeverPrintedNorRemoved) {
  AddDocument(Document(40));
  Enqueue(40, 2);
  session_.Add(Ticks(2));
  FPRNFROMDOCH(2);
  EXPECT_EQ(QueueOf(2), "40");
  EXPECT_EQ(Fiscal(40), "0");
  EXPECT_TRUE(Ops().empty());
}

// However the window is stopped, what is still queued stays queued.
class StoppedBy : public BackgroundPrint, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoppedBy, TheQueueStays) {
  for (int64_t id : {41, 42}) {
    AddDocument(Document(id));
    Enqueue(id);
  }
  Script s;
  s.Window(kWindow).Timer(1);
  const std::string way = GetParam();
  if (way == "Przerwij") s.Button("Przerwij");
  else if (way == "Esc") s.Press("Esc");
  else s.Close();
  session_.Add(s);
  FPRNFROMDOCH(2);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(QueueOf(), "42");
  EXPECT_EQ(Fiscal(41) + Fiscal(42), "10");
}

INSTANTIATE_TEST_SUITE_P(Background, StoppedBy, ::testing::Values("Przerwij", "Esc", "CloseBox"));

// One queued document whose receipt does not print on the first tick: what is shown over the
// ticks, and whether its row stays for a later one.
struct MissCase {
  const char* name;
  const char* printerConfig;
  const char* sql;  // run before the window opens
  int ticks;
  std::vector<std::string> shown;
  const char* queueAfter;
  const char* fiscalAfter;
};

class OneMiss : public BackgroundPrint, public ::testing::WithParamInterface<MissCase> {};

TEST_P(OneMiss, KeepsOrDropsTheRow) {
  const MissCase& c = GetParam();
  AddDocument(Document(50));
  Enqueue(50);
  if (*c.sql) {
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(c.sql)) << c.sql;
  }
  state_.Configure(c.printerConfig);
  // Whatever is shown comes on the first tick.
  session_.Add(Script().Window(kWindow).Timer(1));
  for (std::size_t i = 0; i < c.shown.size(); ++i) session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
  session_.Add(Ticks(c.ticks - 1));
  FPRNFROMDOCH(2);
  EXPECT_EQ(BoxTexts(), c.shown);
  EXPECT_EQ(QueueOf(), c.queueAfter);
  EXPECT_EQ(Fiscal(50), c.fiscalAfter);
}

const MissCase kMissCases[] = {
    {"RefusedDocumentLeaves", "", "update DOKUMENT_HANDLOWY set RODZAJ_DOKUMENTU = 2 where ID_DOKUMENTU_HANDLOWEGO = 50",
     2, {"Nie można drukować paragonu do dokumentu nieobrotowego!"}, "", "0"},
    {"NoPrinterWarnsOnceAndKeeps", "", "update ECRINI set P2 = 0 where ID_ECR = 1", 3, {kNoDefaultPrinterText}, "50",
     "0"},
    {"FailedBindKeeps", "bind_fail=1\n", "", 1, {receipt::kBindFailedText}, "50", "0"},
    {"HeldByItsProducerKeeps", "", "update DOKUMENT_HANDLOWY set SEMAFOR = 2 where ID_DOKUMENTU_HANDLOWEGO = 50", 1,
     {receipt::kLockedText}, "50", "0"},
    {"FailedJobKeepsForTheNextTick", "fault=bill:refuse\n", "", 2, {receipt::kPrinterErrorText}, "", "1"},
};

INSTANTIATE_TEST_SUITE_P(Background, OneMiss, ::testing::ValuesIn(kMissCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row that cannot be deleted would print the same receipt every second: the window shows why
// and closes after the first print.
TEST_F(BackgroundPrint, AFailingDeleteShowsTheErrorAndCloses) {
  AddDocument(Document(60));
  Enqueue(60);
  ASSERT_TRUE(ThreadConnection()->ExecuteScript(
      "create trigger keepqueue before delete on zaznaczone begin select raise(abort, 'kolejka zablokowana'); end"));
  session_.Add(Script().Window(kWindow).Timer(5));
  session_.Add(Script().Box(testing::kWarningTitle).Answer("OK"));
  FPRNFROMDOCH(2);
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"kolejka zablokowana"}));
  EXPECT_EQ(PrintBills(), 1);
  EXPECT_EQ(QueueOf(), "60");
}

// The marker goes on the user's latest log-in row; without one the window opens all the same.
struct MarkerCase {
  const char* name;
  const char* sql;  // the activity rows before the call
  int calls;
  const char* marked;  // ids of the rows carrying the marker
};

class Marker : public BackgroundPrint, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, OnTheLatestLogIn) {
  const MarkerCase& c = GetParam();
  Exec("delete from AKTYWNOSC_UZYTKOWNIKA");
  if (*c.sql) {
    ASSERT_TRUE(ThreadConnection()->ExecuteScript(c.sql)) << c.sql;
  }
  for (int i = 0; i < c.calls; ++i) {
    session_.Add(Ticks(0));
    FPRNFROMDOCH(2);
  }
  EXPECT_TRUE(session_.ScriptDone());
  EXPECT_EQ(WindowsOpened(), std::vector<std::string>(static_cast<std::size_t>(c.calls), kWindow));
  EXPECT_EQ(FUNCSQL("select group_concat(ID_AKTYWNOSC, ',') from (select ID_AKTYWNOSC from AKTYWNOSC_UZYTKOWNIKA "
                    "where OPIS = 'FPrnPardel' order by ID_AKTYWNOSC)"),
            c.marked);
}

const MarkerCase kMarkerCases[] = {
    {"NoActivityRow", "", 1, ""},
    {"OnlyOtherRows",
     "insert into AKTYWNOSC_UZYTKOWNIKA (ID_AKTYWNOSC, ID_UZYTKOWNIKA, KOD_OPERACJI) values (1, 1, 3), (2, 2, 4);", 1,
     ""},
    {"LatestOfTheUser",
     "insert into AKTYWNOSC_UZYTKOWNIKA (ID_AKTYWNOSC, ID_UZYTKOWNIKA, KOD_OPERACJI) values (1, 1, 4), (2, 1, 4), "
     "(3, 1, 3), (4, 2, 4);",
     1, "2"},
    {"EachCallMarksTheLatest",
     "insert into AKTYWNOSC_UZYTKOWNIKA (ID_AKTYWNOSC, ID_UZYTKOWNIKA, KOD_OPERACJI) values (5, 1, 4), (6, 1, 4);", 2,
     "6"},
};

INSTANTIATE_TEST_SUITE_P(Background, Marker, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
