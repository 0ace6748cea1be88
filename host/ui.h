#pragma once
// How kvhost shows the windows: real windows through the Qt backend (libkvtk_qt.so, loaded with
// dlopen only when asked for, so nothing else links Qt), or as text in the transcript.
#include <string>

namespace kv::host {

// --ui qt|text; empty: qt when a display is there and the backend is built, else text.
class WindowsShown {
 public:
  WindowsShown() = default;
  ~WindowsShown();
  WindowsShown(const WindowsShown&) = delete;
  WindowsShown& operator=(const WindowsShown&) = delete;

  // False with the reason when qt was asked for and cannot be shown.
  bool Open(const std::string& choice, std::string& error);
  bool Real() const { return stop_ != nullptr; }

 private:
  void* library_ = nullptr;
  void (*stop_)() = nullptr;
};

}  // namespace kv::host
