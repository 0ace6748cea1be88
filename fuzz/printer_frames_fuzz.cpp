// Frames on kvprinterd's port after a good handshake: whole frames of any type, start frames
// whose records are bytes of the input (texts without their zero, NaN and infinities in the
// amounts), and raw bytes. What holds: the server answers in whole frames, every job it
// starts or refuses ends with exactly one end frame, and after the connection goes the
// server still takes the next one.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "common/fprn_records.h"
#include "fuzz/fuzz_support.h"
#include "platform/printer/net/protocol.h"
#include "platform/printer/net/remote_server.h"
#include "platform/printer/sim/server.h"

namespace {

using kv::fuzz::Check;
namespace net = kv::printer::net;
using kv::printer::JobRequest;
using kv::printer::Op;

constexpr int kWaitMs = 5000;

class Service {
 public:
  Service() : dir_("kvfuzz-printer") {
    ::unsetenv("KV_PRINTER_FAULTS");
    ::unsetenv("KV_PRINTER_PACE_MS");
    std::ofstream(dir_.path() / "printer.conf") << "pace_ms=0\n";
    net::RemoteOptions options;
    options.stateDir = dir_.path();
    server_ = std::make_unique<net::RemoteServer>(options);
    server_->Start();
  }
  std::string Port() const { return std::to_string(server_->Port()); }

 private:
  kv::fuzz::TempDir dir_;
  std::unique_ptr<net::RemoteServer> server_;
};

class Client {
 public:
  explicit Client(const Service& service) {
    Check(socket_.Connect("127.0.0.1", service.Port(), kWaitMs).empty(), "connect");
    net::Frame frame;
    Check(Next(frame) && frame.type == net::Msg::Challenge, "no challenge");
    net::Writer hello;
    hello.U32(net::kProtocolVersion).Str("");
    Send(net::EncodeFrame(net::Msg::Hello, hello.Bytes()));
    Check(Next(frame) && frame.type == net::Msg::HelloReply, "no reply to hello");
    net::Reader reply(frame.payload);
    int32_t result = 0;
    Check(reply.I32(result) && result == 1, "the server refused a good hello");
  }

  void Send(const std::string& bytes) { sent_ = socket_.SendAll(bytes, kWaitMs) && sent_; }

  // Frames until the end of the job; false when the connection went first.
  bool UntilEnd() {
    net::Frame frame;
    while (Next(frame))
      if (frame.type == net::Msg::End) return true;
    return false;
  }

  // Bye, then everything the server still sends, until it closes.
  void Leave() {
    Send(net::EncodeFrame(net::Msg::Bye, {}));
    net::Frame frame;
    while (Next(frame)) {
    }
  }

  bool Next(net::Frame& frame) {
    const auto got = reader_.Next(socket_, frame, kWaitMs);
    Check(got != net::ReadResult::Corrupt, "the server sent a broken frame");
    Check(got != net::ReadResult::Timeout, "the server went silent");
    return got == net::ReadResult::Frame;
  }
  bool Sent() const { return sent_; }

 private:
  net::Socket socket_;
  net::FrameReader reader_;
  bool sent_ = true;
};

// A start frame as the remote client builds it, its records from the input.
std::string StartFrame(kv::fuzz::Input& in) {
  JobRequest r;
  r.op = static_cast<Op>(1 + in.Byte() % 13);
  r.arg = static_cast<int8_t>(in.Byte());
  const uint8_t flags = in.Byte();
  r.connect.NTYPE = 204;
  r.connect.NCOM = 1 + flags % 4;
  r.connect.NBAUD = 9600;
  r.connect.NTIMEOUT = 5;
  r.statusCallback = (flags & 16) != 0;
  r.vatCallback = (flags & 32) != 0;
  const int items = (flags >> 6) + (r.op == Op::PrintItem ? 1 : 0);
  for (int i = 0; i < items; ++i) r.items.push_back(in.Record<BILL_ITEM>());
  r.head = in.Record<FPRN_BILLHEAD>();
  r.total = in.Record<BILL_TOTAL>();
  r.end = in.Record<FPRN_BILLEND>();
  r.printout = in.Record<FPRN_PRINTOUT>();
  r.report = in.Record<FPRN_REPORT>();
  r.pgm = in.Record<FPRN_PGM>();
  if (r.op == Op::CheckPLU)
    for (int i = 0; i < items; ++i) r.plu.push_back(in.Record<FPRN_PLUITEM>());
  net::Writer w;
  w.U32(static_cast<uint32_t>(r.op)).I32(r.arg).U32(kv::printer::RecordCount(r));
  w.U32((r.statusCallback ? net::kWantStatus : 0) | (r.vatCallback ? net::kWantVat : 0));
  w.Raw(kv::printer::EncodeRecords(r));
  return net::EncodeFrame(net::Msg::Start, w.Bytes());
}

}  // namespace

// Input: pieces, each a kind byte and what it needs. Kind % 4: 0 a start frame built from the
// records that follow, 1 a frame of the next byte's type with a payload of the length byte
// after it, 2 a break, 3 raw bytes of that length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Service service;
  if (size > 16384) return -1;
  kv::fuzz::Input in(data, size);
  {
    Client client(service);
    bool dropped = false;
    for (int pieces = 0; !in.Empty() && pieces < 8 && client.Sent(); ++pieces) {
      const uint8_t kind = in.Byte();
      if (kind % 4 == 0) {
        client.Send(StartFrame(in));
        if (!client.UntilEnd()) break;
      } else if (kind % 4 == 1) {
        const auto type = static_cast<net::Msg>(in.Byte());
        std::string payload(in.Byte(), '\0');
        in.Bytes(payload.data(), payload.size());
        client.Send(net::EncodeFrame(type, payload));
        // A start ends like any other; a frame the server does not take is passed over.
        if (type == net::Msg::Start && !client.UntilEnd()) break;
        if (type == net::Msg::Bye) break;
      } else if (kind % 4 == 2) {
        client.Send(net::EncodeFrame(net::Msg::Break, {}));
      } else {
        std::string raw(in.Byte(), '\0');
        in.Bytes(raw.data(), raw.size());
        client.Send(raw);
        dropped = true;  // the server may wait for the rest of a frame: the connection just goes
        break;
      }
    }
    if (!dropped) client.Leave();
  }
  Client next(service);  // the server still serves
  next.Leave();
  return 0;
}
