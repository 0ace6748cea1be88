#include "bench/load/workstation.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/decimal.h"
#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "common/handles.h"
#include "common/telzor.h"
#include "common/text.h"

namespace kv::load {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPrinterType = 204;
constexpr int kLines = 3;
constexpr int kCancelEvery = 10;  // every tenth receipt is cancelled instead of ended
constexpr auto kJobLimit = std::chrono::seconds(30);

// The end of the running job, told by the progress callback on the client's reader thread.
class JobEnd {
 public:
  void Reset() {
    std::lock_guard lk(lock_);
    ended_ = false;
  }
  void Tell() {
    {
      std::lock_guard lk(lock_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  bool Wait(Clock::duration limit) {
    std::unique_lock lk(lock_);
    return changed_.wait_for(lk, limit, [&] { return ended_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
};

JobEnd& TheJobEnd() {
  static JobEnd end;
  return end;
}

void OnProgress(int32_t code, const char*, int32_t, int32_t) {
  if (FPrnProgressCode::IsEnd(code)) TheJobEnd().Tell();
}

BILL_ITEM Line(int receipt, int line) {
  static const char* const kNames[] = {"Chleb", "Mleko 2%", "Jabłka"};
  static const double kRates[] = {5, 5, 23};
  BILL_ITEM item{};
  PutCString(item.CNAME, kNames[line]);
  PutCString(item.CUNIT, "szt");
  item.NVAT = kRates[line];
  item.NPRICE = item.NXPRICE = 1 + line + (receipt % 100) / 100.0;
  item.NQUANTITY = 1 + receipt % 3;
  item.NBRUTTO = item.NXBRUTTO = RoundAmount(item.NPRICE * item.NQUANTITY);
  return item;
}

class Workstation {
 public:
  Workstation(const WorkstationOptions& options, std::ofstream& out) : options_(options), out_(out) {
    static const Handle32 progress = RegisterHandle(reinterpret_cast<void*>(&OnProgress));
    connect_.NTYPE = kPrinterType;
    connect_.NCOM = static_cast<uint32_t>(options.number);
    connect_.NBAUD = 9600;
    connect_.NTIMEOUT = 5;
    connect_.PPROGRESSFUNC = progress;
  }

  void Run() {
    const auto deadline = Clock::now() + std::chrono::seconds(options_.seconds);
    for (int n = 1; Clock::now() < deadline; ++n) {
      const char* outcome = Receipt(n);  // its jobs' lines first
      out_ << "receipt " << ReceiptNumber(options_.number, n) << " " << outcome << "\n";
    }
  }

 private:
  // One receipt: its bill opened with its lines, then ended, or cancelled. After a failure the
  // bill is cancelled: whether it was printed is for the check of the printer's memory.
  const char* Receipt(int n) {
    BILL_ITEM items[kLines];
    Decimal total;
    for (int i = 0; i < kLines; ++i) {
      items[i] = Line(n, i);
      total += Decimal::FromDouble(items[i].NXBRUTTO);
    }
    FPRN_BILLHEAD head{};
    if (!Job([&] { return R_FPrnOpenBill(&connect_, items, kLines, &head); })) return Settle();
    if (n % kCancelEvery == 0) return Job([&] { return R_FPrnCancelBill(&connect_); }) ? "cancelled" : "failed";
    BILL_TOTAL sum{};
    sum.NTOTAL = sum.NXTOTAL = sum.NCASH = total.ToDouble();
    PutCString(sum.CPAYMENT, "gotówka");
    PutCString(sum.CNOBILL, ReceiptNumber(options_.number, n));
    FPRN_BILLEND end{};
    end.NNOECR = static_cast<uint32_t>(options_.number);
    return Job([&] { return R_FPrnEndBill(&connect_, &sum, &end); }) ? "printed" : Settle();
  }

  const char* Settle() {
    Job([&] { return R_FPrnCancelBill(&connect_); });
    return "failed";
  }

  // Starts a job and waits for its end; true when it ended without an error. Its time is
  // written down either way.
  template <class Start>
  bool Job(Start start) {
    TheJobEnd().Reset();
    const auto started = Clock::now();
    bool ok = start() == 1 && TheJobEnd().Wait(kJobLimit);
    // The end is told before the client counts the job done: wait for that too.
    while (ok && R_FPrnIsDone(&connect_) != 1 && Clock::now() - started < kJobLimit)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    ok = ok && R_FPrnIsDone(&connect_) == 1 && R_FPrnError() == 0;
    out_ << "job " << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() << "\n";
    if (!ok) out_ << "error " << FromCp1250(R_FPrnErrMsg() ? R_FPrnErrMsg() : "") << "\n";
    return ok;
  }

  const WorkstationOptions& options_;
  std::ofstream& out_;
  FPRN_CONNECT connect_{};
};

}  // namespace

std::string PrinterKeyOf(int workstation) {
  return "T" + std::to_string(kPrinterType) + "-C" + std::to_string(workstation);
}

std::string ReceiptNumber(int workstation, int receipt) {
  return "LOAD/" + std::to_string(workstation) + "/" + std::to_string(receipt);
}

int RunWorkstation(const WorkstationOptions& options) {
  std::ofstream out(options.out);
  if (BindToServer("127.0.0.1", options.port.c_str()) != 1) {
    out << "error bind: " << FromCp1250(R_FPrnErrMsg() ? R_FPrnErrMsg() : "") << "\n";
    return 1;
  }
  {
    Workstation workstation(options, out);
    workstation.Run();
  }
  FreeBinding();
  out << "done\n";
  return out.good() ? 0 : 1;
}

}  // namespace kv::load
