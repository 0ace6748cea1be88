// System services: the computer's name and address.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

#include "common/lemvor.h"
#include "common/platvo.h"

namespace kv {

int32_t KVX_IsRunOnTerminalServerV(int32_t /*flag*/) { return 0; }

std::string KVX_GetComputerNameV() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string KVX_GetComputerIP_AddressV() {
  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return "127.0.0.1";
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
  for (ifaddrs* a = list.get(); a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address;
    std::memcpy(&address, a->ifa_addr, sizeof address);
    if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return text;
  }
  return "127.0.0.1";
}

}  // namespace kv

// The dictionaries library keeps nothing of its own between start and end.
extern "C" void lemvorInit(kv::ErrorClass* /*error*/, kv::IniClass* /*ini*/) {}
extern "C" void lemvorKill() {}
