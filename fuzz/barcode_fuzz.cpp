// Scanned codes through the decoder, under every configuration and with definitions derived
// from structure texts of the input, one scan after another so the scan mode carries over.
// What holds: a weight or a price has the digits its label can carry (a weight 0..99.999 kg,
// a price 0..999.99), a PLU at most five digits, the code written back at most twenty
// characters, and the scan mode keeps its own rules.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "devices/barcode/barcode_decoder.h"
#include "devices/barcode/weighed_codes.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace kv::scan {
namespace {

class Context : public DecodeContext {
 public:
  DecodeConfig config;
  WeighedCodeDefs defs;
  int32_t position = 0;
  int32_t article = 0;

  const DecodeConfig& Config() const override { return config; }
  const WeighedCodeDefs& Definitions() const override { return defs; }
  int32_t PluForBarcode(std::string_view code) override {
    // Some codes are articles of the warehouse: those ending in 7.
    return !code.empty() && code.back() == '7' ? 77 : 0;
  }
  int32_t PositionPlu() override { return position; }
  int32_t ArticlePlu() override { return article; }
};

bool Within(double v, double max) { return std::isfinite(v) && v >= 0 && v <= max; }

void CheckResult(const DecodeResult& r, const ScanModeState& state) {
  using fuzz::Check;
  Check(r.answer == 0 || r.answer == 1, "answer");
  Check(r.info.NTYPE <= BarcodeKind::kConsumed, "kind");
  Check(r.code.size() <= 20 * 4, "code written back is more than twenty characters", r.code);
  Check(r.info.NPLU <= 99999, "PLU digits");
  Check(Within(r.info.NQUANTITY, 99999.999), "quantity");
  if (r.info.NTYPE == BarcodeKind::kWeight) Check(Within(r.info.NQUANTITY, 99.999), "weight out of range");
  Check(Within(r.info.NAMOUNT, 999.99), "price out of range");
  Check(state.WaitingCode.size() <= 31, "waiting code");
  Check(state.WeightCodeWaiting == 0 || state.WeightCodeWaiting == 1, "weight waiting flag");
  Check(state.PluWaiting == 0 || state.PluWaiting == 1, "PLU waiting flag");
  Check(state.SelectMode == 0 || state.SelectMode == 1, "select flag");
  if (r.consume)
    Check(r.mode == kScanModeNormal || r.mode == kScanModePartWaiting || r.mode == kScanModeSelect, "mode");
}

}  // namespace
}  // namespace kv::scan

// Input: a configuration byte, definitions as structure texts ("\n" between, "\x01" ends
// them), a position and an article PLU, then the scanned codes, "\n" between.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::scan;
  kv::fuzz::Input in(data, size);
  Context context;
  const uint8_t config = in.Byte();
  context.config.decodingOff = (config & 1) != 0;
  context.config.pluDigits = (config & 6) == 0 ? "4" : (config & 6) == 2 ? "5" : (config & 6) == 4 ? "X" : "";
  std::string_view defs = in.Until('\x01');
  while (!defs.empty()) {
    size_t end = defs.find('\n');
    WeighedCodeDef def = DeriveWeighedCodeDef(defs.substr(0, end));
    if (config & 8) def.NLEN = static_cast<uint32_t>(def.NLEN + (config >> 4));  // a length the text does not give
    context.defs.push_back(std::move(def));
    defs.remove_prefix(end == std::string_view::npos ? defs.size() : end + 1);
  }
  context.position = static_cast<int32_t>(in.Byte());
  context.article = static_cast<int32_t>(in.Byte());

  ScanModeState state;
  for (int scans = 0; !in.Empty() && scans < 64; ++scans) {
    // The host's code in its own code page, as the export converts it.
    const std::string code = kv::FromCp1250(in.Until('\n'));
    DecodeResult r = DecodeBarcode(state, context, code);
    CheckResult(r, state);
  }
  return 0;
}
