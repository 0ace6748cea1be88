// Texts typed into entries with number, date and time pictures: an accepted text shows as a
// text the same picture accepts and shows the same way, with the same value; a date or time
// shown reads back as itself; a date keeps the year that was typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/toolkit.h"
#include "fuzz/fuzz_support.h"

namespace {

using kv::fuzz::Check;
using kv::tk::Picture;

Picture NumberPicture(kv::fuzz::Input& in) {
  const uint8_t a = in.Byte(), b = in.Byte();
  Picture p = Picture::Number(a % 24, (a / 24) % 7, (b & 1) != 0);
  p.blankZero = (b & 2) != 0;
  p.thousands = (b & 12) == 0 ? ' ' : (b & 12) == 4 ? '.' : 0;
  p.zeroFill = (b & 16) != 0;
  return p;
}

void CheckShown(const Picture& p, std::string_view text) {
  if (!p.Accepts(text)) return;
  const std::string shown = p.Normalize(text);
  Check(p.Accepts(shown), "a shown text is refused", shown);
  Check(p.Normalize(shown) == shown, "shown twice differs", shown);
}

void CheckNumber(const Picture& p, std::string_view text) {
  CheckShown(p, text);
  const auto value = p.ParseNumber(text);
  if (!value) return;
  const std::string shown = p.FormatNumber(*value);
  const auto again = p.ParseNumber(shown);
  Check(again.has_value(), "a value shown does not read back", shown);
  Check(*again == *value, "a value reads back changed", shown);
}

// The year as typed in a dd.mm.yy(yy) text: two digits are this century or the last.
std::optional<int> TypedYear(std::string_view text) {
  const std::string t = kv::Trim(text);
  const size_t p2 = t.rfind('.');
  if (p2 == std::string::npos || t.find('.') == p2) return std::nullopt;
  const std::string ys = t.substr(p2 + 1);
  if (ys.empty() || ys.size() > 9 || ys.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int y = std::stoi(ys);
  if (ys.size() <= 2) y += y < 50 ? 2000 : 1900;
  return y;
}

void CheckDate(std::string_view text) {
  CheckShown(Picture::Date(), text);
  const auto day = kv::tk::ParseDate(text);
  if (!day) return;
  const std::string shown = kv::tk::FormatDate(*day);
  Check(kv::tk::ParseDate(shown) == day, "a date shown reads back changed", shown);
  if (auto year = TypedYear(text)) Check(std::stoi(shown.substr(6)) == *year, "a date lost its year", shown);
}

void CheckTime(std::string_view text) {
  CheckShown(Picture::Time(), text);
  const auto time = kv::tk::ParseTime(text);
  if (!time) return;
  const std::string shown = kv::tk::FormatTime(*time);
  const auto again = kv::tk::ParseTime(shown);
  Check(again.has_value(), "a time shown does not read back", shown);
  Check((*again - 1) / 6000 == (*time - 1) / 6000, "a time reads back as another minute", shown);
}

}  // namespace

// Input: which picture, the number picture's two bytes, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::fuzz::Input in(data, size);
  const uint8_t which = in.Byte();
  if (which % 3 == 0) {
    const Picture p = NumberPicture(in);
    CheckNumber(p, in.Rest());
    Picture amount = Picture::Amount(p.width, p.decimals);
    CheckNumber(amount, in.Rest());
    CheckNumber(Picture::Digits(p.width), in.Rest());
  } else if (which % 3 == 1) {
    CheckDate(in.Rest());
    kv::tk::FormatDate(static_cast<int32_t>(in.U32()));
  } else {
    CheckTime(in.Rest());
    kv::tk::FormatTime(static_cast<int32_t>(in.U32()));
  }
  return 0;
}
