#pragma once
// FPrn_brw, "Lista drukarek fiskalnych": the fiscal printers of the current company that this
// computer can use (its own and those shared by all computers), the computer's default printer
// switched on or off, and the device operations of a printer. It runs on a thread of its own,
// one list in the process at a time; the form, setup dialogs and operations windows it opens
// run modally on that thread.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr const char* kPrinterListProcedure = "FPrn_brw";

// The module flags: FPrnBrwOpen is 1 from the start of a list until its window's Kill;
// FPrnBrwUserMode is 1 while the running list was started in user mode.
int32_t FPrnBrwOpen();
int32_t FPrnBrwUserMode();

// The rows the list shows (ECR as a): fiscal printers of the company that are shared by all
// computers or belong to this one.
std::string FPrnListFilter(std::string_view computer, int32_t company);

// Stamps printers without a company with the current one, and offers to give the printers
// without a computer to this one.
void FPrnCheckEcrAssignment();

// This computer's binding in the fiscal-printer group, as GETDEFAULTDEVICE last told it.
struct FPrnBinding {
  uint32_t id = 0;
  uint32_t on = 0;
};
// Reads the binding again and sets DefaultFPrnId and DefaultFPrnFound from it (the cached
// configuration stays as it is).
void FPrnRefreshDefault(FPrnBinding& binding);

// The list on the calling thread; returns when it closes.
void FPrn_brw(int32_t userMode);

// Takes the list for the process and starts it on a thread of its own; nothing when a list is
// open already. Returns at once.
void StartPrinterList(int32_t userMode);

// The window of the running list; 0 while none is open.
int32_t PrinterListWindow();

// Waits for the list threads to end, at most the bound, closing nothing; true when none is
// left running.
bool WaitForPrinterList(std::chrono::milliseconds bound);
// Closes an open list with every window above it and waits for its thread, at most the bound.
// True when no list thread is left running.
bool StopPrinterList(std::chrono::milliseconds bound);

}  // namespace kv
