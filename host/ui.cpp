// Starting the windowed backend for a command of kvhost.
#include "host/ui.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kv::host {
namespace {

bool DisplayThere() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The backend beside this program (build/lib, or lib/ of the installed prefix), else by name.
void* LoadBackend(std::string& error) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::vector<std::string> names;
  if (!ec) names.push_back((exe.parent_path().parent_path() / "lib" / "libkvtk_qt.so").string());
  names.push_back("libkvtk_qt.so");
  for (const std::string& name : names)
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  error = "the Qt backend (libkvtk_qt.so) is not there: build it with Qt 6 (qt6-base-dev), or use --ui text";
  return nullptr;
}

}  // namespace

bool WindowsShown::Open(const std::string& choice, std::string& error) {
  if (choice == "text") return true;
  const bool asked = choice == "qt";
  if (!asked && !DisplayThere()) return true;
  std::string reason;
  void* library = LoadBackend(reason);
  if (!library) {
    if (asked) error = reason;
    return !asked;
  }
  using StartFn = int (*)(char*, int);
  auto start = reinterpret_cast<StartFn>(dlsym(library, "kvtk_qt_start"));
  auto stop = reinterpret_cast<void (*)()>(dlsym(library, "kvtk_qt_stop"));
  char message[512] = {};
  if (!start || !stop || start(message, sizeof message) != 0) {
    dlclose(library);
    if (!asked) return true;
    error = start && stop ? std::string("--ui qt: ") + message : "libkvtk_qt.so lacks its entry points";
    return false;
  }
  library_ = library;
  stop_ = stop;
  return true;
}

WindowsShown::~WindowsShown() {
  if (stop_) stop_();
  // The library stays loaded: Qt's own threads and handlers may outlive its stop.
}

}  // namespace kv::host
