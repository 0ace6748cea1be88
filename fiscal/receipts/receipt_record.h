#pragma once
// The durable record of receipts in progress on this computer: an append-only file beside the
// settings, one line an entry, each written and synced before the step it guards. The last
// entry of a document tells where its receipt stood when the process ended: a lock taken, an
// end of bill sent, an outcome nobody could tell, a printed receipt not yet written back, or
// closed. A process that died mid-receipt leaves its last entry open for the next reconcile.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

enum class RecordStage {
  Locked,      // the lock is taken, nothing printed yet
  Ending,      // the end of the bill is about to be sent
  Unknown,     // the end failed and nobody can tell whether it printed
  Printed,     // printed, the write-back still to do
  Closed,      // over: unlocked, nothing left to do
};

struct RecordEntry {
  RecordStage stage = RecordStage::Locked;
  DocumentId document = 0;
  int32_t user = 0;
  std::string computer;
  int32_t printer = 0;                 // ECR id
  std::optional<uint32_t> counterBefore;  // closed documents before the bill opened
  std::string receiptNumber;
  std::string time;                    // local time, yyyy-mm-dd hh:mm:ss
  bool shared = false;                 // the printer serves several desks
  int32_t process = 0;                 // the process that wrote it
};

// One receipt's entries: what it recorded last, and whether it ends leaving its entry open
// (an outcome nobody could tell, a write-back still to do), which keeps the document locked.
struct ReceiptTrail {
  RecordEntry entry;
  bool recorded = false;  // a lock was taken and recorded: later stages are recorded too
  bool leftOpen = false;
  // Records the stage; false when it could not be made durable.
  bool Mark(RecordStage stage);
};

// Whether a receipt of the entry may still be running: a lock taken or an end of bill sent
// by a process that is alive, or by this process on a thread still printing the document.
bool StillRunning(const RecordEntry& entry);

// Marks the document as printed by this process for as long as it lives.
class ReceiptRunning {
 public:
  explicit ReceiptRunning(DocumentId document);
  ~ReceiptRunning();
  ReceiptRunning(const ReceiptRunning&) = delete;
  ReceiptRunning& operator=(const ReceiptRunning&) = delete;

 private:
  DocumentId document_;
};

// The file of this computer: kvfprn-receipts-<computer>.log in the settings' folder.
std::string ReceiptRecordPath();

// Appends the entry (time, computer and process filled here) and syncs it; false when it could not be
// made durable.
bool AppendRecord(RecordEntry entry);

// The documents whose last entry is not Closed, in the order of their last entries.
std::vector<RecordEntry> OpenRecords();
std::optional<RecordEntry> OpenRecordOf(DocumentId document);

// One line of the file and back; nullopt for a line that is not an entry (a torn last line).
std::string FormatRecordLine(const RecordEntry& entry);
std::optional<RecordEntry> ParseRecordLine(const std::string& line);

}  // namespace kv::receipt
