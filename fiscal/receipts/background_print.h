#pragma once
// Printing the documents another program queues for this workstation: FPRNFROMDOCH in mode 2
// marks the user's latest log-in as the printing one and opens the window "Drukarka fiskalna",
// modal on the calling thread, whose timer prints the user's lowest queued document once a
// second with the silent worker. The queue is the user's marks of usage 333.
namespace kv {

inline constexpr int kQueueUsage = 333;
inline constexpr const char* kPrintingMarker = "FPrnPardel";

// FPRNFROMDOCH in mode 2: the marker, then the window until it closes.
void PrintQueuedInBackground();

// The window procedure "FPrnBackgroundWork"; "Przerwij", Esc or the close box close it and the
// queue stays as it is.
void FPrnBackgroundWork();

// What one opening of the window remembers from tick to tick.
struct QueueRun {
  bool warnedNoPrinter = false;
};

// One tick's document: the user's lowest queued id printed. Its row leaves the queue once
// printed or refused by the document checks; it stays when the printer is the cause or the
// document is held elsewhere (no printer is told once an opening). False when the row could
// not be removed (the database's text shown): the window closes rather than print it again.
bool FPrnPrintNextQueued(QueueRun& run);

}  // namespace kv
