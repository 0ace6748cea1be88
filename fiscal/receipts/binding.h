#pragma once
// The binding of the printer server for as long as a receipt holds it.
#include <cstdint>

#include "fiscal/device/fprn_class.h"

namespace kv::receipt {

class PrinterBinding {
 public:
  explicit PrinterBinding(FPrnClass& device) : device_(device) {}
  ~PrinterBinding() { Release(); }
  PrinterBinding(const PrinterBinding&) = delete;
  PrinterBinding& operator=(const PrinterBinding&) = delete;

  bool Bind(int32_t window) {
    bound_ = device_.Create(window) == 1;
    return bound_;
  }
  void Release() {
    if (!bound_) return;
    bound_ = false;
    device_.Delete();
  }

 private:
  FPrnClass& device_;
  bool bound_ = false;
};

}  // namespace kv::receipt
