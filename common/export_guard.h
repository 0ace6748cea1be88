#pragma once
// The one way a C export runs its C++ body: nothing thrown leaves the library; the host gets
// the export's failure value instead (0 for a number, an empty text for a text, nothing for a
// void export).
#include <type_traits>
#include <utility>

namespace kv {

// The failure value of an export's result type.
template <class Result>
Result ExportFailure() noexcept {
  if constexpr (std::is_void_v<Result>) {
    return;
  } else if constexpr (std::is_same_v<Result, const char*>) {
    return "";
  } else {
    static_assert(std::is_arithmetic_v<Result>, "an export answers a number, a text or nothing");
    return Result{0};
  }
}

// Runs body() and answers its result, or the failure value when it throws. Kept out of line: a
// handler inside an export under a quoted label would get a cold part the assembler cannot name.
template <class Body>
[[gnu::noinline]] auto GuardExport(Body&& body) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  try {
    return body();
  } catch (...) {
    return ExportFailure<Result>();
  }
}

}  // namespace kv
