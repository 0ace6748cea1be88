/*
 * Serves the simulated printer to TCP clients, with one accepting thread and one thread per
 * connection. The constructor binds the listening socket, Start launches AcceptLoop, and each
 * accepted client runs through Serve: challenge, hello, proof, then a loop that reads orders and
 * hands them to a Server of its own. Job reports travel back through a FrameSink, which shares the
 * socket with Serve's own replies and heartbeats under one send lock. Stop ends the acceptor
 * first, then shuts the sockets down and joins their threads.
 */
#include "platform/printer/net/remote_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>

#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/server.h"

namespace kv::printer::net {
namespace {

constexpr int kHandshakeMs = 5000;
constexpr int kSendMs = 5000;
// Also how long Serve waits for a frame before it looks at stop_ again.
constexpr int kHeartbeatMs = 250;

// How long a progress frame may wait for the ones behind it: a receipt's lines come one
// every few tens of microseconds, and a write each costs both sides a wakeup.
constexpr auto kCoalesce = std::chrono::milliseconds(2);

// Writes a job's reports to the client as frames, in order. Progress frames that come close
// together go out in one write: the first waits at most kCoalesce for those behind it, on a
// thread of the sink's own. An end, a status or a VAT table goes out at once, after all
// that waits before it.
class FrameSink : public JobSink {
 public:
  FrameSink(Socket& socket, std::mutex& sendLock)
      : socket_(socket), sendLock_(sendLock), flusher_([this] { FlushLoop(); }) {}
  ~FrameSink() override { Close(); }
  FrameSink(const FrameSink&) = delete;
  FrameSink& operator=(const FrameSink&) = delete;

  void Progress(int code, const std::string& text, int value1, int value2) override {
    Writer w;
    w.I32(code).I32(value1).I32(value2).Str(text);
    Queue(Msg::Progress, w.Bytes(), false);
  }
  void End(int code, const std::string& text, int value2) override {
    Writer w;
    w.I32(code).I32(value2).Str(text);
    Queue(Msg::End, w.Bytes(), true);
  }
  void Status(const FPRN_STATUS& status, const FPRN_VAT* vat) override {
    // The record travels as its raw bytes, so both ends must lay it out alike. The VAT table
    // follows only when there is one; the payload's length shows which.
    std::string bytes(reinterpret_cast<const char*>(&status), sizeof status);
    if (vat) bytes.append(reinterpret_cast<const char*>(vat), sizeof *vat);
    Queue(Msg::Status, bytes, true);
  }
  void Vat(const FPRN_VAT& vat) override {
    Queue(Msg::Vat, std::string_view(reinterpret_cast<const char*>(&vat), sizeof vat), true);
  }

  // Sends what waits and stops waiting for more: every later frame goes out at once.
  void Close() {
    {
      // Setting the flag and sending the rest under one lock leaves no gap in which a frame could
      // be queued and forgotten. A second call, such as the destructor's, returns at once.
      std::lock_guard lk(lock_);
      if (closed_) return;
      closed_ = true;
      SendPending();
    }
    changed_.notify_all();
    // Joined with lock_ released, because FlushLoop needs it to see closed_ and leave.
    if (flusher_.joinable()) flusher_.join();
  }

 private:
  // Only the frame that finds the queue empty sets the due time and wakes the flusher; later ones
  // join without moving it. Frames queued at 0, 1 and 1.5 ms leave together at about 2 ms.
  void Queue(Msg type, std::string_view payload, bool now) {
    std::unique_lock lk(lock_);
    const bool first = pending_.empty();
    pending_ += EncodeFrame(type, payload);
    if (now || closed_) {
      SendPending();
    } else if (first) {
      dueAt_ = std::chrono::steady_clock::now() + kCoalesce;
      lk.unlock();
      changed_.notify_all();
    }
  }

  // Under lock_, so that batches leave in the order they were queued.
  void SendPending() {
    if (pending_.empty()) return;
    {
      // Serve writes to the same socket under sendLock_, and without it the bytes of two frames
      // could mix. It is taken inside lock_; keep that order, or two threads could block each
      // other.
      std::lock_guard send(sendLock_);
      socket_.SendAll(pending_, kSendMs);
    }
    pending_.clear();
  }

  // Holds lock_ except while waiting, so a frame queued during a send waits for that send to
  // finish.
  void FlushLoop() {
    std::unique_lock lk(lock_);
    while (!closed_) {
      changed_.wait(lk, [&] { return closed_ || !pending_.empty(); });
      // Close has already sent what was pending.
      if (closed_) break;
      // Sent by an end meanwhile, or due: either way nothing waits longer.
      changed_.wait_until(lk, dueAt_, [&] { return closed_ || pending_.empty(); });
      SendPending();
    }
  }

  Socket& socket_;
  std::mutex& sendLock_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string pending_;  // whole frames not sent yet
  std::chrono::steady_clock::time_point dueAt_;
  bool closed_ = false;
  std::thread flusher_;  // last: starts when the rest is ready
};

// Reads the four fixed fields and leaves the remaining bytes to DecodeRecords. The operation
// number is checked before the cast to Op; on false, request may be partly filled.
bool DecodeStart(std::string_view payload, JobRequest& request) {
  Reader r(payload);
  uint32_t op, count, flags;
  int32_t arg;
  if (!r.U32(op) || !r.I32(arg) || !r.U32(count) || !r.U32(flags) || !ValidOp(op)) return false;
  request.op = static_cast<Op>(op);
  request.arg = arg;
  request.statusCallback = (flags & kWantStatus) != 0;
  request.vatCallback = (flags & kWantVat) != 0;
  return DecodeRecords(r.Rest(), count, request);
}

}  // namespace

bool IsLoopback(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return address == "localhost";
}

// Held by unique_ptr so that its address stays the same for the running thread while the list
// changes. done is set as that thread's last step, which tells Reap that joining it will be quick.
struct RemoteServer::Connection {
  Socket socket;
  std::thread thread;
  std::atomic<bool> done{false};
};

RemoteServer::RemoteServer(RemoteOptions options) : options_(std::move(options)) {
  if (!IsLoopback(options_.listen) && options_.token.empty())
    throw std::runtime_error("listening on " + options_.listen + " needs a shared token (KV_PRINTER_TOKEN)");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(options_.port);
  if (int rc = getaddrinfo(options_.listen.c_str(), port.c_str(), &hints, &found); rc != 0)
    throw std::runtime_error(std::string("bad listen address: ") + gai_strerror(rc));
  std::string error = "no address";
  for (addrinfo* a = found; a && !listener_.Open(); a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 16) == 0) {
      listener_ = Socket(fd);
      sockaddr_storage bound{};
      socklen_t len = sizeof bound;
      // With port 0 the system picks the port, so the real one is read back from the bound socket.
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
      port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    } else {
      error = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (!listener_.Open()) throw std::runtime_error("cannot listen on " + options_.listen + ":" + port + ": " + error);
}

RemoteServer::~RemoteServer() { Stop(); }

void RemoteServer::Start() { acceptor_ = std::thread(&RemoteServer::AcceptLoop, this); }

// The order matters: once the acceptor is joined no connection can be added, so the shutdown
// reaches all of them and wakes threads waiting for a frame. A second call finds nothing to join,
// so the destructor may follow an explicit Stop.
void RemoteServer::Stop() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lk(lock_);
    for (auto& c : connections_) c->socket.Shutdown();
  }
  Reap(true);
}

// Moves the finished connections out under the lock and joins them after releasing it, so a slow
// thread does not hold the list. Their sockets close when the local list is destroyed, after the
// joins.
void RemoteServer::Reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lk(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished)
    if (c->thread.joinable()) c->thread.join();
}

void RemoteServer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listener_.Fd(), POLLIN, 0};
    // The short wait lets the loop notice stop_ within about 100 ms without a client having to
    // connect.
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept4(listener_.Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Finished connections are collected when the next client arrives, or by Stop.
    Reap(false);
    auto connection = std::make_unique<Connection>();
    connection->socket = Socket(fd);
    Connection& c = *connection;
    {
      std::lock_guard lk(lock_);
      connections_.push_back(std::move(connection));
    }
    // The thread is assigned after the connection is in the list. Reap cannot meet it half made,
    // as it runs on this thread or, from Stop, once this thread has been joined.
    c.thread = std::thread([this, &c] {
      Serve(c);
      // The client sees the end at once; the socket itself goes when the connection is reaped.
      c.socket.Shutdown();
      c.done = true;
    });
  }
}

void RemoteServer::Serve(Connection& c) {
  std::mutex sendLock;
  auto send = [&](Msg type, std::string_view payload) {
    std::lock_guard lk(sendLock);
    return c.socket.SendAll(EncodeFrame(type, payload), kSendMs);
  };
  auto reply = [&](int32_t result, int32_t code, const std::string& text) {
    Writer w;
    w.I32(result).I32(code).Str(text);
    send(Msg::HelloReply, w.Bytes());
  };
  // Fresh for each connection, so a proof answers this challenge and no other.
  std::string challenge = RandomBytes(32);
  if (challenge.empty() || !send(Msg::Challenge, challenge)) return;
  FrameReader frames;
  Frame frame;
  // A client that sends something else, or nothing in time, is dropped without a reply.
  if (frames.Next(c.socket, frame, kHandshakeMs) != ReadResult::Frame || frame.type != Msg::Hello) return;
  Reader hello(frame.payload);
  uint32_t version = 0;
  std::string proof;
  if (!hello.U32(version) || !hello.Str(proof) || version != kProtocolVersion) {
    reply(0, err::kProtocol, "Nieobsługiwana wersja protokołu serwera drukarki");
    return;
  }
  // With no token set, the proof is not looked at; the constructor allows that only on a loopback
  // address.
  if (!options_.token.empty() && !SameBytes(proof, Proof(options_.token, challenge))) {
    reply(0, err::kRefused, "Serwer drukarki odrzucił połączenie: brak lub błędny klucz dostępu");
    return;
  }
  std::filesystem::path stateDir = options_.stateDir;
  Server session([stateDir] { return LoadSettings(stateDir); }, store_);
  // _Exit ends the whole process at once, with every other connection, and runs no destructors.
  if (options_.exitOnPowerLoss) session.OnPowerLoss([] { std::_Exit(75); });
  if (session.Bind() != 1) {
    reply(0, session.Error(), session.ErrorText());
    return;
  }
  reply(1, 0, "");
  // One sink serves all jobs of the session, so their reports keep a single order.
  auto sink = std::make_shared<FrameSink>(c.socket, sendLock);
  while (!stop_) {
    ReadResult got = frames.Next(c.socket, frame, kHeartbeatMs);
    if (got == ReadResult::Timeout) {
      // A client that cannot be reached any more ends its session, and with it a hung job.
      if (!session.IsDone() && !send(Msg::Heartbeat, {})) break;
      continue;
    }
    // A corrupt frame ends the session like a lost connection, since the stream cannot be picked
    // up again. A whole frame with a bad order inside is only refused below, and the session goes
    // on.
    if (got != ReadResult::Frame || frame.type == Msg::Bye) break;
    if (frame.type == Msg::Break) {
      session.Break();
    } else if (frame.type == Msg::Start) {
      JobRequest request;
      if (DecodeStart(frame.payload, request)) session.Start(std::move(request), sink);
      else session.Refuse(*sink, err::kProtocol, "Błąd protokołu: uszkodzone zlecenie");
    }
  }
  session.Release();
  // Joins the flusher while sendLock still exists, even if another owner keeps the sink alive a
  // little longer.
  sink->Close();
}

}  // namespace kv::printer::net
