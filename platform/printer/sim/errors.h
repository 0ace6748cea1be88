#pragma once
// The error type of the simulated printer and its servers.
#include <string>

#include "common/fprn_codes.h"

namespace kv::printer {

// The error numbers are the contract's (common/fprn_codes.h).
namespace err = ::kv::FPrnErrorCode;

// What the device refuses; the text is UTF-8 and has no final period.
struct DeviceError {
  int code;
  std::string text;
};

// The step took effect and the device's answer never came.
struct LostAnswer {};

// The device lost its power after the last committed step and before it could answer.
struct PowerLoss {};

}  // namespace kv::printer
