// What a printer server sends the remote client back once a job runs: frames of every type
// with payloads of the input (progress texts without their end, status and VAT records of
// the wrong size, ends with any code), then raw bytes, then the connection goes. What holds:
// every callback gets a whole text, and the job is over soon after the server is gone, with
// its error told.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "common/fprn_codes.h"
#include "common/fprn_records.h"
#include "common/handles.h"
#include "common/telzor.h"
#include "fuzz/fuzz_support.h"
#include "platform/printer/net/protocol.h"

namespace {

using kv::fuzz::Check;
namespace net = kv::printer::net;

constexpr int kWaitMs = 5000;

std::atomic<int> callbacks{0};

void OnProgress(int32_t, const char* text, int32_t, int32_t) {
  Check(text != nullptr, "a progress without its text");
  (void)std::strlen(text);
  ++callbacks;
}
void OnStatus(FPRN_STATUS* status, FPRN_VAT*) {
  Check(status != nullptr, "a status without its record");
  ++callbacks;
}

void OnVat(FPRN_VAT* vat) {
  Check(vat != nullptr, "a VAT read without its record");
  ++callbacks;
}

// A listening socket on loopback of the target's own: the server side is the input.
class Listener {
 public:
  Listener() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0,
          "listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = std::to_string(ntohs(addr.sin_port));
    socket_ = net::Socket(fd);
  }
  const std::string& Port() const { return port_; }
  net::Socket Accept() { return net::Socket(::accept4(socket_.Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)); }

 private:
  net::Socket socket_;
  std::string port_;
};

// The server's side of one connection: a good handshake, the job's start read, then the
// input's frames and bytes.
void Serve(net::Socket socket, kv::fuzz::Input in) {
  net::FrameReader reader;
  net::Frame frame;
  if (!socket.SendAll(net::EncodeFrame(net::Msg::Challenge, std::string(32, 'c')), kWaitMs)) return;
  if (reader.Next(socket, frame, kWaitMs) != net::ReadResult::Frame) return;
  net::Writer ok;
  ok.I32(1).I32(0).Str("");
  if (!socket.SendAll(net::EncodeFrame(net::Msg::HelloReply, ok.Bytes()), kWaitMs)) return;
  if (reader.Next(socket, frame, kWaitMs) != net::ReadResult::Frame) return;  // the start
  for (int pieces = 0; !in.Empty() && pieces < 32; ++pieces) {
    const uint8_t kind = in.Byte();
    std::string payload(in.Byte(), '\0');
    in.Bytes(payload.data(), payload.size());
    const std::string bytes = kind & 0x80 ? payload : net::EncodeFrame(static_cast<net::Msg>(kind & 0x7F), payload);
    if (!socket.SendAll(bytes, kWaitMs)) return;
  }
}

bool WaitDone(FPRN_CONNECT* c) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (R_FPrnIsDone(c) == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

// Input: the job (first byte: status with or without VAT, or a VAT read), then pieces: a kind
// byte (the frame type, or with 0x80 raw bytes), a length byte and the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  static const kv::Handle32 progress = kv::RegisterHandle(reinterpret_cast<void*>(&OnProgress));
  static const bool settings = [] {
    ::setenv("KV_PRINTER_TIMEOUT_MS", "2000", 1);
    ::unsetenv("KV_PRINTER_TOKEN");
    return true;
  }();
  (void)settings;
  kv::fuzz::Input in(data, size);
  const uint8_t job = in.Byte();
  std::thread server([&] { Serve(listener.Accept(), in); });
  Check(BindToServer("127.0.0.1", listener.Port().c_str()) == 1, "bind");
  FPRN_CONNECT c{};
  c.NTYPE = 204;
  c.NCOM = 1;
  c.PPROGRESSFUNC = progress;
  const int32_t started = job & 1 ? R_FPrnReadVAT(&c, &OnVat) : R_FPrnReadStatus(&c, &OnStatus);
  server.join();  // the connection is gone now
  if (started == 1) Check(WaitDone(&c), "the job did not end after the server went");
  Check(R_FPrnErrMsg() != nullptr, "no error text");
  FreeBinding();
  return 0;
}
