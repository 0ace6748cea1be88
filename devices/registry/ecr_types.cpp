/*
 * Finds the model text of a device type by binary search in a table built into the program, whose
 * order is checked at compile time.
 */
#include "devices/registry/ecr_types.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/text.h"

namespace kv {
namespace {

struct TypeEntry {
  uint32_t id;
  const char* text;
};

#include "devices/registry/ecr_types_table.inc"

// Equal neighbours fail as well, so an id cannot stand in the table twice.
constexpr bool SortedById() {
  for (std::size_t i = 1; i < std::size(kTypes); ++i)
    if (kTypes[i - 1].id >= kTypes[i].id) return false;
  return true;
}
static_assert(SortedById(), "the type table is searched by halves");

// The label printers 1300-1314 repeat 300-314.
constexpr uint32_t kRepeatFirst = 1300;
constexpr uint32_t kRepeatLast = 1314;
constexpr uint32_t kRepeatOffset = 1000;

}  // namespace

std::string_view EcrTypeText(uint32_t type) {
  // Type 1302 is looked up as 302.
  if (type >= kRepeatFirst && type <= kRepeatLast) type -= kRepeatOffset;
  const auto* end = std::end(kTypes);
  const auto* it = std::lower_bound(std::begin(kTypes), end, type,
                                    [](const TypeEntry& e, uint32_t id) { return e.id < id; });
  // The search stops at the first id not below the wanted one, which may be a different id or the
  // end.
  return it != end && it->id == type ? std::string_view(it->text) : kUnknownEcrType;
}

std::string EcrTypeTextCp1250(uint32_t type) { return ToCp1250(EcrTypeText(type)); }

}  // namespace kv
