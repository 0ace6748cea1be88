// The barcode exports: the scanned-code mailbox and its thread number, the scanner driver's
// hooks, the decoding of a scanned code, and the weighted-barcode definitions window.
#include <cstring>
#include <string>
#include <string_view>

#include "common/export_guard.h"
#include "common/text.h"
#include "devices/barcode/scan_mailbox.h"
#include "devices/barcode/weighed_codes.h"
#include "devices/kvscan.h"
#include "devices/windows/weighed_code_brw.h"

namespace {

// A text by reference: up to its first NUL, never past its capacity.
std::string_view TextOf(const char* text, uint32_t capacity) { return {text, ::strnlen(text, capacity)}; }

// Writes the text back into the caller's buffer, NUL-terminated where there is room: a code that
// filled its buffer comes back filling it.
void WriteBack(char* buffer, uint32_t capacity, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), capacity);
  std::memcpy(buffer, text.data(), n);
  if (n < capacity) buffer[n] = '\0';
}

}  // namespace

extern "C" {

int32_t SETBARCODE(const char* code, uint32_t capacity) {
  if (!code) return 0;
  return kv::GuardExport([&] { return kv::scan::SetBarcode(TextOf(code, capacity)); });
}

int32_t XSETBARCODE(const char* code32) {
  if (!code32) return 0;
  return kv::GuardExport([&] { return kv::scan::XSetBarcode(code32); });
}

int32_t GETBARCODE(char* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  return kv::GuardExport([&] { return kv::scan::GetBarcode(buffer, capacity); });
}

int32_t SETTHREADBARCODE(int32_t thread) {
  return kv::GuardExport([&] { return kv::scan::SetThreadBarcode(thread); });
}

int32_t GETTHREADBARCODE() {
  return kv::GuardExport([] { return kv::scan::GetThreadBarcode(); });
}

int32_t ONSCANERINIT() {
  return kv::GuardExport([] { return kv::scan::ScannerHook(); });
}

int32_t ONSCANERSETUP() {
  return kv::GuardExport([] { return kv::scan::ScannerHook(); });
}

int32_t ONSCANEREVENT() {
  return kv::GuardExport([] { return kv::scan::ScannerHook(); });
}

int32_t ONSCANERCLOSE() {
  return kv::GuardExport([] { return kv::scan::ScannerHook(); });
}

int32_t GETBARCODEINFO(char* code, uint32_t capacity, kv::BARCODE_INFO* info) {
  if (!code || capacity == 0 || !info) return 0;
  return kv::GuardExport([&] {
    std::string text = kv::FromCp1250(TextOf(code, capacity));
    kv::BARCODE_INFO result{};
    const int32_t answer = kv::scan::GetBarcodeInfo(text, result);
    WriteBack(code, capacity, kv::ToCp1250(text));
    *info = result;
    return answer;
  });
}

void KONFKODKRESKOWYWAGOWY_BRW() {
  kv::GuardExport([] { kv::scan::KonfKodKreskowyWagowy_Brw(); });
}

}  // extern "C"
