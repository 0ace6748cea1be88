#pragma once
// The job engine of a printer server over the simulated printer: counted binding, one job at a
// time on the server's one worker thread, paced progress with exactly one end code per started
// job, break and the last error. libdrukor.so runs one per process; kvprinterd one per client
// connection, all of them over one state file.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/fprn_operations.h"
#include "common/fprn_records.h"
#include "platform/printer/sim/db.h"
#include "platform/printer/sim/settings.h"

namespace kv::printer {

// The job-starting operations, by their wire code.
enum class Op : uint32_t {
#define KV_SIM_OP(name, code, key, result, params, args) name = code,
  KV_FPRN_JOB_OPERATIONS(KV_SIM_OP)
#undef KV_SIM_OP
};
const char* OpName(Op op);  // "open_bill", as the call log and fault settings name the jobs
bool ValidOp(uint32_t op);

// Everything a job-starting call handed over, copied.
struct JobRequest {
  Op op = Op::OpenBill;
  FPRN_CONNECT connect{};
  std::vector<BILL_ITEM> items;
  FPRN_BILLHEAD head{};
  BILL_TOTAL total{};
  FPRN_BILLEND end{};
  FPRN_PRINTOUT printout{};
  FPRN_REPORT report{};
  FPRN_PGM pgm{};
  std::vector<FPRN_PLUITEM> plu;
  int32_t arg = 0;  // programming sub-code or device task
  bool statusCallback = false;
  bool vatCallback = false;
};

// The records of a request as raw bytes in call order (connection first), and back.
std::string EncodeRecords(const JobRequest& request);
bool DecodeRecords(std::string_view bytes, uint32_t count, JobRequest& request);
// Item count of the records that vary in number.
uint32_t RecordCount(const JobRequest& request);

// Where a job reports; texts are UTF-8.
class JobSink {
 public:
  virtual ~JobSink() = default;
  virtual void Progress(int code, const std::string& text, int value1, int value2) = 0;
  // The end code (8 or 11): the last call of a job.
  virtual void End(int code, const std::string& text, int value2) = 0;
  // vat null: a status delivered without the rates.
  virtual void Status(const FPRN_STATUS& status, const FPRN_VAT* vat) = 0;
  virtual void Vat(const FPRN_VAT& vat) = 0;
};

// The state file of a folder, kept open between bindings and jobs: the device stays on. A
// process serving one folder from several servers shares one.
class StateStore {
 public:
  // The open state file of the folder; opened afresh when the folder changed or its file is
  // another one now (removed, put back). Throws when it cannot be opened.
  std::shared_ptr<Db> Open(const std::filesystem::path& stateDir);

 private:
  std::mutex lock_;
  std::shared_ptr<Db> db_;
};

class Server {
 public:
  using SettingsSource = std::function<Settings()>;
  explicit Server(SettingsSource settings = [] { return LoadSettings(); },
                  std::shared_ptr<StateStore> store = std::make_shared<StateStore>());
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // 1 bound; 0 with the last error set. The local server's window goes to the bind log.
  int Bind(std::optional<int32_t> window = std::nullopt);
  // Undoes one bind; the last one breaks a running job and waits for its end.
  void Release();
  int Binds() const;
  // 1 started; 0 refused, after the end sequence went to the sink.
  int Start(JobRequest request, std::shared_ptr<JobSink> sink);
  // Refuses a call before it becomes a job: the end sequence to the sink, the error set; 0.
  int Refuse(JobSink& sink, int code, const std::string& text);
  bool IsDone() const;
  void Break();
  int Error() const;
  std::string ErrorText() const;
  // What a power loss of the device does beyond failing the job (kvprinterd: the process dies).
  void OnPowerLoss(std::function<void()> action) { onPowerLoss_ = std::move(action); }

 private:
  enum class State { Idle, Running, Ending };
  class Job;
  struct Pending {
    JobRequest request;
    std::shared_ptr<JobSink> sink;
    Settings settings;
    std::shared_ptr<Db> db;
  };
  void WorkLoop();
  bool OnWorker() const { return worker_.get_id() == std::this_thread::get_id(); }
  void Run(JobRequest request, std::shared_ptr<JobSink> sink, Settings settings, std::shared_ptr<Db> db);
  void Finish(JobSink& sink, int endCode, int error, const std::string& text);
  void Log(const JobRequest& request, const Settings& settings);

  SettingsSource settings_;
  std::shared_ptr<StateStore> store_;
  std::function<void()> onPowerLoss_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int binds_ = 0;
  State state_ = State::Idle;
  bool break_ = false;
  int error_ = 0;
  std::string errorText_;
  std::shared_ptr<Db> db_;
  std::optional<Pending> pending_;  // started, not yet taken by the worker
  bool quit_ = false;
  std::thread worker_;  // started with the first job, ends with the server
};

}  // namespace kv::printer
