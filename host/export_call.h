#pragma once
// Calls an export found by name with arguments of the kinds of its row in the run table: each
// argument travels as a ULONG, a REAL or an address, as the export's C signature has it.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "host/run_table.h"

namespace kv::host {

using ArgSlot = std::variant<uint32_t, int32_t, double, void*>;
// Mixed kinds up to this many; past it (the setup loaders' six out parameters) addresses only.
inline constexpr std::size_t kMaxExportArgs = 3;
inline constexpr std::size_t kMaxAddressArgs = 6;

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

template <class R, std::size_t... I>
R CallAddresses(void* fn, std::span<const ArgSlot> args, std::index_sequence<I...>) {
  return CallAs<R>(fn, std::get<void*>(args[I])...);
}

// Only addresses, as many as given (up to kMaxAddressArgs).
template <class R>
R DispatchAddresses(void* fn, std::span<const ArgSlot> args) {
  for (const ArgSlot& a : args)
    if (!std::holds_alternative<void*>(a)) throw std::invalid_argument("too many arguments");
  switch (args.size()) {
    case 4: return CallAddresses<R>(fn, args, std::make_index_sequence<4>());
    case 5: return CallAddresses<R>(fn, args, std::make_index_sequence<5>());
    case 6: return CallAddresses<R>(fn, args, std::make_index_sequence<6>());
    default: throw std::invalid_argument("too many arguments");
  }
}

template <class R, class... Done>
R Dispatch(void* fn, std::span<const ArgSlot> rest, Done... done) {
  if (sizeof...(Done) == 0 && rest.size() > kMaxExportArgs) return DispatchAddresses<R>(fn, rest);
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
