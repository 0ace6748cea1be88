#pragma once
// The host side of the load test: threads of the host runtime on one demo database, each
// running article selections and rounds of write-backs of articles of its own, at its pace,
// until told to stop.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kv::load {

struct HostFigures {
  int64_t selections = 0;
  int64_t rows = 0;
  int64_t writeBacks = 0;
  int64_t errors = 0;
  std::vector<std::string> errorTexts;  // the first few
};

// How hard each thread works: a pause after each selection, and how far apart the starts of
// its rounds of write-backs are (zero: a round after every selection).
struct HostPace {
  std::chrono::milliseconds pause{0};
  std::chrono::milliseconds writeBackEvery{0};
};

class HostLoad {
 public:
  // The database must exist with the host schema and the demo company.
  HostLoad(std::string database, int threads, HostPace pace);
  ~HostLoad();
  HostLoad(const HostLoad&) = delete;
  HostLoad& operator=(const HostLoad&) = delete;

  void Start();
  // Stops the threads, then checks that every article each wrote has its last write.
  HostFigures Stop();

 private:
  struct Worker;
  void Run(Worker& worker);
  void WriteBack(Worker& worker);
  std::string CheckLastWrites(const Worker& worker);

  std::string database_;
  HostPace pace_;
  std::vector<Worker> workers_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
};

}  // namespace kv::load
