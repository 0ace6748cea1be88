#include "fiscal/jobs/fprn_callbacks.h"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "fiscal/jobs/fprn_waitdlg.h"
#include "common/decimal.h"
#include "common/text.h"

namespace kv {
namespace {

// FPrnProgressMailbox: one slot. The busy flag is taken with one atomic exchange by whichever
// thread touches the fields; acquire on taking and release on giving back make the fields that
// one thread stored visible to the other.
struct ProgressMailbox {
  std::atomic<bool> pending{false};
  std::atomic<bool> busy{false};
  int32_t code = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  char text[kFPrnProgressTextMax + 1] = {};

  bool TryTake() { return !busy.exchange(true, std::memory_order_acquire); }
  void Give() { busy.store(false, std::memory_order_release); }
};

// Constant-initialised and trivially destroyed: the server's thread may reach it at any time,
// also while the process ends, and never waits for a guard.
ProgressMailbox& FPrnProgressMailbox() {
  constinit static ProgressMailbox mailbox;
  return mailbox;
}

// FPrnVatItemArray: the VAT records of one job, in order of arrival, with its three operations.
// Written by the server's thread during the job and read after it; a dialog that gave up on a
// job may leave callbacks running, so the lock stays even where jobs take turns.
class VatItemArray {
 public:
  // Appends one record; a record that finds no room is dropped.
  void Append(const FPRN_VAT& vat) {
    if (items_.empty() && items_.capacity() == 0 && !Create()) return;
    if (items_.size() == items_.capacity() && !Grow()) return;
    CopyIn(vat);
  }
  std::vector<FPRN_VAT> Take() {
    std::vector<FPRN_VAT> out;
    out.swap(items_);
    return out;
  }
  const std::vector<FPRN_VAT>& Items() const { return items_; }
  void Release() { std::vector<FPRN_VAT>().swap(items_); }

 private:
  bool Create() { return Reserve(1); }
  bool Grow() { return Reserve(items_.capacity() + 1); }
  void CopyIn(const FPRN_VAT& vat) { items_.push_back(vat); }
  bool Reserve(size_t n) {
    try {
      items_.reserve(n);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
  }

  std::vector<FPRN_VAT> items_;
};

// FPrnStatusBuffer: the last status the server delivered during the running read.
struct StatusBuffer {
  FPRN_STATUS status{};
  bool arrived = false;
};

// What the status and VAT callbacks and the hand-over share is under one lock. Each object has
// one accessor, and the accessor asks for the held lock, so none is reached without it.
std::mutex& StatusMutex() {
  static std::mutex mutex;
  return mutex;
}

class StatusLock {
 public:
  StatusLock() : lock_(StatusMutex()) {}

 private:
  std::lock_guard<std::mutex> lock_;
};

VatItemArray& FPrnVatItemArray(const StatusLock&) {
  static VatItemArray array;
  return array;
}

StatusBuffer& FPrnStatusBuffer(const StatusLock&) {
  static StatusBuffer buffer;
  return buffer;
}

FPRN_STATUS& LastPrinterStatus(const StatusLock&) {
  static FPRN_STATUS status{};
  return status;
}

std::vector<VatRateRow>& VatRateQueue(const StatusLock&) {
  static std::vector<VatRateRow> queue;
  return queue;
}

std::array<double, 8> RatesOf(const FPRN_VAT& v) {
  return {v.NVAT_A, v.NVAT_B, v.NVAT_C, v.NVAT_D, v.NVAT_E, v.NVAT_F, v.NVAT_G, v.NVAT_H};
}

void AddVatRatesLocked(const StatusLock& lock, const std::array<double, 8>& rates) {
  for (int i = 1; i <= 8; ++i) {
    double r = rates[static_cast<size_t>(i - 1)];
    VatRateRow row;
    row.V_NMARK = 1;
    row.V_CVAT = VatRateLabel(r, i).substr(0, 15);
    row.V_NVAT = r;
    row.V_NINDEXVAT = static_cast<uint32_t>(i);
    VatRateQueue(lock).push_back(std::move(row));
  }
}

// The VAT hand-over: the list holds the rates of this record alone.
void HandOverVat(const StatusLock& lock, const FPRN_VAT& vat) {
  VatRateQueue(lock).clear();
  AddVatRatesLocked(lock, RatesOf(vat));
}

void FlushVatItemsLocked(const StatusLock& lock) {
  for (const FPRN_VAT& vat : FPrnVatItemArray(lock).Take()) HandOverVat(lock, vat);
  FPrnVatItemArray(lock).Release();
}

[[gnu::noinline]] void StoreProgress(int32_t code, const char* text, int32_t value1, int32_t value2) noexcept {
  ProgressMailbox& m = FPrnProgressMailbox();
  if (!m.TryTake()) return;  // busy: the message is dropped
  m.pending.store(true, std::memory_order_relaxed);
  m.code = code;
  m.value1 = value1;
  m.value2 = value2;
  size_t n = text ? strnlen(text, kFPrnProgressTextMax) : 0;
  if (n) std::memcpy(m.text, text, n);
  m.text[n] = '\0';
  m.Give();
}

[[gnu::noinline]] void PostProgress(int32_t code, const char* text, int32_t value1, int32_t value2) noexcept {
  try {
    size_t n = text ? strnlen(text, kFPrnProgressTextMax) : 0;
    WaitDlgPostProgress(code, std::string_view(text ? text : "", n), value1, value2);
  } catch (...) {
    // A progress event that cannot be posted is lost like a dropped message.
  }
}

}  // namespace

// ---- the mailbox

FPrnProgressMailboxHold::FPrnProgressMailboxHold() : held_(FPrnProgressMailbox().TryTake()) {}
FPrnProgressMailboxHold::~FPrnProgressMailboxHold() {
  if (held_) FPrnProgressMailbox().Give();
}

std::optional<FPrnProgressMessage> PeekProgressMailbox() {
  ProgressMailbox& m = FPrnProgressMailbox();
  if (!m.TryTake()) return std::nullopt;
  FPrnProgressMessage out;
  out.pending = m.pending.load(std::memory_order_relaxed);
  out.code = m.code;
  out.value1 = m.value1;
  out.value2 = m.value2;
  out.text = m.text;
  m.Give();
  return out;
}

bool ResetProgressMailbox() {
  ProgressMailbox& m = FPrnProgressMailbox();
  if (!m.TryTake()) return false;
  m.pending.store(false, std::memory_order_relaxed);
  m.code = m.value1 = m.value2 = 0;
  m.text[0] = '\0';
  m.Give();
  return true;
}

bool FPrnDispatchProgress(int32_t code) {
  ProgressMailbox& m = FPrnProgressMailbox();
  if (!m.TryTake()) return false;
  if (!m.pending.load(std::memory_order_relaxed)) {
    m.Give();
    return false;
  }
  // A message of another code is a later one whose own event is on its way: it stays.
  if (m.code != code) {
    m.Give();
    return false;
  }
  int32_t value1 = m.value1, value2 = m.value2;
  std::string text(m.text);
  m.pending.store(false, std::memory_order_relaxed);
  m.Give();
  WaitDlgStoreProgress(code, FromCp1250(text), value1, value2);
  return true;
}

// ---- status and VAT

void FPrnClearStatusBuffer() {
  StatusLock lock;
  FPrnStatusBuffer(lock) = StatusBuffer{};
}

void FPrnFlushVatItems() {
  StatusLock lock;
  FlushVatItemsLocked(lock);
}

void FPrnFlushStatus() {
  StatusLock lock;
  FlushVatItemsLocked(lock);
  StatusBuffer& buffer = FPrnStatusBuffer(lock);
  if (buffer.arrived) {
    LastPrinterStatus(lock) = buffer.status;
  } else {
    LastPrinterStatus(lock) = FPRN_STATUS{};
    VatRateQueue(lock).clear();
  }
  buffer = StatusBuffer{};
}

std::optional<FPRN_STATUS> FPrnTakeStatusBuffer() {
  StatusLock lock;
  FPrnVatItemArray(lock).Release();
  StatusBuffer& buffer = FPrnStatusBuffer(lock);
  std::optional<FPRN_STATUS> taken;
  if (buffer.arrived) taken = buffer.status;
  buffer = StatusBuffer{};
  return taken;
}

void FPrnClearVatItems() {
  StatusLock lock;
  FPrnVatItemArray(lock).Release();
}

void FPrnFreeVatItems() { FPrnClearVatItems(); }

std::vector<FPRN_VAT> FPrnCollectedVatItems() {
  StatusLock lock;
  return FPrnVatItemArray(lock).Items();
}

void StorePrinterStatus(const FPRN_STATUS& status) {
  StatusLock lock;
  LastPrinterStatus(lock) = status;
}

FPRN_STATUS GetLastPrinterStatus() {
  StatusLock lock;
  return LastPrinterStatus(lock);
}

int32_t ClearVatList() {
  StatusLock lock;
  VatRateQueue(lock).clear();
  return 1;
}

int32_t AddVatRates(int32_t /*count*/, const std::array<double, 8>& rates) {
  StatusLock lock;
  AddVatRatesLocked(lock, rates);
  return 1;
}

std::vector<VatRateRow> VatRateRows() {
  StatusLock lock;
  return VatRateQueue(lock);
}

std::string VatRateLabel(double rate, int index) {
  char letter = static_cast<char>('A' + index - 1);
  if (rate >= 0) {
    return fmt::format("{}% (PTU_{})", FormatDecimalComma(Decimal::FromDouble(rate), 2), letter);
  }
  if (rate == -1) return fmt::format("ZWOLNIONA ({})", letter);
  return fmt::format("REZERWOWA ({})", letter);
}

}  // namespace kv

extern "C" {

// The server's thread: the message into the slot, then the event to the dialog. Storing
// first lets the dialog that handles the event find the message of that event.
void FPrnProgressCallback(int32_t code, const char* text, int32_t value1, int32_t value2) {
  kv::StoreProgress(code, text, value1, value2);
  kv::PostProgress(code, text, value1, value2);
}

void FPrnVatItemsCallback(FPRN_VAT* vat) {
  if (!vat) return;
  try {
    kv::StatusLock lock;
    kv::FPrnVatItemArray(lock).Append(*vat);
  } catch (...) {
    // dropped, as a record that finds no room
  }
}

void FPrnStatusCallback(FPRN_STATUS* status, FPRN_VAT* vat) {
  try {
    kv::StatusLock lock;
    if (vat) kv::FPrnVatItemArray(lock).Append(*vat);
    if (status) {
      kv::StatusBuffer& buffer = kv::FPrnStatusBuffer(lock);
      std::memcpy(&buffer.status, status, sizeof(FPRN_STATUS));
      buffer.arrived = true;
    }
  } catch (...) {
  }
}

}  // extern "C"
