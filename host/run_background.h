#pragma once
// kvhost run of an export that opens a window working on its own timer (the background
// printing of queued receipts): without a script it runs on the wall clock and tells what
// happens as it comes; Ctrl+C asks the window to close, as its own button does.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/run_table.h"
#include "platform/toolkit/session.h"

namespace kv::host {

// True when the call runs on the wall clock: the background window, and no script given.
bool RunsOnWallClock(const ExportRow& row, const std::vector<std::string>& args, bool scripted);

// For as long as it lives: the real clock for timers, no idle limit, every window and box told
// as it opens (the window of the procedure once), the printer's journal after each window,
// and Ctrl+C posted to that window as its close event.
class WallClockRun {
 public:
  WallClockRun(tk::Session& session, std::string procedure, std::string printerState, std::ostream& out);
  ~WallClockRun();
  WallClockRun(const WallClockRun&) = delete;
  WallClockRun& operator=(const WallClockRun&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The rows the user still has queued.
std::string QueuedRowsLeft(int32_t user);

}  // namespace kv::host
