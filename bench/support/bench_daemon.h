#pragma once
// kvprinterd on a free loopback port for the length of one benchmark, its state in the folder
// given; stopped when this goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace kv::bench {

class Daemon {
 public:
  // path: the kvprinterd binary.
  Daemon(const std::string& path, const std::filesystem::path& state) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = path, port = "0", stateArg = state.string();
    std::string p1 = "--port", p2 = "--state";
    char* argv[] = {program.data(), p1.data(), port.data(), p2.data(), stateArg.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = line.substr(colon + 1);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;
  ~Daemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Empty when the daemon did not start.
  const std::string& Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace kv::bench
