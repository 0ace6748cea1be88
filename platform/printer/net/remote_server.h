#pragma once
// The printer service that kvprinterd runs: listens on TCP, checks each client's proof of the
// shared token, and gives every connection a job engine of its own over the simulated printer
// (one state file, kept open, for all of them), streaming the job's callbacks back as frames.
#include <atomic>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/printer/net/protocol.h"
#include "platform/printer/sim/server.h"

namespace kv::printer::net {

struct RemoteOptions {
  std::string listen = "127.0.0.1";
  uint16_t port = 0;  // 0: the system chooses
  std::string token;  // required unless listening on loopback
  std::filesystem::path stateDir;
  bool exitOnPowerLoss = false;  // a simulated power loss takes the whole service down
};

class RemoteServer {
 public:
  // Opens the listening socket; throws std::runtime_error when it cannot, or when asked to
  // listen beyond loopback without a token.
  explicit RemoteServer(RemoteOptions options);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  uint16_t Port() const { return port_; }
  // Serves on a thread of its own until Stop.
  void Start();
  void Stop();

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(Connection& connection);
  void Reap(bool all);

  RemoteOptions options_;
  Socket listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::shared_ptr<StateStore> store_ = std::make_shared<StateStore>();  // every session's device
};

bool IsLoopback(const std::string& address);

}  // namespace kv::printer::net
