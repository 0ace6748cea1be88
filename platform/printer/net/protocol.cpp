/*
 * Builds and checks the frames, moves their bytes over a non-blocking socket and computes the
 * handshake proof. On the way out, Writer fills a payload, EncodeFrame wraps it and
 * Socket::SendAll writes it. On the way in, FrameReader gathers whatever the socket delivers until
 * a whole frame with a good checksum is there, and Reader takes its payload apart. Waits on a
 * socket count down to a steady-clock deadline, so interruptions and partial transfers do not
 * lengthen them.
 */
#include "platform/printer/net/protocol.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kv::printer::net {
namespace {

void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t GetLe(const char* p, int bytes) {
  uint64_t v = 0;
  // Without the unsigned char step a byte of 0x80 or more would be sign-extended and spill ones
  // into the higher bytes.
  for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as wait forever; 0 makes it look once and
// return.
int Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

uint16_t Crc16(std::string_view bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    // Each byte enters at the top of the register and is shifted out high bit first; no bytes at
    // all give 0xFFFF.
    crc ^= static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

std::string EncodeFrame(Msg type, std::string_view payload) {
  std::string out;
  PutLe(out, payload.size(), 4);
  PutLe(out, static_cast<uint16_t>(type), 2);
  out.append(payload);
  // The checksum is computed before PutLe appends to out, so it covers length, type and payload
  // but not itself. A 5-byte payload makes a 13-byte frame: 4 + 2 + 5 + 2.
  PutLe(out, Crc16(out), 2);
  return out;
}

Writer& Writer::U32(uint32_t v) {
  PutLe(out_, v, 4);
  return *this;
}

Writer& Writer::Str(std::string_view s) {
  U32(static_cast<uint32_t>(s.size()));
  out_.append(s);
  return *this;
}

bool Reader::U32(uint32_t& v) {
  if (in_.size() < 4) return false;
  v = static_cast<uint32_t>(GetLe(in_.data(), 4));
  in_.remove_prefix(4);
  return true;
}

bool Reader::I32(int32_t& v) {
  uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool Reader::Str(std::string& s) {
  uint32_t n;
  // The length is checked against what is left before anything is copied. On false the four length
  // bytes may already be consumed, so a failed Reader is not to be read further.
  if (!U32(n) || n > in_.size()) return false;
  s.assign(in_.substr(0, n));
  in_.remove_prefix(n);
  return true;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Tries the resolved addresses in turn under one shared deadline and keeps the first that
// connects. If none does, the text returned is that of the last attempt that got a socket.
std::string Socket::Connect(const std::string& host, const std::string& port, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) return gai_strerror(rc);
  std::string error = "brak adresu";
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    // A non-blocking connect normally reports EINPROGRESS and finishes later.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = poll(&p, 1, Remaining(deadline));
      if (rc == 1) {
        int soError = 0;
        socklen_t len = sizeof soError;
        // Writable means only that the attempt is over; SO_ERROR tells whether it succeeded. Its
        // code goes into errno for the message below.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        rc = soError == 0 ? 0 : -1;
        errno = soError;
      } else {
        rc = -1;
        errno = ETIMEDOUT;
      }
    }
    if (rc == 0) {
      // Frames are small and awaited by the other side, so they are not held back to be merged.
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      fd_ = fd;
      freeaddrinfo(found);
      return {};
    }
    // Taken before the close, which may change errno.
    error = std::strerror(errno);
    ::close(fd);
  }
  freeaddrinfo(found);
  return error;
}

bool Socket::SendAll(std::string_view bytes, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!bytes.empty()) {
    if (fd_ < 0) return false;
    // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE that
    // could end the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, Remaining(deadline)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Ends both directions but keeps the descriptor, so a thread polling this socket wakes up and the
// number cannot be reused under it. Close gives the number back.
void Socket::Shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Returns false with corrupt unset when more bytes are needed. A corrupt frame stays in the
// buffer: with its length in doubt there is no telling where the next one starts.
bool FrameReader::TakeFrame(Frame& frame, bool& corrupt) {
  corrupt = false;
  if (buffer_.size() < 6) return false;
  uint32_t length = static_cast<uint32_t>(GetLe(buffer_.data(), 4));
  // Checked as soon as the header is in, so a bad length is not waited for.
  if (length > kMaxPayload) {
    corrupt = true;
    return false;
  }
  size_t whole = 6 + size_t{length} + 2;
  if (buffer_.size() < whole) return false;
  uint16_t crc = static_cast<uint16_t>(GetLe(buffer_.data() + 6 + length, 2));
  if (crc != Crc16(std::string_view(buffer_.data(), 6 + length))) {
    corrupt = true;
    return false;
  }
  frame.type = static_cast<Msg>(GetLe(buffer_.data() + 4, 2));
  frame.payload.assign(buffer_, 6, length);
  // Only this frame goes; bytes of the following ones stay for the next call.
  buffer_.erase(0, whole);
  return true;
}

// Looks in the buffer before the socket, since one recv can bring several frames. After a Timeout
// the part received so far is kept, and the next call carries on from it.
ReadResult FrameReader::Next(Socket& socket_, Frame& frame, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool corrupt;
    if (TakeFrame(frame, corrupt)) return ReadResult::Frame;
    if (corrupt) return ReadResult::Corrupt;
    if (!socket_.Open()) return ReadResult::Closed;
    pollfd p{socket_.Fd(), POLLIN, 0};
    int rc = poll(&p, 1, Remaining(deadline));
    if (rc == 0) return ReadResult::Timeout;
    if (rc < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Closed;
    }
    char chunk[16384];
    ssize_t n = ::recv(socket_.Fd(), chunk, sizeof chunk, 0);
    if (n == 0) return ReadResult::Closed;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return ReadResult::Closed;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::string Proof(std::string_view token, std::string_view challenge) {
  if (token.empty()) return {};
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
       reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), len);
}

std::string RandomBytes(size_t n) {
  std::string out(n, '\0');
  // RAND_bytes returns 1 only on success; otherwise the caller gets an empty string, not a string
  // of zeros.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return {};
  return out;
}

bool SameBytes(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how much
  // of a proof was right.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kv::printer::net
