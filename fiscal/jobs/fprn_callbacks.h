#pragma once
// What the printer server reports while a job runs, moved to the threads that wait for it.
//
// Progress messages come on the server's thread: each one is left in a one-slot mailbox, then
// a window event 1024 + code is posted to the open wait dialog, which takes the message from
// the mailbox on its own thread. The slot has an atomic busy flag: a message that arrives
// while the slot is busy is dropped, and nobody ever waits for it. A newer message replaces
// one not yet taken.
//
// Status and VAT records are collected during a status or VAT-rate job and handed over after
// it into the last printer status and the list of the printer's VAT rates, which the
// device-operation windows read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/fprn_records.h"

// The three callbacks the device object hands to the server.
extern "C" {
void FPrnProgressCallback(int32_t code, const char* text, int32_t value1, int32_t value2);
void FPrnStatusCallback(FPRN_STATUS* status, FPRN_VAT* vat);
void FPrnVatItemsCallback(FPRN_VAT* vat);
}

namespace kv {

// One message of the mailbox; the text is CP1250 as the server sent it, at most 255 bytes.
struct FPrnProgressMessage {
  bool pending = false;
  int32_t code = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  std::string text;
};

inline constexpr size_t kFPrnProgressTextMax = 255;

// Takes the mailbox's busy flag for as long as it lives, when the flag was free; a callback
// arriving meanwhile drops its message.
class FPrnProgressMailboxHold {
 public:
  FPrnProgressMailboxHold();
  ~FPrnProgressMailboxHold();
  FPrnProgressMailboxHold(const FPrnProgressMailboxHold&) = delete;
  FPrnProgressMailboxHold& operator=(const FPrnProgressMailboxHold&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

// The mailbox as it stands; nullopt when it is busy.
std::optional<FPrnProgressMessage> PeekProgressMailbox();
// Empties the slot (flags and message); false when it is busy.
bool ResetProgressMailbox();

// Called by a wait dialog when it receives event 1024 + code: the stored message becomes the
// display's current message when its code is the event's, and the slot is emptied. A message
// of another code was stored after this event was posted and waits for its own event.
// True when the event's own message was delivered.
bool FPrnDispatchProgress(int32_t code);

// ---- status and VAT records

// One row of the list of the printer's VAT rates.
struct VatRateRow {
  std::string V_CMARK;      // one character, not set here
  uint32_t V_NMARK = 0;
  std::string V_CVAT;       // the label, "23,00% (PTU_A)", at most 15 characters
  double V_NVAT = 0;        // the rate
  uint32_t V_NINDEXVAT = 0; // letter index 1 … 8
};

// Status read: the buffer is cleared before the read; the status callback fills it.
void FPrnClearStatusBuffer();
// After a status read: the VAT records, then the status, handed over. A read that delivered
// no status empties the last status and the VAT list, so that nothing earlier (maybe of
// another printer) passes for the printer's state.
void FPrnFlushStatus();
// After a status read for a caller of its own: the delivered status taken out of the buffer,
// the collected VAT records dropped, nothing handed over; nullopt when none arrived.
std::optional<FPRN_STATUS> FPrnTakeStatusBuffer();
// After a VAT-rate read: every collected record handed over in order of arrival (the last one
// wins), then the collection emptied.
void FPrnFlushVatItems();
// Empty the collection (before a status read and before a VAT-rate read).
void FPrnClearVatItems();
void FPrnFreeVatItems();
// The VAT records collected so far (for checks).
std::vector<FPRN_VAT> FPrnCollectedVatItems();

void StorePrinterStatus(const FPRN_STATUS& status);
FPRN_STATUS GetLastPrinterStatus();
int32_t ClearVatList();
// Appends eight rows, one per VAT letter A … H; the count is not read.
int32_t AddVatRates(int32_t count, const std::array<double, 8>& rates);
std::vector<VatRateRow> VatRateRows();
// The label of a rate for letter index 1 … 8.
std::string VatRateLabel(double rate, int index);

}  // namespace kv
