// The scanned-code mailbox through its exports: what each operation leaves in the slot and in
// the caller's buffer, refused arguments, and two threads handing codes over.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/kvscan.h"

namespace kv {
namespace {

// Empties the slot, whatever an earlier test left in it.
void Drain() {
  char buffer[64];
  // An empty slot also answers 1, so 0 means the call was not carried out and is tried again. One
  // call that goes through leaves the slot empty.
  while (GETBARCODE(buffer, sizeof buffer) == 0) {
  }
}

// One call on the mailbox. The three kinds share the fields, and a kind ignores those it has no
// use for.
struct Op {
  enum Kind { Set, XSet, Get } kind;
  std::string text;       // Set: the code; XSet: the 32 bytes; Get: the buffer before the call
  uint32_t capacity = 64;  // Set, Get
  std::string expected = "";  // Get: the buffer after the call
};

// The operations run in order on one slot, so a Get shows what the calls before it left there.
struct Case {
  const char* name;
  std::vector<Op> ops;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Where a Get should find nothing, its buffer starts with a mark such as "x"; the mark surviving
// proves that the slot was empty.
const Case kCases[] = {
    {"an empty mailbox leaves the buffer as it was", {{Op::Get, "stary", 64, "stary"}}},
    {"an empty code replaces nothing",
     {{Op::Set, "5901230000777"}, {Op::Set, ""}, {Op::Get, "", 64, "5901230000777"}}},
    {"the consumer gets the second of two codes",
     {{Op::Set, "111"}, {Op::Set, "222"}, {Op::Get, "", 64, "222"}, {Op::Get, "x", 64, "x"}}},
    {"a code of 40 characters is kept as 31", {{Op::Set, Repeat('7', 40)}, {Op::Get, "", 64, Repeat('7', 31)}}},
    {"a code is read up to its capacity", {{Op::Set, "1234567890", 4}, {Op::Get, "", 64, "1234"}}},
    {"a 10-byte buffer gets 9 characters and the rest is lost",
     {{Op::Set, "5901230000777"}, {Op::Get, "", 10, "590123000"}, {Op::Get, "x", 64, "x"}}},
    {"a 1-byte buffer gets an empty text", {{Op::Set, "5901230000777"}, {Op::Get, "x", 1, ""}, {Op::Get, "y", 64, "y"}}},
    {"an empty text by address still counts as new", {{Op::XSet, ""}, {Op::Get, "stary", 64, ""}}},
    {"32 bytes without a NUL are cut to 31", {{Op::XSet, Repeat('5', 32)}, {Op::Get, "", 64, Repeat('5', 31)}}},
    {"a zero-capacity buffer takes nothing",
     {{Op::Set, "5901230000777"}, {Op::Get, "", 0, ""}, {Op::Get, "", 64, "5901230000777"}}},
};

TEST(ScanMailbox, Operations) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Drain();
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case Op::Set:
          // The capacity is limited to the text and its NUL, so the call is never told of bytes
          // that are not there. For "1234567890" with 4 it stays 4, and no NUL lies within reach.
          EXPECT_EQ(SETBARCODE(op.text.c_str(), std::min<uint32_t>(op.capacity, op.text.size() + 1)), 1);
          break;
        case Op::XSet: {
          // The export takes an address without a length, so there are always 32 bytes: short
          // texts are padded with NULs, and 32 fives leave no terminator at all.
          char bytes[32] = {};
          std::memcpy(bytes, op.text.data(), std::min<std::size_t>(op.text.size(), 32));
          EXPECT_EQ(XSETBARCODE(bytes), 1);
          break;
        }
        case Op::Get: {
          char buffer[64] = {};
          std::memcpy(buffer, op.text.data(), op.text.size());
          // 1 does not say that a code was there: an empty slot gives it too, and only the buffer
          // tells the difference.
          EXPECT_EQ(GETBARCODE(buffer, op.capacity), op.capacity == 0 ? 0 : 1);
          EXPECT_EQ(std::string(buffer), op.expected);
          break;
        }
      }
    }
  }
}

TEST(ScanMailbox, NullArgumentsAnswerZeroAndChangeNothing) {
  Drain();
  // A code left waiting makes any effect of the refused calls visible, since the last Get must
  // still find it.
  ASSERT_EQ(SETBARCODE("123", 4), 1);
  EXPECT_EQ(SETBARCODE(nullptr, 10), 0);
  EXPECT_EQ(XSETBARCODE(nullptr), 0);
  EXPECT_EQ(GETBARCODE(nullptr, 10), 0);
  char buffer[8] = {};
  EXPECT_EQ(GETBARCODE(buffer, 8), 1);
  EXPECT_STREQ(buffer, "123");
}

TEST(ScanMailbox, ThreadNumberAndHooks) {
  EXPECT_EQ(SETTHREADBARCODE(4711), 1);
  EXPECT_EQ(GETTHREADBARCODE(), 4711);
  // Read on a second thread to show that the number is shared and not kept per thread.
  std::thread([] { EXPECT_EQ(GETTHREADBARCODE(), 4711); }).join();
  EXPECT_EQ(SETTHREADBARCODE(0), 1);
  EXPECT_EQ(GETTHREADBARCODE(), 0);
  EXPECT_EQ(ONSCANERINIT(), 0);
  EXPECT_EQ(ONSCANERSETUP(), 0);
  EXPECT_EQ(ONSCANEREVENT(), 0);
  EXPECT_EQ(ONSCANERCLOSE(), 0);
}

// Codes of different lengths and characters, so that a code mixed from two shows.
std::string CodeNo(int i) { return std::string(static_cast<std::size_t>(i % 23 + 1), static_cast<char>('a' + i % 26)) + std::to_string(i); }

// Below this number a code has at most 23 letters and 4 digits, 27 characters, so none is cut at
// the slot's 31.
constexpr int kCodes = 10000;

TEST(ScanMailbox, TwoThreadsHandOverEveryCodeWhole) {
  Drain();
  std::atomic<int> taken{0};
  std::atomic<bool> mismatch{false};
  std::thread consumer([&] {
    while (taken.load() < kCodes) {
      char buffer[32] = {};
      // The buffer is cleared each round because an empty slot answers 1 and leaves it alone; the
      // first byte tells a code from nothing.
      if (GETBARCODE(buffer, sizeof buffer) == 1 && buffer[0] != '\0') {
        // The producer hands in the next code after the count has moved, so the code found here
        // must be the one numbered by the count.
        if (std::string(buffer) != CodeNo(taken.load())) mismatch = true;
        taken.fetch_add(1);
      }
    }
  });
  for (int i = 0; i < kCodes; ++i) {
    const std::string code = CodeNo(i);
    while (SETBARCODE(code.c_str(), static_cast<uint32_t>(code.size() + 1)) != 1) {
    }
    while (taken.load() == i) std::this_thread::yield();  // each code once the last was taken
  }
  consumer.join();
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(taken.load(), kCodes);
}

TEST(ScanMailbox, CodesOverwrittenUnderARaceStayWholeAndInOrder) {
  Drain();
  std::atomic<bool> done{false};
  std::vector<std::string> received;
  std::thread consumer([&] {
    for (;;) {
      // Read before the Get, not after: a code set between an empty Get and a later check would be
      // lost. This way one more Get follows the producer's last Set.
      const bool last = done.load();
      char buffer[32] = {};
      if (GETBARCODE(buffer, sizeof buffer) == 1 && buffer[0] != '\0') received.emplace_back(buffer);
      if (last) break;
    }
  });
  int refused = 0;
  for (int i = 0; i < kCodes; ++i) {
    const std::string code = CodeNo(i);
    if (SETBARCODE(code.c_str(), static_cast<uint32_t>(code.size() + 1)) == 0) ++refused;  // never waits
  }
  done = true;
  consumer.join();
  ASSERT_FALSE(received.empty());
  int last = -1;
  for (const std::string& code : received) {
    // The number starts at the first digit: CodeNo(25) is "zzz25", three letters (25 % 23 + 1) and
    // then 25.
    const std::size_t digits = code.find_first_of("0123456789");
    ASSERT_NE(digits, std::string::npos) << code;
    const int n = std::stoi(code.substr(digits));
    EXPECT_EQ(code, CodeNo(n)) << "a code mixed from two";
    // Gaps are allowed, as a code may be overwritten before it is taken, but none may come twice
    // or late.
    EXPECT_GT(n, last) << "codes arrive in the order handed in";
    last = n;
  }
  EXPECT_LT(refused, kCodes);
}

}  // namespace
}  // namespace kv
