/*
 * Sorts a normalised code by its length and prefix and fills a DecodeResult with its kind, PLU,
 * and quantity or amount. Run starts the work: weight and price labels of 13 digits are finished
 * in Weight or Price, while other digit codes go on to Rest, which handles commands and
 * half-finished pairs. What must survive between scans lives in the caller's ScanModeState, so a
 * PLU and a weight pair up only when both scans are given the same state. A Decoder serves one
 * code, because its answer moves the result out.
 */
#include "devices/barcode/barcode_decoder.h"

#include <algorithm>
#include <optional>

#include "common/text.h"

namespace kv::scan {
namespace {

constexpr std::size_t kMaxCodeChars = 20;
constexpr std::size_t kWaitingCodeChars = 31;

// How a 13-digit code is read.
struct CodeRule {
  enum class Kind { Ordinary, Weight, Price };
  Kind kind = Kind::Ordinary;
  int pluDigits = 4;
};

// The value of digits first..last (counted from 1) of an all-digit code.
uint32_t Digits(std::string_view code, std::size_t first, std::size_t last) {
  uint32_t value = 0;
  for (std::size_t i = first; i <= last && i <= code.size(); ++i)
    value = value * 10 + static_cast<uint32_t>(code[i - 1] - '0');
  return value;
}

const ScanCommand* FindCommand(std::string_view code) {
  for (const ScanCommand& c : kScanCommands)
    if (c.code == code) return &c;
  return nullptr;
}

CodeRule FixedRule(std::string_view code, const DecodeConfig& config) {
  const int digits = config.pluDigits == "5" ? 5 : 4;
  const uint32_t prefix = Digits(code, 1, 2);
  if (prefix == 20 || (prefix >= 26 && prefix <= 29)) return {CodeRule::Kind::Weight, digits};
  if (prefix >= 21 && prefix <= 24) return {CodeRule::Kind::Price, digits};
  return {};
}

CodeRule DefinitionRule(std::string_view code, const WeighedCodeDefs& defs) {
  const WeighedCodeDef* def = FindWeighedCodeDef(defs, code.substr(0, 2));
  // Only the first definition with the prefix counts: if its length is not 13, the code is
  // ordinary even when a later row would fit.
  if (!def || def->NLEN != 13) return {};
  return {def->NTYPE == 2 ? CodeRule::Kind::Weight : CodeRule::Kind::Price, def->NID_PLU == 5 ? 5 : 4};
}

// A 14-digit code of a definition of that length becomes a 13-digit code of prefix 29, built
// from the original digits: digits 3-6 are the PLU and 9-13 the weight.
std::optional<std::string> FourteenToThirteen(std::string_view code, const WeighedCodeDefs& defs) {
  if (code.size() != 14) return std::nullopt;
  const WeighedCodeDef* own = FindWeighedCodeDef(defs, code.substr(0, 2));
  const WeighedCodeDef* target = FindWeighedCodeDef(defs, "29");
  if (!own || own->NLEN != 14 || !target || target->NLEN != 13) return std::nullopt;
  const std::string_view plu = code.substr(2, 4);
  const std::string_view weight = code.substr(8, 5);
  std::string converted = "29";
  // The filler zero keeps the weight at digits 8-12, where Weight reads it. With four PLU digits,
  // 28123400056789 becomes 2912340056780: PLU 1234, weight 05678 or 5.678. With five, the zero
  // goes in front, 01234, and the PLU keeps its value.
  converted += target->NID_PLU == 5 ? "0" + std::string(plu) : std::string(plu) + "0";
  converted += weight;
  converted += '0';
  return converted;
}

class Decoder {
 public:
  Decoder(ScanModeState& state, DecodeContext& context, std::string_view code)
      : s_(state), ctx_(context) {
    r_.code = std::string(code);
  }

  DecodeResult Run(bool byDefinitions) {
    const std::string& code = r_.code;
    if (ctx_.Config().decodingOff || !IsDecodable(code)) return NotDecodable();
    if (byDefinitions) {
      if (auto converted = FourteenToThirteen(code, ctx_.Definitions())) {
        r_.code = *converted;
        r_.info.NPLU = 0;
      }
    }
    uint32_t type = BarcodeKind::kNotDecoded;
    switch (r_.code.size()) {
      case 13: {
        type = BarcodeKind::kOrdinary13;
        const CodeRule rule =
            byDefinitions ? DefinitionRule(r_.code, ctx_.Definitions()) : FixedRule(r_.code, ctx_.Config());
        if (rule.kind == CodeRule::Kind::Weight) return Weight(rule.pluDigits);
        if (rule.kind == CodeRule::Kind::Price) return Price(rule.pluDigits);
        break;
      }
      case 8:
        // A command stays kNotDecoded here, which is how Rest tells it from an ordinary
        // eight-digit code.
        type = FindCommand(r_.code) ? BarcodeKind::kNotDecoded : BarcodeKind::kOrdinary8;
        break;
      case 15: {
        // Digits 14-15 are the quantity, so an ending of 03 gives 3. The code is shortened to its
        // first 13 digits only when these belong to an article; otherwise all 15 go on to Rest as
        // not decoded.
        r_.info.NQUANTITY = Digits(r_.code, 14, 15);
        const int32_t plu = ctx_.PluForBarcode(std::string_view(r_.code).substr(0, 13));
        if (plu > 0) {
          type = BarcodeKind::kWeight;
          r_.info.NPLU = static_cast<uint32_t>(plu);
          r_.code.resize(13);
        }
        break;
      }
      default:
        break;
    }
    r_.info.NTYPE = type;
    return Rest();
  }

 private:
  DecodeResult NotDecodable() {
    // An empty scan leaves the scan mode untouched. A code with letters, or decoding switched off,
    // ends a waiting weight and select mode but keeps a waiting PLU, and the caller still
    // processes the code as it is.
    if (r_.code.empty()) return Answer(0);
    s_.WeightCodeWaiting = 0;
    s_.SelectMode = 0;
    return Answer(1);
  }

  // Steps after the kind: commands, a waiting weight code completed, select mode.
  DecodeResult Rest() {
    if (r_.info.NTYPE == BarcodeKind::kNotDecoded && r_.code.size() == 8) {
      if (const ScanCommand* command = FindCommand(r_.code)) return Command(*command);
    }
    // The waiting weight gets one chance: its flag falls before the lookup, so an unknown article
    // code drops the weight rather than leaving it for a later scan.
    if (s_.WeightCodeWaiting == 1 && s_.SelectMode == 0 && r_.info.NTYPE != BarcodeKind::kWeight) {
      s_.WeightCodeWaiting = 0;
      const int32_t plu = ctx_.PluForBarcode(r_.code);
      if (plu > 0) {
        r_.info.NTYPE = BarcodeKind::kWeight;
        r_.info.NPLU = static_cast<uint32_t>(plu);
        // The weight comes from the stored code, not the one just scanned: 2000000012508 has 01250
        // in digits 8-12, giving 1.25.
        r_.info.NQUANTITY = Digits(s_.WaitingCode, 8, 12) / 1000.0;
      }
    }
    // Select mode ends with this code whether or not its article is found. A found PLU waits for
    // the next weight label without one; otherwise the code is processed as usual.
    if (s_.SelectMode == 1 && r_.info.NTYPE != BarcodeKind::kWeight && r_.info.NTYPE != BarcodeKind::kPrice) {
      s_.SelectMode = 0;
      s_.WaitingPlu = ctx_.PluForBarcode(r_.code);
      if (s_.WaitingPlu > 0) {
        s_.PluWaiting = 1;
        return Consume(kScanModePartWaiting);
      }
    }
    return Answer(1);
  }

  DecodeResult Command(const ScanCommand& command) {
    if (command.select) {
      s_.SelectMode = 1;
      s_.PluWaiting = 0;
      s_.WaitingPlu = 0;
    } else {
      s_ = ScanModeState{};
    }
    r_.key = command.key;
    return Consume(command.mode);
  }

  DecodeResult Weight(int pluDigits) {
    const std::string& code = r_.code;
    r_.info.NTYPE = BarcodeKind::kWeight;
    r_.info.NPLU = Digits(code, 3, 2 + static_cast<std::size_t>(pluDigits));
    r_.info.NQUANTITY = Digits(code, 8, 12) / 1000.0;
    // The PLU is sought in the label first, then in the current article if no position is in hand,
    // then in a waiting PLU, and lastly in the position.
    const int32_t position = ctx_.PositionPlu();
    if (position == 0 && r_.info.NPLU == 0) {
      const int32_t article = ctx_.ArticlePlu();
      if (article > 0) r_.info.NPLU = static_cast<uint32_t>(article);
    }
    s_.WeightCodeWaiting = 0;
    s_.SelectMode = 0;
    if (position > 0 && r_.info.NPLU == 0) {
      if (s_.PluWaiting == 1) {
        s_.PluWaiting = 0;
        if (s_.WaitingPlu > 0) {
          r_.info.NPLU = static_cast<uint32_t>(s_.WaitingPlu);
          s_.WaitingPlu = 0;
        }
      } else {
        r_.info.NPLU = static_cast<uint32_t>(position);
      }
      return Answer(1);
    }
    if (position == 0 && r_.info.NPLU == 0) {
      if (s_.WaitingPlu > 0 && s_.PluWaiting == 1) {
        r_.info.NPLU = static_cast<uint32_t>(s_.WaitingPlu);
        s_.PluWaiting = 0;
        s_.WaitingPlu = 0;
        return Answer(1);
      }
      // Nothing supplies a PLU, so the whole code is stored for Rest to complete. It must be
      // copied before Consume, which moves r_.code away.
      s_.WeightCodeWaiting = 1;
      s_.WaitingCode = code.substr(0, kWaitingCodeChars);
      return Consume(kScanModePartWaiting);
    }
    if (r_.info.NPLU > 0 && r_.info.NQUANTITY == 0) return WaitWithPlu();
    return Answer(1);
  }

  DecodeResult Price(int pluDigits) {
    const std::string& code = r_.code;
    s_.WeightCodeWaiting = 0;
    s_.SelectMode = 0;
    r_.info.NTYPE = BarcodeKind::kPrice;
    r_.info.NPLU = Digits(code, 3, 2 + static_cast<std::size_t>(pluDigits));
    r_.info.NAMOUNT = Digits(code, 8, 12) / 100.0;
    if (r_.info.NPLU > 0 && r_.info.NAMOUNT > 0) return Answer(1);
    // Unlike a weight, a price without PLU never takes a waiting one; the current position is its
    // only substitute, and it is accepted even with a zero amount.
    if (r_.info.NPLU == 0) {
      const int32_t position = ctx_.PositionPlu();
      if (position > 0) {
        r_.info.NPLU = static_cast<uint32_t>(position);
        return Answer(1);
      }
    }
    if (r_.info.NPLU > 0) return WaitWithPlu();
    r_.info.NTYPE = BarcodeKind::kNotDecoded;
    return Answer(1);
  }

  // A weight or price code with its PLU but no weight or price: the PLU waits.
  DecodeResult WaitWithPlu() {
    // Callers come here with a PLU above 0, so PluWaiting 1 goes with a usable WaitingPlu. An
    // earlier waiting PLU is overwritten.
    s_.PluWaiting = 1;
    s_.WaitingPlu = static_cast<int32_t>(r_.info.NPLU);
    return Consume(kScanModePartWaiting);
  }

  DecodeResult Consume(int32_t mode) {
    r_.info.NTYPE = BarcodeKind::kConsumed;
    r_.consume = true;
    r_.mode = mode;
    return Answer(0);
  }

  DecodeResult Answer(int32_t answer) {
    r_.answer = answer;
    return std::move(r_);
  }

  ScanModeState& s_;
  DecodeContext& ctx_;
  DecodeResult r_;
};

}  // namespace

const WeighedCodeDef* FindWeighedCodeDef(const WeighedCodeDefs& defs, std::string_view prefix) {
  auto it = std::find_if(defs.begin(), defs.end(), [&](const WeighedCodeDef& d) { return d.CPREFIX == prefix; });
  return it == defs.end() ? nullptr : &*it;
}

std::string NormaliseBarcode(std::string_view code) {
  const std::size_t first = code.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Cutting comes before trimming, since the cut can leave blanks at the end.
  return TrimRight(CutUtf8(code.substr(first), kMaxCodeChars));
}

bool IsDecodable(std::string_view code) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

DecodeResult DecodeWeighedCodeFixed(ScanModeState& state, DecodeContext& context, std::string_view code) {
  return Decoder(state, context, code).Run(false);
}

DecodeResult DecodeWeighedCodeByDefs(ScanModeState& state, DecodeContext& context, std::string_view code) {
  return Decoder(state, context, code).Run(true);
}

DecodeResult DecodeBarcode(ScanModeState& state, DecodeContext& context, std::string_view code) {
  const std::string normalised = NormaliseBarcode(code);
  const DecodeConfig& config = context.Config();
  if (!config.decodingOff && config.pluDigits == "X" && !context.Definitions().empty())
    return DecodeWeighedCodeByDefs(state, context, normalised);
  return DecodeWeighedCodeFixed(state, context, normalised);
}

}  // namespace kv::scan
