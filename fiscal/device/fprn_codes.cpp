/*
 * Answers family membership from the kFPrnFamilies table; the first row with the code settles it.
 */
#include "fiscal/device/fprn_codes.h"

#include <algorithm>

namespace kv {

bool FPrnFamilyHas(int32_t family, int32_t type) {
  for (const FPrnFamilyList& f : kFPrnFamilies)
    if (f.code == family) return std::find(f.types, f.types + f.count, type) != f.types + f.count;
  return false;
}

}  // namespace kv
