// Each step of a receipt failing in each way, on the local server and through kvprinterd: what
// the caller sees, what the printer's memory and counter say, and that the caller who reads the
// counter and cancels only its own open bill ends with exactly one receipt.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/drukor.h"
#include "common/telzor.h"
#include "platform/printer/sim/fault_counts.h"
#include "platform/printer/sim/printer.h"
#include "platform/printer/sim/settings.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {
namespace {

namespace err = printer::err;

enum class Where { Local, Remote };

// One server as a caller sees it: its calls and its binding.
class Till {
 public:
  Till(Where where, const StateFolder& state) : where_(where) {
    if (where == Where::Remote) daemon_ = std::make_unique<Daemon>(state.Dir());
  }
  ~Till() {
    while (binds_ > 0) Unbind();
  }
  const FPrnServerCalls& Calls() const { return where_ == Where::Local ? kDrukorCalls : kTelzorCalls; }
  // 0 or the error of the failed bind; a failed local bind is released, for the server may
  // have taken it before its answer was lost.
  int Bind() {
    int32_t ok = where_ == Where::Local ? FPrnCreate(0) : BindToServer("127.0.0.1", daemon_->Port().c_str());
    if (ok == 1) {
      ++binds_;
      return 0;
    }
    int error = Calls().Error();
    if (where_ == Where::Local) FPrnDelete();
    return error;
  }
  void Unbind() {
    if (where_ == Where::Local) FPrnDelete();
    else FreeBinding();
    --binds_;
  }
  Daemon& TheDaemon() { return *daemon_; }

 private:
  Where where_;
  std::unique_ptr<Daemon> daemon_;
  int binds_ = 0;
};

// A job's end as the caller saw it.
struct JobEnd {
  bool hung = false;  // it did not end by itself: broken off
  int error = 0;
};

bool HangShown() {
  for (const ProgressEvent& e : Recorder::Get().Progress())
    if (e.text == "Drukarka nie odpowiada") return true;
  return false;
}

// Runs a started job to its end; a job that shows it hangs is broken off.
JobEnd Run(const FPrnServerCalls& calls, const FPRN_CONNECT& c, int32_t started) {
  JobEnd end;
  if (started != 1) {
    end.error = calls.Error();
    return end;
  }
  EXPECT_TRUE(WaitFor([&] { return calls.IsDone(&c) == 1 || HangShown(); }));
  if (calls.IsDone(&c) != 1) {
    end.hung = true;
    calls.BreakJob(&c);
  }
  EXPECT_TRUE(WaitFor([&] { return calls.IsDone(&c) == 1; })) << "the job did not end";
  end.error = calls.Error();
  return end;
}

enum class Road { Items, Bill };

// The first failure of a receipt attempt.
struct Failure {
  std::string step;  // "" the receipt went through
  int error = 0;
  bool hung = false;
};

class Receipt {
 public:
  Receipt(Till& till, Road road) : till_(till), calls_(till.Calls()), road_(road) {}

  // Reads the counter of closed fiscal documents; nullopt when the status cannot be had.
  std::optional<uint32_t> Counter() {
    Recorder::Get().Clear();
    JobEnd end = Run(calls_, c_, calls_.ReadStatus(&c_, &Recorder::OnStatus));
    if (end.error != 0 || Recorder::Get().Statuses().empty()) return std::nullopt;
    return Recorder::Get().Statuses().back().NNOBILL;
  }

  // One attempt: bind, counter, the bill, the end.
  Failure Attempt() {
    Failure f;
    if (int error = till_.Bind(); error != 0) return {"bind", error, false};
    // Starts the next job only while every one before it went through.
    auto step = [&](const char* name, auto start) {
      if (!f.step.empty()) return;
      Recorder::Get().Clear();
      JobEnd end = Run(calls_, c_, start());
      if (end.error != 0) f = {name, end.error, end.hung};
    };
    before_.reset();
    Recorder::Get().Clear();
    JobEnd status = Run(calls_, c_, calls_.ReadStatus(&c_, &Recorder::OnStatus));
    if (status.error != 0 || Recorder::Get().Statuses().empty()) {
      f = {"status", status.error, status.hung};
    } else {
      before_ = Recorder::Get().Statuses().back().NNOBILL;
    }
    std::vector<BILL_ITEM> items = {Item("Mleko", 5, 3.49), Item("Chleb", 8, 4.20), Item("Kawa", 23, 21.99)};
    FPRN_BILLHEAD head = Head();
    BILL_TOTAL total = Total(29.68, 50.00);
    FPRN_BILLEND end = End();
    if (road_ == Road::Items) {
      step("open", [&] { return calls_.OpenBill(&c_, items.data(), 2, &head); });
      step("item", [&] { return calls_.PrintItem(&c_, &items[2]); });
      step("end", [&] { return calls_.EndBill(&c_, &total, &end); });
    } else {
      step("bill", [&] { return calls_.PrintBill(&c_, items.data(), 3, &head, &total, &end); });
    }
    return f;
  }

  // After a failed attempt: printed when the counter moved by one; else our open bill, told by
  // the answer to a cancel, is cancelled.
  bool Printed() {
    std::optional<uint32_t> after;
    for (int i = 0; i < 3 && !after; ++i) after = Counter();
    EXPECT_TRUE(after.has_value()) << "the status comes back";
    if (before_ && after && *after == *before_ + 1) return true;
    for (int i = 0; i < 3; ++i) {
      Recorder::Get().Clear();
      JobEnd end = Run(calls_, c_, calls_.CancelBill(&c_));
      if (end.error == 0 || end.error == err::kNoBill) break;
    }
    return false;
  }

  void Release() { till_.Unbind(); }

 private:
  Till& till_;
  const FPrnServerCalls& calls_;
  Road road_;
  FPRN_CONNECT c_ = Connect();
  std::optional<uint32_t> before_;
};

struct FaultRow {
  const char* faults;  // lines of the settings file
  Road road;
  const char* step;    // the step the first attempt fails at
  int error;
  bool hung;
  bool printed;        // the first attempt printed the receipt
  bool billOpen;       // and left a bill open
  int64_t billItems;   // with this many lines
  int cancels;         // bills the recovery cancelled, as the journal shows
};

constexpr Road kItems = Road::Items;
constexpr Road kBill = Road::Bill;

const FaultRow kRows[] = {
    {"fault=bind:lost\n", kItems, "bind", err::kNoAnswer, false, false, false, 0, 0},
    {"fault=bind:refuse\n", kItems, "bind", err::kRefused, false, false, false, 0, 0},
    {"fault=bind:hang\nbind_hang_ms=100\n", kItems, "bind", err::kNoAnswer, false, false, false, 0, 0},
    {"fault=status:lost\n", kItems, "status", err::kNoAnswer, false, false, false, 0, 0},
    {"fault=status:refuse\n", kItems, "status", err::kFault, false, false, false, 0, 0},
    {"fault=status:hang\n", kItems, "status", err::kAborted, true, false, false, 0, 0},
    {"fault=open:lost\n", kItems, "open", err::kNoAnswer, false, false, true, 2, 1},
    {"fault=open:refuse\n", kItems, "open", err::kFault, false, false, false, 0, 0},
    {"fault=open:hang\n", kItems, "open", err::kAborted, true, false, false, 0, 0},
    {"fault=item:lost:1\n", kItems, "open", err::kNoAnswer, false, false, true, 1, 1},
    {"fault=item:refuse:2\n", kItems, "open", err::kFault, false, false, true, 1, 1},
    {"fault=item:hang:2\n", kItems, "open", err::kAborted, true, false, true, 1, 1},
    {"fault=item:lost:3\n", kItems, "item", err::kNoAnswer, false, false, true, 3, 1},
    {"fault=item:refuse:3\n", kItems, "item", err::kFault, false, false, true, 2, 1},
    {"fault=item:hang:3\n", kItems, "item", err::kAborted, true, false, true, 2, 1},
    {"fault=end:lost\n", kItems, "end", err::kNoAnswer, false, true, false, 0, 0},
    {"fault=end:refuse\n", kItems, "end", err::kFault, false, false, true, 3, 1},
    {"fault=end:hang\n", kItems, "end", err::kAborted, true, false, true, 3, 1},
    {"fault=end:refuse\nfault=cancel:lost\n", kItems, "end", err::kFault, false, false, true, 3, 1},
    {"fault=end:refuse\nfault=cancel:refuse\n", kItems, "end", err::kFault, false, false, true, 3, 1},
    {"fault=end:refuse\nfault=cancel:hang\n", kItems, "end", err::kFault, false, false, true, 3, 1},
    {"fault=bill:lost\n", kBill, "bill", err::kNoAnswer, false, true, false, 0, 0},
    {"fault=bill:refuse\n", kBill, "bill", err::kFault, false, false, false, 0, 0},
    {"fault=bill:hang\n", kBill, "bill", err::kAborted, true, false, false, 0, 0},
    {"", kItems, "", 0, false, true, false, 0, 0},
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class FaultMatrix : public ::testing::TestWithParam<std::tuple<Where, FaultRow>> {
 protected:
  void SetUp() override { Recorder::Get().Clear(); }
  StateFolder state_;
};

TEST_P(FaultMatrix, OneReceiptWhateverFails) {
  auto [where, row] = GetParam();
  state_.Configure(row.faults);
  Till till(where, state_);
  Receipt receipt(till, row.road);

  Failure first = receipt.Attempt();
  EXPECT_EQ(first.step, row.step);
  EXPECT_EQ(first.error, row.error);
  EXPECT_EQ(first.hung, row.hung);
  printer::DeviceSnapshot device = printer::ReadDevice(state_.Dir(), KeyOf());
  EXPECT_EQ(device.receipts, row.printed ? 1 : 0);
  EXPECT_EQ(device.billOpen, row.billOpen);
  EXPECT_EQ(device.billItems, row.billItems);

  if (first.step != "" && first.step != "bind") {
    EXPECT_EQ(receipt.Printed(), row.printed) << "the counter tells whether the receipt was printed";
    EXPECT_FALSE(printer::ReadDevice(state_.Dir(), KeyOf()).billOpen);
    receipt.Release();
  } else if (first.step.empty()) {
    receipt.Release();
  }
  if (!row.printed) {
    Failure second = receipt.Attempt();
    EXPECT_EQ(second.step, "") << "a fault that strikes once lets the next attempt through: " << second.error;
    receipt.Release();
  }
  device = printer::ReadDevice(state_.Dir(), KeyOf());
  EXPECT_EQ(device.receipts, 1) << "never two receipts, never none";
  EXPECT_FALSE(device.billOpen);
  std::string journal = state_.Journal(KeyOf());
  EXPECT_EQ(Count(journal, "Paragon 0001"), 1u);
  EXPECT_EQ(Count(journal, "Paragon 0002"), 0u);
  EXPECT_EQ(Count(journal, "PARAGON ANULOWANY"), static_cast<size_t>(row.cancels));
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Where, FaultRow>>& info) {
  auto [where, row] = info.param;
  std::string name = where == Where::Local ? "Local_" : "Remote_";
  std::string faults = row.faults[0] ? row.faults : "none";
  for (char c : faults) {
    if (c == '\n') {
      if (name.back() != '_') name += '_';
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == ':' || c == '=') {
      name += '_';
    }
    if (c == '\n' && faults.find("bind_hang") != std::string::npos) break;
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultMatrix,
                         ::testing::Combine(::testing::Values(Where::Local, Where::Remote), ::testing::ValuesIn(kRows)),
                         RowName);

}  // namespace
}  // namespace kv::testing
