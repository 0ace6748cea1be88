#pragma once
// Two sides of a comparison run in rounds, one pass each a round, the order turning every
// round so that neither always runs on a warmer cache. Each side's time is the CPU of the whole
// process (every thread, the printer's workers too) or whatever clock the side names, and the
// figure is the median of the rounds' ratios, so a slow round of the machine moves nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kv::bench {

// CPU seconds of this process, all its threads, living and ended.
inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// CPU seconds of another process (a server this one talks to), all its threads: from its CPU
// clock to the nanosecond, else from /proc/<pid>/stat to the clock tick.
inline double ProcessCpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!read) return 0;
  // After the name in parentheses: state is field 3, utime and stime fields 14 and 15.
  const char* p = std::strrchr(line, ')');
  unsigned long utime = 0, stime = 0;
  if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Side {
  std::string name;
  std::function<bool()> pass;  // one pass; false: it failed
  std::function<double()> cpu = [] { return ProcessCpuSeconds(); };
  std::function<void()> before = [] {};  // untimed, before each pass: what the side needs in place
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One round per iteration of the benchmark. Counters: each side's median CPU and wall time
// of a pass (<name>_ms, <name>_wall_ms), `ratio` the median of ours / yardstick by CPU and
// `ratio_wall` by wall time.
inline void RunRounds(benchmark::State& state, const Side& ours, const Side& yardstick) {
  struct Times {
    std::vector<double> cpu, wall;
  } a, b;
  auto timed = [](const Side& side, Times& times) {
    side.before();
    const double cpu0 = side.cpu();
    const auto wall0 = std::chrono::steady_clock::now();
    const bool ok = side.pass();
    times.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
    times.cpu.push_back(side.cpu() - cpu0);
    return ok;
  };
  int64_t round = 0;
  for (auto _ : state) {
    const bool oursFirst = round++ % 2 == 0;
    const bool ok = oursFirst ? timed(ours, a) && timed(yardstick, b) : timed(yardstick, b) && timed(ours, a);
    if (!ok) {
      state.SkipWithError((ours.name + " or " + yardstick.name + " failed").c_str());
      return;
    }
  }
  std::vector<double> cpuRatios, wallRatios;
  for (std::size_t i = 0; i < a.cpu.size(); ++i) {
    if (b.cpu[i] > 0) cpuRatios.push_back(a.cpu[i] / b.cpu[i]);
    if (b.wall[i] > 0) wallRatios.push_back(a.wall[i] / b.wall[i]);
  }
  state.counters[ours.name + "_ms"] = Median(a.cpu) * 1000;
  state.counters[yardstick.name + "_ms"] = Median(b.cpu) * 1000;
  state.counters[ours.name + "_wall_ms"] = Median(a.wall) * 1000;
  state.counters[yardstick.name + "_wall_ms"] = Median(b.wall) * 1000;
  state.counters["ratio"] = Median(cpuRatios);
  state.counters["ratio_wall"] = Median(wallRatios);
}

}  // namespace kv::bench
