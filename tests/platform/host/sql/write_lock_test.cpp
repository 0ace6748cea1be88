// Writers of one process on one database file: each gets the write lock within the busy
// timeout while the others keep taking it, and a connection gives the lock up however its
// transaction ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/transaction.h"
#include "platform/host/sql/connection.h"
#include "tests/platform/host/sql/sql_test_util.h"

namespace kv::sql {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Rows;
using testing::TempDir;

class WriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = OpenSqlite(File());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->ExecuteScript("create table w (writer integer, round integer, primary key (writer, round));"))
        << db->ErrorText();
  }
  std::string File() const { return dir_.File("lock.db"); }

  static std::unique_ptr<Connection> Open(const std::string& path, int busyTimeoutMs) {
    SqliteOptions options;
    options.busyTimeoutMs = busyTimeoutMs;
    return OpenSqlite(path, options);
  }

  TempDir dir_;
};

// What the writers saw: the commits, and the first refusals with how long each waited and how
// many commits of the others went by meanwhile (many: the lock was not really held all along).
struct Tally {
  std::atomic<int64_t> commits{0};
  std::mutex mutex;
  std::vector<std::string> refusals;

  void Refused(const std::string& what, Clock::time_point began, int64_t commitsBefore) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    std::lock_guard lock(mutex);
    refusals.push_back(what + " after " + std::to_string(waited) + " ms, while " +
                       std::to_string(commits.load() - commitsBefore) + " other transactions committed");
  }
};

// Like a cash desk's write-backs: each thread reads, then writes a look-up and an insert in a
// transaction of its own, again and again, with no pause, on a file on the disk.
TEST_F(WriteLockTest, WritersThatKeepTakingTheLockStarveNone) {
  constexpr int kWriters = 16;
  constexpr auto kFor = std::chrono::seconds(4);
  constexpr int kBusyTimeoutMs = 2000;  // a fair wait takes a few turns of the others, far less
  Tally tally;
  std::vector<int64_t> rounds(kWriters, 0);
  const auto until = Clock::now() + kFor;
  auto writer = [&](int index) {
    auto db = Open(File(), kBusyTimeoutMs);
    if (!db) return tally.Refused("open", Clock::now(), tally.commits.load());
    const std::string me = std::to_string(index);
    while (Clock::now() < until) {
      if (Rows(*db, "select count(*) from w where writer = " + me).rfind("ERROR", 0) == 0)
        return tally.Refused("read: " + db->ErrorText(), Clock::now(), tally.commits.load());
      const auto began = Clock::now();
      const int64_t before = tally.commits.load();
      Transaction<Connection> transaction(*db);
      if (!transaction.ok()) {
        tally.Refused("begin: " + transaction.error(), began, before);
        continue;
      }
      const std::string round = std::to_string(rounds[static_cast<size_t>(index)]);
      const bool wrote = Rows(*db, "select max(round) from w where writer = " + me).rfind("ERROR", 0) != 0 &&
                         db->Execute("insert into w values (" + me + ", " + round + ")");
      if (!wrote || !transaction.Commit()) {
        tally.Refused("write: " + db->ErrorText() + transaction.error(), began, before);
        continue;
      }
      ++rounds[static_cast<size_t>(index)];
      ++tally.commits;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kWriters; ++i) threads.emplace_back(writer, i);
  for (std::thread& t : threads) t.join();

  std::string refusals;
  for (size_t i = 0; i < tally.refusals.size() && i < 5; ++i) refusals += "\n  " + tally.refusals[i];
  EXPECT_TRUE(tally.refusals.empty()) << tally.refusals.size() << " refused:" << refusals;
  auto db = Open(File(), 5000);
  ASSERT_TRUE(db);
  for (int i = 0; i < kWriters; ++i) {
    SCOPED_TRACE("writer " + std::to_string(i));
    EXPECT_GT(rounds[static_cast<size_t>(i)], 0);
    EXPECT_EQ(Rows(*db, "select count(*), coalesce(max(round) + 1, 0) from w where writer = " + std::to_string(i)),
              std::to_string(rounds[static_cast<size_t>(i)]) + "|" + std::to_string(rounds[static_cast<size_t>(i)]));
  }
}

// However the transaction holding the lock ends, the next writer of the process gets it at once.
TEST_F(WriteLockTest, TheLockIsFreeOnceTheTransactionEnds) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<Connection>& holder)> end;
  };
  const Case cases[] = {
      {"committed", [](auto& db) { EXPECT_TRUE(db->RunTransactionStep(TransactionStep::Commit)); }},
      {"rolled back", [](auto& db) { EXPECT_TRUE(db->RunTransactionStep(TransactionStep::Rollback)); }},
      {"committed by a statement", [](auto& db) { EXPECT_TRUE(db->Execute("commit")) << db->ErrorText(); }},
      {"rolled back by a script", [](auto& db) { EXPECT_TRUE(db->ExecuteScript("rollback")) << db->ErrorText(); }},
      {"closed inside it", [](auto& db) { db.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto holder = Open(File(), 5000);
    auto next = Open(File(), 0);
    ASSERT_TRUE(holder && next);
    ASSERT_TRUE(holder->RunTransactionStep(TransactionStep::Begin)) << holder->ErrorText();
    ASSERT_TRUE(holder->Execute("insert into w values (1, 1)")) << holder->ErrorText();
    EXPECT_FALSE(next->RunTransactionStep(TransactionStep::Begin));
    EXPECT_EQ(next->ErrorText(), "database is locked");
    c.end(holder);
    EXPECT_TRUE(next->RunTransactionStep(TransactionStep::Begin)) << next->ErrorText();
    EXPECT_TRUE(next->RunTransactionStep(TransactionStep::Rollback)) << next->ErrorText();
    if (holder) {
      EXPECT_FALSE(holder->InTransaction());
    }
    ASSERT_TRUE(next->Execute("delete from w")) << next->ErrorText();
  }
}

// A writer that gives up waiting leaves the queue: the one behind it is not held up by it.
TEST_F(WriteLockTest, AWriterThatGaveUpHoldsNoneBehindIt) {
  auto holder = Open(File(), 5000);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->RunTransactionStep(TransactionStep::Begin)) << holder->ErrorText();
  std::string impatient, patient;
  std::thread first([&] {
    auto db = Open(File(), 100);
    if (!db->RunTransactionStep(TransactionStep::Begin)) impatient = db->ErrorText();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the second comes after it
  std::thread second([&] {
    auto db = Open(File(), 5000);
    if (!db->RunTransactionStep(TransactionStep::Begin)) patient = db->ErrorText();
    else if (!db->RunTransactionStep(TransactionStep::Commit)) patient = db->ErrorText();
  });
  first.join();
  EXPECT_EQ(impatient, "database is locked");
  ASSERT_TRUE(holder->RunTransactionStep(TransactionStep::Commit)) << holder->ErrorText();
  second.join();
  EXPECT_EQ(patient, "");
}

}  // namespace
}  // namespace kv::sql
