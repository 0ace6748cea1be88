// kvprinterd: serves the simulated fiscal printer to remote clients.
//   kvprinterd [--listen ADDR] [--port N] [--state DIR] [--token-file FILE]
// Listens on 127.0.0.1 unless told otherwise; another address needs the shared token, from
// --token-file or KV_PRINTER_TOKEN. Port 0 lets the system choose; the port in use is printed
// on the first line of standard output. SIGINT or SIGTERM stops it.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>

#include "common/text.h"
#include "platform/printer/net/remote_server.h"
#include "platform/printer/sim/settings.h"

namespace {

std::string ReadToken(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the token file " + file);
  std::string token;
  std::getline(in, token);
  return kv::Trim(token);
}

uint16_t DefaultPort() {
  const char* v = std::getenv("KV_PRINTER_PORT");
  return v && *v ? static_cast<uint16_t>(std::atoi(v)) : 5710;
}

}  // namespace

int main(int argc, char** argv) {
  kv::printer::net::RemoteOptions options;
  options.port = DefaultPort();
  options.stateDir = kv::printer::StateDirSetting();
  options.exitOnPowerLoss = true;
  std::string tokenFile, stateDir = options.stateDir.string();
  CLI::App app{"Serves the simulated fiscal printer over TCP"};
  app.add_option("--listen", options.listen, "address to listen on");
  app.add_option("--port", options.port, "TCP port (0: any free port)");
  app.add_option("--state", stateDir, "state folder of the simulated printer");
  app.add_option("--token-file", tokenFile, "file holding the shared token");
  CLI11_PARSE(app, argc, argv);
  options.stateDir = stateDir;

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    if (!tokenFile.empty()) options.token = ReadToken(tokenFile);
    else if (const char* t = std::getenv("KV_PRINTER_TOKEN")) options.token = t;
    std::filesystem::create_directories(options.stateDir);
    kv::printer::net::RemoteServer server(options);
    std::cout << "kvprinterd listening on " << options.listen << ":" << server.Port() << std::endl;
    server.Start();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "kvprinterd: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
