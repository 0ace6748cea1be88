#pragma once
// The decoding of scanned codes: weight and price labels of scales, codes with an appended
// quantity, the eight-digit command codes, and the small scan mode that pairs a PLU and a
// weight scanned apart or selects the next scanned article.
//
// The decoder is pure: it reads what it needs through a DecodeContext, changes only the
// ScanModeState it is given, and answers what the caller is to do (write the code back,
// consume it with a mode, feed a key). The real context, the module's state and the actions
// are in devices/barcode/weighed_codes.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/barcode/scan_records.h"

namespace kv::scan {

// One weighted-barcode definition (a row of KOD_KRESKOWY_WAGOWY).
struct WeighedCodeDef {
  std::string CSTRUCT;   // structure text, at most 20 characters
  std::string CPREFIX;   // prefix, at most 2 characters
  uint32_t NTYPE = 0;    // TYP: 2 a weight, any other value a price
  uint32_t NID_PLU = 0;  // N_PLU: 5 PLU digits, any other value 4
  uint32_t NLEN = 0;     // DLUGOSC: the code's length in digits
};
using WeighedCodeDefs = std::vector<WeighedCodeDef>;

// The first definition with the prefix, or null.
const WeighedCodeDef* FindWeighedCodeDef(const WeighedCodeDefs& defs, std::string_view prefix);

// The scan mode; all zero at load.
struct ScanModeState {
  int32_t WeightCodeWaiting = 0;  // 1: a weight code without PLU waits for an article code
  std::string WaitingCode;        // that weight code (at most 31 characters)
  int32_t SelectMode = 0;         // 1: the next article code selects the PLU to wait
  int32_t PluWaiting = 0;         // 1: a PLU waits for a weight code without PLU
  int32_t WaitingPlu = 0;         // that PLU
  friend bool operator==(const ScanModeState&, const ScanModeState&) = default;
};

// The scan-mode window's modes.
inline constexpr int32_t kScanModeNormal = 0;
inline constexpr int32_t kScanModePartWaiting = 1;
inline constexpr int32_t kScanModeSelect = 2;

// The configuration the decoder follows.
struct DecodeConfig {
  bool decodingOff = false;  // DekodujKodyWazone is "Nie"
  std::string pluDigits;     // KodWIloscZnakowPLU: "5" five PLU digits, "X" by definitions, else four
};

// What the decoder reads of the host.
class DecodeContext {
 public:
  virtual ~DecodeContext() = default;
  virtual const DecodeConfig& Config() const = 0;
  virtual const WeighedCodeDefs& Definitions() const = 0;
  // The PLU of the current warehouse's article that carries the code; 0 when none.
  virtual int32_t PluForBarcode(std::string_view code) = 0;
  // The PLU of the host's current document position, 0 when none is in hand.
  virtual int32_t PositionPlu() = 0;
  // The PLU of the host's current article record, 0 when none.
  virtual int32_t ArticlePlu() = 0;
};

// The answer of one decoding and what the caller does with it.
struct DecodeResult {
  int32_t answer = 0;  // 1: process the code by info.NTYPE; 0: nothing to process
  BARCODE_INFO info{};
  std::string code;    // the code as it goes back into the caller's buffer
  bool consume = false;  // beep and show the scan-mode window with the mode
  int32_t mode = kScanModeNormal;
  int32_t key = 0;       // a key to feed into the current window afterwards, 0 none
};

// The command codes and what each does.
struct ScanCommand {
  std::string_view code;
  bool select;     // enters select mode; the others return to normal
  int32_t mode;    // the scan-mode window's mode
  int32_t key;     // fed into the current window afterwards, 0 none
};
inline constexpr int32_t kKeyCodeF7 = 118;
inline constexpr int32_t kKeyCodeEsc = 27;
inline constexpr ScanCommand kScanCommands[] = {
    {"66666660", true, kScanModeSelect, 0},
    {"88888880", false, kScanModeNormal, 0},
    {"77777775", false, kScanModeNormal, kKeyCodeF7},
    {"99999995", false, kScanModeNormal, kKeyCodeEsc},
};

// Leading blanks removed, cut to 20 characters, trailing blanks removed.
std::string NormaliseBarcode(std::string_view code);
// Non-empty and all ASCII digits.
bool IsDecodable(std::string_view code);

// The whole decoding of a scanned code: normalised, then by the definitions when there are
// any and KodWIloscZnakowPLU is "X", else by the built-in rules.
DecodeResult DecodeBarcode(ScanModeState& state, DecodeContext& context, std::string_view code);

// The two rule sets, on a normalised code.
DecodeResult DecodeWeighedCodeFixed(ScanModeState& state, DecodeContext& context, std::string_view code);
DecodeResult DecodeWeighedCodeByDefs(ScanModeState& state, DecodeContext& context, std::string_view code);

}  // namespace kv::scan
