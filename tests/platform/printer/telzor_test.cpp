// The remote client against kvprinterd on loopback, and the framing underneath.
#include <gtest/gtest.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/telzor.h"
#include "common/decimal.h"
#include "platform/printer/net/protocol.h"
#include "platform/printer/net/remote_server.h"
#include "platform/printer/sim/errors.h"
#include "platform/printer/sim/printer.h"
#include "tests/platform/printer/printer_fixture.h"
#include "tests/platform/printer/records.h"

namespace kv::testing {
namespace {

// A good and a damaged frame go out in a single write, so the reader has to split the stream
// itself before it can judge each frame.
TEST(Frames, RoundTripAndCorruption) {
  EXPECT_EQ(printer::net::Crc16("123456789"), 0x29B1);  // CRC-16/CCITT-FALSE check value
  std::string frame = printer::net::EncodeFrame(printer::net::Msg::Progress, "payload");
  // The seven bytes are the payload; the other eight are the frame's own.
  ASSERT_EQ(frame.size(), 4 + 2 + 7 + 2u);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  printer::net::Socket a(fds[0]), b(fds[1]);
  std::string corrupt = frame;
  // Changes one bit in the third byte of the payload, which starts at offset 6, so "payload"
  // arrives as "paxload". The length is untouched: the reader still gets a whole frame and only
  // its check value disagrees.
  corrupt[8] ^= 1;
  ASSERT_TRUE(a.SendAll(frame + corrupt, 1000));
  // One reader serves both reads, because bytes of the second frame may arrive together with the
  // first.
  printer::net::FrameReader reader;
  printer::net::Frame got;
  ASSERT_EQ(reader.Next(b, got, 1000), printer::net::ReadResult::Frame);
  EXPECT_EQ(got.type, printer::net::Msg::Progress);
  EXPECT_EQ(got.payload, "payload");
  EXPECT_EQ(reader.Next(b, got, 1000), printer::net::ReadResult::Corrupt);
}

// The check is made on construction, before Start, so a server open to other machines without a
// token never comes to listen.
TEST(RemoteServerOptions, OtherAddressThanLoopbackNeedsAToken) {
  printer::net::RemoteOptions options;
  options.listen = "0.0.0.0";
  EXPECT_THROW(printer::net::RemoteServer{options}, std::runtime_error);
  options.token = "sekret";
  EXPECT_NO_THROW(printer::net::RemoteServer{options});
  EXPECT_TRUE(printer::net::IsLoopback("127.0.0.1"));
  EXPECT_TRUE(printer::net::IsLoopback("::1"));
  EXPECT_FALSE(printer::net::IsLoopback("192.168.1.10"));
}

// Found by the frames fuzz target: a connection the client ended stayed open on the server's
// side until the next client came. The server ends it at once, whatever ended it, and still
// takes the next client.
TEST(RemoteServerConnections, EndAtOnceAndTheServerServesOn) {
  namespace net = printer::net;
  StateFolder state;
  net::RemoteOptions options;
  options.stateDir = state.Dir();
  net::RemoteServer server(options);
  server.Start();
  struct Case {
    const char* name;
    // Sent in the same write as the hello, so the server already has these bytes waiting when it
    // answers.
    std::string bytes;  // after a good hello
  } cases[] = {
      {"bye", net::EncodeFrame(net::Msg::Bye, {})},
      {"corrupt frame", net::EncodeFrame(net::Msg::Break, {}).replace(6, 2, "\xff\xff")},
      {"length past the limit", std::string("\xff\xff\xff\xff\x04\x00", 6)},
  };
  // Each row connects anew to the same server, which shows that the row before did not stop it
  // from taking clients.
  for (const auto& c : cases) {
    net::Socket socket;
    ASSERT_EQ(socket.Connect("127.0.0.1", std::to_string(server.Port()), 2000), "") << c.name;
    net::FrameReader reader;
    net::Frame frame;
    // The server speaks first: its frame is read before the client has sent anything.
    ASSERT_EQ(reader.Next(socket, frame, 2000), net::ReadResult::Frame) << c.name;
    net::Writer hello;
    hello.U32(net::kProtocolVersion).Str("");
    ASSERT_TRUE(socket.SendAll(net::EncodeFrame(net::Msg::Hello, hello.Bytes()) + c.bytes, 2000)) << c.name;
    ASSERT_EQ(reader.Next(socket, frame, 2000), net::ReadResult::Frame) << c.name;
    // The hello itself is good, so it is answered even though the bytes behind it end the
    // connection.
    EXPECT_EQ(frame.type, net::Msg::HelloReply) << c.name;
    // Must be Closed within the two seconds; a connection left open would run into the time limit
    // instead.
    EXPECT_EQ(reader.Next(socket, frame, 2000), net::ReadResult::Closed) << c.name;
  }
}

// Fixture for the remote client. Each test starts its own daemon, since folder settings, arguments
// and environment differ between them. A daemon is a local of the test body and so is gone before
// TearDown runs: releasing a binding has to work with the server no longer there.
class Telzor : public ::testing::Test {
 protected:
  void SetUp() override { Recorder::Get().Clear(); }
  void TearDown() override {
    while (binds_ > 0) Unbind();
  }
  // Does not count the binding, for tests that expect to be turned away; Bind is the one that
  // TearDown makes up for.
  int32_t TryBind(const std::string& port) { return BindToServer("127.0.0.1", port.c_str()); }
  void Bind(const Daemon& daemon) {
    ASSERT_EQ(TryBind(daemon.Port()), 1) << Error();
    ++binds_;
  }
  void Unbind() {
    FreeBinding();
    --binds_;
  }
  int Finish() {
    EXPECT_TRUE(WaitFor([] { return R_FPrnIsDone(nullptr) == 1; })) << "the job did not end";
    return R_FPrnError();
  }
  std::string Error() { return FromCp1250(R_FPrnErrMsg()); }
  // Reads the state folder directly, so what the daemon stored is checked without asking the
  // daemon.
  printer::DeviceSnapshot Device() { return printer::ReadDevice(state_.Dir(), KeyOf()); }

  StateFolder state_;
  FPRN_CONNECT c_ = Connect();
  int binds_ = 0;
};

TEST_F(Telzor, BillThroughTheDaemon) {
  Daemon daemon(state_.Dir());
  Bind(daemon);
  Bind(daemon);  // a bind inside a bind
  // Gives back only the inner binding; the jobs below run on the outer one.
  Unbind();
  std::vector<BILL_ITEM> items = {Item("Zdalny", 23, 10.00), Item("Drugi", 8, 5.00, 2)};
  FPRN_BILLHEAD head = Head(1);
  ASSERT_EQ(R_FPrnOpenBill(&c_, items.data(), 2, &head), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  // 10.00 and twice 5.00.
  BILL_TOTAL total = Total(20.00, 20.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(R_FPrnEndBill(&c_, &total, &end), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  // Opening and ending the bill are two jobs, and each reports its own end.
  EXPECT_EQ(Recorder::Get().EndCodes(), 2);
  EXPECT_EQ(Recorder::Get().Codes().front(), 1);
  EXPECT_EQ(Device().receipts, 1);
  ASSERT_EQ(R_FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0);
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NNOBILL, 1u);
  // Accepted as a job although no bill is open; the refusal comes as the job's error.
  ASSERT_EQ(R_FPrnCancelBill(&c_), 1);
  EXPECT_EQ(Finish(), printer::err::kNoBill);
  EXPECT_EQ(Error(), "Brak otwartego paragonu");
}

// The lines of a long bill come close together and travel in few writes: each still reaches
// the callback once, in order, between the start and the one end.
TEST_F(Telzor, EveryLineOfALongBillIsToldInOrder) {
  Daemon daemon(state_.Dir());
  Bind(daemon);
  constexpr int kLines = 120;
  std::vector<BILL_ITEM> items;
  for (int i = 0; i < kLines; ++i) items.push_back(Item("Pozycja " + std::to_string(i + 1), 23, 1.00));
  FPRN_BILLHEAD head = Head(1);
  ASSERT_EQ(R_FPrnOpenBill(&c_, items.data(), kLines, &head), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  const std::vector<ProgressEvent> events = Recorder::Get().Progress();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().code, 1);
  EXPECT_EQ(events.back().code, 11);
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  // Code 1 starts the job, 5 tells a line and 11 ends it. Only the texts of code 5 are collected,
  // and the exact count shows that none was lost or told twice.
  std::vector<std::string> told;
  for (const ProgressEvent& e : events)
    if (e.code == 5) told.push_back(e.text);
  ASSERT_EQ(told.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(told[static_cast<std::size_t>(i)], "Pozycja " + std::to_string(i + 1));
}

// While one job is unfinished a second start returns 0 and the first goes on. Only the break ends
// it, with the error kAborted and the closing code 8 in place of 11.
TEST_F(Telzor, BreakOfANeverEndingJob) {
  state_.Configure("hang=open_drawer\n");
  Daemon daemon(state_.Dir());
  Bind(daemon);
  ASSERT_EQ(R_FPrnOpenDrawer(&c_), 1);
  EXPECT_EQ(R_FPrnIsDone(&c_), 0);
  FPRN_REPORT report{};
  EXPECT_EQ(R_FPrnReport(&c_, &report), 0) << "one job at a time";
  R_FPrnBreakJob(&c_);
  EXPECT_EQ(Finish(), printer::err::kAborted);
  std::vector<int> codes = Recorder::Get().Codes();
  EXPECT_EQ(codes.back(), 8);
}

TEST_F(Telzor, TokenIsRequiredWhenSet) {
  // The token is set in the daemon's environment only, so the first bind is made by a client that
  // has not been given it.
  Daemon daemon(state_.Dir(), {}, {"KV_PRINTER_TOKEN=wspolny-klucz"});
  EXPECT_EQ(TryBind(daemon.Port()), 0);
  EXPECT_EQ(R_FPrnError(), printer::err::kRefused);
  EXPECT_NE(Error().find("klucz"), std::string::npos);
  setenv("KV_PRINTER_TOKEN", "zly-klucz", 1);
  EXPECT_EQ(TryBind(daemon.Port()), 0);
  // The client looks at the variable on each bind, so the change holds without restarting
  // anything.
  setenv("KV_PRINTER_TOKEN", "wspolny-klucz", 1);
  Bind(daemon);
  ASSERT_EQ(R_FPrnOpenDrawer(&c_), 1);
  EXPECT_EQ(Finish(), 0);
}

// A token file saved by a Windows editor ends its line with CR and may carry blanks.
TEST_F(Telzor, TokenFromAFileLosesTheBlanksAroundIt) {
  std::filesystem::path file = state_.Dir() / "token.txt";
  // The file has blanks on both sides of the key and a CR before the line end, while the client
  // sends the bare key: the two match only if the daemon trims what it read.
  std::ofstream(file) << "  wspolny-klucz \r\n";
  Daemon daemon(state_.Dir(), {"--token-file", file.string()});
  setenv("KV_PRINTER_TOKEN", "wspolny-klucz", 1);
  Bind(daemon);
  ASSERT_EQ(R_FPrnOpenDrawer(&c_), 1);
  EXPECT_EQ(Finish(), 0);
}

// Tells three failures apart: no listener gives kNoServer, a listener that says nothing gives
// kServerSilent, and a port that is no number gives kAddress.
TEST_F(Telzor, NoServerOrASilentOneFailsWithinTheTimeLimit) {
  setenv("KV_PRINTER_TIMEOUT_MS", "300", 1);
  // Nothing listens: the bind fails at once.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 lets the system choose a free port. Once its number is read and the socket closed,
  // nothing listens there.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), len), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string closedPort = std::to_string(ntohs(addr.sin_port));
  close(probe);
  EXPECT_EQ(TryBind(closedPort), 0);
  EXPECT_EQ(R_FPrnError(), printer::err::kNoServer);
  EXPECT_NE(Error().find("127.0.0.1:" + closedPort), std::string::npos);

  // Something listens and never answers: the bind gives up after the time limit.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  // getsockname has written the earlier port into addr, so it is reset to have a new one chosen.
  addr.sin_port = 0;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The system completes connections to a listening socket even if accept is never called. The
  // client therefore connects and then waits for a first frame that does not come.
  ASSERT_EQ(listen(silent, 4), 0);
  len = sizeof addr;
  getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  EXPECT_EQ(TryBind(std::to_string(ntohs(addr.sin_port))), 0);
  EXPECT_EQ(R_FPrnError(), printer::err::kServerSilent);
  close(silent);

  EXPECT_EQ(BindToServer("127.0.0.1", "abc"), 0);
  EXPECT_EQ(R_FPrnError(), printer::err::kAddress);
  // Binds that failed leave no job behind for a caller to wait on.
  EXPECT_EQ(R_FPrnIsDone(&c_), 1);
}

// The sofa costs 120.00, but only 20.00 is left to pay after the advance. What is paid must match
// the remaining total, while the day's total still takes the whole sale.
TEST_F(Telzor, AdvanceSettledThroughTheDaemonAndAShortTotalRefused) {
  Daemon daemon(state_.Dir());
  Bind(daemon);
  std::vector<BILL_ITEM> items = {Item("Sofa", 23, 120.00)};
  FPRN_BILLHEAD head = Head();
  FPRN_BILLEND end = End();
  BILL_TOTAL unpaid = Total(20.00, 120.00);  // the payment is the sale, not the total
  // With no change given, 120.00 paid against a total of 20.00 does not balance. The refusal
  // leaves the bill open, so it can be ended again with the right amounts.
  unpaid.NCHANGE = 0;
  ASSERT_EQ(R_FPrnOpenBill(&c_, items.data(), 1, &head), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  ASSERT_EQ(R_FPrnEndBill(&c_, &unpaid, &end), 1);
  EXPECT_EQ(Finish(), printer::err::kTotal);
  EXPECT_TRUE(Device().billOpen);

  BILL_TOTAL settled = Total(20.00, 0, "przelew");
  settled.NCARD = 20.00;
  ASSERT_EQ(R_FPrnEndBill(&c_, &settled, &end), 1);
  EXPECT_EQ(Finish(), 0) << Error();
  EXPECT_EQ(Device().receipts, 1);
  EXPECT_EQ(Device().dayTotals[0], Decimal(120));
  EXPECT_NE(state_.Journal(KeyOf()).find("Rozliczenie zaliczki"), std::string::npos);
}

TEST_F(Telzor, PowerLossTakesTheServerDownAndARestartCountsTheReceiptOnce) {
  state_.Configure("power_loss=1\n");
  auto daemon = std::make_unique<Daemon>(state_.Dir());
  Bind(*daemon);
  BILL_ITEM item = Item("Awaria", 23, 7.00);
  FPRN_BILLHEAD head = Head();
  BILL_TOTAL total = Total(7.00, 10.00);
  FPRN_BILLEND end = End();
  ASSERT_EQ(R_FPrnPrintBill(&c_, &item, 1, &head, &total, &end), 1);
  // The client learns only that the server is gone, yet the receipt turns out to be counted after
  // the restart. After this error a caller must read the status before printing again, or the sale
  // may be booked twice.
  EXPECT_EQ(Finish(), printer::err::kNoServer) << Error();
  // The callback still gets its one end, although the server died before it could send one.
  EXPECT_EQ(Recorder::Get().EndCodes(), 1);
  daemon->Wait();
  Unbind();

  // Without this the restarted daemon would still have the power loss set.
  state_.Configure("");
  daemon = std::make_unique<Daemon>(state_.Dir());
  Bind(*daemon);
  Recorder::Get().Clear();
  ASSERT_EQ(R_FPrnReadStatus(&c_, &Recorder::OnStatus), 1);
  ASSERT_EQ(Finish(), 0) << Error();
  ASSERT_EQ(Recorder::Get().Statuses().size(), 1u);
  EXPECT_EQ(Recorder::Get().Statuses()[0].NNOBILL, 1u);
  EXPECT_FALSE(Device().billOpen);
}

TEST_F(Telzor, JobOnALostConnectionFailsCleanly) {
  auto daemon = std::make_unique<Daemon>(state_.Dir());
  Bind(*daemon);
  daemon->Stop();
  // The client may notice the stopped daemon only on a later call, so the job is repeated until
  // the error shows. The result of the start is ignored, as either outcome is possible on the way
  // there.
  ASSERT_TRUE(WaitFor([&] {
    R_FPrnOpenDrawer(&c_);
    WaitFor([] { return R_FPrnIsDone(nullptr) == 1; });
    return R_FPrnError() == printer::err::kNoServer;
  }));
  EXPECT_EQ(Recorder::Get().Codes().back(), 8);
}

}  // namespace
}  // namespace kv::testing
