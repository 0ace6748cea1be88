#pragma once
// GETBARCODEINFO on the host: the configuration, the company's weighted-barcode definitions
// (WeighedCodeQueue), the article look-up and the current position and article, the scan mode
// of the process, and what a consumed code does (the beep, the scan-mode window, the key fed
// into the current window).
//
// WeighedCodeQueue is an immutable snapshot: a reload or a change of the definitions window
// replaces it whole, so a decoding on another thread keeps the one it started with. The scan
// mode is changed under one lock per decoding; no lock is held while a window or box shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/barcode/barcode_decoder.h"
#include "devices/barcode/scan_records.h"

namespace kv::scan {

// ---- WeighedCodeQueue (shared with the definitions window) ----

// The current definitions; empty before the first load.
std::shared_ptr<const WeighedCodeDefs> WeighedCodeQueue();
// True once the definitions were loaded in this process.
bool WeighedCodeQueueLoaded();
// Replaces the definitions whole and counts them as loaded.
void ReplaceWeighedCodeQueue(WeighedCodeDefs defs);
// Changes a copy of the current definitions and puts it in their place, in one step.
void ChangeWeighedCodeQueue(const std::function<void(WeighedCodeDefs&)>& change);
// The library's load (empty, not loaded) and unload (released).
void ClearWeighedCodeQueue();
void FreeWeighedCodeQueue();

// A definition as the definitions window derives it from its structure text: the prefix is its
// first two characters, the length its length, five PLU digits with "TTTTT" (else four), a
// weight with "WWWWW" (else a price).
WeighedCodeDef DeriveWeighedCodeDef(std::string_view structure);

// Reads the current company's active definitions into WeighedCodeQueue. A failed count leaves
// it empty without a message; a failed read shows the SQL warning and keeps the rows read.
void LoadWeighedCodeDefs();

// The PLU of the current warehouse's article that carries the code; 0 when none or when the
// statement fails. Uses the thread's result buffer.
int32_t PluForBarcode(std::string_view code);

// DekodujKodyWazone and KodWIloscZnakowPLU (level "s").
DecodeConfig ReadDecodeConfig();

// The scan mode of the process.
ScanModeState ScanModeSnapshot();
void ResetScanMode();

// GETBARCODEINFO: decodes the code (UTF-8; it receives the code to write back), fills the info
// and does what a consumed code does. Answers 1 when the caller processes the code.
int32_t GetBarcodeInfo(std::string& code, BARCODE_INFO& info);

// What consuming a code with the mode does: the asterisk beep, then the scan-mode window.
void ConsumeScannedCode(int32_t mode);
// Feeds the key into the keyboard input of the calling thread's current window, if any.
void FeedKeyToCurrentWindow(int32_t key);

}  // namespace kv::scan
