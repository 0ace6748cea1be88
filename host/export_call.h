#pragma once
// Calls an export found by name with arguments of the kinds of its row in the run table: each
// argument travels as a ULONG, a REAL or an address, as the export's C signature has it.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "host/run_table.h"

namespace kv::host {

using ArgSlot = std::variant<uint32_t, double, void*>;
inline constexpr std::size_t kMaxExportArgs = 3;

struct ExportAnswer {
  bool hasValue = false;
  double number = 0;  // LONG or REAL
  std::string text;   // a text result, as UTF-8
};

namespace detail {

template <class R, class... A>
R CallAs(void* fn, A... args) {
  return reinterpret_cast<R (*)(A...)>(fn)(args...);
}

template <class R, class... Done>
R Dispatch(void* fn, std::span<const ArgSlot> rest, Done... done) {
  if (rest.empty()) return CallAs<R, Done...>(fn, done...);
  if constexpr (sizeof...(Done) < kMaxExportArgs) {
    return std::visit([&](auto value) -> R { return Dispatch<R>(fn, rest.subspan(1), done..., value); }, rest.front());
  } else {
    throw std::invalid_argument("too many arguments");
  }
}

}  // namespace detail

ExportAnswer CallExport(void* fn, ResultKind result, std::span<const ArgSlot> args);

}  // namespace kv::host
