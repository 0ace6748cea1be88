/*
 * Passes one scanned code from a setter to the getter, even between threads, through a single
 * static slot. Each access to the code takes a SlotHold first and gives up with 0 if it is not
 * held, so a failed call changes nothing and may be repeated. The thread number is a separate
 * atomic outside that flag.
 */
#include "devices/barcode/scan_mailbox.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kv::scan {
namespace {

// ScanCodeMailbox. code and isNew are touched only by whoever holds busy.
struct Mailbox {
  std::atomic_flag busy;
  char code[kMailboxCodeBytes] = {};
  uint8_t isNew = 0;
  std::atomic<int32_t> thread{0};
};

Mailbox& TheMailbox() {
  static Mailbox mailbox;
  return mailbox;
}

// Holds the slot for one operation: taken in up to five immediate tries, given back at the end.
class SlotHold {
 public:
  explicit SlotHold(Mailbox& m) : m_(m) {
    for (int i = 0; i < kMailboxTries && !held_; ++i) held_ = !m_.busy.test_and_set(std::memory_order_acquire);
  }
  ~SlotHold() {
    if (held_) m_.busy.clear(std::memory_order_release);
  }
  SlotHold(const SlotHold&) = delete;
  SlotHold& operator=(const SlotHold&) = delete;
  bool Held() const { return held_; }

 private:
  Mailbox& m_;
  bool held_ = false;
};

void StoreCode(Mailbox& m, std::string_view code) {
  const std::size_t n = std::min(code.size(), kMailboxCodeBytes - 1);
  // The slot is zeroed first so that a shorter code leaves no tail of the old one and the last
  // byte stays NUL.
  std::memset(m.code, 0, sizeof m.code);
  std::memcpy(m.code, code.data(), n);
  m.isNew = 1;
}

}  // namespace

int32_t SetBarcode(std::string_view code) {
  Mailbox& m = TheMailbox();
  const SlotHold hold(m);
  if (!hold.Held()) return 0;
  if (!code.empty()) StoreCode(m, code);
  return 1;
}

int32_t XSetBarcode(const char* bytes32) {
  Mailbox& m = TheMailbox();
  const SlotHold hold(m);
  if (!hold.Held()) return 0;
  // strnlen stops at 32 bytes, so a text that fills them needs no NUL.
  StoreCode(m, std::string_view(bytes32, ::strnlen(bytes32, kMailboxCodeBytes)));
  return 1;
}

int32_t GetBarcode(char* buffer, std::size_t capacity) {
  Mailbox& m = TheMailbox();
  const SlotHold hold(m);
  if (!hold.Held()) return 0;
  if (m.isNew == 1) {
    // A code too long for the buffer is cut and still counts as taken: with capacity 10, nine
    // bytes arrive and the rest is gone.
    const std::size_t n = std::min(::strnlen(m.code, kMailboxCodeBytes), capacity - 1);
    std::memcpy(buffer, m.code, n);
    buffer[n] = '\0';
    m.isNew = 0;
  }
  std::memset(m.code, 0, sizeof m.code);
  return 1;
}

int32_t SetThreadBarcode(int32_t thread) {
  TheMailbox().thread.store(thread, std::memory_order_release);
  return 1;
}

int32_t GetThreadBarcode() { return TheMailbox().thread.load(std::memory_order_acquire); }

}  // namespace kv::scan
