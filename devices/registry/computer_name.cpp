/*
 * Works out the name this workstation goes by in the device bindings. One function gathers the
 * candidate names from the host, the environment and the system; a second picks among them without
 * calling out, so the choice depends on its arguments alone. The remaining two join these steps
 * and hand the result over as a string or in a caller's buffer.
 */
#include "devices/registry/computer_name.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "common/platvo.h"
#include "common/text.h"

namespace kv {
namespace {

bool IsConsole(const std::string& name) {
  static constexpr std::string_view kConsole = "CONSOLE";
  if (name.size() != kConsole.size()) return false;
  // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte can be.
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != kConsole[i]) return false;
  return true;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte of the zeroed array is held back, so a truncated name still ends in a null.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::string ChooseLocalComputerName(const ComputerNameSources& sources, std::size_t capacity) {
  // Leaves room for the closing null, 20 giving 19; capacity 0 must not wrap round to a huge
  // length.
  const std::size_t keep = capacity > 0 ? capacity - 1 : 0;
  if (sources.terminalServer) return CutUtf8(sources.sessionComputerName, keep);
  if (sources.clientName) {
    // The variable is read up to 255 characters.
    const std::string client = CutUtf8(*sources.clientName, 255);
    if (!client.empty() && !IsConsole(client)) return CutUtf8(client, keep);
  }
  return CutUtf8(sources.systemComputerName, keep);
}

ComputerNameSources CurrentComputerNameSources() {
  ComputerNameSources sources;
  sources.terminalServer = KVX_IsRunOnTerminalServerV(0) == 1;
  if (sources.terminalServer) sources.sessionComputerName = KVX_GetComputerNameV();
  if (const char* client = std::getenv("CLIENTNAME")) sources.clientName = client;
  sources.systemComputerName = HostName();
  return sources;
}

std::string LocalComputerName(std::size_t capacity) {
  return ChooseLocalComputerName(CurrentComputerNameSources(), capacity);
}

int32_t GetLocalComputerName(char* buffer, std::size_t capacity) {
  if (buffer && capacity > 0) PutCString(buffer, capacity, LocalComputerName(capacity));
  return 1;
}

}  // namespace kv
