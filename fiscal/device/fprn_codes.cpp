#include "fiscal/device/fprn_codes.h"

#include <algorithm>
#include <initializer_list>

namespace kv {
namespace {

struct Family {
  int32_t code;
  std::initializer_list<int32_t> types;
};

constexpr Family kFamilies[] = {
    {240, {240, 259, 260}},
    {243, {243, 244, 245, 246, 247, 248, 249, 261, 263, 264}},
    {238, {238, 250, 251}},
    {253, {252, 253, 265}},
    {206, {206, 218}},
    {219, {219, 254}},
    {232, {232, 255}},
};

}  // namespace

bool FPrnFamilyHas(int32_t family, int32_t type) {
  for (const Family& f : kFamilies)
    if (f.code == family) return std::find(f.types.begin(), f.types.end(), type) != f.types.end();
  return false;
}

}  // namespace kv
