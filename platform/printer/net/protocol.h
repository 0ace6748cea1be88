#pragma once
// The framed protocol between the remote client and kvprinterd over TCP. A frame is
//   u32 payload length | u16 message type | payload | u16 CRC-16/CCITT-FALSE
// little-endian, the checksum over everything before it. The server opens with a challenge;
// the client answers with HMAC-SHA256(shared token, challenge) when a token is set, so the
// token itself never travels.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::printer::net {

inline constexpr uint32_t kProtocolVersion = 1;
inline constexpr uint32_t kMaxPayload = 8u << 20;

enum class Msg : uint16_t {
  Challenge = 1,   // s→c: nonce
  Hello = 2,       // c→s: version, proof
  HelloReply = 3,  // s→c: result, error, text
  Start = 4,       // c→s: op, arg, count, flags, records
  Break = 5,       // c→s
  Bye = 6,         // c→s
  Progress = 10,   // s→c: code, value 1, value 2, text
  Status = 11,     // s→c: FPRN_STATUS, FPRN_VAT
  Vat = 12,        // s→c: FPRN_VAT
  End = 13,        // s→c: end code, error number, text
  Heartbeat = 14,  // s→c while a job runs
};

inline constexpr uint32_t kWantStatus = 1;
inline constexpr uint32_t kWantVat = 2;

uint16_t Crc16(std::string_view bytes);
std::string EncodeFrame(Msg type, std::string_view payload);

struct Frame {
  Msg type{};
  std::string payload;
};

// Payload fields in order.
class Writer {
 public:
  Writer& U32(uint32_t v);
  Writer& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Writer& Str(std::string_view s);
  Writer& Raw(std::string_view s) {
    out_.append(s);
    return *this;
  }
  const std::string& Bytes() const { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool Str(std::string& s);
  std::string_view Rest() const { return in_; }

 private:
  std::string_view in_;
};

// One TCP connection, non-blocking underneath, every wait bounded.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Connects within timeoutMs; an empty result, else the error text.
  std::string Connect(const std::string& host, const std::string& port, int timeoutMs);
  bool SendAll(std::string_view bytes, int timeoutMs);
  void Shutdown();
  void Close();
  int Fd() const { return fd_; }
  bool Open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class ReadResult { Frame, Timeout, Closed, Corrupt };

// Collects bytes into frames.
class FrameReader {
 public:
  // Waits up to timeoutMs for one whole frame from the socket.
  ReadResult Next(Socket& socket, Frame& frame, int timeoutMs);

 private:
  bool TakeFrame(Frame& frame, bool& corrupt);
  std::string buffer_;
};

// HMAC-SHA256 of the challenge under the token; empty when the token is empty.
std::string Proof(std::string_view token, std::string_view challenge);
// n random bytes, or nothing when the system has none to give.
std::string RandomBytes(size_t n);
bool SameBytes(std::string_view a, std::string_view b);

}  // namespace kv::printer::net
