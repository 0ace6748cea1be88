#pragma once
// Printer jobs in wait dialogs: the simulated printer in a state folder of its own (pacing off
// unless a test turns it on), the headless toolkit with its scripted user and the test clock,
// and a device object of type 204 on port 3.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/device/fprn_class.h"
#include "fiscal/jobs/fprn_waitdlg.h"
#include "platform/printer/sim/printer.h"
#include "platform/toolkit/session.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {

inline constexpr const char* kFullTitle = "Drukarki fiskalne - transmisja danych";
inline constexpr const char* kWarning = "Korvel: Ostrzeżenie";

inline FPrnClass TestDevice() {
  FPrnClass d;
  d.M_NTYPE = 204;
  d.M_NCOM = 3;
  d.M_NBAUD = 9600;
  d.M_NCNTHLINES = 3;
  d.M_CHLINE = {"Sklep Testowy", "ul. Polna 2", "Kraków", "", ""};
  return d;
}

class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session_.SetIdleLimit(std::chrono::seconds(10));
    tk::SetClock(&clock_);
    ResetProgressMailbox();
  }
  void TearDown() override {
    while (binds_ > 0) Unbind();
    tk::SetClock(nullptr);
    EXPECT_EQ(FPrnHold::Depth(), 0) << "every bind and hold was given back";
  }

  void Bind() {
    ASSERT_EQ(device_.Create(0), 1) << device_.ErrMsg();
    ++binds_;
  }
  void Unbind() {
    device_.Delete();
    --binds_;
  }
  // Runs a job straight on the device, outside any dialog, and waits for its end.
  void Direct(const std::function<int32_t(FPrnClass&)>& start) {
    FPrnClass d = device_;
    d.M_PPROGRESSFUNC = nullptr;
    ASSERT_EQ(start(d), 1);
    ASSERT_TRUE(WaitFor([&] { return d.IsDone() == 1; }));
    ASSERT_EQ(d.Error(), 0) << d.ErrMsg();
  }
  void OpenBillDirect(double price) {
    FPrnBillClass bill;
    bill.Init(1);
    bill.Add(Item("Chleb", 5, price));
    Direct([&](FPrnClass& d) { return d.OpenBill(bill); });
  }

  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& call : printer::ReadCallLog(state_.Dir())) ops.push_back(call.op);
    return ops;
  }
  std::string LastOp() const {
    auto ops = Ops();
    return ops.empty() ? std::string() : ops.back();
  }
  // The connection record of the last call, as the server got it.
  FPRN_CONNECT LastConnect() const {
    FPRN_CONNECT c{};
    auto calls = printer::ReadCallLog(state_.Dir());
    if (!calls.empty() && calls.back().data.size() >= sizeof c) std::memcpy(&c, calls.back().data.data(), sizeof c);
    return c;
  }
  std::string Journal() const { return state_.Journal("T204-C3"); }
  printer::DeviceSnapshot Snapshot() const { return printer::ReadDevice(state_.Dir(), "T204-C3"); }

  std::vector<tk::BoxRecord> Boxes() const { return session_.Boxes(); }
  std::vector<tk::BoxRecord> Questions() const {
    std::vector<tk::BoxRecord> out;
    for (const auto& b : session_.Boxes())
      if (b.title == kWaitDlgQuestionTitle) out.push_back(b);
    return out;
  }

  StateFolder state_;
  tk::Session session_;
  tk::TestClock clock_;
  FPrnClass device_ = TestDevice();
  int binds_ = 0;
};

}  // namespace kv::testing
