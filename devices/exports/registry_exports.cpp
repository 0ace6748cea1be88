// The device registry's exports: default device, switching, the device-operations window, and
// the device type's model text.
#include <string>

#include "common/export_guard.h"
#include "devices/kvscan.h"
#include "devices/registry/ecr_types.h"
#include "devices/registry/registry.h"

extern "C" {

void GETDEFAULTDEVICE(uint32_t type, uint32_t* id, uint32_t* on) {
  // A failure answers none, so the out parameters are written either way.
  kv::DefaultDevice device;
  kv::GuardExport([&] { device = kv::GetDefaultDevice(type); });
  if (id) *id = device.id;
  if (on) *on = device.on;
}

void SWITCHONDEVICE(uint32_t id) {
  kv::GuardExport([&] { kv::SwitchDevice(id, true); });
}

void SWITCHOFFDEVICE(uint32_t id) {
  kv::GuardExport([&] { kv::SwitchDevice(id, false); });
}

void ECRBRWOPEN() {
  kv::GuardExport([] { kv::SetOperationsWindowOpen(true); });
}

void ECRBRWCLOSE() {
  kv::GuardExport([] { kv::SetOperationsWindowOpen(false); });
}

int32_t ISECRBRWOPEN() {
  return kv::GuardExport([] { return kv::OperationsWindowOpen(); });
}

void ECRBRWMSG() {
  kv::GuardExport([] { kv::ShowOperationsWindowOpenMessage(); });
}

const char* ECR_GETDESCTYPE(uint32_t type) {
  thread_local std::string text;
  return kv::GuardExport([&] {
    text = kv::EcrTypeTextCp1250(type);
    return text.c_str();
  });
}

}  // extern "C"
