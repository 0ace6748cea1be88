#pragma once
// Error numbers and the error type of the simulated printer and its servers.
#include <string>

namespace kv::printer {

namespace err {
inline constexpr int kNotBound = 1;
inline constexpr int kBusy = 2;
inline constexpr int kBadRecord = 3;
inline constexpr int kBillOpen = 10;
inline constexpr int kNoBill = 11;
inline constexpr int kVat = 12;
inline constexpr int kQuantity = 13;
inline constexpr int kTotal = 14;
inline constexpr int kHeadLines = 15;
inline constexpr int kFootLines = 16;
inline constexpr int kText = 17;
inline constexpr int kReportKind = 18;
inline constexpr int kPrintoutKind = 19;
inline constexpr int kSubcode = 20;
inline constexpr int kTask = 21;
inline constexpr int kDate = 23;
inline constexpr int kCount = 24;
inline constexpr int kState = 30;
inline constexpr int kNoServer = 50;
inline constexpr int kServerSilent = 51;
inline constexpr int kRefused = 52;
inline constexpr int kProtocol = 53;
inline constexpr int kAddress = 54;
inline constexpr int kFault = 101;
inline constexpr int kPaperOut = 102;
inline constexpr int kNoAnswer = 103;
inline constexpr int kCardDeclined = 104;
inline constexpr int kCardTimeout = 105;
inline constexpr int kAborted = 106;
}  // namespace err

// What the device refuses; the text is UTF-8 and has no final period.
struct DeviceError {
  int code;
  std::string text;
};

// The device lost its power after the last committed step and before it could answer.
struct PowerLoss {};

}  // namespace kv::printer
