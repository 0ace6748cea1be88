// libtelzor.so: the client of a remote fiscal-printer server (kvprinterd). One connection per
// binding of the process; the callbacks of a job come back as frames and are called on the
// client's reader thread. Every wait is bounded: a server that stops answering fails the bind or
// the job with a clear text.
#include "common/telzor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <cstring>
#include <thread>

#include "common/text.h"
#include "platform/printer/net/protocol.h"
#include "platform/printer/sim/callback_sink.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/server.h"
#include "platform/printer/sim/server_api.h"

namespace kv::printer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Unset, empty, non-numeric, zero and negative values all give 5000. The result bounds the
// connect, each handshake read, each send and the silence allowed during a job.
int TimeoutMs() {
  const char* v = std::getenv("KV_PRINTER_TIMEOUT_MS");
  if (v && *v) {
    int ms = std::atoi(v);
    if (ms > 0) return ms;
  }
  return 5000;
}

std::string TokenSetting() {
  const char* v = std::getenv("KV_PRINTER_TOKEN");
  return v ? v : "";
}

// Length and digits are checked first, so atoi sees at most 99999 and cannot overflow. "65535"
// passes; "0" and "65536" do not.
bool ValidPort(const std::string& endpoint) {
  if (endpoint.empty() || endpoint.size() > 5) return false;
  for (char c : endpoint)
    if (c < '0' || c > '9') return false;
  int port = std::atoi(endpoint.c_str());
  return port >= 1 && port <= 65535;
}

// Callers' threads and the reader thread share this state under lock_. The job callbacks are
// called with the lock released, so they may themselves call IsDone, Error or Break. A job goes
// from Idle to Running to Ending and back to Idle.
class Client {
 public:
  ~Client() {
    {
      std::lock_guard lk(lock_);
      // Folds nested binds into one so that a single Release tears everything down; a std::thread
      // destroyed while still joinable would terminate the process.
      if (binds_ > 1) binds_ = 1;
    }
    Release();
  }

  int Bind(const std::string& address, const std::string& endpoint) {
    std::unique_lock lk(lock_);
    if (binds_ > 0) {
      if (address != address_ || endpoint != endpoint_) {
        SetError(err::kAddress, fmt::format("Urządzenia są już połączone z serwerem drukarki {}", Where()));
        return 0;
      }
      // Only counts. A broken connection is not renewed here; that takes the last Release and a
      // new first Bind.
      ++binds_;
      return 1;
    }
    address_ = address;
    endpoint_ = endpoint;
    if (address.empty() || !ValidPort(endpoint)) {
      SetError(err::kAddress, fmt::format("Błędny adres serwera drukarki: \"{}\" port \"{}\"", address, endpoint));
      return 0;
    }
    // Handshake takes lock_ itself to set the error, and the mutex is not recursive; it may also
    // wait for several timeouts.
    lk.unlock();
    // Kept local until the handshake succeeds, so a failed one leaves socket_ and frames_
    // untouched.
    net::Socket socket;
    net::FrameReader reader;
    std::string problem = Handshake(socket, reader);
    lk.lock();
    if (!problem.empty()) return 0;
    socket_ = std::move(socket);
    frames_ = std::move(reader);
    broken_ = false;
    binds_ = 1;
    stop_ = false;
    // Started last: the loop uses socket_ and frames_ and would return at once if stop_ were still
    // set from an earlier binding.
    reader_ = std::thread(&Client::ReadLoop, this);
    return 1;
  }

  void Release() {
    std::thread reader;
    {
      std::lock_guard lk(lock_);
      if (binds_ == 0) return;
      if (--binds_ > 0) return;
      // Set before the shutdown, so the reader whose read then fails sees stop_ and leaves quietly
      // instead of reporting a lost connection.
      stop_ = true;
      SendLocked(net::Msg::Bye, {});
      socket_.Shutdown();
      // Moved out so the join happens without lock_; the reader takes that lock in every round and
      // could otherwise never finish.
      reader = std::move(reader_);
    }
    if (reader.joinable()) {
      // When a callback releases the binding, this already is the reader thread. A thread cannot
      // join itself, so it is detached and leaves at its next stop_ check.
      if (reader.get_id() == std::this_thread::get_id()) reader.detach();
      else reader.join();
    }
    // A job the server could not end any more ends here, once.
    FailRunning(err::kAborted, "Przerwano na żądanie użytkownika", true);
    std::lock_guard lk(lock_);
    // The lock was free during the join and the end callbacks, so a new Bind may have come in; its
    // socket must stay open.
    if (binds_ == 0) socket_.Close();
  }

  // Returns 1 once the job is accepted, even if sending then fails: in that case FailRunning has
  // already delivered the end sequence. 0 means refused.
  int Start(JobRequest request, FPrnProgressFunc progress, FPrnStatusFunc status, FPrnVatFunc vat) {
    CallbackSink refusal(progress, nullptr, nullptr);
    std::unique_lock lk(lock_);
    if (binds_ == 0) {
      lk.unlock();
      return Refuse(refusal, err::kNotBound, "Brak połączenia z serwerem drukarki");
    }
    // Ending lasts while the end callback runs, so a start from another thread waits for it
    // briefly instead of being refused. A start from inside that callback waits the full 2 s and
    // is refused as busy, because Finish runs only after the callback returns.
    changed_.wait_for(lk, 2s, [&] { return state_ != State::Ending; });
    if (state_ != State::Idle) {
      lk.unlock();
      return Refuse(refusal, err::kBusy, "Drukarka jest zajęta innym zadaniem");
    }
    if (broken_) {
      lk.unlock();
      return Refuse(refusal, err::kNoServer, fmt::format("Brak połączenia z serwerem drukarki {}", Where()));
    }
    progress_ = progress;
    status_ = status;
    vat_ = vat;
    error_ = 0;
    errorText_.clear();
    state_ = State::Running;
    // Idle time before the job must not count as silence: after a minute without frames the
    // reader's next check would fail the new job at once.
    lastFrame_ = Clock::now();
    uint32_t flags = (status ? net::kWantStatus : 0) | (vat ? net::kWantVat : 0);
    net::Writer w;
    // The payload order is operation, argument, record count, flags, records. The count goes ahead
    // because DecodeRecords needs it to split the raw bytes.
    w.U32(static_cast<uint32_t>(request.op)).I32(request.arg).U32(RecordCount(request)).U32(flags);
    w.Raw(EncodeRecords(request));
    bool sent = SendLocked(net::Msg::Start, w.Bytes());
    lk.unlock();
    // Called after the unlock because FailRunning takes lock_ and calls the progress callback.
    if (!sent) FailRunning(err::kNoServer, fmt::format("Utracono połączenie z serwerem drukarki {}", Where()), false);
    return 1;
  }

  bool IsDone() {
    std::lock_guard lk(lock_);
    // Ending does not count as done, so the caller sees 1 only after the end callback has
    // returned.
    return state_ == State::Idle;
  }

  void Break() {
    std::unique_lock lk(lock_);
    // Does nothing without a running job. Otherwise the request only goes out here, and the job
    // ends with the server's End frame; if it cannot be sent, the job is ended locally.
    if (state_ != State::Running) return;
    bool sent = SendLocked(net::Msg::Break, {});
    lk.unlock();
    if (!sent) FailRunning(err::kAborted, "Przerwano na żądanie użytkownika", true);
  }

  int Error() {
    std::lock_guard lk(lock_);
    return error_;
  }

  std::string ErrorText() {
    std::lock_guard lk(lock_);
    return errorText_;
  }

 private:
  enum class State { Idle, Running, Ending };

  std::string Where() const { return address_ + ":" + endpoint_; }

  // The caller must hold lock_.
  void SetError(int code, const std::string& text) {
    error_ = code;
    errorText_ = text;
  }

  // Connects and passes the challenge; the error is set when it fails.
  std::string Handshake(net::Socket& socket, net::FrameReader& reader) {
    // Each step gets the full timeout, so at 5000 ms connecting, the challenge, the hello and the
    // reply can together take about 20 s.
    int timeout = TimeoutMs();
    auto fail = [&](int code, const std::string& text) {
      std::lock_guard lk(lock_);
      SetError(code, text);
      return text;
    };
    if (std::string e = socket.Connect(address_, endpoint_, timeout); !e.empty())
      return fail(err::kNoServer, fmt::format("Brak połączenia z serwerem drukarki {}: {}", Where(), e));
    net::Frame frame;
    if (reader.Next(socket, frame, timeout) != net::ReadResult::Frame || frame.type != net::Msg::Challenge)
      return fail(err::kServerSilent, fmt::format("Serwer drukarki {} nie odpowiada", Where()));
    net::Writer hello;
    hello.U32(net::kProtocolVersion).Str(net::Proof(TokenSetting(), frame.payload));
    if (!socket.SendAll(net::EncodeFrame(net::Msg::Hello, hello.Bytes()), timeout))
      return fail(err::kNoServer, fmt::format("Utracono połączenie z serwerem drukarki {}", Where()));
    if (reader.Next(socket, frame, timeout) != net::ReadResult::Frame || frame.type != net::Msg::HelloReply)
      return fail(err::kServerSilent, fmt::format("Serwer drukarki {} nie odpowiada", Where()));
    net::Reader r(frame.payload);
    int32_t result = 0, code = 0;
    std::string text;
    if (!r.I32(result) || !r.I32(code) || !r.Str(text))
      return fail(err::kProtocol, fmt::format("Błąd protokołu serwera drukarki {}", Where()));
    // A refusal with code 0 is stored as kRefused, so the last error does not read as "no error".
    if (result != 1) return fail(code ? code : err::kRefused, text);
    return {};
  }

  // The caller must hold lock_, which keeps frames from different threads from mixing on the
  // socket. The send can hold that lock for up to the timeout.
  bool SendLocked(net::Msg type, std::string_view payload) {
    return socket_.Open() && socket_.SendAll(net::EncodeFrame(type, payload), TimeoutMs());
  }

  // Leaves state_ alone, so refusing a second job does not disturb the one running. lock_ must be
  // free.
  int Refuse(JobSink& sink, int code, const std::string& text) {
    {
      std::lock_guard lk(lock_);
      SetError(code, text);
    }
    sink.Progress(FPrnProgressCode::kError, text, 0, code);
    sink.End(FPrnProgressCode::kAborted, text, code);
    return 0;
  }

  // Ends the running job on this side: the end sequence once, then done.
  void FailRunning(int code, const std::string& text, bool aborted) {
    FPrnProgressFunc progress;
    {
      std::lock_guard lk(lock_);
      // Sender, reader and Release can all find the same failure; the first to arrive moves the
      // state to Ending and later ones return here.
      if (state_ != State::Running) return;
      SetError(code, text);
      state_ = State::Ending;
      progress = progress_;
    }
    CallbackSink sink(progress, nullptr, nullptr);
    // The flag changes only this first message; the end code is kAborted either way.
    sink.Progress(aborted ? FPrnProgressCode::kTaskAborted : FPrnProgressCode::kError, text, 0, code);
    sink.End(FPrnProgressCode::kAborted, text, code);
    Finish();
  }

  void Finish() {
    {
      std::lock_guard lk(lock_);
      state_ = State::Idle;
    }
    // Wakes a Start that is waiting for Ending to pass.
    changed_.notify_all();
  }

  void MarkBroken() {
    std::lock_guard lk(lock_);
    // From now on Start refuses at once instead of waiting for another timeout.
    broken_ = true;
  }

  void ReadLoop() {
    int timeout = TimeoutMs();
    for (;;) {
      net::Frame frame;
      // Reads in slices of 100 ms so that stop_ and the silence limit are checked even when
      // nothing arrives.
      net::ReadResult got = frames_.Next(socket_, frame, 100);
      {
        std::lock_guard lk(lock_);
        if (stop_) return;
      }
      if (got == net::ReadResult::Timeout) {
        bool silent;
        {
          std::lock_guard lk(lock_);
          // Only a running job is timed, and from its last frame, not from its start: it may take
          // far longer than the timeout as long as frames keep coming.
          silent = state_ == State::Running && Clock::now() - lastFrame_ > std::chrono::milliseconds(timeout);
        }
        if (silent) {
          // Marked before the job ends, so a Start made right after the end finds broken_ set.
          MarkBroken();
          FailRunning(err::kServerSilent, fmt::format("Serwer drukarki {} nie odpowiada", Where()), false);
          return;
        }
        continue;
      }
      if (got != net::ReadResult::Frame) {
        MarkBroken();
        FailRunning(err::kNoServer, fmt::format("Utracono połączenie z serwerem drukarki {}", Where()), false);
        return;
      }
      Handle(frame);
    }
  }

  void Handle(const net::Frame& frame) {
    FPrnProgressFunc progress;
    FPrnStatusFunc status;
    FPrnVatFunc vat;
    {
      std::lock_guard lk(lock_);
      lastFrame_ = Clock::now();
      // Drops frames that arrive after the job was ended on this side, so their callbacks are not
      // called any more. They still refresh lastFrame_.
      if (state_ != State::Running) return;
      progress = progress_;
      status = status_;
      vat = vat_;
    }
    CallbackSink sink(progress, status, vat);
    net::Reader r(frame.payload);
    switch (frame.type) {
      case net::Msg::Progress: {
        int32_t code, v1, v2;
        std::string text;
        // A payload that cannot be read in full is dropped without calling the callback.
        if (r.I32(code) && r.I32(v1) && r.I32(v2) && r.Str(text)) sink.Progress(code, text, v1, v2);
        break;
      }
      case net::Msg::Status: {
        FPRN_STATUS st{};
        FPRN_VAT v{};
        std::string_view rest = r.Rest();
        // The size alone tells the two forms apart, and any other size is ignored. Both ends must
        // therefore lay out these structs identically.
        const bool withVat = rest.size() == sizeof st + sizeof v;
        if (withVat || rest.size() == sizeof st) {
          std::memcpy(&st, rest.data(), sizeof st);
          if (withVat) std::memcpy(&v, rest.data() + sizeof st, sizeof v);
          sink.Status(st, withVat ? &v : nullptr);
        }
        break;
      }
      case net::Msg::Vat: {
        FPRN_VAT v{};
        std::string_view rest = r.Rest();
        if (rest.size() == sizeof v) {
          std::memcpy(&v, rest.data(), sizeof v);
          sink.Vat(v);
        }
        break;
      }
      case net::Msg::End: {
        // The read results are not checked: an End frame cut short must still end the job, or it
        // would stay Running.
        int32_t code = FPrnProgressCode::kAborted, error = 0;
        std::string text;
        r.I32(code);
        r.I32(error);
        r.Str(text);
        {
          std::lock_guard lk(lock_);
          // Set before the callback, so a callback that asks for the error gets that of its own
          // job.
          SetError(error, text);
          state_ = State::Ending;
        }
        sink.End(code, text, error);
        Finish();
        break;
      }
      default: break;
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  int binds_ = 0;
  std::string address_, endpoint_;
  net::Socket socket_;
  // After Bind only the reader thread uses it, so it is read without lock_.
  net::FrameReader frames_;
  std::thread reader_;
  bool stop_ = false;
  bool broken_ = false;
  State state_ = State::Idle;
  Clock::time_point lastFrame_;
  FPrnProgressFunc progress_ = nullptr;
  FPrnStatusFunc status_ = nullptr;
  FPrnVatFunc vat_ = nullptr;
  int error_ = 0;
  std::string errorText_;
};

// Built at first use; its destructor releases the binding at exit.
Client& TheClient() {
  static Client client;
  return client;
}

template <class Fill>
int32_t StartJob(const FPRN_CONNECT* connect, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
  try {
    FPrnProgressFunc progress = connect ? ProgressFromHandle(connect->PPROGRESSFUNC) : nullptr;
    JobRequest request;
    request.op = op;
    if (connect) request.connect = *connect;
    // fill runs before this call returns, so the caller's arrays need not outlive it.
    const char* problem = connect ? fill(request) : "Brak rekordu połączenia";
    if (problem) {
      CallbackSink sink(progress, nullptr, nullptr);
      sink.Progress(FPrnProgressCode::kError, problem, 0, err::kBadRecord);
      sink.End(FPrnProgressCode::kAborted, problem, err::kBadRecord);
      return 0;
    }
    return TheClient().Start(std::move(request), progress, status, vat);
  } catch (...) {
    return 0;
  }
}

struct Remote {
  template <class Fill>
  static int32_t StartJob(const FPRN_CONNECT* c, Op op, FPrnStatusFunc status, FPrnVatFunc vat, Fill fill) {
    // The qualified name is needed: a plain StartJob would find this member and recurse.
    return kv::printer::StartJob(c, op, status, vat, fill);
  }
  static Client& Engine() { return TheClient(); }
};
using Api = ServerApi<Remote>;

}  // namespace
}  // namespace kv::printer

using namespace kv::printer;

extern "C" {

int32_t BindToServer(const char* address, const char* endpoint) {
  try {
    // A null argument becomes an empty string, which Bind refuses with kAddress.
    return TheClient().Bind(address ? kv::FromCp1250(address) : "", endpoint ? kv::FromCp1250(endpoint) : "");
  } catch (...) {
    return 0;
  }
}

int32_t FreeBinding(void) {
  try {
    TheClient().Release();
  } catch (...) {
  }
  // Returns 1 even when nothing was bound.
  return 1;
}

KV_FPRN_OPERATIONS(KV_FPRN_DEFINE_EXPORT_REMOTE)

}  // extern "C"
