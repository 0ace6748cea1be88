#pragma once
// Test support for the printer servers: a fresh state folder with pacing off, recorded
// callbacks, bounded waits, and kvprinterd started on a free loopback port.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/fprn_records.h"
#include "common/text.h"

extern char** environ;

namespace kv::testing {

struct ProgressEvent {
  int code;
  std::string text;  // UTF-8
  int value1;
  int value2;
};

// What the callbacks of the servers delivered; the callbacks are plain C functions.
class Recorder {
 public:
  static Recorder& Get() {
    static Recorder r;
    return r;
  }
  void Clear() {
    std::lock_guard lk(lock_);
    progress_.clear();
    statuses_.clear();
    vats_.clear();
  }
  std::vector<ProgressEvent> Progress() {
    std::lock_guard lk(lock_);
    return progress_;
  }
  std::vector<FPRN_STATUS> Statuses() {
    std::lock_guard lk(lock_);
    return statuses_;
  }
  std::vector<FPRN_VAT> Vats() {
    std::lock_guard lk(lock_);
    return vats_;
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& e : Progress()) codes.push_back(e.code);
    return codes;
  }
  int EndCodes() {
    int n = 0;
    for (int c : Codes()) n += (c == 8 || c == 11);
    return n;
  }

  static void OnProgress(int32_t code, const char* text, int32_t v1, int32_t v2) {
    std::lock_guard lk(Get().lock_);
    Get().progress_.push_back({code, text ? FromCp1250(text) : std::string("<null>"), v1, v2});
  }
  static void OnStatus(FPRN_STATUS* status, FPRN_VAT* vat) {
    std::lock_guard lk(Get().lock_);
    Get().statuses_.push_back(*status);
    if (vat) Get().vats_.push_back(*vat);  // a status may come without the rates
  }
  static void OnVat(FPRN_VAT* vat) {
    std::lock_guard lk(Get().lock_);
    Get().vats_.push_back(*vat);
  }

 private:
  std::mutex lock_;
  std::vector<ProgressEvent> progress_;
  std::vector<FPRN_STATUS> statuses_;
  std::vector<FPRN_VAT> vats_;
};

// Polls until done() or the deadline; false when the deadline passed.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A state folder of its own for every test, the settings pointing at it.
class StateFolder {
 public:
  StateFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "printer";
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("kvprn-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("KV_PRINTER_STATE", dir_.c_str(), 1);
    setenv("KV_PRINTER_PACE_MS", "0", 1);
    unsetenv("KV_PRINTER_FAULTS");
    unsetenv("KV_PRINTER_TOKEN");
    unsetenv("KV_PRINTER_TIMEOUT_MS");
  }
  ~StateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& Dir() const { return dir_; }
  // The settings file of the folder, read at every bind and job start.
  void Configure(const std::string& lines) const {
    std::ofstream out(dir_ / "printer.conf");
    out << lines;
  }
  std::string Journal(const std::string& key) const {
    std::ifstream in(dir_ / ("journal-" + key + ".txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_;
};

// kvprinterd on a free loopback port, stopped when this goes.
class Daemon {
 public:
  explicit Daemon(const std::filesystem::path& stateDir, std::vector<std::string> extra = {},
                  std::vector<std::string> env = {}) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {KV_PRINTERD_PATH, "--port", "0", "--state", stateDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error("cannot start kvprinterd");
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    size_t colon = line.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("kvprinterd said: " + line);
    port_ = line.substr(colon + 1);
  }
  ~Daemon() { Stop(); }
  const std::string& Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    Wait();
  }
  // Waits for the daemon to end by itself; its exit status.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace kv::testing
