#pragma once
// The built kvhost as a child process: its environment kept away from the user's own folders,
// stdout and stderr into one file, stdin from a file when one is given. Started at once; waited
// for, or killed, by the test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace kv::testing {

class KvhostProcess {
 public:
  // args after the program; env first, then the inherited environment less what env sets.
  KvhostProcess(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
                const std::string& output, const std::string& input = {}) {
    args.insert(args.begin(), program);
    env.push_back(SanitizerOptions());
    for (char** e = environ; *e; ++e)
      if (!Dropped(*e)) env.emplace_back(*e);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~KvhostProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  KvhostProcess(const KvhostProcess&) = delete;
  KvhostProcess& operator=(const KvhostProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Kill() { ::kill(pid_, SIGKILL); }
  void Interrupt() { ::kill(pid_, SIGINT); }  // Ctrl+C
  // The exit code; -1 when it did not start or was killed.
  int Wait() {
    int status = 0;
    if (pid_ <= 0) return -1;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // No display: kvhost would show real windows and wait for a person.
  // The sanitizers' runtime of this toolchain misreads the dynamic TLS of a library loaded with
  // dlopen when it scans for leaks at exit; the program's own memory is still checked.
  static std::string SanitizerOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "intercept_tls_get_addr=0";
  }
  static bool Dropped(const std::string& entry) {
    for (const char* drop : {"HOME=", "KV_PRINTER_", "KORVEL_DB=", "XDG_DATA_HOME=", "CLIENTNAME=", "ASAN_OPTIONS=", "DISPLAY=", "WAYLAND_DISPLAY="})
      if (entry.rfind(drop, 0) == 0) return true;
    return false;
  }

  pid_t pid_ = 0;
};

}  // namespace kv::testing
