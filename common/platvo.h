#pragma once
// What the system needs of the host's system-services library.
#include <cstdint>
#include <string>

#include "common/export.h"

namespace kv {

// 1 when the program runs in a terminal-server session (never here: no terminal server on
// this platform). The argument is the host's and is ignored.
KV_EXPORT int32_t KVX_IsRunOnTerminalServerV(int32_t flag);
// The name of the computer the session belongs to: this machine's host name.
KV_EXPORT std::string KVX_GetComputerNameV();
// A network address of this computer: its first IPv4 address that is not a loopback one,
// else "127.0.0.1".
KV_EXPORT std::string KVX_GetComputerIP_AddressV();

}  // namespace kv
