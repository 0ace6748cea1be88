#pragma once
// The name under which devices are bound to a workstation (table ECRINI): at most 19
// characters, as every caller holds it in 20 bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/export.h"


namespace kv {

inline constexpr std::size_t kComputerNameCapacity = 20;

// What the name is chosen from.
struct ComputerNameSources {
  bool terminalServer = false;             // KVX_IsRunOnTerminalServerV(0) == 1
  std::string sessionComputerName;         // KVX_GetComputerNameV
  std::optional<std::string> clientName;   // environment variable CLIENTNAME; nullopt: not set
  std::string systemComputerName;          // the operating system's name of this computer
};

// On a terminal server the session's computer name; else CLIENTNAME unless it is missing,
// empty or "CONSOLE" in any case; else the system's name. Cut to capacity - 1 characters.
std::string ChooseLocalComputerName(const ComputerNameSources& sources, std::size_t capacity);

// The sources of this process: the host's system services, the environment, the host name.
ComputerNameSources CurrentComputerNameSources();

// The local computer name (UTF-8) for a buffer of the given capacity.
KV_EXPORT std::string LocalComputerName(std::size_t capacity = kComputerNameCapacity);

// Fills the buffer with the local computer name in CP1250, cut to capacity - 1 characters.
// Always 1.
int32_t GetLocalComputerName(char* buffer, std::size_t capacity);

}  // namespace kv
