#pragma once
// ScanCodeMailbox: the process's one slot for a scanned code, handed in by the host's scanner
// driver and taken by the window that has the focus, perhaps on another thread; and the number
// of the thread that takes the codes. The slot is guarded by its busy flag alone: five
// immediate tries, no wait, no operating-system lock. Codes are CP1250 bytes as the host holds
// them.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv::scan {

inline constexpr std::size_t kMailboxCodeBytes = 32;  // CSTRING(32)
inline constexpr int kMailboxTries = 5;

// SETBARCODE: a non-empty code (cut to 31 bytes) replaces the slot's and waits to be taken; an
// empty one changes nothing. 0 when the slot stayed busy.
int32_t SetBarcode(std::string_view code);
// XSETBARCODE: the text up to the first NUL of the 32 bytes becomes the code, also an empty one.
int32_t XSetBarcode(const char* bytes32);
// GETBARCODE: a waiting code goes into the buffer (cut to capacity - 1, NUL-terminated); without
// one the buffer is left as it was. The slot is emptied either way. 0 when it stayed busy.
// The capacity is at least 1 (the export refuses a buffer without room).
int32_t GetBarcode(char* buffer, std::size_t capacity);

// SETTHREADBARCODE (always 1) and GETTHREADBARCODE (0 until one is stored).
int32_t SetThreadBarcode(int32_t thread);
int32_t GetThreadBarcode();

// The scanner driver's hooks (ONSCANERINIT, ONSCANERSETUP, ONSCANEREVENT, ONSCANERCLOSE): nothing
// to do here, always 0.
inline int32_t ScannerHook() { return 0; }

}  // namespace kv::scan
