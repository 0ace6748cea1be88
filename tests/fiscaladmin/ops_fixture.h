#pragma once
// The device-operations window as the printer list opens it: a temporary demo database (its
// fiscal printer 1, type 243, bound to the test computer, and the printers of each family's
// kinds), the library started as the host starts it, the printer's row in the thread's ECR buffer, a device object loaded from it, the
// registry's operations-window flag; the headless toolkit with its scripted user and the test
// clock, and the simulated printer in a state folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/fprn_records.h"
#include "common/krvrun.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "devices/kvscan.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscaladmin/windows/ops_window.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/printer/sim/printer.h"
#include "platform/toolkit/session.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/support/temp_host_db.h"

namespace kv::testing {

inline constexpr const char* kOpsComputer = "TESTPC";
inline constexpr const char* kCdfWindow = "DlgCDF_Menu";
inline constexpr const char* kWarningBox = "Korvel: Ostrzeżenie";

class OpsTest : public ::testing::Test {
 public:
  void SetUp() override {
    ::setenv("CLIENTNAME", kOpsComputer, 1);
    hostdb::DemoOptions options;
    options.articleCount = 20;
    options.secondWarehouseShare = 0;
    options.computerName = kOpsComputer;
    options.familyPrinters = true;
    ASSERT_NO_FATAL_FAILURE(db_.Create("kvops", 1, &options));
    HostGlobals g = Glo();
    g.LOCALPATH = db_.dir();
    SetHostGlobals(g);
    StartLibrary();
    session_.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session_.SetIdleLimit(std::chrono::seconds(10));
    session_.SetTranscript([this](const std::string& shown) {
      std::lock_guard guard(shownLock_);  // the printer list shows its windows on a thread of its own
      shown_.push_back(shown);
    });
    tk::SetClock(&clock_);
    ClearVatList();
  }

  void TearDown() override {
    tk::SetClock(nullptr);
    ECR().Close();
    EXPECT_EQ(FPrnHold::Depth(), 0) << "the printer was released";
    db_.Remove();
  }

  // Once per process, with objects that live as long as it, as the host starts the library.
  static void StartLibrary() {
    static ErrorClass error;
    static IniClass settings;
    static const bool started = (kvfprnInit(&error, &settings), true);
    (void)started;
  }

  void Exec(const std::string& statement) { ExecTestStatement(statement); }
  std::string Value(const std::string& query) { return TestValue(query); }

  // The printer's row in the thread's ECR buffer and a device loaded from it.
  FPrnClass LoadPrinter(int64_t id = 1) {
    TableFile& ecr = ECR();
    ecr.Open();
    ecr.Record().SetLong("ID_ECR", id);
    ecr.Record().SetLong("ID_MAGAZYNU", Glo().ID_FIRMY);
    EXPECT_TRUE(ecr.Fetch("PK_ECR")) << FileError();
    FPrnClass device;
    FPrnLoadFromEcr(device);
    return device;
  }

  // As the printer list opens the window: the registry's flag around it.
  void Open(FPrnClass& device) {
    ECRBRWOPEN();
    EXPECT_EQ(OpenDeviceOperations(device), 1);
    ECRBRWCLOSE();
  }
  void OpenPrinter(int64_t id = 1) {
    FPrnClass device = LoadPrinter(id);
    Open(device);
  }

  // Article marks of the user, usage 305: only these.
  void MarkOnly(const std::vector<int>& articles) {
    Exec("delete from zaznaczone where uzycie = 305");
    for (int a : articles)
      Exec("insert into zaznaczone (id_sesji, uzycie, id, ilosc) values (1, 305, " + std::to_string(a) + ", 0)");
  }
  std::vector<int> Marks() {
    std::vector<int> out;
    EXPECT_EQ(EXECSQL("select id from zaznaczone where id_sesji = 1 and uzycie = 305 order by id"), 0);
    while (NextSqlRow()) out.push_back(std::stoi(std::string(VAX().Column(1))));
    CLOSESQL();
    return out;
  }

  std::vector<printer::LoggedCall> Calls(const std::string& op) const {
    std::vector<printer::LoggedCall> out;
    for (const auto& call : printer::ReadCallLog(state_.Dir()))
      if (call.op == op) out.push_back(call);
    return out;
  }
  template <class Record>
  static Record RecordOf(const printer::LoggedCall& call, size_t index = 0) {
    Record r{};
    const size_t at = sizeof(FPRN_CONNECT) + index * sizeof(Record);
    if (call.data.size() >= at + sizeof r) std::memcpy(&r, call.data.data() + at, sizeof r);
    return r;
  }
  static size_t PluCount(const printer::LoggedCall& call) {
    return (call.data.size() - sizeof(FPRN_CONNECT)) / sizeof(FPRN_PLUITEM);
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& call : printer::ReadCallLog(state_.Dir())) ops.push_back(call.op);
    return ops;
  }

  // The window as the user last found it before the step given.
  std::string LastShownOf(const std::string& procedure, const std::string& step = {}) const {
    std::lock_guard guard(shownLock_);
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
      if (it->find("(" + procedure + ")") != std::string::npos &&
          (step.empty() || it->find("> " + step) != std::string::npos))
        return *it;
    return {};
  }

  TempHostDb db_;
  StateFolder state_;
  tk::Session session_;
  tk::TestClock clock_;
  std::vector<std::string> shown_;
  mutable std::mutex shownLock_;
};

inline bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace kv::testing
