#pragma once
// The module-wide objects that each of the two libraries keeps for itself: its own error
// object, its own settings object and the fuzzy matcher, which of the error and settings
// objects is the current one, and the host's tooltip object started for it. kvscan and kvfprn
// each hold one instance, so their objects stay two and never merge.
//
// Construction is the library's load: the objects are built, the own error object becomes the
// current one, the own (not yet opened) settings object the current settings, the fuzzy matcher
// gets its options and the tooltip object its title. The settings file is opened when the
// host hands its objects over (Adopt), since the host sets GLO:PATH_INI before it loads us.
// Destruction (or Unload) is the library's unload.
#include <atomic>
#include <mutex>
#include <utility>
#include <functional>

#include "common/export.h"
#include "common/temra.h"

namespace kv::scan {

inline constexpr const char* kTooltipTitle = "Informacja";

class KV_EXPORT LibraryObjects {
 public:
  LibraryObjects();
  ~LibraryObjects();
  LibraryObjects(const LibraryObjects&) = delete;
  LibraryObjects& operator=(const LibraryObjects&) = delete;

  // What INIT does with the host's objects: opens the own settings object on GLO:PATH_INI,
  // then a non-null error object becomes the current one, and so does a non-null settings
  // object.
  void Adopt(ErrorClass* error, IniClass* settings);
  // Releases the tooltip object, the fuzzy matcher and the own settings; the current objects
  // become null. Later calls do nothing.
  void Unload();

  // The library's entry points run once per process each, whatever the number of calls.
  template <class F>
  void InitOnce(F&& init) { std::call_once(initDone_, std::forward<F>(init)); }
  template <class F>
  void KillOnce(F&& kill) { std::call_once(killDone_, std::forward<F>(kill)); }

  ErrorClass* CurrentError() const { return currentError_.load(std::memory_order_acquire); }
  IniClass* CurrentSettings() const { return currentSettings_.load(std::memory_order_acquire); }
  ErrorClass& OwnError() { return ownError_; }
  IniClass& OwnSettings() { return ownSettings_; }
  FuzzyClass& Fuzzy() { return fuzzy_; }

 private:
  FuzzyClass fuzzy_;
  ErrorClass ownError_;
  IniClass ownSettings_;
  std::atomic<ErrorClass*> currentError_{nullptr};
  std::atomic<IniClass*> currentSettings_{nullptr};
  std::atomic<bool> unloaded_{false};
  std::once_flag initDone_;
  std::once_flag killDone_;
};

// The error-status object of one host thread, bound to a library's own error object. Each
// library keeps one per thread (thread_local), built on the thread's first call into it and
// destroyed when the thread ends.
class KV_EXPORT ThreadErrorStatus {
 public:
  explicit ThreadErrorStatus(ErrorClass& own);
  ErrorStatusClass& Status() { return status_; }

 private:
  ErrorStatusClass status_;
};

// Runs the action when the calling thread ends (the views a window left open on it); actions
// run in the reverse order of registration.
KV_EXPORT void AtThreadEnd(std::function<void()> action);

}  // namespace kv::scan
