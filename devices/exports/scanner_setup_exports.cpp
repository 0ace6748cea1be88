// The scale and scanner setup exports: the setup records of this computer's devices, the port
// check and the setup dialog.
#include "common/export_guard.h"
#include "devices/kvscan.h"
#include "devices/registry/scanner_setup.h"

namespace {

void LoadSetup(const kv::SetupDeviceKind& kind, uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1,
               kv::SCANER_SETUP* setup2, uint32_t* on1, uint32_t* on2) {
  // A failure answers no device, so the out parameters are written either way.
  kv::DeviceBindings b;
  kv::GuardExport([&] { b = kv::LoadDeviceSetup(kind, setup1, setup2); });
  if (id1) *id1 = b.id1;
  if (id2) *id2 = b.id2;
  if (on1) *on1 = b.on1;
  if (on2) *on2 = b.on2;
}

}  // namespace

extern "C" {

void SCALEELOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2, uint32_t* on1,
                     uint32_t* on2) {
  LoadSetup(kv::kScaleKind, id1, id2, setup1, setup2, on1, on2);
}

int32_t ISSCALEERUN(uint32_t port) {
  return kv::GuardExport([&] { return kv::IsDeviceRunning(kv::kScaleKind, port); });
}

void SCALEESETUP() {
  kv::GuardExport([] { kv::DeviceSetUp(kv::kScaleKind); });
}

void SCANERLOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2, uint32_t* on1,
                     uint32_t* on2) {
  LoadSetup(kv::kScannerKind, id1, id2, setup1, setup2, on1, on2);
}

int32_t ISSCANERRUN(uint32_t port) {
  return kv::GuardExport([&] { return kv::IsDeviceRunning(kv::kScannerKind, port); });
}

void SCANERSETUP() {
  kv::GuardExport([] { kv::DeviceSetUp(kv::kScannerKind); });
}

}  // extern "C"
